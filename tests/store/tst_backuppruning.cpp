// SPDX-License-Identifier: GPL-3.0-or-later
// Which copies are kept and which pruned, and the listing of the copies.

#include "tests/store/BackupTest.h"

class TestBackupPruning : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs cleanup after every test function and data row, so a fault set in
    // failedCopyPrunesNothing cannot reach the next row, even when a failing check returns before
    // the test's own clear.
    void cleanup() { FaultVfs::clear(); }

    // Beyond 30 daily copies the oldest go, once today's exists. Other files
    // in the folder are never touched.
    void pruning_data()
    {
        QTest::addColumn<int>("existing");     // daily copies before today's, newest yesterday
        QTest::addColumn<int>("newestOffset"); // days from today to the newest existing copy
        // Daily copies left after runNow. In "10 old", 10 copies plus today's make 11, so nothing
        // goes. In "40 old", 41 copies means the 11 oldest go, leaving 30. In "clock set back", 35
        // copies are dated today+40 down to today+6; the 30 newest stay, and so does today's,
        // giving 31.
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
        // The expected names built further down assume one copy per day, going back from Today
        // plus newestOffset.
        makeDailyCopies(copies, db.path(), existing, Today.addDays(newestOffset));
        // Neither this before-restore file nor the next matches calc-*.db, and this one is dated
        // earlier than any daily copy, yet both must still exist after pruning.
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
        // Descending string order; daily names put the year first, so this puts the newest dates
        // first.
        std::sort(all.begin(), all.end(), std::greater<QString>());
        // Only the first Kept names must survive; qMin covers rows with fewer names, such as "10
        // old" with 11. In "clock set back" today's name sorts last, so the contains check above
        // covers it instead.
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
        // Number of writes let through before the fault starts: 0 fails at once, 40 partway into
        // the copy.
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
        // 35 daily copies is more than are kept, so a run that got as far as pruning would lower
        // the count checked below.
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
        // Proves a fault actually fired, so the checks that follow cannot pass merely because the
        // copy never reached it.
        QVERIFY(FaultVfs::injected().total() > 0);
        // The failed run leaves the day's copy still due, which is what lets the retry below make
        // it.
        QVERIFY(backup.due());
        QCOMPARE(namesIn(copies, QStringLiteral("calc-*.db")).size(), 35);
        QCOMPARE(halfFiles(copies), QStringList());
        QCOMPARE(rowsIn(db.path()), 301); // calc.db itself is untouched

        FaultVfs::clear();
        // With the faults cleared the retry succeeds, and now that today's copy exists it prunes
        // the 35 plus 1 down to Kept.
        QCOMPARE(backup.runNow(), QString());
        QCOMPARE(namesIn(copies, QStringLiteral("calc-*.db")).size(), Backup::Kept);
        QCOMPARE(differences(db.path(), backup.todaysCopy()), QString());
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
            // A dated daily name holding 4096 bytes of 'x' and no database, so it must be listed
            // as Damaged in its date's place.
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
            // Its name carries no date; its modification time is set before every dated name, and
            // it is expected last.
            QFile foreign(copies + QStringLiteral("agenda.db"));
            QVERIFY(foreign.open(QIODevice::ReadOnly));
            QVERIFY(foreign.setFileTime(QDateTime(QDate(2026, 2, 1), QTime(9, 0)), QFileDevice::FileModificationTime));
        }

        const QList<CopyInfo> list = Backup::listCopies(copies);
        QStringList order;
        for (const CopyInfo &c : list)
            order << c.fileName;
        // Newest first: the before-restore copy from 10:15 on 2026-03-03 comes ahead of that day's
        // daily copy, the damaged file keeps its date's place, and the undated file is last.
        QCOMPARE(order, QStringList({QStringLiteral("antes-de-restaurar-2026-03-03-101500.db"), QStringLiteral("calc-2026-03-03.db"), QStringLiteral("calc-2026-03-02.db"), QStringLiteral("calc-2026-03-01.db"), QStringLiteral("agenda.db")}));
        QCOMPARE(list.at(0).kind, CopyInfo::Kind::BeforeRestore);
        // The file was copied just now, so this date and time can only come from its name.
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
};

QTEST_GUILESS_MAIN(TestBackupPruning)
#include "tst_backuppruning.moc"
