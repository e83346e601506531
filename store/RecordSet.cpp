#include "store/RecordSet.h"

#include "store/SqliteConnection.h"
#include "store/StoreError.h"
#include "store/ValueCodec.h"

#include <QCollator>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace {

enum PendingKind { PendingNone = 0, PendingInsert = 1, PendingUpdate = 2 };

QString notEditingMessage() { return QStringLiteral("Dataset not in edit or insert mode"); }
QString emptyDataSetMessage() { return QStringLiteral("Cannot perform this operation on an empty dataset"); }
QString closedDataSetMessage() { return QStringLiteral("Cannot perform this operation on a closed dataset"); }

QString quoted(Field f)
{
    return QLatin1Char('"') + fieldName(f) + QLatin1Char('"');
}

WriteFailure::Reason reasonFor(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return WriteFailure::Reason::Locked;
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return WriteFailure::Reason::CannotWrite;
    default:
        return WriteFailure::Reason::Other;
    }
}

// A RAII holder so that no early return or exception leaks a statement.
struct Statement {
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// Values the file can only hold as NULL: NaN (the engine turns it into NULL),
// a date without a 'yyyy-mm-dd' form, and the zero date, which reads back as
// null. Writing them as NULL and finding them with IS NULL keeps such a record
// editable and deletable, in this opening and the next.
bool storedAsNull(const CostRecord &r, Field f)
{
    if (r.isNull(f))
        return true;
    switch (fieldType(f)) {
    case FieldType::Number:
        return std::isnan(r.number(f));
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

// Null first, then NaN, then ordinary values.
int numberGroup(const CostRecord &r, Field f)
{
    if (r.isNull(f))
        return 0;
    return std::isnan(r.number(f)) ? 1 : 2;
}

} // namespace

struct RecordSet::Row {
    CostRecord values;
    std::unique_ptr<CostRecord> stored;   // kept only while an update is pending
    Bookmark uid = 0;
    quint64 pendingSeq = 0;
    std::uint32_t assigned = 0;           // fields given a value while new
    std::uint8_t pending = PendingNone;
    bool hasStored = false;               // the row exists in the file

    const CostRecord &storedValues() const { return stored ? *stored : values; }
};

struct RecordSet::DeletedRow {
    CostRecord stored;
    quint64 pendingSeq = 0;
};

RecordSet::RecordSet(QObject *parent)
    : QObject(parent)
{
}

RecordSet::~RecordSet() = default;

// ---------------------------------------------------------------- open/close

void RecordSet::open()
{
    if (active())
        return;
    if (!m_connection || !m_connection->connected())
        throw AppError(QStringLiteral("Banco de dados não conectado"));

    sqlite3 *db = m_connection->handle();
    Statement q;
    const QByteArray sql = m_commandText.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &q.stmt, nullptr) != SQLITE_OK)
        throw AppError(QString::fromUtf8(sqlite3_errmsg(db)));

    const int columns = sqlite3_column_count(q.stmt);
    std::vector<int> columnField(size_t(columns), -1);
    for (int c = 0; c < columns; ++c) {
        if (auto f = fieldByName(QString::fromUtf8(sqlite3_column_name(q.stmt, c))))
            columnField[size_t(c)] = fieldIndex(*f);
    }

