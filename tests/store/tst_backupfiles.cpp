// SPDX-License-Identifier: GPL-3.0-or-later
// The files around copies and restores, on real files: a file that is not the
// program's is never listed as sound nor restored; copies are as private as
// calc.db; what a killed copy left goes at the next opening; and a journal
// that nobody holds never stops a restore, while a held lock does.
#include "store/BackupCopy.h"
#include "store/BackupRestore.h"
#include "store/CalcSchema.h"
#include "store/DailyBackup.h"
#include "store/SqliteConnection.h"
#include "store/StoreError.h"
#include "tests/support/FaultVfs.h"
#include "tests/support/MessageOf.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sqlite3.h>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

namespace {

const QDate Today(2026, 3, 5);
const QString Refused = QStringLiteral("A cópia não foi restaurada: %1. O banco de dados atual continua como estava.");

void addRows(OtherProgram &db, int count, const QString &supplier = QStringLiteral("Ourivesaria São João"))
{
    db.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < count; ++i)
        db.insertRow(QStringLiteral("Fornecedor, Referencia, DataCad, CotacaoOuro, PesoPeca, VendaOuro"),
                     QStringLiteral("'%1', 'AN-%2', '2026-02-10', 690.45, 24.5, 36731.05").arg(supplier).arg(1000 + i));
    db.exec(QStringLiteral("COMMIT"));
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QStringList namesIn(const QString &folder, const QString &pattern = QStringLiteral("*"))
{
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
}

QString supplierIn(const QString &path)
{
    OtherProgram db(path);
    return db.scalar(QStringLiteral("SELECT group_concat(DISTINCT Fornecedor) FROM calc")).toString();
}

// A crash in the middle of a write: calc.db already has the change, the
// journal beside it still the records from before.
void leaveHotJournal(const QString &database, const QString &change)
{
    const QString journal = database + QStringLiteral("-journal");
    OtherProgram other(database);
    other.exec(QStringLiteral("PRAGMA synchronous = OFF; BEGIN; %1;").arg(change));
    const QByteArray hot = bytesOf(journal);
    QVERIFY(hot.size() > 512 && hot.at(0) != 0);
    other.exec(QStringLiteral("COMMIT"));
    other.closeOther();
    QVERIFY(writeFile(journal, hot));
}

#ifdef Q_OS_LINUX
int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The umask a user's session usually has, whatever the test runner's.
struct Umask {
    mode_t old;
    explicit Umask(mode_t mask)
        : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
};
#endif

} // namespace

