// SPDX-License-Identifier: GPL-3.0-or-later
// Daily copies of calc.db and restoring one, on real files: the copies are
// made with the engine's online backup, checked, renamed into place, pruned
// only after success, and a restore keeps what it replaces.
#include "store/BackupCopy.h"
#include "store/BackupRestore.h"
#include "store/DailyBackup.h"
#include "store/StoreError.h"
#include "tests/support/FaultVfs.h"
#include "tests/support/MessageOf.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <memory>

namespace {

const QDate Today(2026, 3, 5);

// Rows as a jewellery shop has them: accents, five-figure prices, nulls.
void addRows(OtherProgram &db, int count, const QString &supplier = QStringLiteral("Ourivesaria São João"))
{
    db.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < count; ++i) {
        db.insertRow(QStringLiteral("Fornecedor, Referencia, DataCad, CotacaoOuro, Milesimo, MaoObra, PesoPeca, "
                                    "PrecoPeca, MargemLucro, CustoOuro, VendaOuro"),
                     QStringLiteral("'%1', 'AN-%2 Anel solitário', '2026-02-%3', 690.45, 750, 80, %4, 12345.67, "
                                    "2.2, %5, %6")
                         .arg(supplier)
                         .arg(1000 + i)
                         .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                         .arg(20 + (i % 10) * 1.05)
                         .arg(15000 + i * 3.125)
                         .arg(33000.5 + i));
    }
    db.insertRow(QStringLiteral("Fornecedor"), QStringLiteral("NULL"));
    db.exec(QStringLiteral("COMMIT"));
}

// Every row of calc and of sqlite_sequence is the same in both files.
QString differences(const QString &a, const QString &b)
{
    OtherProgram db(a);
    db.exec(QStringLiteral("ATTACH DATABASE '%1' AS b").arg(QString(b).replace(QLatin1Char('\''), QStringLiteral("''"))));
    QStringList found;
    for (const char *table : {"calc", "sqlite_sequence"}) {
        const QString t = QLatin1String(table);
        const int missing = db.scalar(QStringLiteral("SELECT count(*) FROM (SELECT * FROM main.%1 EXCEPT SELECT * FROM b.%1)").arg(t)).toInt();
        const int extra = db.scalar(QStringLiteral("SELECT count(*) FROM (SELECT * FROM b.%1 EXCEPT SELECT * FROM main.%1)").arg(t)).toInt();
        const int countA = db.scalar(QStringLiteral("SELECT count(*) FROM main.%1").arg(t)).toInt();
        const int countB = db.scalar(QStringLiteral("SELECT count(*) FROM b.%1").arg(t)).toInt();
        if (missing || extra || countA != countB)
            found << QStringLiteral("%1: %2 missing, %3 extra, %4 vs %5 rows").arg(t).arg(missing).arg(extra).arg(countA).arg(countB);
    }
    return found.join(QStringLiteral("; "));
}

int rowsIn(const QString &path)
{
    OtherProgram db(path);
    return db.rowCount();
}

QStringList namesIn(const QString &folder, const QString &pattern = QStringLiteral("*"))
{
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
}

// Leftovers of a copy that did not finish: temporary files and journals.
QStringList halfFiles(const QString &folder)
{
    QStringList found = namesIn(folder, QStringLiteral("*") + BackupCopy::temporarySuffix());
    found += namesIn(folder, QStringLiteral("*-journal"));
    return found;
}

void makeDailyCopies(const QString &copies, const QString &from, int count, const QDate &newest)
{
    QDir().mkpath(copies);
    for (int i = 0; i < count; ++i)
        QVERIFY(QFile::copy(from, copies + Backup::dailyName(newest.addDays(-i))));
}