    std::vector<std::unique_ptr<Row>> rows;
    rows.reserve(1024);
    Bookmark uid = m_nextUid;
    int rc;
    while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW) {
        auto row = std::make_unique<Row>();
        row->uid = uid++;
        row->hasStored = true;
        CostRecord &r = row->values;
        for (int c = 0; c < columns; ++c) {
            const int fi = columnField[size_t(c)];
            if (fi < 0)
                continue;
            const int type = sqlite3_column_type(q.stmt, c);
            if (type == SQLITE_NULL)
                continue;
            const Field f = fieldAt(fi);
            switch (fieldType(f)) {
            case FieldType::Integer:
                r.setId(qint32(sqlite3_column_int64(q.stmt, c)));
                break;
            case FieldType::Number:
                if (type == SQLITE_FLOAT) {
                    r.setNumber(f, ValueCodec::round15(sqlite3_column_double(q.stmt, c)));
                } else if (type == SQLITE_INTEGER) {
                    r.setNumber(f, ValueCodec::round15(double(sqlite3_column_int64(q.stmt, c))));
                } else {
                    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(q.stmt, c));
                    r.setNumber(f, ValueCodec::numberFromText(text, sqlite3_column_bytes(q.stmt, c)));
                }
                break;
            case FieldType::Date: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(q.stmt, c));
                if (auto d = ValueCodec::dateFromText(text, sqlite3_column_bytes(q.stmt, c)))
                    r.setDate(*d);
                break;
            }
            case FieldType::Text: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(q.stmt, c));
                r.setText(f, ValueCodec::textFromStored(text, sqlite3_column_bytes(q.stmt, c)));
                break;
            }
            }
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        throw AppError(QString::fromUtf8(sqlite3_errmsg(db)));

    m_nextUid = uid;
    m_rows = std::move(rows);
    m_deleted.clear();
    m_pendingRowCount = 0;
    m_sortFieldName.clear();
    m_sortField = Field::Id;
    m_state = DataSetState::Browse;
    m_modified = false;
    m_cursor = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    emit listReset();
    notifyState();
    notifyCurrent();
}

void RecordSet::close()
{
    if (!active())
        return;
    const bool hadPending = pendingCount() > 0;
    m_rows.clear();
    m_deleted.clear();
    m_pendingRowCount = 0;
    m_cursor = -1;
    m_bof = m_eof = true;
    m_state = DataSetState::Inactive;
    m_modified = false;
    m_buffer = CostRecord();
    m_sortFieldName.clear();
    m_sortField = Field::Id;
    emit listReset();
    notifyState();
    notifyCurrent();
    if (hadPending)
        emit pendingCountChanged(0);
}

void RecordSet::requireActive() const
{
    if (!active())
        throw AppError(closedDataSetMessage());
}

// ------------------------------------------------------------------ cursor

void RecordSet::setCursor(int index)
{
    const int n = recordCount();
    index = n == 0 ? -1 : std::clamp(index, 0, n - 1);
    const bool moved = index != m_cursor;
    m_cursor = index;
    if (moved)
        notifyCurrent();
}

void RecordSet::first()
{
    requireActive();
    checkBrowseMode();
    setCursor(0);
    m_bof = true;
    m_eof = isEmpty();
}

void RecordSet::last()
{
    requireActive();
    checkBrowseMode();
    setCursor(recordCount() - 1);
    m_eof = true;
    m_bof = isEmpty();
}

void RecordSet::next()
{
    moveBy(1);
}

void RecordSet::prior()
{
    moveBy(-1);
}

int RecordSet::moveBy(int distance)
{
    requireActive();
    checkBrowseMode();
    if (isEmpty()) {
        m_bof = m_eof = true;
        return 0;
    }
    const int from = m_cursor;
    const long target = long(from) + distance;
    const int to = int(std::clamp<long>(target, 0, recordCount() - 1));
    // Trying to go past either end sets the flag; any real move clears both.
    m_bof = target < 0;
    m_eof = target > recordCount() - 1;
    setCursor(to);
    return to - from;
}

void RecordSet::moveTo(int index)
{
    requireActive();
    if (isEmpty() || index == m_cursor)
        return;
    // Saving can move the edited record within a sorted list and dropping a
    // new one removes its row: go to the record that was asked for, not to
    // whatever sits at its old index afterwards.
    const Bookmark target = m_rows[size_t(std::clamp(index, 0, recordCount() - 1))]->uid;
    checkBrowseMode();
    const int now = rowIndexOf(target);
    setCursor(now >= 0 ? now : index);
    m_bof = m_eof = false;
}

RecordSet::Bookmark RecordSet::bookmark() const
{
    return m_cursor < 0 ? 0 : m_rows[size_t(m_cursor)]->uid;
}

