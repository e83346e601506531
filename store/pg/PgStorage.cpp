// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/pg/PgStorage.h"

#include "store/StorageSql.h"
#include "store/StoreError.h"
#include "store/ValueCodec.h"
#include "store/pg/PgConnection.h"
#include "store/pg/PgResult.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>

namespace {

// Type OIDs of the parameters, so that statements need no casts.
constexpr Oid Int4Oid = 23;
constexpr Oid TextOid = 25;
constexpr Oid Float8Oid = 701;
constexpr Oid DateOid = 1082;

const char *const SelectColumns = "SELECT \"Id\", \"Fornecedor\", \"Referencia\", \"DataCad\", \"CotacaoOuro\", \"CotacaoPrata\","
                                  " \"CotacaoRodio\", \"Milesimo\", \"MaoObra\", \"PesoPeca\", \"PrecoPeca\", \"ValorAdicional\","
                                  " \"MargemLucro\", \"CustoOuro\", \"CustoPrata\", \"CustoRodio\", \"VendaOuro\", \"VendaPrata\","
                                  " \"VendaRodio\" FROM \"calc\"";

Oid typeOf(Field f)
{
    switch (fieldType(f)) {
    case FieldType::Integer:
        return Int4Oid;
    case FieldType::Text:
        return TextOid;
    case FieldType::Date:
        return DateOid;
    case FieldType::Number:
        return Float8Oid;
    }
    return TextOid;
}

// One row of a result in SelectColumns order, by the loading rules. The
// server prints doubles exactly (extra_float_digits) and dates as
// yyyy-mm-dd (DateStyle ISO), so the same readers as for calc.db apply.
void readResultRow(const PGresult *res, int row, CostRecord &r)
{
    for (int c = 0; c < FieldCount; ++c) {
        if (PQgetisnull(res, row, c))
            continue;
        const Field f = fieldAt(c);
        const char *text = PQgetvalue(res, row, c);
        const int length = PQgetlength(res, row, c);
        switch (fieldType(f)) {
        case FieldType::Integer:
            r.setId(qint32(std::strtol(text, nullptr, 10)));
            break;
        case FieldType::Number:
            r.setNumber(f, ValueCodec::numberFromText(text, length));
            break;
        case FieldType::Date:
            if (auto d = ValueCodec::dateFromText(text, length))
                r.setDate(*d);
            break;
        case FieldType::Text:
            r.setText(f, ValueCodec::textFromStored(text, length));
            break;
        }
    }
}

// A failure the server or the network gave, by its kind.
StorageOutcome outcomeOf(const PgResult &res, PGconn *conn, const QString &server)
{
    const QByteArray state = res.sqlState();
    if (PQstatus(conn) != CONNECTION_OK || state.isEmpty() || state.startsWith("08") || state == "57P01"
        || state == "57P02" || state == "57P03") {
        StorageOutcome o = StorageOutcome::failed(WriteFailure::Reason::ServerUnreachable, server);
        // Sent, and no answer: the server may have committed it.
        o.inDoubt = true;
        return o;
    }
    // Another computer's transaction holds the row: lock_timeout, or a
    // serialisation or deadlock the server resolved against this one.
    if (state == "55P03" || state == "40001" || state == "40P01")
        return StorageOutcome::failed(WriteFailure::Reason::RowInUse, res.message());
    return StorageOutcome::failed(WriteFailure::Reason::Other, res.message());
}

} // namespace

// The text of one parameter, by the same rules as a literal: a number as
// its 15-digit text, which the server turns into the double nearest to it,
// exactly the double the row condition will later look for; a date as
// yyyy-mm-dd; a text as its UTF-8. A null pointer for NULL.
QByteArray pgParameterText(const CostRecord &r, Field f, bool &isNull)
{
    isNull = StorageValues::storedAsNull(r, f);
    if (isNull)
        return QByteArray();
    switch (fieldType(f)) {
    case FieldType::Integer:
        return QByteArray::number(r.id());
    case FieldType::Number:
        return ValueCodec::numberLiteral(r.number(f)).toLatin1();
    case FieldType::Date:
        return ValueCodec::dateText(r.date());
    case FieldType::Text:
        return r.text(f).toUtf8();
    }
    return QByteArray();
}

StorageOutcome PgStorage::unreachable() const
{
    return StorageOutcome::failed(WriteFailure::Reason::ServerUnreachable,
                                  m_connection->settings().describe());
}

void PgStorage::loadAll(const std::function<CostRecord &()> &newRecord)
{
    if (!m_connection->ensureConnected())
        m_connection->connect(); // throws with the server and the reason
    PgResult res(PQexecParams(m_connection->handle(), (QByteArray(SelectColumns) + " ORDER BY \"Id\"").constData(),
                              0, nullptr, nullptr, nullptr, nullptr, 0));
    if (!res.ok())
        throw AppError(QStringLiteral("Não foi possível ler os registros do %1: %2")
                           .arg(m_connection->settings().describe(), res.message()));
    const int rows = res.rows();
    for (int i = 0; i < rows; ++i)
        readResultRow(res.get(), i, newRecord());
    // Whatever changed before this load is in it.
    m_heardGeneration = m_connection->generation();
}

bool PgStorage::takeMissedChanges()
{
    if (m_compareAll) {
        m_compareAll = false;
        return true;
    }
    if (!m_connection->connected() || m_heardGeneration == m_connection->generation())
        return false;
    m_heardGeneration = m_connection->generation();
    return true;
}

