// SPDX-License-Identifier: GPL-3.0-or-later
// Five computers on one server, each a process of its own doing 2,000
// random inserts, edits and deletes of its records through the record set,
// while the server is restarted twice (fast, then immediate) and their
// connections are ended at random. Two of them reach the server through a
// proxy that now and then loses the reply to a committed statement. In the
// end nothing is pending, the table holds exactly what the five believe
// landed (nothing lost, nothing doubled) and each shows what the table
// holds. PC_SOAK_SEED=<seed> starts from a given seed (the timing differs
// from run to run); PC_SOAK_PG_OPS=<n> changes each computer's count.

#include "format/FormatSettings.h"
#include "store/StoreError.h"
#include "store/pg/PgConnection.h"
#include "tests/faults/ServerSoak.h"
#include "tests/faults/ServerSoakWorker.h"
#include "tests/support/StoreFixture.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <libpq-fe.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

constexpr int kWorkers = 5;

struct Computer {
    std::unique_ptr<QProcess> process;
    int progress = 0;
    bool landed = false;
    bool viewOk = false;
    QStringList failures;
    QString stats;
    QStringList trace;
};

void readLines(Computer &c)
{
    while (c.process->canReadLine()) {
        const QString line = QString::fromUtf8(c.process->readLine()).trimmed();
        if (line.startsWith(QLatin1String("progress ")))
            c.progress = line.mid(9).toInt();
        else if (line == QLatin1String("landed"))
            c.landed = true;
        else if (line == QLatin1String("view ok"))
            c.viewOk = true;
        else if (line.startsWith(QLatin1String("stats ")))
            c.stats = line.mid(6);
        else if (line.startsWith(QLatin1String("trace ")))
            c.trace << line;
        else if (!line.isEmpty())
            c.failures << line;
    }
}

// pg_ctl restart through the test server's script, as the server's user.
QString restartServer(const char *mode)
{
    const QString script = QStringLiteral(PC_SOURCE_DIR "/scripts/pg-test-server.sh");
    const QString dir = qEnvironmentVariable("PC_TEST_PG_DIR");
#ifdef Q_OS_WIN
    // The Windows build runs under Wine against the Linux test server, which
    // the Linux shell restarts: Wine starts a Unix program named by its path,
    // though not through QProcess's pipes, and can neither wait for it nor
    // give back its exit code. The shell writes the code into a file of the
    // server's folder, which Wine shows on drive Z:.
    const QString done = dir + QStringLiteral("/restart-done");
    const QString doneHere = QStringLiteral("Z:") + done;
    QFile::remove(doneHere);
    // (Wine splits the command line by Windows' rules; the paths have no
    // blanks.)
    std::wstring command = QStringLiteral("/bin/bash -c \"bash %1 restart %2 %3; echo $? > %4\"")
                               .arg(script, dir, QLatin1String(mode), done)
                               .toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return QStringLiteral("restart %1: the shell did not start").arg(QLatin1String(mode));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    QFile file(doneHere);
    for (QDeadlineTimer deadline(120000); !deadline.hasExpired(); QThread::msleep(100)) {
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray code = file.readAll().trimmed();
            file.close();
            if (code.isEmpty())
                continue; // still being written
            return code == "0" ? QString() : QStringLiteral("restart %1 failed (%2)").arg(QLatin1String(mode), QString::fromLatin1(code));
        }
    }
    return QStringLiteral("restart %1 did not end").arg(QLatin1String(mode));
#else
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), {script, QStringLiteral("restart"), dir, QLatin1String(mode)});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QStringLiteral("restart %1 failed: %2").arg(QLatin1String(mode), QString::fromUtf8(p.readAll()));
    return QString();
#endif
}

} // namespace

class TestServerSoak : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        FormatSettings::setGlobal(FormatSettings::brazilian());
        qputenv("PGPASSFILE", "/nonexistent");
    }
    void fiveComputersThroughRestartsAndTerminations();
};