int RecordSet::rowIndexOf(Bookmark b) const
{
    if (b == 0)
        return -1;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->uid == b)
            return int(i);
    }
    return -1;
}

bool RecordSet::bookmarkValid(Bookmark b) const
{
    return rowIndexOf(b) >= 0;
}

void RecordSet::gotoBookmark(Bookmark b)
{
    requireActive();
    checkBrowseMode();
    // Saving may have moved the record within a sorted list; look it up after.
    const int index = rowIndexOf(b);
    if (index >= 0) {
        setCursor(index);
        m_bof = m_eof = false;
    }
}

const CostRecord &RecordSet::recordAt(int index) const
{
    if (index == m_cursor && isEditing())
        return m_buffer;
    return m_rows.at(size_t(index))->values;
}

bool RecordSet::isNewRow(int index) const
{
    return m_state == DataSetState::Insert && index == m_cursor;
}

const CostRecord &RecordSet::current() const
{
    if (isEditing())
        return m_buffer;
    if (m_cursor < 0)
        throw AppError(emptyDataSetMessage());
    return m_rows[size_t(m_cursor)]->values;
}

// ----------------------------------------------------------- field access

namespace {
const CostRecord &nullRecord()
{
    static const CostRecord empty;
    return empty;
}
} // namespace

bool RecordSet::isNull(Field f) const
{
    if (!isEditing() && m_cursor < 0)
        return true;
    return current().isNull(f);
}

double RecordSet::asFloat(Field f) const
{
    return (!isEditing() && m_cursor < 0 ? nullRecord() : current()).number(f);
}

QDate RecordSet::asDate() const
{
    return (!isEditing() && m_cursor < 0 ? nullRecord() : current()).date();
}

QString RecordSet::asString(Field f) const
{
    return (!isEditing() && m_cursor < 0 ? nullRecord() : current()).text(f);
}

qint32 RecordSet::asInteger() const
{
    return (!isEditing() && m_cursor < 0 ? nullRecord() : current()).id();
}

CostRecord &RecordSet::writableBuffer(Field f)
{
    requireActive();
    if (!isEditing())
        throw AppError(notEditingMessage());
    if (f == Field::Id)
        throw AppError(QStringLiteral("Field 'Id' cannot be modified"));
    return m_buffer;
}

void RecordSet::afterFieldWrite(Field f)
{
    m_modified = true;
    m_editAssigned |= 1u << fieldIndex(f);
    notifyField(f);
}

void RecordSet::setFloat(Field f, double v)
{
    if (fieldType(f) != FieldType::Number)
        throw AppError(QStringLiteral("Field '%1' is not a number field").arg(fieldName(f)));
    writableBuffer(f).setNumber(f, v);
    afterFieldWrite(f);
}

void RecordSet::setDate(const QDate &d)
{
    writableBuffer(Field::DataCad).setDate(d);
    afterFieldWrite(Field::DataCad);
}

void RecordSet::setString(Field f, const QString &t)
{
    if (fieldType(f) != FieldType::Text)
        throw AppError(QStringLiteral("Field '%1' is not a text field").arg(fieldName(f)));
    writableBuffer(f).setText(f, t);
    afterFieldWrite(f);
}

void RecordSet::clearField(Field f)
{
    writableBuffer(f).clear(f);
    afterFieldWrite(f);
}

// ---------------------------------------------------------------- commands

void RecordSet::insert()
{
    requireActive();
    checkBrowseMode();
    if (beforeInsert)
        beforeInsert(*this);

    auto row = std::make_unique<Row>();
    row->uid = m_nextUid++;
    const int at = m_cursor < 0 ? 0 : m_cursor;
    m_rows.insert(m_rows.begin() + at, std::move(row));
    m_cursor = at;
    m_bof = m_eof = false;
    m_buffer = CostRecord();
    m_editAssigned = 0;
    m_modified = false;
    m_state = DataSetState::Insert;
    emit rowInserted(at);
    notifyState();
    notifyCurrent();

    if (afterInsert)
        afterInsert(*this);
}

