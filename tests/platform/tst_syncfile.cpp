// SPDX-License-Identifier: GPL-3.0-or-later
// A file is written through to the disk before it is renamed into place
// (the seed calc.db): the system's own flush, reached from Qt's file.
#include "platform/Platform.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSyncFile : public QObject {
    Q_OBJECT
private slots:
    void syncFile_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("written and open: flushed") << true;
        QTest::newRow("closed: nothing to flush") << false;
    }

    void syncFile()
    {
        QFETCH(bool, open);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("calc.db.parcial")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Still in Qt's buffer until the seam flushes it.
        QCOMPARE(file.write("SQLite format 3"), qint64(15));
        if (!open)
            file.close();
        QCOMPARE(Platform::syncFile(file), open);
        QFile reader(file.fileName());
        QVERIFY(reader.open(QIODevice::ReadOnly));
        QCOMPARE(reader.readAll(), QByteArray("SQLite format 3"));
    }
};

QTEST_GUILESS_MAIN(TestSyncFile)
#include "tst_syncfile.moc"
