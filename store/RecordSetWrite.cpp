#include "store/RecordSet.h"
#include "store/RecordSetRows.h"
#include "store/RowReader.h"
#include "store/SqliteConnection.h"
#include "store/ValueCodec.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

using namespace RecordSetDetail;

namespace {

QString quoted(Field f)
{
    return QLatin1Char('"') + fieldName(f) + QLatin1Char('"');
}

// `rc` is the extended code: a journal that cannot be created in a
// read-only folder comes as SQLITE_READONLY_DIRECTORY, a file that was
// replaced or deleted after the connection checked it as
// SQLITE_READONLY_DBMOVED, a write-protected file as another SQLITE_READONLY.
WriteFailure::Reason reasonFor(int rc)
{
    if (rc == SQLITE_READONLY_DIRECTORY)
        return WriteFailure::Reason::FolderNotWritable;
    if (rc == SQLITE_READONLY_DBMOVED)
        return WriteFailure::Reason::FileMissing;
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return WriteFailure::Reason::Locked;
    case SQLITE_FULL:
        return WriteFailure::Reason::DiskFull;
    case SQLITE_CANTOPEN:
        // The only file a write opens is the journal beside the database.
        return WriteFailure::Reason::FolderNotWritable;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return WriteFailure::Reason::FileReadOnly;
    case SQLITE_IOERR:
        return WriteFailure::Reason::IoError;
    default:
        return WriteFailure::Reason::Other;
    }
}

// Values the file can only hold as NULL: NaN (the engine turns it into NULL),
// ±infinity (it would read back as 0, a wrong figure, and the row could no
// longer be found by its values),
// a date without a 'yyyy-mm-dd' form, and the zero date, which reads back as
// null. Writing them as NULL and finding them with IS NULL keeps such a record
// editable and deletable, in this opening and the next.
bool storedAsNull(const CostRecord &r, Field f)
{
    if (r.isNull(f))
        return true;
    switch (fieldType(f)) {
    case FieldType::Number:
        return !std::isfinite(r.number(f));
    case FieldType::Date:
        return r.day() == 0 || ValueCodec::dateText(r.date()).isEmpty();
    default:
        return false;
    }
}