void RecordSet::edit()
{
    requireActive();
    if (isEditing())
        return;
    if (isEmpty()) {
        insert();
        return;
    }
    m_buffer = m_rows[size_t(m_cursor)]->values;
    m_editAssigned = 0;
    m_modified = false;
    m_state = DataSetState::Edit;
    notifyState();
}

void RecordSet::post()
{
    requireActive();
    if (!isEditing())
        return;
    if (updateRecord)
        updateRecord();
    doPost();
}

void RecordSet::setPending(Row &row, int kind)
{
    if (row.pending == PendingNone && kind != PendingNone) {
        ++m_pendingRowCount;
        row.pendingSeq = m_nextPendingSeq++;
    } else if (row.pending != PendingNone && kind == PendingNone) {
        --m_pendingRowCount;
    }
    row.pending = std::uint8_t(kind);
}

void RecordSet::doPost()
{
    Row &row = *m_rows[size_t(m_cursor)];
    const int before = pendingCount();
    if (row.hasStored) {
        if (!row.stored && !(row.values == m_buffer))
            row.stored = std::make_unique<CostRecord>(row.values);
        if (row.pending == PendingNone)
            setPending(row, PendingUpdate);
    } else {
        row.assigned |= m_editAssigned;
        setPending(row, PendingInsert);
    }
    row.values = m_buffer;
    m_state = DataSetState::Browse;
    m_modified = false;
    m_editAssigned = 0;
    emit rowChanged(m_cursor);
    placeInSortOrder();
    notifyState();
    notifyCurrent();
    if (pendingCount() != before)
        emit pendingCountChanged(pendingCount());

    if (afterPost)
        afterPost(*this);
}

void RecordSet::cancel()
{
    if (!isEditing())
        return;
    const bool inserting = m_state == DataSetState::Insert;
    m_state = DataSetState::Browse;
    m_modified = false;
    m_editAssigned = 0;
    m_buffer = CostRecord();
    if (inserting) {
        const int at = m_cursor;
        m_rows.erase(m_rows.begin() + at);
        emit rowRemoved(at);
        // The record that was current before the insert sits at the same index.
        m_cursor = isEmpty() ? -1 : std::min(at, recordCount() - 1);
        m_bof = m_eof = isEmpty();
    } else {
        emit rowChanged(m_cursor);
    }
    notifyState();
    notifyCurrent();
}

void RecordSet::deleteRecord()
{
    requireActive();
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (isEmpty())
        throw AppError(emptyDataSetMessage());

    const int before = pendingCount();
    const int at = m_cursor;
    Row &row = *m_rows[size_t(at)];
    if (row.hasStored) {
        auto gone = std::make_unique<DeletedRow>();
        gone->stored = row.storedValues();
        gone->pendingSeq = m_nextPendingSeq++;
        m_deleted.push_back(std::move(gone));
    }
    setPending(row, PendingNone);
    m_rows.erase(m_rows.begin() + at);
    m_state = DataSetState::Browse;
    m_modified = false;
    m_buffer = CostRecord();
    emit rowRemoved(at);
    m_cursor = isEmpty() ? -1 : std::min(at, recordCount() - 1);
    m_bof = m_eof = isEmpty();
    notifyState();
    notifyCurrent();
    if (pendingCount() != before)
        emit pendingCountChanged(pendingCount());

    if (afterDelete)
        afterDelete(*this);
}

void RecordSet::checkBrowseMode()
{
    if (!isEditing())
        return;
    if (updateRecord)
        updateRecord();
    if (m_modified)
        doPost();
    else
        cancel();
}

// ------------------------------------------------------------------ sorting

