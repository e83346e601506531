// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The store fault tests share these: the kinds of fault and of change, the
// closing tally, and the checks that a pending change landed once.

#include "format/FormatSettings.h"
#include "store/CalcSchema.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "store/StoreError.h"
#include "store/StoreStartup.h"
#include "tests/faults/FaultFixture.h"
#include "tests/support/FaultVfs.h"
#include "tests/support/MessageOf.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

enum class Fault {
    DiskFull,          // every write fails with SQLITE_FULL
    WriteError,        // every write fails with SQLITE_IOERR_WRITE
    DiskFullInDbFile,  // the journal is written, the database file is full
    SyncError,         // the first sync (the journal's) fails
    SyncErrorInDbFile, // journal synced, pages written, the database file's sync fails
    LockRefused,       // the VFS refuses the RESERVED lock
    OtherReserved,     // another program is in BEGIN IMMEDIATE
    OtherExclusive,    // another program is in BEGIN EXCLUSIVE
    OtherReading,      // another program is in the middle of a SELECT
};

enum class Change { Insert,
                    Update,
                    Delete };

inline QString changeName(Change c)
{
    switch (c) {
    case Change::Insert:
        return QStringLiteral("insert");
    case Change::Update:
        return QStringLiteral("update");
    case Change::Delete:
        return QStringLiteral("delete");
    }
    return QString();
}

inline WriteFailure::Change failureChange(Change c)
{
    switch (c) {
    case Change::Insert:
        return WriteFailure::Change::Insert;
    case Change::Update:
        return WriteFailure::Change::Update;
    case Change::Delete:
        return WriteFailure::Change::Delete;
    }
    return WriteFailure::Change::Update;
}

// One change of each kind through the record set as the window makes it:
// a new "Gama", a new weight for "Alfa", "Alfa" deleted. False when "Alfa"
// is not there to change.
inline bool makeChange(StoreUnderTest &s, Change change)
{
    if (change == Change::Insert) {
        s.add(QStringLiteral("Gama"), 3);
        return true;
    }
    if (!s.go(QStringLiteral("Alfa")))
        return false;
    if (change == Change::Update) {
        s.rs->edit();
        s.rs->setFloat(Field::PesoPeca, 10);
        s.rs->post();
    } else {
        s.rs->deleteRecord();
    }
    return true;
}

// Tally for the closing summary.
inline int g_faultCases = 0;

// The fault gone, the next write-through lands everything pending: no
// failure, nothing left over.
inline void retryLands(StoreUnderTest &s)
{
    FaultVfs::clear();
    s.failures.clear();
    QCOMPARE(s.rs->applyUpdates(-1), 0);
    QVERIFY2(s.failures.isEmpty(), qPrintable(s.failures.value(0).engineMessage));
    QCOMPARE(s.rs->pendingCount(), 0);
}

// What landed: `rows` rows, exactly one of them matching `where` (when
// given), in a sound file.
inline void checkLanded(StoreUnderTest &s, int rows, const char *where = nullptr)
{
    QCOMPARE(s.testDb().rowCount(), rows);
    if (where) {
        const QString sql = QStringLiteral("SELECT count(*) FROM calc WHERE %1").arg(QLatin1String(where));
        QCOMPARE(s.testDb().scalar(sql).toInt(), 1);
    }
    QCOMPARE(integrityCheck(s.testDb().other()), QStringLiteral("ok"));
}

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(WriteFailure::Reason)