void bindField(sqlite3_stmt *stmt, int index, const CostRecord &r, Field f)
{
    if (storedAsNull(r, f)) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (fieldType(f)) {
    case FieldType::Integer:
        sqlite3_bind_int64(stmt, index, r.id());
        break;
    case FieldType::Number:
        // Exactly what the 15-digit literal denotes.
        sqlite3_bind_double(stmt, index, ValueCodec::round15(r.number(f)));
        break;
    case FieldType::Date: {
        // Years without a 'yyyy-mm-dd' form cannot be stored as dates.
        const QByteArray text = ValueCodec::dateText(r.date());
        if (text.isEmpty())
            sqlite3_bind_null(stmt, index);
        else
            sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    case FieldType::Text: {
        const QByteArray text = r.text(f).toUtf8();
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

// Why an UPDATE or DELETE found no row. The row with the record's Id is
// read by the loading rules: when it reads as the record the condition
// looked for, the row is there but holds values that do not read back as
// themselves (text in a number column, a date with a time, more than 15
// digits), which another program stored. Otherwise another program changed
// or deleted it. Runs only after such a failure.
WriteFailure::Reason reasonForNoRow(sqlite3 *db, const CostRecord &condition)
{
    Statement s;
    if (condition.isNull(Field::Id)
        || sqlite3_prepare_v2(db, "SELECT * FROM \"calc\" WHERE \"Id\" = ?", -1, &s.stmt, nullptr) != SQLITE_OK)
        return WriteFailure::Reason::RowChanged;
    sqlite3_bind_int64(s.stmt, 1, condition.id());
    if (sqlite3_step(s.stmt) != SQLITE_ROW)
        return WriteFailure::Reason::RowChanged;
    CostRecord found;
    RowReader::readRow(s.stmt, RowReader::columnFields(s.stmt), found);
    for (int i = 0; i < FieldCount; ++i) {
        const Field f = fieldAt(i);
        const bool same = storedAsNull(condition, f) ? found.isNull(f) : condition.sameValue(found, f);
        if (!same)
            return WriteFailure::Reason::RowChanged;
    }
    return WriteFailure::Reason::ForeignValues;
}

} // namespace

// ------------------------------------------------------------ write-through

bool RecordSet::execute(const QString &sql, const std::vector<const CostRecord *> &sources,
                        const std::vector<Field> &fields, WriteFailure &failure, const CostRecord *condition)
{
    sqlite3 *db = m_connection ? m_connection->handle() : nullptr;
    if (!db) {
        failure.reason = WriteFailure::Reason::Other;
        failure.engineMessage = QStringLiteral("Banco de dados não conectado");
        return false;
    }
    Statement s;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &s.stmt, nullptr);
    if (rc == SQLITE_OK) {
        for (size_t i = 0; i < fields.size(); ++i)
            bindField(s.stmt, int(i) + 1, *sources[i], fields[i]);
        rc = sqlite3_step(s.stmt);
    }
    if (rc != SQLITE_DONE) {
        failure.engineCode = sqlite3_extended_errcode(db);
        failure.reason = reasonFor(failure.engineCode);
        failure.engineMessage = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    if (sqlite3_changes(db) != 1) {
        failure.reason = condition ? reasonForNoRow(db, *condition) : WriteFailure::Reason::RowChanged;
        failure.engineMessage.clear();
        return false;
    }
    return true;
}

namespace {

// WHERE with all nineteen columns, as last read or written.
void appendRowCondition(QString &sql, const CostRecord &stored, std::vector<const CostRecord *> &sources,
                        std::vector<Field> &fields)
{
    sql += QLatin1String(" WHERE ");
    for (int i = 0; i < FieldCount; ++i) {
        const Field f = fieldAt(i);
        if (i > 0)
            sql += QLatin1String(" AND ");
        sql += quoted(f);
        if (storedAsNull(stored, f)) {
            sql += QLatin1String(" IS NULL");
        } else {
            sql += QLatin1String(" = ?");
            sources.push_back(&stored);
            fields.push_back(f);
        }
    }
}

} // namespace

bool RecordSet::applyRow(Row &row, WriteFailure &failure)
{
    QString sql;
    std::vector<const CostRecord *> sources;
    std::vector<Field> fields;
    if (row.pending == PendingInsert) {
        failure.change = WriteFailure::Change::Insert;
        QString columns, marks;
        for (int i = 1; i < FieldCount; ++i) {
            const Field f = fieldAt(i);
            if (!(row.assigned & (1u << i)))
                continue;
            if (!columns.isEmpty()) {
                columns += QLatin1String(", ");
                marks += QLatin1String(", ");
            }
            columns += quoted(f);
            marks += QLatin1Char('?');
            sources.push_back(&row.values);
            fields.push_back(f);
        }
        sql = columns.isEmpty()
                  ? QStringLiteral("INSERT INTO \"calc\" DEFAULT VALUES")
                  : QStringLiteral("INSERT INTO \"calc\" ( %1 ) VALUES ( %2 )").arg(columns, marks);
        if (!execute(sql, sources, fields, failure))
            return false;
        row.values.setId(qint32(sqlite3_last_insert_rowid(m_connection->handle())));
        row.assigned = 0;
        row.hasStored = true;
        row.stored.reset();
        return true;
    }

    failure.change = WriteFailure::Change::Update;
    const CostRecord &stored = row.storedValues();
    QString sets;
    for (int i = 1; i < FieldCount; ++i) {
        const Field f = fieldAt(i);
        if (stored.sameValue(row.values, f))
            continue;
        if (!sets.isEmpty())
            sets += QLatin1String(", ");
        sets += quoted(f) + QLatin1String(" = ?");
        sources.push_back(&row.values);
        fields.push_back(f);
    }
    if (!sets.isEmpty()) {
        sql = QLatin1String("UPDATE \"calc\" SET ") + sets;
        appendRowCondition(sql, stored, sources, fields);
        if (!execute(sql, sources, fields, failure, &stored))
            return false;
    }
    row.stored.reset();
    return true;
}

bool RecordSet::applyDelete(const DeletedRow &row, WriteFailure &failure)
{
    failure.change = WriteFailure::Change::Delete;
    QString sql = QStringLiteral("DELETE FROM \"calc\"");
    std::vector<const CostRecord *> sources;
    std::vector<Field> fields;
    appendRowCondition(sql, row.stored, sources, fields);
    return execute(sql, sources, fields, failure, &row.stored);
}

WriteFailure RecordSet::describe(const Row &row) const
{
    WriteFailure d;
    d.change = row.pending == PendingInsert ? WriteFailure::Change::Insert : WriteFailure::Change::Update;
    d.seq = row.pendingSeq;
    d.supplier = row.values.text(Field::Fornecedor);
    d.reference = row.values.text(Field::Referencia);
    d.id = row.hasStored ? row.values.id() : 0;
    return d;
}

WriteFailure RecordSet::describe(const DeletedRow &row) const
{
    WriteFailure d;
    d.change = WriteFailure::Change::Delete;
    d.seq = row.pendingSeq;
    d.supplier = row.stored.text(Field::Fornecedor);
    d.reference = row.stored.text(Field::Referencia);
    d.id = row.stored.id();
    return d;
}

QList<WriteFailure> RecordSet::pendingChanges() const
{
    QList<WriteFailure> changes;
    for (const auto &r : m_rows) {
        if (r->pending != PendingNone)
            changes.append(describe(*r));
    }
    for (const auto &d : m_deleted)
        changes.append(describe(*d));
    for (WriteFailure &c : changes) {
        for (const WriteFailure &f : m_lastFailures) {
            if (f.seq == c.seq) {
                c.reason = f.reason;
                c.engineMessage = f.engineMessage;
                c.engineCode = f.engineCode;
            }
        }
    }
    std::sort(changes.begin(), changes.end(), [](const WriteFailure &a, const WriteFailure &b) { return a.seq < b.seq; });
    return changes;
}

bool RecordSet::discardPending(quint64 seq)
{
    requireActive();
    if (seq == 0)
        return false;
    const int before = pendingCount();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row &row = *m_rows[i];
        if (row.pending == PendingNone || row.pendingSeq != seq)
            continue;
        if (isEditing() && int(i) == m_cursor)
            cancel();
        if (row.pending == PendingInsert) {
            // Never reached the file: it leaves the list.
            setPending(row, PendingNone);
            const int at = int(i);
            m_rows.erase(m_rows.begin() + at);
            emit rowRemoved(at);
            if (m_cursor > at || m_cursor >= recordCount())
                --m_cursor;
            if (m_cursor < 0 && !isEmpty())
                m_cursor = 0;
            m_bof = m_eof = isEmpty();
        } else {
            if (row.stored)
                row.values = *row.stored;
            row.stored.reset();
            setPending(row, PendingNone);
            emit rowChanged(int(i));
        }
        notifyState();
        notifyCurrent();
        emit pendingCountChanged(pendingCount());
        return true;
    }
    for (auto it = m_deleted.begin(); it != m_deleted.end(); ++it) {
        if ((*it)->pendingSeq == seq) {
            m_deleted.erase(it);
            if (pendingCount() != before)
                emit pendingCountChanged(pendingCount());
            return true;
        }
    }
    return false;
}

int RecordSet::applyUpdates(int maxErrors)
{
    requireActive();
    checkBrowseMode();
    if (pendingCount() == 0) {
        m_lastFailures.clear();
        return 0;
    }
    // A file replaced or deleted under the open connection takes no writes:
    // follow the path to the file now there, or keep everything pending
    // while none is there.
    const bool fileMissing = m_connection && m_connection->followFile() == SqliteConnection::FileState::Missing;

    // Oldest change first: the order the user made them in.
    struct Item {
        quint64 seq;
        Row *row;
        DeletedRow *deleted;
    };
    std::vector<Item> items;
    for (const auto &r : m_rows) {
        if (r->pending != PendingNone)
            items.push_back({r->pendingSeq, r.get(), nullptr});
    }
    for (const auto &d : m_deleted)
        items.push_back({d->pendingSeq, nullptr, d.get()});
    std::sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.seq < b.seq; });

    const int before = pendingCount();
    QList<WriteFailure> failures;
    std::vector<DeletedRow *> deletedDone;
    for (const Item &item : items) {
        if (maxErrors >= 0 && failures.size() > maxErrors)
            break;
        WriteFailure failure = item.row ? describe(*item.row) : describe(*item.deleted);
        if (fileMissing) {
            failure.reason = WriteFailure::Reason::FileMissing;
            failure.engineMessage = m_connection->database();
            failures.append(failure);
            continue;
        }
        if (item.row) {
            if (applyRow(*item.row, failure)) {
                setPending(*item.row, PendingNone);
                const int index = rowIndexOf(item.row->uid);
                if (index >= 0)
                    emit rowChanged(index);
            } else {
                failures.append(failure);
            }
        } else if (applyDelete(*item.deleted, failure)) {
            deletedDone.push_back(item.deleted);
        } else {
            failures.append(failure);
        }
    }
    if (!deletedDone.empty()) {
        m_deleted.erase(std::remove_if(m_deleted.begin(), m_deleted.end(),
                                       [&](const std::unique_ptr<DeletedRow> &d) {
                                           return std::find(deletedDone.begin(), deletedDone.end(), d.get())
                                                  != deletedDone.end();
                                       }),
                        m_deleted.end());
    }
    m_lastFailures = failures;
    if (pendingCount() != before)
        emit pendingCountChanged(pendingCount());
    if (!failures.isEmpty())
        emit writeFailed(failures);
    return int(failures.size());
}