std::optional<StorageOutcome> PgStorage::prepareWrites()
{
    if (!m_connection->ensureConnected())
        return unreachable();
    return std::nullopt;
}

StorageOutcome PgStorage::execute(const StorageChange &change)
{
    PGconn *conn = m_connection->handle();
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return unreachable();
    std::vector<StorageSql::Parameter> params;
    const QString single = StorageSql::statement(
        change, [](int n, Field) { return QStringLiteral("$%1").arg(n); },
        params);
    // Still one statement, one transaction: the change, and its id noted
    // beside it, so that a reply lost after the commit can be looked up.
    const QString sql = QStringLiteral("WITH \"change\" AS (%1 RETURNING \"Id\"), \"noted\" AS ("
                                       "INSERT INTO \"calc_changes\" (\"change_id\", \"row_id\") "
                                       "SELECT $%2, \"Id\" FROM \"change\") SELECT \"Id\" FROM \"change\"")
                            .arg(single)
                            .arg(params.size() + 1);
    std::vector<QByteArray> texts(params.size() + 1);
    std::vector<const char *> values(params.size() + 1);
    std::vector<Oid> types(params.size() + 1);
    for (size_t i = 0; i < params.size(); ++i) {
        bool isNull = false;
        texts[i] = pgParameterText(*params[i].record, params[i].field, isNull);
        values[i] = isNull ? nullptr : texts[i].constData();
        types[i] = typeOf(params[i].field);
    }
    texts.back() = change.changeId;
    values.back() = texts.back().constData();
    types.back() = TextOid;
    PgResult res(PQexecParams(conn, sql.toUtf8().constData(), int(values.size()), types.data(), values.data(),
                              nullptr, nullptr, 0));
    if (!res.ok())
        return outcomeOf(res, conn, m_connection->settings().describe());
    StorageOutcome o;
    o.executed = true;
    o.rowsChanged = res.rows();
    if (change.kind == WriteFailure::Change::Insert && res.rows() == 1)
        o.newId = qint32(std::strtol(PQgetvalue(res.get(), 0, 0), nullptr, 10));
    return o;
}

std::optional<CostRecord> PgStorage::readRow(qint32 id)
{
    m_readFailed = true;
    PGconn *conn = m_connection->handle();
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return std::nullopt;
    const QByteArray idText = QByteArray::number(id);
    const char *values[] = {idText.constData()};
    const Oid types[] = {Int4Oid};
    PgResult res(PQexecParams(conn, (QByteArray(SelectColumns) + " WHERE \"Id\" = $1").constData(), 1, types, values,
                              nullptr, nullptr, 0));
    if (!res.ok())
        return std::nullopt;
    m_readFailed = false;
    if (res.rows() != 1)
        return std::nullopt;
    CostRecord found;
    readResultRow(res.get(), 0, found);
    return found;
}

Storage::Landed PgStorage::landed(const QByteArray &changeId, qint32 &rowId)
{
    if (!m_connection->ensureConnected())
        return Landed::Unknown;
    const char *values[] = {changeId.constData()};
    const Oid types[] = {TextOid};
    PgResult res(PQexecParams(m_connection->handle(),
                              "SELECT \"row_id\" FROM \"calc_changes\" WHERE \"change_id\" = $1", 1, types,
                              values, nullptr, nullptr, 0));
    if (!res.ok())
        return Landed::Unknown;
    if (res.rows() == 0)
        return Landed::No;
    rowId = qint32(std::strtol(PQgetvalue(res.get(), 0, 0), nullptr, 10));
    return Landed::Yes;
}

int PgStorage::changeSocket() const
{
    PGconn *conn = m_connection->handle();
    return conn && PQstatus(conn) == CONNECTION_OK ? PQsocket(conn) : -1;
}

QList<qint32> PgStorage::takeChangedIds()
{
    QList<qint32> ids;
    PGconn *conn = m_connection->handle();
    if (!conn)
        return ids;
    PQconsumeInput(conn);
    const int self = PQbackendPID(conn);
    while (PGnotify *n = PQnotifies(conn)) {
        // Our own writes come back too; the record set already has them.
        if (n->be_pid != self && qstrcmp(n->extra, "*") == 0) {
            // A restore replaced every row.
            m_compareAll = true;
        } else if (n->be_pid != self) {
            bool ok = false;
            const qint32 id = QByteArray(n->extra).toInt(&ok);
            if (ok && !ids.contains(id))
                ids.append(id);
        }
        PQfreemem(n);
    }
    // The server hung up (restart, terminated): connect again so that
    // later changes are heard.
    if (PQstatus(conn) != CONNECTION_OK)
        m_connection->ensureConnected();
    return ids;
}

QString PgStorage::lastChangedBy(qint32 id)
{
    PGconn *conn = m_connection->handle();
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return QString();
    const QByteArray idText = QByteArray::number(id);
    const char *values[] = {idText.constData()};
    const Oid types[] = {Int4Oid};
    PgResult res(PQexecParams(conn,
                              "SELECT \"landed_by\" FROM \"calc_changes\" WHERE \"row_id\" = $1"
                              " ORDER BY \"landed_at\" DESC LIMIT 1",
                              1, types, values, nullptr, nullptr, 0));
    return res.ok() && res.rows() == 1 ? res.text(0, 0) : QString();
}