// Turns the event loop until the copy is being checked: each turn is one
// step, so the check is caught as soon as it starts.
bool waitUntilChecking(const DailyBackup &backup)
{
    QElapsedTimer clock;
    clock.start();
    while (!backup.checking()) {
        if (!backup.running() || clock.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents();
    }
    return true;
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { FaultVfs::clear(); }

    void namesOfCopies()
    {
        QCOMPARE(Backup::dailyName(QDate(2026, 3, 5)), QStringLiteral("calc-2026-03-05.db"));
        QCOMPARE(Backup::beforeRestoreName(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9))),
                 QStringLiteral("antes-de-restaurar-2026-03-05-140709.db"));
        QCOMPARE(Backup::dayOfDailyName(QStringLiteral("calc-2026-03-05.db")), QDate(2026, 3, 5));
        QVERIFY(!Backup::dayOfDailyName(QStringLiteral("calc-2026-02-30.db")).isValid());
        QVERIFY(!Backup::dayOfDailyName(QStringLiteral("calc-2026-03-05.db.x1.parcial")).isValid());
        QCOMPARE(Backup::folder(QStringLiteral("/d/tavrelun/")), QStringLiteral("/d/tavrelun/copias/"));
    }

    // One copy per day, never two; the next day makes a new one.
    void oncePerDay()
    {
        TestDb db;
        addRows(db, 3);
        DailyBackup first(db.dir(), Today);
        QVERIFY(first.due());
        QCOMPARE(first.runNow(), QString());
        const QString copy = first.todaysCopy();
        QCOMPARE(copy, db.dir() + QStringLiteral("/copias/calc-2026-03-05.db"));
        QCOMPARE(rowsIn(copy), 4);

        addRows(db, 2);
        DailyBackup again(db.dir(), Today);
        QVERIFY(!again.due());
        QCOMPARE(again.runNow(), QString());
        QCOMPARE(rowsIn(copy), 4);   // the day's copy stays as it was made
        QCOMPARE(namesIn(db.dir() + QStringLiteral("/copias")), QStringList{QStringLiteral("calc-2026-03-05.db")});

        DailyBackup tomorrow(db.dir(), Today.addDays(1));
        QVERIFY(tomorrow.due());
        QCOMPARE(tomorrow.runNow(), QString());
        QCOMPARE(rowsIn(tomorrow.todaysCopy()), 7);
    }

    // The copy holds the same rows as calc.db, and the same next Id.
    void copyEqualsFileRowForRow()
    {
        TestDb db;
        addRows(db, 250);
        db.exec(QStringLiteral("DELETE FROM calc WHERE Id % 7 = 0"));
        db.exec(QStringLiteral("UPDATE calc SET Referencia = 'Brinco gota ' || char(233) || ' ' || Id, "
                               "ValorAdicional = -0.1 WHERE Id % 5 = 0"));
        DailyBackup backup(db.dir(), Today);
        QCOMPARE(backup.runNow(), QString());
        QCOMPARE(differences(db.path(), backup.todaysCopy()), QString());
        OtherProgram copy(backup.todaysCopy());
        QCOMPARE(copy.integrityCheck(), QStringLiteral("ok"));
        QCOMPARE(copy.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'calc'")),
                 db.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'calc'")));
    }

    // Another program reading, or in the middle of a write it has not
    // committed: the copy is made, with what was committed.
    void copyWhileAnotherProgramHasTheFile_data()
    {
        QTest::addColumn<QString>("hold");
        QTest::newRow("read transaction") << "BEGIN; SELECT count(*) FROM calc;";
        QTest::newRow("uncommitted write") << "BEGIN IMMEDIATE; INSERT INTO calc (Fornecedor) VALUES ('não gravado');";
    }

    void copyWhileAnotherProgramHasTheFile()
    {
        QFETCH(QString, hold);
        TestDb db;
        addRows(db, 20);
        OtherProgram reference(db.path());
        const int committed = reference.rowCount();
        reference.closeOther();

        OtherProgram other(db.path());
        other.exec(hold);
        DailyBackup backup(db.dir(), Today);
        QCOMPARE(backup.runNow(), QString());
        QCOMPARE(rowsIn(backup.todaysCopy()), committed);
        other.exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(differences(db.path(), backup.todaysCopy()), QString());
    }

    // Made in steps from the event loop, with the file changing in between:
    // the copy ends equal to the file as it was at the end.
    void copyInStepsFromTheEventLoop()
    {
        TestDb db;
        addRows(db, 400);
        DailyBackup backup(db.dir(), Today);
        backup.setPagesPerStep(4);
        QSignalSpy finished(&backup, &DailyBackup::finished);
        backup.start();
        QVERIFY(backup.running());
        QCoreApplication::processEvents();
        addRows(db, 5, QStringLiteral("Metais Ávila"));   // another connection writes meanwhile
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toString(), QString());
        QCOMPARE(differences(db.path(), backup.todaysCopy()), QString());
        QVERIFY(halfFiles(backup.copiesFolder()).isEmpty());
    }

    // The check of the finished copy runs on a thread of its own: the event
    // loop goes on turning meanwhile, and the copy takes its name only after.
    void copyCheckedApartFromTheEventLoop()
    {
        TestDb db;
        addRows(db, 400);
        DailyBackup backup(db.dir(), Today);
        backup.setVfsName(FaultVfs::name());
        FaultVfs::slowReadOnlyReads(20000);   // only the check opens read-only
        QSignalSpy finished(&backup, &DailyBackup::finished);
        backup.start();
        QVERIFY(waitUntilChecking(backup));
        QVERIFY(!QFileInfo::exists(backup.todaysCopy()));
        int turns = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
        ticker.start(1);
        QVERIFY(finished.wait(20000));
        QVERIFY2(turns >= 5, qPrintable(QString::number(turns)));
        QCOMPARE(finished.first().first().toString(), QString());
        QVERIFY(!backup.running());
        QCOMPARE(differences(db.path(), backup.todaysCopy()), QString());
        QVERIFY(halfFiles(backup.copiesFolder()).isEmpty());
    }

    // A copy of a file with a damaged page copies page by page without
    // complaint; the check apart still refuses it, and nothing takes
    // today's name.
    void damagedCopyRefusedByTheCheckApart()
    {
        TestDb db;
        addRows(db, 400);
        db.closeOther();
        {
            QFile file(db.path());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek((file.size() / 1024 / 2) * 1024 + 40));   // inside a page of rows
            file.write(QByteArray(600, '\x07'));
        }
        DailyBackup backup(db.dir(), Today);
        QSignalSpy finished(&backup, &DailyBackup::finished);
        backup.start();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toString(), QStringLiteral("o arquivo está danificado"));
        QVERIFY(backup.due());
        QCOMPARE(namesIn(backup.copiesFolder()), QStringList());
    }

    // The window closes while the check runs, or after the check has ended
    // but before its verdict came back: the check stops, the thread is gone
    // before the copy is, nothing is left behind, calc.db is untouched, and
    // the next opening makes the copy.
    void destroyedWhileChecking_data()
    {
        QTest::addColumn<bool>("verdictWaiting");
        QTest::newRow("check running") << false;
        QTest::newRow("verdict not yet delivered") << true;
    }

    void destroyedWhileChecking()
    {
        QFETCH(bool, verdictWaiting);
        TestDb db;
        addRows(db, 400);
        const QString copies = Backup::folder(db.dir());
        {
            DailyBackup backup(db.dir(), Today);
            backup.setVfsName(FaultVfs::name());
            FaultVfs::slowReadOnlyReads(verdictWaiting ? 1000 : 50000);
            backup.start();
            QVERIFY(waitUntilChecking(backup));
            if (verdictWaiting)
                QThread::msleep(500);   // the thread ends; its verdict waits in the queue
        }
        FaultVfs::clear();
        QCoreApplication::processEvents();   // a verdict left over goes nowhere
        QCOMPARE(namesIn(copies), QStringList());
        QCOMPARE(rowsIn(db.path()), 401);
        DailyBackup next(db.dir(), Today);
        QVERIFY(next.due());
        QCOMPARE(next.runNow(), QString());
        QCOMPARE(differences(db.path(), next.todaysCopy()), QString());
    }

    // Beyond 30 daily copies the oldest go, once today's exists. Other files
    // in the folder are never touched.
    void pruning_data()
    {
        QTest::addColumn<int>("existing");      // daily copies before today's, newest yesterday
        QTest::addColumn<int>("newestOffset");  // days from today to the newest existing copy
        QTest::addColumn<int>("remaining");
        QTest::newRow("10 old") << 10 << -1 << 11;
        QTest::newRow("29 old") << 29 << -1 << 30;
        QTest::newRow("30 old") << 30 << -1 << 30;
        QTest::newRow("40 old") << 40 << -1 << 30;
        // The clock was set back: today's copy is the oldest name, yet kept.
        QTest::newRow("clock set back") << 35 << 40 << 31;
    }

    void pruning()
    {
        QFETCH(int, existing);
        QFETCH(int, newestOffset);
        QFETCH(int, remaining);
        TestDb db;
        addRows(db, 2);
        const QString copies = Backup::folder(db.dir());
        makeDailyCopies(copies, db.path(), existing, Today.addDays(newestOffset));
        QVERIFY(QFile::copy(db.path(), copies + QStringLiteral("antes-de-restaurar-2020-01-01-101010.db")));
        QVERIFY(QFile::copy(db.path(), copies + QStringLiteral("minha-copia.db")));

        DailyBackup backup(db.dir(), Today);
        QCOMPARE(backup.runNow(), QString());
        const QStringList daily = namesIn(copies, QStringLiteral("calc-*.db"));
        QCOMPARE(daily.size(), remaining);
        QVERIFY(daily.contains(Backup::dailyName(Today)));
        // What is left are the newest names.
        QStringList all;
        for (int i = 0; i < existing; ++i)
            all << Backup::dailyName(Today.addDays(newestOffset - i));
        all << Backup::dailyName(Today);
        std::sort(all.begin(), all.end(), std::greater<QString>());
        for (const QString &name : std::as_const(all).mid(0, qMin(Backup::Kept, int(all.size()))))
            QVERIFY2(daily.contains(name), qPrintable(name));
        QVERIFY(QFileInfo::exists(copies + QStringLiteral("antes-de-restaurar-2020-01-01-101010.db")));
        QVERIFY(QFileInfo::exists(copies + QStringLiteral("minha-copia.db")));
    }

    // A copy that fails (disk full, failing disk) leaves no file under a real
    // name and no half file, prunes nothing, and is made at the next try.
    void failedCopyPrunesNothing_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("passFirst");
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk full at once") << 0 << 0 << "o disco está cheio";
        QTest::newRow("disk full halfway") << 0 << 40 << "o disco está cheio";
        QTest::newRow("write error halfway") << 1 << 40 << "houve um erro de leitura ou gravação no disco";
        QTest::newRow("sync fails") << 2 << 0 << "houve um erro de leitura ou gravação no disco";
    }

    void failedCopyPrunesNothing()
    {
        QFETCH(int, fault);
        QFETCH(int, passFirst);
        QFETCH(QString, reason);
        TestDb db;
        addRows(db, 300);
        const QString copies = Backup::folder(db.dir());
        makeDailyCopies(copies, db.path(), 35, Today.addDays(-1));

        DailyBackup backup(db.dir(), Today);
        backup.setVfsName(FaultVfs::name());
        if (fault == 0)
            FaultVfs::failWrites(SQLITE_FULL, FaultVfs::MainDb, passFirst);
        else if (fault == 1)
            FaultVfs::failWrites(SQLITE_IOERR_WRITE, FaultVfs::MainDb, passFirst);
        else
            FaultVfs::failSync(FaultVfs::MainDb);
        QCOMPARE(backup.runNow(), reason);
        QVERIFY(FaultVfs::injected().total() > 0);
        QVERIFY(backup.due());
        QCOMPARE(namesIn(copies, QStringLiteral("calc-*.db")).size(), 35);
        QCOMPARE(halfFiles(copies), QStringList());
        QCOMPARE(rowsIn(db.path()), 301);   // calc.db itself is untouched

        FaultVfs::clear();
        QCOMPARE(backup.runNow(), QString());
        QCOMPARE(namesIn(copies, QStringLiteral("calc-*.db")).size(), Backup::Kept);
        QCOMPARE(differences(db.path(), backup.todaysCopy()), QString());
    }

    // A copy stopped halfway (the window closed, the program killed) leaves
    // no file under a real name; what a killed copy left is cleared later.
    void interruptedCopyLeavesNoHalfFile()
    {
        TestDb db;
        addRows(db, 400);
        const QString copies = Backup::folder(db.dir());
        {
            DailyBackup backup(db.dir(), Today);
            backup.setPagesPerStep(2);
            backup.start();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QVERIFY(backup.running());
            QCOMPARE(halfFiles(copies).size(), 1);   // the temporary file being written
        }
        QVERIFY(namesIn(copies).isEmpty());

        // What a killed program left: an old temporary file.
        QVERIFY(QDir().mkpath(copies));
        const QString left = copies + QStringLiteral("calc-2026-03-04.db.abc") + BackupCopy::temporarySuffix();
        {
            QFile file(left);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("SQLite format 3", 16);
            file.flush();
            file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
        }
        QVERIFY(Backup::listCopies(copies).isEmpty());   // never offered for restoring
        DailyBackup backup(db.dir(), Today);
        QCOMPARE(backup.runNow(), QString());
        QCOMPARE(namesIn(copies), QStringList{Backup::dailyName(Today)});
    }

    // The dialog's list: newest first, the record count of each, damaged and
    // foreign files shown as such.
    void listing()
    {
        TestDb db;
        const QString copies = Backup::folder(db.dir());
        QVERIFY(QDir().mkpath(copies));
        addRows(db, 1);
        QVERIFY(QFile::copy(db.path(), copies + QStringLiteral("calc-2026-03-01.db")));
        addRows(db, 3);
        QVERIFY(QFile::copy(db.path(), copies + QStringLiteral("calc-2026-03-03.db")));
        addRows(db, 1);
        QVERIFY(QFile::copy(db.path(), copies + QStringLiteral("antes-de-restaurar-2026-03-03-101500.db")));
        {
            QFile garbage(copies + QStringLiteral("calc-2026-03-02.db"));
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray(4096, 'x'));
        }
        {
            sqlite3 *h = nullptr;
            QCOMPARE(sqlite3_open((copies + QStringLiteral("agenda.db")).toUtf8().constData(), &h), SQLITE_OK);
            QCOMPARE(sqlite3_exec(h, "CREATE TABLE contatos (nome TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(h);
        }
        {
            QFile foreign(copies + QStringLiteral("agenda.db"));
            QVERIFY(foreign.open(QIODevice::ReadOnly));
            QVERIFY(foreign.setFileTime(QDateTime(QDate(2026, 2, 1), QTime(9, 0)), QFileDevice::FileModificationTime));
        }

        const QList<CopyInfo> list = Backup::listCopies(copies);
        QStringList order;
        for (const CopyInfo &c : list)
            order << c.fileName;
        QCOMPARE(order, QStringList({QStringLiteral("antes-de-restaurar-2026-03-03-101500.db"),
                                     QStringLiteral("calc-2026-03-03.db"), QStringLiteral("calc-2026-03-02.db"),
                                     QStringLiteral("calc-2026-03-01.db"), QStringLiteral("agenda.db")}));
        QCOMPARE(list.at(0).kind, CopyInfo::Kind::BeforeRestore);
        QCOMPARE(list.at(0).when, QDateTime(QDate(2026, 3, 3), QTime(10, 15)));
        QCOMPARE(list.at(0).records, 8);
        QCOMPARE(list.at(1).kind, CopyInfo::Kind::Daily);
        QCOMPARE(list.at(1).records, 6);
        QVERIFY(list.at(1).restorable());
        QCOMPARE(list.at(2).condition, CopyInfo::Condition::Damaged);
        QVERIFY(!list.at(2).restorable());
        QCOMPARE(list.at(3).records, 2);
        QCOMPARE(list.at(4).kind, CopyInfo::Kind::Other);
        QCOMPARE(list.at(4).condition, CopyInfo::Condition::NotCalc);
        QVERIFY(!list.at(4).restorable());
    }

    // A restore brings back the copy's rows and keeps what calc.db held in
    // a "before" copy.
    void restoreBringsBackRowsAndKeepsBefore()
    {
        TestDb db;
        addRows(db, 30);
        DailyBackup backup(db.dir(), Today);
        QCOMPARE(backup.runNow(), QString());
        const QString copy = backup.todaysCopy();

        // The wrong delete, and work after it.
        db.exec(QStringLiteral("DELETE FROM calc WHERE Id < 25"));
        addRows(db, 2, QStringLiteral("Fábrica Íris"));
        const QString changed = db.dir() + QStringLiteral("/changed.db");
        db.closeOther();
        QVERIFY(QFile::copy(db.path(), changed));

        const QDateTime at(Today, QTime(16, 42, 5));
        QString before;
        QCOMPARE(messageOf([&] { before = Backup::restoreCopy(copy, db.dir(), at); }), QString());
        QCOMPARE(before, Backup::folder(db.dir()) + QStringLiteral("antes-de-restaurar-2026-03-05-164205.db"));
        QCOMPARE(differences(db.path(), copy), QString());
        QCOMPARE(differences(before, changed), QString());
        QCOMPARE(OtherProgram(db.path()).integrityCheck(), QStringLiteral("ok"));
        QCOMPARE(halfFiles(db.dir()), QStringList());
        QCOMPARE(halfFiles(Backup::folder(db.dir())), QStringList());

        // A second restore in the same second keeps both "before" copies.
        QString second;
        QCOMPARE(messageOf([&] { second = Backup::restoreCopy(before, db.dir(), at); }), QString());
        QVERIFY(second != before);
        QVERIFY(QFileInfo::exists(before));
        QCOMPARE(differences(second, copy), QString());
        QCOMPARE(differences(db.path(), changed), QString());
    }

    // A damaged copy, or one that is not a calc database, is refused, and
    // nothing changes.
    void damagedCopyRefused_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("cut in half") << 0 << "Esta cópia não pode ser restaurada: o arquivo está danificado.";
        QTest::newRow("not a database") << 1 << "Esta cópia não pode ser restaurada: o arquivo está danificado.";
        QTest::newRow("a page overwritten") << 2 << "Esta cópia não pode ser restaurada: o arquivo está danificado.";
        QTest::newRow("no calc table") << 3
            << "Esta cópia não pode ser restaurada: o arquivo não é um banco de dados do Programa de Custos.";
    }

    void damagedCopyRefused()
    {
        QFETCH(int, damage);
        QFETCH(QString, message);
        TestDb db;
        addRows(db, 400);
        DailyBackup backup(db.dir(), Today);
        QCOMPARE(backup.runNow(), QString());
        const QString copy = backup.todaysCopy();
        {
            QFile file(copy);
            QVERIFY(file.open(QIODevice::ReadWrite));
            const qint64 size = file.size();
            if (damage == 0) {
                QVERIFY(file.resize(size / 2));
            } else if (damage == 1) {
                file.write(QByteArray(int(size), '\x5a'));
            } else if (damage == 2) {
                QVERIFY(file.seek((size / 1024 / 2) * 1024 + 40));   // inside a page of rows
                file.write(QByteArray(600, '\x07'));
            }
        }
        if (damage == 3) {
            OtherProgram c(copy);
            c.exec(QStringLiteral("DROP TABLE calc"));
        }
        addRows(db, 1, QStringLiteral("Depois da cópia"));
        const QString now = db.dir() + QStringLiteral("/now.db");
        db.closeOther();
        QVERIFY(QFile::copy(db.path(), now));

        QCOMPARE(messageOf([&] { Backup::restoreCopy(copy, db.dir()); }), message);
        QCOMPARE(differences(db.path(), now), QString());
        QCOMPARE(namesIn(Backup::folder(db.dir()), QStringLiteral("antes-*")), QStringList());
        if (damage != 2)   // one damaged page shows only in the full check
            QVERIFY(!Backup::inspect(copy).restorable());
    }

    // A restore that fails halfway (full disk) or meets another program in
    // the middle of a write leaves calc.db as it was, and no half file.
    void failedRestoreLeavesCalcDb_data()
    {
        QTest::addColumn<int>("obstacle");
        QTest::addColumn<QString>("message");
        QTest::newRow("disk full") << 0
            << "A cópia não foi restaurada: o disco está cheio. O banco de dados atual continua como estava.";
        QTest::newRow("another program writing") << 1
            << "A cópia não foi restaurada: o banco de dados está em uso por outro programa. "
               "O banco de dados atual continua como estava.";
    }

    void failedRestoreLeavesCalcDb()
    {
        QFETCH(int, obstacle);
        QFETCH(QString, message);
        TestDb db;
        addRows(db, 200);
        DailyBackup backup(db.dir(), Today);
        QCOMPARE(backup.runNow(), QString());
        db.exec(QStringLiteral("DELETE FROM calc WHERE Id > 10"));
        const QString now = db.dir() + QStringLiteral("/now.db");
        db.closeOther();
        QVERIFY(QFile::copy(db.path(), now));

        OtherProgram other(db.path());
        QByteArray vfs;
        if (obstacle == 0) {
            vfs = FaultVfs::name();
            FaultVfs::failWrites(SQLITE_FULL, FaultVfs::MainDb, 20);
        } else {
            other.exec(QStringLiteral("BEGIN IMMEDIATE; UPDATE calc SET PesoPeca = 1;"));
        }
        QCOMPARE(messageOf([&] { Backup::restoreCopy(backup.todaysCopy(), db.dir(), QDateTime::currentDateTime(), vfs); }),
                 message);
        FaultVfs::clear();
        if (obstacle == 1)
            other.exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(differences(db.path(), now), QString());
        QCOMPARE(halfFiles(db.dir()), QStringList());
        QCOMPARE(halfFiles(Backup::folder(db.dir())), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestBackup)

#include "tst_backup.moc"