bool RecordSet::lessForSort(const CostRecord &a, const CostRecord &b) const
{
    const Field f = m_sortField;
    if (m_sortFieldName.isEmpty())
        return false;
    switch (fieldType(f)) {
    case FieldType::Text: {
        if (a.isNull(f) || b.isNull(f))
            return a.isNull(f) && !b.isNull(f);
        QCollator collator(FormatSettings::global().locale);
        collator.setCaseSensitivity(Qt::CaseSensitive);
        return collator.compare(a.text(f), b.text(f)) < 0;
    }
    case FieldType::Number: {
        const int ga = numberGroup(a, f), gb = numberGroup(b, f);
        if (ga != gb || ga < 2)
            return ga < gb;
        return a.number(f) < b.number(f);
    }
    case FieldType::Date:
        if (a.isNull(f) || b.isNull(f))
            return a.isNull(f) && !b.isNull(f);
        return a.day() < b.day();
    case FieldType::Integer:
        if (a.isNull(f) || b.isNull(f))
            return a.isNull(f) && !b.isNull(f);
        return a.id() < b.id();
    }
    return false;
}

void RecordSet::placeInSortOrder()
{
    if (m_sortFieldName.isEmpty() || m_cursor < 0)
        return;
    const int from = m_cursor;
    std::unique_ptr<Row> row = std::move(m_rows[size_t(from)]);
    m_rows.erase(m_rows.begin() + from);
    // After the records it is not less than: equal values keep insertion order.
    auto pos = std::upper_bound(m_rows.begin(), m_rows.end(), row,
                                [this](const std::unique_ptr<Row> &x, const std::unique_ptr<Row> &y) {
                                    return lessForSort(x->values, y->values);
                                });
    const int to = int(pos - m_rows.begin());
    m_rows.insert(pos, std::move(row));
    m_cursor = to;
    if (to != from)
        emit rowMoved(from, to);
}

