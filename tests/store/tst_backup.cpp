// SPDX-License-Identifier: GPL-3.0-or-later
// Today's copy of calc.db: its name, once a day, row for row, while another
// program has the file, in steps from the event loop, and checked apart.

#include "tests/store/BackupTest.h"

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
        QCOMPARE(rowsIn(copy), 4); // the day's copy stays as it was made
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
        addRows(db, 5, QStringLiteral("Metais Ávila")); // another connection writes meanwhile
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
        FaultVfs::slowReadOnlyReads(20000); // only the check opens read-only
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
            QVERIFY(file.seek((file.size() / 1024 / 2) * 1024 + 40)); // inside a page of rows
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
                QThread::msleep(500); // the thread ends; its verdict waits in the queue
        }
        FaultVfs::clear();
        QCoreApplication::processEvents(); // a verdict left over goes nowhere
        QCOMPARE(namesIn(copies), QStringList());
        QCOMPARE(rowsIn(db.path()), 401);
        DailyBackup next(db.dir(), Today);
        QVERIFY(next.due());
        QCOMPARE(next.runNow(), QString());
        QCOMPARE(differences(db.path(), next.todaysCopy()), QString());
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
            QCOMPARE(halfFiles(copies).size(), 1); // the temporary file being written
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
        QVERIFY(Backup::listCopies(copies).isEmpty()); // never offered for restoring
        DailyBackup backup(db.dir(), Today);
        QCOMPARE(backup.runNow(), QString());
        QCOMPARE(namesIn(copies), QStringList{Backup::dailyName(Today)});
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
