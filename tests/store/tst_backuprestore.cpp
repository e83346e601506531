// SPDX-License-Identifier: GPL-3.0-or-later
// Restoring a copy: its rows back, the file before kept, a damaged copy
// refused, and a failed restore leaving calc.db as it was.

#include "tests/store/BackupTest.h"

class TestBackupRestore : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { FaultVfs::clear(); }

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
                QVERIFY(file.seek((size / 1024 / 2) * 1024 + 40)); // inside a page of rows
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
        if (damage != 2) // one damaged page shows only in the full check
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

QTEST_GUILESS_MAIN(TestBackupRestore)
#include "tst_backuprestore.moc"
