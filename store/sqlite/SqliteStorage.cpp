// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/sqlite/SqliteStorage.h"

#include "store/RecordSet.h"
#include "store/RowReader.h"
#include "store/SqliteConnection.h"
#include "store/StorageSql.h"
#include "store/StoreError.h"
#include "store/ValueCodec.h"

#include <sqlite3.h>

#include <memory>

namespace {

// A RAII holder so that no early return or exception leaks a statement.
struct Statement {
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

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

void bindField(sqlite3_stmt *stmt, int index, const CostRecord &r, Field f)
{
    if (StorageValues::storedAsNull(r, f)) {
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
        const QByteArray text = ValueCodec::dateText(r.date());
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

} // namespace

void SqliteStorage::loadAll(const std::function<CostRecord &()> &newRecord)
{
    if (!m_connection || !m_connection->connected())
        throw AppError(QStringLiteral("Banco de dados não conectado"));
    sqlite3 *db = m_connection->handle();
    Statement q;
    const QByteArray sql = m_commandText.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &q.stmt, nullptr) != SQLITE_OK)
        throw AppError(QString::fromUtf8(sqlite3_errmsg(db)));
    const std::vector<int> columnField = RowReader::columnFields(q.stmt);
    RowReader::TextInterner suppliers;
    int rc;
    while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW)
        RowReader::readRow(q.stmt, columnField, newRecord(), &suppliers);
    if (rc != SQLITE_DONE)
        throw AppError(QString::fromUtf8(sqlite3_errmsg(db)));
}

std::optional<StorageOutcome> SqliteStorage::prepareWrites()
{
    // A file replaced or deleted under the open connection takes no writes:
    // follow the path to the file now there, or keep everything pending
    // while none is there.
    if (m_connection && m_connection->followFile() == SqliteConnection::FileState::Missing)
        return StorageOutcome::failed(WriteFailure::Reason::FileMissing, m_connection->database());
    return std::nullopt;
}

StorageOutcome SqliteStorage::execute(const StorageChange &change)
{
    sqlite3 *db = m_connection ? m_connection->handle() : nullptr;
    if (!db)
        return StorageOutcome::failed(WriteFailure::Reason::Other, QStringLiteral("Banco de dados não conectado"));
    std::vector<StorageSql::Parameter> params;
    const QString sql = StorageSql::statement(
        change, [](int, Field) { return QStringLiteral("?"); }, params);
    Statement s;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &s.stmt, nullptr);
    if (rc == SQLITE_OK) {
        for (size_t i = 0; i < params.size(); ++i)
            bindField(s.stmt, int(i) + 1, *params[i].record, params[i].field);
        rc = sqlite3_step(s.stmt);
    }
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_extended_errcode(db);
        return StorageOutcome::failed(reasonFor(code), QString::fromUtf8(sqlite3_errmsg(db)), code);
    }
    StorageOutcome o;
    o.executed = true;
    o.rowsChanged = sqlite3_changes(db);
    if (change.kind == WriteFailure::Change::Insert)
        o.newId = qint32(sqlite3_last_insert_rowid(db));
    return o;
}

std::optional<CostRecord> SqliteStorage::readRow(qint32 id)
{
    sqlite3 *db = m_connection ? m_connection->handle() : nullptr;
    Statement s;
    if (!db || sqlite3_prepare_v2(db, "SELECT * FROM \"calc\" WHERE \"Id\" = ?", -1, &s.stmt, nullptr) != SQLITE_OK)
        return std::nullopt;
    sqlite3_bind_int64(s.stmt, 1, id);
    if (sqlite3_step(s.stmt) != SQLITE_ROW)
        return std::nullopt;
    CostRecord found;
    RowReader::readRow(s.stmt, RowReader::columnFields(s.stmt), found);
    return found;
}

qint64 SqliteStorage::highestIdEverUsed()
{
    sqlite3 *db = m_connection ? m_connection->handle() : nullptr;
    Statement s;
    if (!db || sqlite3_prepare_v2(db, "SELECT seq FROM sqlite_sequence WHERE name = 'calc'", -1, &s.stmt, nullptr) != SQLITE_OK)
        return 0;
    return sqlite3_step(s.stmt) == SQLITE_ROW ? sqlite3_column_int64(s.stmt, 0) : 0;
}

// The record set over calc.db, as every caller that opens a file wires it.
void RecordSet::setConnection(SqliteConnection *connection)
{
    m_connection = connection;
    auto own = connection ? std::make_unique<SqliteStorage>(connection) : nullptr;
    m_ownSqlite = own.get();
    if (own)
        own->setCommandText(m_commandText);
    m_ownStorage = std::move(own);
    m_storage = m_ownStorage.get();
}

void RecordSet::setCommandText(const QString &sql)
{
    m_commandText = sql;
    if (m_ownSqlite)
        m_ownSqlite->setCommandText(sql);
}