void RecordSet::sortRows()
{
    const Field f = m_sortField;
    std::vector<std::pair<std::pair<int, double>, Row *>> keys;
    keys.reserve(m_rows.size());
    if (fieldType(f) == FieldType::Text) {
        // Collation keys per distinct text, turned into ranks, so that the
        // sort itself compares integers.
        QHash<QString, int> rankOf;
        std::vector<QString> distinct;
        for (const auto &r : m_rows) {
            if (!r->values.isNull(f)) {
                const QString t = r->values.text(f);
                if (!rankOf.contains(t)) {
                    rankOf.insert(t, 0);
                    distinct.push_back(t);
                }
            }
        }
        QCollator collator(FormatSettings::global().locale);
        collator.setCaseSensitivity(Qt::CaseSensitive);
        std::vector<std::pair<QCollatorSortKey, int>> sortKeys;
        sortKeys.reserve(distinct.size());
        for (size_t i = 0; i < distinct.size(); ++i)
            sortKeys.emplace_back(collator.sortKey(distinct[i]), int(i));
        std::sort(sortKeys.begin(), sortKeys.end(),
                  [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
        for (size_t i = 0; i < sortKeys.size(); ++i)
            rankOf[distinct[size_t(sortKeys[i].second)]] = int(i);
        for (const auto &r : m_rows) {
            const bool null = r->values.isNull(f);
            keys.push_back({{null ? 0 : 1, null ? 0.0 : double(rankOf.value(r->values.text(f)))}, r.get()});
        }
    } else {
        for (const auto &r : m_rows) {
            const CostRecord &v = r->values;
            switch (fieldType(f)) {
            case FieldType::Number: {
                const int g = numberGroup(v, f);
                keys.push_back({{g, g == 2 ? v.number(f) : 0.0}, r.get()});
                break;
            }
            case FieldType::Date:
                keys.push_back({{v.isNull(f) ? 0 : 1, double(v.day())}, r.get()});
                break;
            default:
                keys.push_back({{v.isNull(f) ? 0 : 1, double(v.id())}, r.get()});
                break;
            }
        }
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::unique_ptr<Row>> sorted;
    sorted.reserve(m_rows.size());
    for (auto &r : m_rows)
        r.release();
    for (auto &k : keys)
        sorted.emplace_back(k.second);
    m_rows = std::move(sorted);
}

void RecordSet::setIndexFieldNames(const QString &fieldName)
{
    requireActive();
    if (fieldName == m_sortFieldName)
        return;
    std::optional<Field> field;
    if (!fieldName.isEmpty()) {
        field = fieldByName(fieldName);
        if (!field)
            throw AppError(QStringLiteral("Field '%1' not found").arg(fieldName));
    }
    checkBrowseMode();
    const Bookmark keep = bookmark();
    if (field) {
        m_sortField = *field;
        m_sortFieldName = ::fieldName(*field);
        sortRows();
    } else {
        // Load order: the order the records came in or were placed.
        m_sortFieldName.clear();
        m_sortField = Field::Id;
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [](const auto &a, const auto &b) { return a->uid < b->uid; });
    }
    m_cursor = rowIndexOf(keep);
    emit listReset();
    notifyCurrent();
}

// ------------------------------------------------------------------ locate

bool RecordSet::locate(const QString &fieldName, const QString &text, const FormatSettings &fs)
{
    const auto field = fieldByName(fieldName);
    if (!field)
        throw AppError(QStringLiteral("Field '%1' not found").arg(fieldName));
    return locate(*field, text, fs);
}

bool RecordSet::locate(Field field, const QString &text, const FormatSettings &fs)
{
    requireActive();
    checkBrowseMode();
    int found = -1;
    const int n = recordCount();
    switch (fieldType(field)) {
    case FieldType::Text:
        if (text.isEmpty())
            return false;
        for (int i = 0; i < n; ++i) {
            const CostRecord &r = m_rows[size_t(i)]->values;
            if (!r.isNull(field) && r.text(field).startsWith(text, Qt::CaseInsensitive)) {
                found = i;
                break;
            }
        }
        break;
    case FieldType::Number:
    case FieldType::Integer: {
        const auto value = Format::parseNumber(text, fs);
        if (!value)
            return false;
        for (int i = 0; i < n; ++i) {
            const CostRecord &r = m_rows[size_t(i)]->values;
            if (r.isNull(field))
                continue;
            const double v = field == Field::Id ? double(r.id()) : r.number(field);
            if (v == *value) {
                found = i;
                break;
            }
        }
        break;
    }
    case FieldType::Date: {
        const auto value = Format::parseDate(text, fs);
        if (!value)
            return false;
        const int day = dayNumber(*value);
        for (int i = 0; i < n; ++i) {
            const CostRecord &r = m_rows[size_t(i)]->values;
            if (!r.isNull(field) && r.day() == day) {
                found = i;
                break;
            }
        }
        break;
    }
    }
    if (found < 0)
        return false;
    setCursor(found);
    m_bof = m_eof = false;
    return true;
}

// ------------------------------------------------------------ write-through

bool RecordSet::execute(const QString &sql, const std::vector<const CostRecord *> &sources,
                        const std::vector<Field> &fields, WriteFailure &failure)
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
        failure.reason = WriteFailure::Reason::RowChanged;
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
        if (!execute(sql, sources, fields, failure))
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
    return execute(sql, sources, fields, failure);
}

int RecordSet::applyUpdates(int maxErrors)
{
    requireActive();
    checkBrowseMode();
    if (pendingCount() == 0)
        return 0;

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
        WriteFailure failure;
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
    if (pendingCount() != before)
        emit pendingCountChanged(pendingCount());
    if (!failures.isEmpty())
        emit writeFailed(failures);
    return int(failures.size());
}

// ----------------------------------------------------------- notifications

void RecordSet::disableControls()
{
    ++m_disableCount;
}

void RecordSet::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    if (m_stateDirty) {
        m_stateDirty = false;
        emit stateChanged();
    }
    if (m_currentDirty) {
        m_currentDirty = false;
        emit currentChanged();
    }
}

void RecordSet::notifyCurrent()
{
    if (m_disableCount > 0)
        m_currentDirty = true;
    else
        emit currentChanged();
}

void RecordSet::notifyState()
{
    if (m_disableCount > 0)
        m_stateDirty = true;
    else
        emit stateChanged();
}

void RecordSet::notifyField(Field f)
{
    if (m_disableCount > 0)
        m_currentDirty = true;
    else
        emit fieldChanged(f);
}
