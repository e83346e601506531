// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The backups' tests share these: rows to copy, a fixed today, and waiting
// for a copy in steps.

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

const QDate Today(2026, 3, 5);

// Rows as a jewellery shop has them: accents, five-figure prices, nulls.
inline void addRows(OtherProgram &db, int count, const QString &supplier = QStringLiteral("Ourivesaria São João"))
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
inline QString differences(const QString &a, const QString &b)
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

inline int rowsIn(const QString &path)
{
    OtherProgram db(path);
    return db.rowCount();
}

inline QStringList namesIn(const QString &folder, const QString &pattern = QStringLiteral("*"))
{
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
}

// Leftovers of a copy that did not finish: temporary files and journals.
inline QStringList halfFiles(const QString &folder)
{
    QStringList found = namesIn(folder, QStringLiteral("*") + BackupCopy::temporarySuffix());
    found += namesIn(folder, QStringLiteral("*-journal"));
    return found;
}

inline void makeDailyCopies(const QString &copies, const QString &from, int count, const QDate &newest)
{
    QDir().mkpath(copies);
    for (int i = 0; i < count; ++i)
        QVERIFY(QFile::copy(from, copies + Backup::dailyName(newest.addDays(-i))));
}

// Turns the event loop until the copy is being checked: each turn is one
// step, so the check is caught as soon as it starts.
inline bool waitUntilChecking(const DailyBackup &backup)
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
