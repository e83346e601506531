// SPDX-License-Identifier: GPL-3.0-or-later
// The shop's server at 100,000 records, against the test server that
// scripts/pg-test-server.sh starts (PC_TEST_PG_HOST, PC_TEST_PG_PORT,
// PC_TEST_PG_USER; without them nothing runs). Opening is read against two
// figures: the floor, psql copying the table out as text, and the peer, a
// QtSql QPSQL model loading the same table.
#include "bench/BenchData.h"
#include "format/FormatSettings.h"
#include "store/ChangeWatcher.h"
#include "store/RecordSet.h"
#include "store/StoreError.h"
#include "store/pg/PgConnection.h"
#include "store/pg/PgStorage.h"
#include "store/pg/SendRecords.h"
#include "tests/support/WriteThrough.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#ifdef PC_HAVE_QTSQL
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>
#endif

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRecords = 100000;
QString g_dbname;

PgSettings settings()
{
    PgSettings s;
    s.host = qEnvironmentVariable("PC_TEST_PG_HOST");
    s.port = qEnvironmentVariable("PC_TEST_PG_PORT");
    s.user = qEnvironmentVariable("PC_TEST_PG_USER");
    s.dbname = g_dbname;
    return s;
}

bool adminExec(const QString &sql)
{
    const QByteArray conninfo = QStringLiteral("host='%1' port='%2' user='%3' dbname=postgres")
                                    .arg(qEnvironmentVariable("PC_TEST_PG_HOST"), qEnvironmentVariable("PC_TEST_PG_PORT"),
                                         qEnvironmentVariable("PC_TEST_PG_USER"))
                                    .toUtf8();
    PGconn *c = PQconnectdb(conninfo.constData());
    PGresult *r = PQexec(c, sql.toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok)
        std::fprintf(stderr, "%s\n", PQerrorMessage(c));
    PQclear(r);
    PQfinish(c);
    return ok;
}

// A fresh database holding the benchmark's records, sent as "Enviar
// registros" sends a calc.db.
bool prepareServer()
{
    g_dbname = QStringLiteral("pc_bench_%1").arg(QCoreApplication::applicationPid());
    if (!adminExec(QStringLiteral("CREATE DATABASE %1").arg(g_dbname)))
        return false;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("calc.db"));
    BenchData::createDatabase(path, kRecords);
    PgConnection connection;
    connection.setSettings(settings());
    const QString why = sendLocalRecords(path, connection);
    if (!why.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return false;
    }
    return true;
}

struct ServerSet {
    PgConnection connection;
    PgStorage storage{&connection};
    RecordSet rs;
    ServerSet()
    {
        connection.setSettings(settings());
        connection.connect();
        rs.setStorage(&storage);
        writeThrough(rs);
        rs.open();
    }
};

