// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/pg/SendRecords.h"

#include "store/SqliteConnection.h"
#include "store/StorageSql.h"
#include "store/StoreError.h"
#include "store/ValueCodec.h"
#include "store/pg/PgConnection.h"
#include "store/pg/PgResult.h"
#include "store/pg/PgStorage.h"
#include "store/sqlite/SqliteStorage.h"

#include <QScopeGuard>

#include <libpq-fe.h>

#include <vector>

// Reads calc.db through SqliteStorage, then connects, which prepares the schema. In one
// transaction it locks calc, checks that it is empty, inserts the records and moves the identity
// on. Each step returns its reason on failure, and every failure after BEGIN goes through `fail`.
QString sendLocalRecords(const QString &calcDbPath, PgConnection &server, const std::function<bool(int, int)> &progress)
{
    // The records as the program reads them, by the loading rules.
    std::vector<CostRecord> records;
    // `highest` becomes the largest of 2, highestIdEverUsed and every loaded Id. For example, Ids
    // 5 and 9 with highestIdEverUsed 12 give 12, so the server's next Id is 13.
    qint64 highest = 2;
    try {
        SqliteConnection local;
        local.setDatabase(calcDbPath);
        local.connect();
        SqliteStorage storage(&local);
        storage.loadAll([&records]() -> CostRecord & {
            records.emplace_back();
            return records.back();
        });
        highest = std::max<qint64>(highest, storage.highestIdEverUsed());
    } catch (const AppError &e) {
        return QStringLiteral("Não foi possível ler os registros deste computador: %1").arg(e.message());
    }
    for (const CostRecord &r : records)
        highest = std::max<qint64>(highest, r.id());

    // Connecting prepares an empty database as the program does.
    try {
        server.connect();
    } catch (const AppError &e) {
        return e.message();
    }
    PGconn *conn = server.handle();
    // Rolls back the open transaction before handing back the reason, so a refusal after BEGIN
    // leaves the server's calc as it was.
    const auto fail = [conn](const QString &why) {
        PQclear(PQexec(conn, "ROLLBACK"));
        return why;
    };
    PgResult begin(PQexec(conn, "BEGIN"));
    // Nothing is open yet if BEGIN fails, so there is nothing to roll back.
    if (!begin.ok())
        return begin.message();
    // No other computer may add a record meanwhile.
    PgResult lock(PQexec(conn, "SET LOCAL lock_timeout = '10s'; LOCK TABLE \"calc\" IN EXCLUSIVE MODE"));
    // SET LOCAL lasts only for this transaction. EXCLUSIVE mode still lets others read but stops
    // their writes, and waiting more than 10 seconds for the lock fails the send.
    if (!lock.ok())
        return fail(lock.message());
    PgResult count(PQexec(conn, "SELECT count(*) FROM \"calc\""));
    if (!count.ok())
        return fail(count.message());
    // count(*) comes back as text, so an empty table reads exactly "0".
    if (count.text(0, 0) != QLatin1String("0"))
        return fail(QStringLiteral("O %1 já tem %2 registros. Os registros deste computador só podem ser enviados "
                                   "para um servidor sem registros; nada foi enviado.")
                        .arg(server.settings().describe(), count.text(0, 0)));

    const QString inserted = PgRecords::insertAll(conn, records, progress);
    if (!inserted.isEmpty())
        return fail(inserted);
    // New records on the server continue past every Id calc.db ever gave.
    const QString past = PgRecords::continueIdsPast(conn, highest);
    if (!past.isEmpty())
        return fail(past);
    PgResult commit(PQexec(conn, "COMMIT"));
    // The failed COMMIT has already ended the transaction, so no ROLLBACK follows.
    if (!commit.ok())
        return commit.message();
    return QString();
}

namespace PgRecords {

// Prepares one INSERT over all FieldCount columns, typed with the same OIDs PgStorage uses, then
// runs it once per record. The caller's transaction undoes everything if any row fails.
QString insertAll(PGconn *conn, const std::vector<CostRecord> &records, const std::function<bool(int, int)> &progress)
{
    QString columns, marks;
    std::vector<Oid> types;
    for (int i = 0; i < FieldCount; ++i) {
        columns += (i ? QStringLiteral(", ") : QString()) + StorageSql::quoted(fieldAt(i));
        marks += (i ? QStringLiteral(", $") : QStringLiteral("$")) + QString::number(i + 1);
        switch (fieldType(fieldAt(i))) {
        case FieldType::Integer: types.push_back(23); break;
        case FieldType::Text: types.push_back(25); break;
        case FieldType::Date: types.push_back(1082); break;
        case FieldType::Number: types.push_back(701); break;
        }
    }
    // Columns and marks follow fieldAt order, so parameter i+1 carries field i.
    const QByteArray insert = QStringLiteral("INSERT INTO \"calc\" (%1) VALUES (%2)").arg(columns, marks).toUtf8();
    PgResult prepared(PQprepare(conn, "insert_record", insert.constData(), FieldCount, types.data()));
    if (!prepared.ok())
        return prepared.message();
    // Set only after a successful prepare, so the statement is deallocated on every later return.
    const auto forget = qScopeGuard([conn] { PQclear(PQexec(conn, "DEALLOCATE \"insert_record\"")); });
    const int total = int(records.size());
    for (int n = 0; n < total; ++n) {
        std::vector<QByteArray> texts(FieldCount);
        std::vector<const char *> values(FieldCount);
        for (int i = 0; i < FieldCount; ++i) {
            bool isNull = false;
            texts[size_t(i)] = pgParameterText(records[size_t(n)], fieldAt(i), isNull);
            values[size_t(i)] = isNull ? nullptr : texts[size_t(i)].constData();
        }
        PgResult row(PQexecPrepared(conn, "insert_record", FieldCount, values.data(), nullptr, nullptr, 0));
        if (!row.ok())
            return row.message();
        // Reports after records 1, 101, 201 and so on, plus the last one: a total of 250 gives
        // calls (1,250), (101,250), (201,250) and (250,250). A false answer stops the send and the
        // caller rolls back.
        if (progress && (n % 100 == 0 || n + 1 == total) && !progress(n + 1, total))
            return QStringLiteral("Envio interrompido; nada foi enviado.");
    }
    return QString();
}

QString continueIdsPast(PGconn *conn, qint64 highest)
{
    // setval marks `highest` as already used, so the next Id the sequence gives is highest + 1.
    PgResult next(PQexec(conn, QStringLiteral("SELECT setval(pg_get_serial_sequence('\"calc\"', 'Id'), %1)").arg(highest).toUtf8().constData()));
    return next.ok() ? QString() : next.message();
}

// While is_called is false, last_value has not yet been handed out, so one is taken off. A fresh
// sequence at 1 thus gives 0, as does any failure.
qint64 highestIdGiven(PGconn *conn)
{
    // The name comes back quoted, ready to be read from.
    PgResult name(PQexec(conn, "SELECT pg_get_serial_sequence('\"calc\"', 'Id')"));
    if (!name.ok() || name.rows() != 1 || name.isNull(0, 0))
        return 0;
    PgResult r(PQexec(conn, QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END FROM %1").arg(name.text(0, 0)).toUtf8().constData()));
    return r.ok() && r.rows() == 1 && !r.isNull(0, 0) ? r.text(0, 0).toLongLong() : 0;
}

} // namespace PgRecords