class TestBackupFiles : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { FaultVfs::clear(); }

    // ---- what is not ours is refused

    // The old check selected the columns by double-quoted names, which the
    // engine took for texts when no such column was there: the copies list
    // showed such a copy as sound and a restore put it in place.
    void foreignCopy_data()
    {
        const QString notOurs = notCalcReason();
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("problem"); // empty: a sound copy
        QTest::newRow("one column missing") << QStringLiteral("ALTER TABLE calc DROP COLUMN MaoObra")
                                            << notOurs + QStringLiteral(" (a tabela calc não tem a coluna MaoObra)");
        QTest::newRow("column renamed") << QStringLiteral("ALTER TABLE calc RENAME COLUMN VendaRodio TO Venda")
                                        << notOurs + QStringLiteral(" (a tabela calc não tem a coluna VendaRodio)");
        QTest::newRow("two columns missing")
            << QStringLiteral("ALTER TABLE calc DROP COLUMN CustoOuro; ALTER TABLE calc DROP COLUMN Referencia")
            << notOurs + QStringLiteral(" (a tabela calc não tem as colunas Referencia, CustoOuro)");
        QTest::newRow("calc a view") << QStringLiteral("ALTER TABLE calc RENAME TO dados; CREATE VIEW calc AS SELECT * FROM dados")
                                     << notOurs + QStringLiteral(" (calc não é uma tabela)");
        QTest::newRow("no table calc") << QStringLiteral("ALTER TABLE calc RENAME TO dados") << notOurs;
        QTest::newRow("an extra column") << QStringLiteral("ALTER TABLE calc ADD COLUMN Observacao TEXT") << QString();
        QTest::newRow("a table of another program beside")
            << QStringLiteral("CREATE TABLE contatos (nome TEXT)") << QString();
    }

    void foreignCopy()
    {
        QFETCH(QString, change);
        QFETCH(QString, problem);
        TestDb db;
        addRows(db, 20);
        DailyBackup backup(db.dir(), Today);
        QCOMPARE(backup.runNow(), QString());
        const QString copy = backup.todaysCopy();
        OtherProgram(copy).exec(change);
        db.exec(QStringLiteral("UPDATE calc SET Fornecedor = 'Depois da cópia'"));
        db.closeOther();
        const QByteArray now = bytesOf(db.path());

        const CopyInfo info = Backup::inspect(copy);
        if (problem.isEmpty()) {
            QVERIFY(info.restorable());
            QCOMPARE(info.records, 20);
            QCOMPARE(checkCalcDatabase(copy), QString());
            QCOMPARE(messageOf([&] { Backup::restoreCopy(copy, db.dir()); }), QString());
            QCOMPARE(supplierIn(db.path()), QStringLiteral("Ourivesaria São João"));
            return;
        }
        QCOMPARE(info.condition, CopyInfo::Condition::NotCalc);
        QVERIFY(!info.restorable());
        QCOMPARE(info.problem, problem);
        QCOMPARE(checkCalcDatabase(copy), problem);
        QCOMPARE(messageOf([&] { Backup::restoreCopy(copy, db.dir()); }),
                 QStringLiteral("Esta cópia não pode ser restaurada: %1.").arg(problem));
        QCOMPARE(bytesOf(db.path()), now);
        QCOMPARE(namesIn(Backup::folder(db.dir()), QStringLiteral("antes-*")), QStringList());
    }

    // Every connection the program opens, to edit, copy or judge a file,
    // takes a double-quoted name that is no column for an error.
    void doubleQuotedNamesAreNeverTexts()
    {
        TestDb db;
        db.closeOther();
        sqlite3 *h = nullptr;
        QCOMPARE(openSqliteFile(db.path(), &h, SQLITE_OPEN_READONLY), SQLITE_OK);
        QCOMPARE(sqlite3_exec(h, "SELECT \"NaoHa\" FROM calc", nullptr, nullptr, nullptr), SQLITE_ERROR);
        QCOMPARE(QString::fromUtf8(sqlite3_errmsg(h)), QStringLiteral("no such column: NaoHa"));
        sqlite3_close(h);

        SqliteConnection connection;
        connection.setDatabase(db.path());
        connection.connect();
        QCOMPARE(sqlite3_exec(connection.handle(), "UPDATE calc SET PesoPeca = 1 WHERE \"NaoHa\" = 'NaoHa'", nullptr,
                              nullptr, nullptr),
                 SQLITE_ERROR);
        QCOMPARE(connection.lastErrorMessage(), QStringLiteral("no such column: NaoHa"));
    }

    // ---- copies stay as private as calc.db

#ifdef Q_OS_LINUX
    void copiesKeepTheModeOfCalcDb_linux_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0600, as the program makes it") << 0600;
        QTest::newRow("0640, as a shop set it") << 0640;
    }

    // Daily copy, the "before" copy and the restored calc.db, under the usual
    // umask that would make new files 0644; and the temporary file has the
    // mode from its first byte on.
    void copiesKeepTheModeOfCalcDb_linux()
    {
        QFETCH(int, mode);
        const Umask usual(022);
        TestDb db;
        addRows(db, 300);
        db.closeOther();
        QVERIFY(::chmod(QFile::encodeName(db.path()).constData(), mode_t(mode)) == 0);

        DailyBackup backup(db.dir(), Today);
        backup.setPagesPerStep(2);
        backup.start();
        QCoreApplication::processEvents();
        const QStringList half = namesIn(backup.copiesFolder(), QStringLiteral("*") + BackupCopy::temporarySuffix());
        QCOMPARE(half.size(), 1);
        QCOMPARE(modeOf(backup.copiesFolder() + half.first()), mode);
        QTRY_VERIFY(!backup.running());
        const QString copy = backup.todaysCopy();
        QCOMPARE(modeOf(copy), mode);

        // The copy is opened up; the restored calc.db still keeps the mode of
        // the calc.db it replaces.
        QVERIFY(::chmod(QFile::encodeName(copy).constData(), 0644) == 0);
        QString before;
        QCOMPARE(messageOf([&] { before = Backup::restoreCopy(copy, db.dir(), QDateTime(Today, QTime(9, 0))); }),
                 QString());
        QCOMPARE(modeOf(before), mode);
        QCOMPARE(modeOf(db.path()), mode);

        // A calc.db the engine cannot read is kept byte for byte, and as
        // privately.
        const QByteArray garbage = QByteArray("Isto não é um banco de dados.\n").repeated(100);
        QVERIFY(writeFile(db.path(), garbage));
        QCOMPARE(messageOf([&] { before = Backup::restoreCopy(copy, db.dir(), QDateTime(Today, QTime(10, 0))); }),
                 QString());
        QCOMPARE(bytesOf(before), garbage);
        QCOMPARE(modeOf(before), mode);
        QCOMPARE(modeOf(db.path()), mode);
        QCOMPARE(namesIn(db.dir(), QStringLiteral("*") + BackupCopy::temporarySuffix()), QStringList());
    }