// The program's opening: every row read through its storage into the
// record set, on a connection already open (as the cost window's is).
void BM_PgOpen(benchmark::State &state)
{
    PgConnection connection;
    connection.setSettings(settings());
    connection.connect();
    PgStorage storage(&connection);
    for (auto _ : state) {
        RecordSet rs;
        rs.setStorage(&storage);
        rs.open();
        if (rs.recordCount() != kRecords)
            state.SkipWithError("not every record was loaded");
    }
}
BENCHMARK(BM_PgOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the connection made, as when the window opens first.
void BM_PgConnectAndOpen(benchmark::State &state)
{
    for (auto _ : state) {
        ServerSet s;
        benchmark::DoNotOptimize(s.rs.recordCount());
    }
}
BENCHMARK(BM_PgConnectAndOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: psql copying the table out as text to nowhere (its own start
// and connection included).
void BM_FloorPsqlCopy(benchmark::State &state)
{
    const PgSettings s = settings();
    const QStringList args{QStringLiteral("-h"), s.host, QStringLiteral("-p"), s.port, QStringLiteral("-U"), s.user,
                           QStringLiteral("-d"), s.dbname, QStringLiteral("-c"), QStringLiteral("\\copy calc to stdout")};
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("psql"), args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            state.SkipWithError("psql failed");
    }
}
BENCHMARK(BM_FloorPsqlCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor's own start: psql connecting and running nothing.
void BM_FloorPsqlNothing(benchmark::State &state)
{
    const PgSettings s = settings();
    const QStringList args{QStringLiteral("-h"), s.host, QStringLiteral("-p"), s.port, QStringLiteral("-U"), s.user,
                           QStringLiteral("-d"), s.dbname, QStringLiteral("-c"), QStringLiteral("select 1")};
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("psql"), args);
        p.waitForFinished(60000);
    }
}
BENCHMARK(BM_FloorPsqlNothing)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef PC_HAVE_QTSQL
// The peer: a QtSql QPSQL model over the same table, every row fetched
// (arg 0) and then every cell read as a grid showing them all would (arg 1).
void BM_PeerQtSqlModel(benchmark::State &state)
{
    const PgSettings s = settings();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("peer"));
        db.setHostName(s.host);
        db.setPort(s.port.toInt());
        db.setUserName(s.user);
        db.setDatabaseName(s.dbname);
        if (!db.open()) {
            state.SkipWithError(qPrintable(db.lastError().text()));
            return;
        }
        for (auto _ : state) {
            QSqlQueryModel model;
            model.setQuery(QStringLiteral("SELECT * FROM calc ORDER BY \"Id\""), db);
            while (model.canFetchMore())
                model.fetchMore();
            if (model.rowCount() != kRecords)
                state.SkipWithError("not every row was fetched");
            if (state.range(0) == 1) {
                double sum = 0;
                for (int r = 0; r < model.rowCount(); ++r)
                    for (int c = 0; c < model.columnCount(); ++c)
                        sum += model.data(model.index(r, c)).toDouble();
                benchmark::DoNotOptimize(sum);
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peer"));
}
BENCHMARK(BM_PeerQtSqlModel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// One save, from post() to the UPDATE committed and answered.
void BM_PgSaveRoundTrip(benchmark::State &state)
{
    ServerSet s;
    s.rs.moveTo(kRecords / 2);
    double v = 1;
    for (auto _ : state) {
        s.rs.edit();
        s.rs.setFloat(Field::PesoPeca, v += 0.25);
        s.rs.post();
        if (s.rs.pendingCount() != 0)
            state.SkipWithError("the save did not land");
    }
}
BENCHMARK(BM_PgSaveRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// From one computer's post() until another computer's open record set
// (its own connection, hearing through LISTEN/NOTIFY) shows the change.
void BM_PgSeenByAnotherComputer(benchmark::State &state)
{
    ServerSet here;
    ServerSet there;
    ChangeWatcher watcher(&there.rs, &there.storage);
    const int at = kRecords / 3;
    here.rs.moveTo(at);
    const qint32 id = here.rs.asInteger();
    int index = -1;
    for (int i = 0; i < there.rs.recordCount() && index < 0; ++i)
        index = there.rs.recordAt(i).id() == id ? i : -1;
    double v = 1;
    for (auto _ : state) {
        v += 0.25;
        const auto start = std::chrono::steady_clock::now();
        here.rs.edit();
        here.rs.setFloat(Field::PesoPeca, v);
        here.rs.post();
        QElapsedTimer limit;
        limit.start();
        while (there.rs.recordAt(index).number(Field::PesoPeca) != v && limit.elapsed() < 5000)
            QCoreApplication::processEvents();
        const auto end = std::chrono::steady_clock::now();
        if (there.rs.recordAt(index).number(Field::PesoPeca) != v)
            state.SkipWithError("the other computer never saw the change");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_PgSeenByAnotherComputer)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FormatSettings::setGlobal(FormatSettings::brazilian());
    if (qEnvironmentVariableIsEmpty("PC_TEST_PG_HOST") || qEnvironmentVariableIsEmpty("PC_TEST_PG_PORT")) {
        std::printf("pg_bench: skipped, no server (start one with scripts/pg-test-server.sh start DIR, then "
                    "source DIR/env)\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        if (!prepareServer())
            return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(g_dbname));
    return 0;
}
