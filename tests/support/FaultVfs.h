// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// A VFS for tests that wraps the default one and makes the disk misbehave on
// demand: writes fail as on a full disk or a failing device, syncs fail, lock
// requests meet a lock nobody holds, or the file opens as a write-protected
// file does. A connection uses it through SqliteConnection::setVfsName(name()).
// Faults last until clear(); every failed call is counted.
class FaultVfs final {
public:
    FaultVfs() = delete;

    // Which files a write or sync fault hits.
    enum FileKind : unsigned {
        MainDb = 1u << 0,
        Journal = 1u << 1, // rollback journal
        Wal = 1u << 2,
        OtherFile = 1u << 3, // temporary files, statement journals
        AnyFile = MainDb | Journal | Wal | OtherFile
    };

    // Registers the VFS once (not as the default) and returns its name.
    static QByteArray name();

    // Every write to a file of the given kinds fails with `code` (SQLITE_FULL,
    // SQLITE_IOERR_WRITE, ...), after `passFirst` such writes went through.
    static void failWrites(int code, unsigned files = AnyFile, int passFirst = 0);
    // Every sync of a file of the given kinds fails with SQLITE_IOERR_FSYNC,
    // after `passFirst` syncs went through.
    static void failSync(unsigned files = AnyFile, int passFirst = 0);
    // Every request for a lock at `level` or above (SQLITE_LOCK_SHARED ..
    // SQLITE_LOCK_EXCLUSIVE) answers SQLITE_BUSY, as if another program held
    // the file.
    static void failLock(int level);
    // Database files opened from now on open read-only, as the default VFS
    // does with a write-protected file. Needed where the tests run as root,
    // for whom file permissions do not apply.
    static void openReadOnly(bool on);
    // A rollback journal or WAL file that does not exist yet cannot be
    // created, answered as the default VFS answers in a folder without write
    // permission (SQLITE_READONLY_DIRECTORY). For tests run as root.
    static void refuseNewJournal(bool on);
    // Every read of a database file opened read-only (as a finished copy is
    // checked) first waits `microseconds`, so that a test can catch such a
    // check running. Safe while another thread reads.
    static void slowReadOnlyReads(int microseconds);
    // The VFS becomes the engine's default, for connections that a test
    // cannot name it for (those the cost window opens); false gives the
    // default back.
    static void setAsDefault(bool on);
    // Ends every fault. Counters are kept.
    static void clear();
    static bool faultActive();

    struct Counters {
        int writes = 0;
        int syncs = 0;
        int locks = 0;
        int opens = 0;
        int total() const { return writes + syncs + locks + opens; }
    };
    static Counters injected();
    static void resetCounters();
};