void TestServerSoak::fiveComputersThroughRestartsAndTerminations()
{
    if (!PgTestServer::available())
        QSKIP(qPrintable(PgTestServer::skipMessage()));
    if (qEnvironmentVariableIsEmpty("PC_TEST_PG_DIR"))
        QSKIP("PC_TEST_PG_DIR does not name the test server's folder, so it cannot be restarted");

    quint64 seed = qEnvironmentVariableIsSet("PC_SOAK_SEED") ? qgetenv("PC_SOAK_SEED").toULongLong()
                                                             : QRandomGenerator::global()->generate64();
    const int ops = qEnvironmentVariableIsSet("PC_SOAK_PG_OPS") ? qEnvironmentVariableIntValue("PC_SOAK_PG_OPS") : 2000;
    std::mt19937_64 rng(seed);

    // A database of its own, with calc made as the program makes it.
    QString error;
    PGconn *admin = soakConnect(QStringLiteral("postgres"), error);
    QVERIFY2(admin, qPrintable(error));
    const QString dbname = QStringLiteral("pc_soak_%1").arg(seed % 1000000007);
    PQclear(PQexec(admin, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(dbname).toUtf8().constData()));
    PQclear(PQexec(admin, QStringLiteral("CREATE DATABASE %1").arg(dbname).toUtf8().constData()));
    PQfinish(admin);
    {
        const auto a = PgTestServer::address(dbname);
        PgConnection c;
        PgSettings s;
        s.host = a.host;
        s.port = a.port;
        s.user = a.user;
        s.dbname = a.dbname;
        c.setSettings(s);
        try {
            c.connect();
        } catch (const AppError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    QTemporaryDir dir;
    std::vector<Computer> computers(kWorkers);
    for (int i = 0; i < kWorkers; ++i) {
        Computer &c = computers[size_t(i)];
        c.process = std::make_unique<QProcess>();
        c.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        c.process->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--soak-worker"), QString::number(i + 1), dbname, QString::number(seed + quint64(i)),
                          QString::number(ops), dir.filePath(QStringLiteral("computer%1.model").arg(i + 1)),
                          i >= kWorkers - 2 ? QStringLiteral("proxy") : QStringLiteral("socket")});
        QVERIFY(c.process->waitForStarted());
    }

    // The faults, while they work: a restart at a third and at two thirds
    // of the operations, and connections ended every 50-300 ms.
    const QByteArray terminateOne = QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1'"
                                                   " AND pid <> pg_backend_pid() ORDER BY random() LIMIT 1")
                                        .arg(dbname)
                                        .toUtf8();
    const QByteArray terminateAll = QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1'"
                                                   " AND pid <> pg_backend_pid()")
                                        .arg(dbname)
                                        .toUtf8();
    PGconn *control = nullptr;
    int restarts = 0, terminations = 0;
    QStringList faults;
    QElapsedTimer clock;
    clock.start();
    qint64 nextTermination = 100;
    const auto allLanded = [&] {
        for (const Computer &c : computers) {
            if (!c.landed && c.process->state() != QProcess::NotRunning)
                return false;
        }
        return true;
    };
    while (!allLanded() && clock.elapsed() < 600000) {
        for (Computer &c : computers) {
            c.process->waitForReadyRead(5);
            readLines(c);
        }
        int done = 0;
        for (const Computer &c : computers)
            done += c.progress;
        if ((restarts == 0 && done >= kWorkers * ops / 3) || (restarts == 1 && done >= 2 * kWorkers * ops / 3)) {
            const QString why = restartServer(restarts == 0 ? "fast" : "immediate");
            if (!why.isEmpty())
                faults << why;
            ++restarts;
        }
        if (clock.elapsed() >= nextTermination) {
            if (!control || PQstatus(control) != CONNECTION_OK) {
                PQfinish(control);
                control = soakConnect(QStringLiteral("postgres"), error);
            }
            if (control) {
                PQclear(PQexec(control, std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? terminateAll.constData() : terminateOne.constData()));
                ++terminations;
            }
            nextTermination = clock.elapsed() + std::uniform_int_distribution<int>(50, 300)(rng);
        }
    }
    PQfinish(control);

    // Everyone is done writing: each computer compares what it shows.
    for (Computer &c : computers) {
        c.process->write("check\n");
        c.process->closeWriteChannel();
    }
    for (Computer &c : computers) {
        c.process->waitForFinished(60000);
        readLines(c);
        if (c.process->state() != QProcess::NotRunning) {
            c.process->kill();
            c.process->waitForFinished();
        }
    }

    // Combined, what the five believe landed is what the table holds.
    std::vector<SoakRecord> model;
    QStringList problems = faults;
    for (int i = 0; i < kWorkers; ++i) {
        const Computer &c = computers[size_t(i)];
        problems += c.failures;
        if (!c.landed)
            problems << QStringLiteral("computer %1 never finished (exit %2)").arg(i + 1).arg(c.process->exitCode());
        else if (!c.viewOk)
            problems << QStringLiteral("computer %1 did not come to show what calc holds").arg(i + 1);
        if (!loadSoakModel(dir.filePath(QStringLiteral("computer%1.model").arg(i + 1)), model))
            problems << QStringLiteral("computer %1 left no model").arg(i + 1);
    }
    PGconn *reader = soakConnect(dbname, error);
    QVERIFY2(reader, qPrintable(error));
    std::map<qint64, MValues> table;
    readCalcServer(reader, table, problems);
    PQfinish(reader);
    problems += compareWithTable(table, model);
    if (restarts < 2)
        problems << QStringLiteral("only %1 restarts happened").arg(restarts);

    QStringList stats;
    for (const Computer &c : computers)
        stats << c.stats;
    if (qEnvironmentVariableIsSet("PC_SOAK_TRACE")) {
        QFile f(qEnvironmentVariable("PC_SOAK_TRACE"));
        if (f.open(QIODevice::WriteOnly)) {
            for (int i = 0; i < kWorkers; ++i)
                for (const QString &t : computers[size_t(i)].trace)
                    f.write(QStringLiteral("%1 %2\n").arg(i + 1).arg(t).toUtf8());
        }
    }
    qInfo("seed %llu: %d computers x %d operations in %.1f s, %d restarts, %d terminations, %zu rows\n%s",
          static_cast<unsigned long long>(seed), kWorkers, ops, double(clock.elapsed()) / 1000.0, restarts, terminations,
          table.size(), qPrintable(stats.join(QLatin1Char('\n'))));

    if (problems.isEmpty()) {
        admin = soakConnect(QStringLiteral("postgres"), error);
        if (admin)
            PQclear(PQexec(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(dbname).toUtf8().constData()));
        PQfinish(admin);
    }
    for (const QString &p : problems.mid(0, 200))
        qWarning("%s", qPrintable(p));
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("seed %1, database %2 kept; %3 problems, listed above").arg(seed).arg(dbname).arg(problems.size())));
}

int main(int argc, char **argv)
{
    if (argc == 8 && std::strcmp(argv[1], "--soak-worker") == 0) {
        QCoreApplication app(argc, argv);
        SoakWorkerArgs a;
        a.index = std::atoi(argv[2]);
        a.dbname = QString::fromUtf8(argv[3]);
        a.seed = std::strtoull(argv[4], nullptr, 10);
        a.ops = std::atoi(argv[5]);
        a.modelPath = QString::fromUtf8(argv[6]);
        a.viaProxy = std::strcmp(argv[7], "proxy") == 0;
        return runSoakWorker(a);
    }
    QCoreApplication app(argc, argv);
    TestServerSoak test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serversoak.moc"
