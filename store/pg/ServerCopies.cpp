// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/pg/ServerCopies.h"

#include "platform/Platform.h"
#include "store/CalcSchema.h"
#include "store/DailyBackup.h"
#include "store/SqliteConnection.h"
#include "store/StoreError.h"
#include "store/pg/PgConnection.h"
#include "store/pg/PgResult.h"
#include "store/pg/PgStorage.h"
#include "store/pg/SendRecords.h"
#include "store/sqlite/SqliteStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <vector>

namespace {

QString execSqlite(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return QString();
    const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    return message;
}

// The server's records as the program reads them, and the highest Id its
// identity gave, inside the caller's transaction.
QString readRecords(PgConnection &server, std::vector<CostRecord> &records, qint64 &highest)
{
    PgStorage storage(&server);
    try {
        storage.loadAll([&records]() -> CostRecord & {
            records.emplace_back();
            return records.back();
        });
    } catch (const AppError &e) {
        return e.message();
    }
    highest = std::max<qint64>(2, PgRecords::highestIdGiven(server.handle()));
    // A reconnect in between would have read outside the transaction.
    if (PQtransactionStatus(server.handle()) != PQTRANS_INTRANS)
        return QStringLiteral("a conexão com o %1 caiu durante a leitura").arg(server.settings().describe());
    for (const CostRecord &r : records)
        highest = std::max<qint64>(highest, r.id());
    return QString();
}

// The same, from one snapshot of the database that changes nothing.
QString readServer(PgConnection &server, std::vector<CostRecord> &records, qint64 &highest)
{
    try {
        server.connect();
    } catch (const AppError &e) {
        return e.message();
    }
    PGconn *conn = server.handle();
    PgResult begin(PQexec(conn, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    if (!begin.ok())
        return begin.message();
    const auto end = qScopeGuard([conn] { PQclear(PQexec(conn, "ROLLBACK")); });
    return readRecords(server, records, highest);
}

// A new calc.db at `path` (an empty file already claimed) with `records`.
QString writeCalcDb(const QString &path, const std::vector<CostRecord> &records, qint64 highest)
{
    SqliteConnection file;
    file.setDatabase(path);
    try {
        file.connect();
    } catch (const AppError &e) {
        return e.message();
    }
    sqlite3 *db = file.handle();
    // As a fresh installation's calc.db: page size and encoding before the
    // first table.
    QString error = execSqlite(db, "PRAGMA page_size = 1024; PRAGMA encoding = 'UTF-8'; BEGIN");
    if (error.isEmpty())
        error = execSqlite(db, CalcSchema::createTableSql());
    if (!error.isEmpty())
        return error;
    SqliteStorage storage(&file);
    std::vector<Field> all;
    for (int i = 0; i < FieldCount; ++i)
        all.push_back(fieldAt(i));
    for (const CostRecord &r : records) {
        StorageChange insert;
        insert.kind = WriteFailure::Change::Insert;
        insert.values = &r;
        insert.columns = all;
        const StorageOutcome o = storage.execute(insert);
        if (!o.executed)
            return o.message;
    }
    const QByteArray sequence = QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT 'calc', 2 WHERE NOT EXISTS "
                                               "(SELECT 1 FROM sqlite_sequence WHERE name = 'calc');"
                                               "UPDATE sqlite_sequence SET seq = max(seq, %1) WHERE name = 'calc';"
                                               "COMMIT")
                                    .arg(highest)
                                    .toUtf8();
    return execSqlite(db, sequence.constData());
}

// `records` as a checked calc.db at `target`, under a temporary name until
// then.
QString writeCopy(const std::vector<CostRecord> &records, qint64 highest, const QString &target,
                  BackupCopy::Existing existing)
{
    // Never a half file under a real name; a killed program's temporary
    // file is cleared as any copy's.
    const QString temporary = QStringLiteral("%1.%2%3").arg(
        target, QString::number(QRandomGenerator::global()->generate(), 36), BackupCopy::temporarySuffix());
    Platform::FileClaim claim;
    if (!claim.create(temporary, QString()))
        return QStringLiteral("o arquivo %1 não pôde ser criado").arg(QDir::toNativeSeparators(temporary));
    auto removeTemporary = qScopeGuard([&temporary] { QFile::remove(temporary); });
    QString problem = writeCalcDb(temporary, records, highest);
    if (problem.isEmpty())
        problem = checkCalcDatabase(temporary);
    if (!problem.isEmpty())
        return problem;
    if (existing == BackupCopy::Existing::Replace) {
        if (!replaceFile(temporary, target))
            return QStringLiteral("o arquivo %1 não pôde ser substituído").arg(QFileInfo(target).fileName());
    } else if (!QFile::rename(temporary, target) && !QFileInfo::exists(target)) {
        // Another running copy of the program may have made it meanwhile.
        return QStringLiteral("a cópia não pôde receber o nome %1").arg(QFileInfo(target).fileName());
    }
    return QString();
}

} // namespace

namespace ServerCopies {

QString snapshot(PgConnection &server, const QString &target, BackupCopy::Existing existing)
{
    std::vector<CostRecord> records;
    qint64 highest = 2;
    const QString unread = readServer(server, records, highest);
    if (!unread.isEmpty())
        return unread;
    return writeCopy(records, highest, target, existing);
}

QString restore(PgConnection &server, const QString &copyPath, const QString &dataFolder, const QDateTime &now)
{
    const QString refused = QStringLiteral("A cópia não foi restaurada: %1. Os registros do servidor continuam como estavam.");
    QString beforePath;
    const QString problem = checkCalcDatabase(copyPath);
    if (!problem.isEmpty())
        throw AppError(QStringLiteral("Esta cópia não pode ser restaurada: %1.").arg(problem));

    // The copy's records by the loading rules, and the highest Id it gave.
    std::vector<CostRecord> records;
    qint64 highest = 2;
    try {
        SqliteConnection copy;
        copy.setDatabase(copyPath);
        copy.connect();
        SqliteStorage storage(&copy);
        storage.loadAll([&records]() -> CostRecord & {
            records.emplace_back();
            return records.back();
        });
        highest = std::max<qint64>(highest, storage.highestIdEverUsed());
    } catch (const AppError &e) {
        throw AppError(refused.arg(e.message()));
    }
    for (const CostRecord &r : records)
        highest = std::max<qint64>(highest, r.id());

    const QString copies = Backup::folder(dataFolder);
    if (!QDir().mkpath(copies))
        throw AppError(refused.arg(QStringLiteral("a pasta das cópias não pode ser criada")));
    try {
        server.connect();
    } catch (const AppError &e) {
        throw AppError(refused.arg(e.message()));
    }
    PGconn *conn = server.handle();
    const auto run = [conn](const char *sql) {
        PgResult r(PQexec(conn, sql));
        return r.ok() ? QString() : r.message();
    };
    QString error = run("BEGIN");
    if (!error.isEmpty())
        throw AppError(refused.arg(error));
    auto rollback = qScopeGuard([conn] { PQclear(PQexec(conn, "ROLLBACK")); });
    // Other computers keep reading, but write nothing meanwhile: the
    // "before" copy is exactly what the restore replaces.
    error = run("SET LOCAL lock_timeout = '10s'; LOCK TABLE \"calc\" IN EXCLUSIVE MODE");
    if (!error.isEmpty())
        throw AppError(refused.arg(error));
    {
        std::vector<CostRecord> current;
        qint64 currentHighest = 2;
        QString kept = readRecords(server, current, currentHighest);
        const QString name = Backup::beforeRestoreName(now);
        QString before = copies + name;
        for (int n = 2; QFileInfo::exists(before); ++n)
            before = copies + name.chopped(3) + QStringLiteral("-%1.db").arg(n);
        if (kept.isEmpty())
            kept = writeCopy(current, currentHighest, before, BackupCopy::Existing::Keep);
        if (!kept.isEmpty())
            throw AppError(refused.arg(
                QStringLiteral("os registros do servidor não puderam ser guardados antes (%1)").arg(kept)));
        beforePath = before;
    }
    // One notice for the whole restore instead of one per row; a role that
    // does not own the table cannot silence the trigger, and the rows are
    // then announced one by one.
    bool quiet = false;
    {
        error = run("SAVEPOINT \"quiet\"");
        if (error.isEmpty())
            quiet = run("ALTER TABLE \"calc\" DISABLE TRIGGER \"calc_notify\"").isEmpty();
        if (error.isEmpty())
            error = run(quiet ? "RELEASE SAVEPOINT \"quiet\"" : "ROLLBACK TO SAVEPOINT \"quiet\"");
    }
    if (error.isEmpty())
        error = run("DELETE FROM \"calc\"");
    if (error.isEmpty())
        error = PgRecords::insertAll(conn, records);
    // Ids are never given twice: past the copy's and past what the server
    // gave after the copy was made.
    if (error.isEmpty())
        error = PgRecords::continueIdsPast(conn, std::max(highest, PgRecords::highestIdGiven(conn)));
    if (error.isEmpty() && quiet)
        error = run("ALTER TABLE \"calc\" ENABLE TRIGGER \"calc_notify\"");
    if (error.isEmpty())
        error = run("SELECT pg_notify('calc', '*')");
    if (!error.isEmpty())
        throw AppError(refused.arg(error));
    rollback.dismiss();
    error = run("COMMIT");
    if (!error.isEmpty() && PQstatus(conn) != CONNECTION_OK)
        throw AppError(QStringLiteral("A conexão com o %1 caiu enquanto a restauração era confirmada; não se sabe se "
                                      "ela foi concluída. Abra o cálculo para ver os registros do servidor.")
                           .arg(server.settings().describe()));
    if (!error.isEmpty())
        throw AppError(refused.arg(error));
    return beforePath;
}

std::function<QString(const QString &target)> snapshotMaker(const ServerSettings &settings)
{
    return [settings](const QString &target) {
        PgConnection connection;
        connection.setSettings(settings);
        return snapshot(connection, target);
    };
}

} // namespace ServerCopies