#endif

    // ---- what a killed copy left

    // A restore or a copy killed halfway leaves a temporary file: it is
    // never a copy, and goes at the next start of the daily copy, however
    // new; one that a running copy still writes stays.
    void leftoversGoAndNeverCount()
    {
        TestDb db;
        addRows(db, 5);
        db.closeOther();
        const QString copies = Backup::folder(db.dir());
        QVERIFY(QDir().mkpath(copies));
        for (int i = 1; i <= Backup::Kept; ++i)
            QVERIFY(QFile::copy(db.path(), copies + Backup::dailyName(Today.addDays(-i))));
        const QString suffix = BackupCopy::temporarySuffix();
        const QStringList left{copies + Backup::dailyName(Today) + QStringLiteral(".k1") + suffix,
                               copies + QStringLiteral("antes-de-restaurar-2026-03-04-101500.db") + suffix,
                               db.dir() + QStringLiteral("/calc.db.k2") + suffix};
        for (const QString &path : left)
            QVERIFY(QFile::copy(db.path(), path));
        // Another running copy of the program, halfway through a copy.
        BackupCopy running(db.path(), copies + QStringLiteral("manual.db"));
        QCOMPARE(running.step(1), BackupCopy::Status::Running);
        const QStringList writing = namesIn(copies, QStringLiteral("manual.db.*") + suffix);
        QCOMPARE(writing.size(), 1);

        QCOMPARE(Backup::listCopies(copies).size(), Backup::Kept);
        QCOMPARE(Backup::prune(copies, Today.addDays(-1)), QStringList());
        DailyBackup backup(db.dir(), Today);
        QVERIFY(backup.due());
        QCOMPARE(backup.runNow(), QString());
        for (const QString &path : left)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        QVERIFY(QFileInfo::exists(copies + writing.first()));
        // Today's copy came in, the oldest went: thirty copies, no more.
        QCOMPARE(namesIn(copies, QStringLiteral("calc-*.db")).size(), Backup::Kept);
        QVERIFY(!QFileInfo::exists(copies + Backup::dailyName(Today.addDays(-Backup::Kept))));

        QCOMPARE(running.step(-1), BackupCopy::Status::Done);
        QCOMPARE(OtherProgram(copies + QStringLiteral("manual.db")).rowCount(), 5);
    }

    // ---- journals at restore

    // Only a lock someone holds stops a restore. A journal the engine would
    // not play back (another program's TRUNCATE or PERSIST leftover, an
    // empty file) is no obstacle, and a hot one is rolled back first, so the
    // "before" copy holds calc.db's last committed records.
    void journalAtRestore_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("kept"); // the supplier the "before" copy holds
        const QString inUse = Refused.arg(QStringLiteral("o banco de dados está em uso por outro programa"));
        const QString current = QStringLiteral("Atual");
        QTest::newRow("truncate-mode leftover") << QStringLiteral("truncate") << QString() << current;
        QTest::newRow("persist-mode leftover") << QStringLiteral("persist") << QString() << current;
        QTest::newRow("empty journal") << QStringLiteral("empty") << QString() << current;
        QTest::newRow("hot journal of a crash") << QStringLiteral("hot") << QString() << current;
        QTest::newRow("write-ahead log of a crash") << QStringLiteral("walcrash") << QString()
                                                    << QStringLiteral("No log");
        QTest::newRow("another program writing") << QStringLiteral("writing") << inUse << QString();
        QTest::newRow("another program reading") << QStringLiteral("reading") << inUse << QString();
        QTest::newRow("another program in WAL mode") << QStringLiteral("wal") << inUse << QString();
    }

    void journalAtRestore()
    {
        QFETCH(QString, situation);
        QFETCH(QString, refusal);
        QFETCH(QString, kept);
        TestDb db;
        addRows(db, 40, QStringLiteral("Cópia"));
        DailyBackup backup(db.dir(), Today);
        QCOMPARE(backup.runNow(), QString());
        db.exec(QStringLiteral("UPDATE calc SET Fornecedor = 'Atual'"));
        db.closeOther();
        const QString journal = db.path() + QStringLiteral("-journal");

        OtherProgram other(db.path());
        sqlite3_stmt *reading = nullptr;
        if (situation == QLatin1String("truncate") || situation == QLatin1String("persist")) {
            other.exec(QStringLiteral("PRAGMA journal_mode = %1; UPDATE calc SET PesoPeca = 2;").arg(situation));
            other.closeOther();
            QVERIFY(QFileInfo::exists(journal));
        } else if (situation == QLatin1String("empty")) {
            QVERIFY(writeFile(journal, QByteArray()));
        } else if (situation == QLatin1String("hot")) {
            leaveHotJournal(db.path(), QStringLiteral("UPDATE calc SET Fornecedor = 'Meio gravado'"));
        } else if (situation == QLatin1String("walcrash")) {
            // A program in WAL mode that ended without folding its log in:
            // the committed change is only in the log.
            other.exec(QStringLiteral("PRAGMA journal_mode = WAL; UPDATE calc SET Fornecedor = 'No log';"));
            const QByteArray file = bytesOf(db.path());
            const QByteArray log = bytesOf(db.path() + QStringLiteral("-wal"));
            QVERIFY(log.size() > 1024);
            other.closeOther();
            QVERIFY(writeFile(db.path(), file));
            QVERIFY(writeFile(db.path() + QStringLiteral("-wal"), log));
            QFile::remove(db.path() + QStringLiteral("-shm"));
        } else if (situation == QLatin1String("writing")) {
            other.exec(QStringLiteral("BEGIN IMMEDIATE; UPDATE calc SET PesoPeca = 1;"));
        } else if (situation == QLatin1String("reading")) {
            QCOMPARE(sqlite3_prepare_v2(other.other(), "SELECT Id FROM calc", -1, &reading, nullptr), SQLITE_OK);
            QCOMPARE(sqlite3_step(reading), SQLITE_ROW);
        } else if (situation == QLatin1String("wal")) {
            other.exec(QStringLiteral("PRAGMA journal_mode = WAL; UPDATE calc SET PesoPeca = 3;"));
        }
        const QByteArray now = bytesOf(db.path());

        QString before;
        const QString message = messageOf([&] { before = Backup::restoreCopy(backup.todaysCopy(), db.dir()); });
        sqlite3_finalize(reading);
        other.closeOther();
        QCOMPARE(message, refusal);
        if (!refusal.isEmpty()) {
            if (situation != QLatin1String("wal"))
                QCOMPARE(bytesOf(db.path()), now);
            QCOMPARE(namesIn(Backup::folder(db.dir()), QStringLiteral("antes-*")), QStringList());
            return;
        }
        QCOMPARE(supplierIn(db.path()), QStringLiteral("Cópia"));
        QCOMPARE(supplierIn(before), kept);
        QVERIFY(!QFileInfo::exists(db.path() + QStringLiteral("-wal")));
        QCOMPARE(OtherProgram(before).integrityCheck(), QStringLiteral("ok"));
        // Nothing is left that the engine could play into the restored file.
        QVERIFY(!QFileInfo::exists(journal));
        QCOMPARE(OtherProgram(db.path()).integrityCheck(), QStringLiteral("ok"));
    }

    // A hot journal the engine cannot roll back (the disk refuses the
    // writes) would be played into the restored file: refused, and the
    // journal stays, so that calc.db's rollback can still be finished.
    void hotJournalThatCannotBeRolledBack()
    {
        TestDb db;
        addRows(db, 40, QStringLiteral("Cópia"));
        DailyBackup backup(db.dir(), Today);
        QCOMPARE(backup.runNow(), QString());
        db.closeOther();
        leaveHotJournal(db.path(), QStringLiteral("UPDATE calc SET Fornecedor = 'Meio gravado'"));
        const QByteArray journal = bytesOf(db.path() + QStringLiteral("-journal"));

        FaultVfs::failWrites(SQLITE_IOERR_WRITE, FaultVfs::MainDb);
        const QString message = messageOf(
            [&] { Backup::restoreCopy(backup.todaysCopy(), db.dir(), QDateTime::currentDateTime(), FaultVfs::name()); });
        FaultVfs::clear();
        QCOMPARE(message, Refused.arg(QStringLiteral("o banco de dados atual tem uma gravação interrompida que não "
                                                     "pôde ser desfeita")));
        QCOMPARE(bytesOf(db.path() + QStringLiteral("-journal")), journal);
        QCOMPARE(namesIn(Backup::folder(db.dir()), QStringLiteral("antes-*")), QStringList());
        // Once the disk takes writes again, the engine rolls it back.
        QCOMPARE(supplierIn(db.path()), QStringLiteral("Cópia"));
    }
};

QTEST_GUILESS_MAIN(TestBackupFiles)

#include "tst_backupfiles.moc"
