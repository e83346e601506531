// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/FaultVfs.h"

#include <QtGlobal>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Opening a database with this VFS name sends its files through the wrappers below.
constexpr char kName[] = "faultvfs";

// One kind of injected failure: the code to return, a mask of FaultVfs file kinds, and how many
// matching calls still pass. With passFirst 2, the first two matching calls pass, and the third
// and every later one fails while the fault is on.
struct Fault {
    bool on = false;
    int code = 0;
    unsigned files = 0;
    int passLeft = 0;

    // Whether this call fails; counts down the calls let through first.
    bool hits(unsigned kind)
    {
        // A call on a file whose kind is not in the mask neither fails nor uses up a pass.
        if (!on || !(files & kind))
            return false;
        if (passLeft > 0) {
            --passLeft;
            return false;
        }
        return true;
    }
};

// A single process-wide instance, shared by every connection that opens through this VFS. A
// lockLevel above 0 makes each lock request at or above that level return SQLITE_BUSY.
struct State {
    Fault write;
    Fault sync;
    int lockLevel = 0; // 0: no lock fault
    bool readOnly = false;
    bool refuseNewJournal = false;
    std::atomic<int> readOnlyDelay{0}; // microseconds
    FaultVfs::Counters counters;
};

State &state()
{
    static State s;
    return s;
}

sqlite3_vfs *baseVfs()
{
    // Captured on the first call. setAsDefault calls name() first, which gets here before
    // registration, so the base is the system default and never this VFS itself.
    static sqlite3_vfs *base = sqlite3_vfs_find(nullptr);
    return base;
}

// Our file handle, with the wrapped VFS's handle right behind it.
struct FaultFile {
    // Must stay the first member, so that the sqlite3_file pointer the engine passes can be cast
    // to FaultFile.
    sqlite3_file base;
    // Points just past this struct, inside the block of szOsFile bytes the engine allocates, which
    // is sized for both handles.
    sqlite3_file *real;
    unsigned kind;
    // Set only for a main database opened read-only; only reads on such files are delayed.
    bool readOnly;
};

sqlite3_file *realOf(sqlite3_file *f)
{
    return reinterpret_cast<FaultFile *>(f)->real;
}

unsigned kindOf(sqlite3_file *f)
{
    return reinterpret_cast<FaultFile *>(f)->kind;
}

// ---- io methods: forward, failing where asked

int ioClose(sqlite3_file *f)
{
    sqlite3_file *real = realOf(f);
    // The wrapped file is closed only if its open set methods. Clearing ours marks the handle
    // closed.
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}

int ioRead(sqlite3_file *f, void *buf, int amount, sqlite3_int64 offset)
{
    if (reinterpret_cast<FaultFile *>(f)->readOnly) {
        if (const int delay = state().readOnlyDelay.load())
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
    }
    sqlite3_file *real = realOf(f);
    return real->pMethods->xRead(real, buf, amount, offset);
}

int ioWrite(sqlite3_file *f, const void *buf, int amount, sqlite3_int64 offset)
{
    State &s = state();
    // A failed write is counted and returns the code without reaching the real file, so none of
    // its bytes are written.
    if (s.write.hits(kindOf(f))) {
        ++s.counters.writes;
        return s.write.code;
    }
    sqlite3_file *real = realOf(f);
    return real->pMethods->xWrite(real, buf, amount, offset);
}

// This and the io methods that follow, up to ioUnfetch, pass the call to the wrapped file
// unchanged.
int ioTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    sqlite3_file *real = realOf(f);
    return real->pMethods->xTruncate(real, size);
}

int ioSync(sqlite3_file *f, int flags)
{
    State &s = state();
    if (s.sync.hits(kindOf(f))) {
        ++s.counters.syncs;
        // A sync fault always returns SQLITE_IOERR_FSYNC; the code given to failSync is fixed.
        return SQLITE_IOERR_FSYNC;
    }
    sqlite3_file *real = realOf(f);
    return real->pMethods->xSync(real, flags);
}

int ioFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    sqlite3_file *real = realOf(f);
    return real->pMethods->xFileSize(real, size);
}

int ioLock(sqlite3_file *f, int level)
{
    State &s = state();
    // For example, lockLevel SQLITE_LOCK_RESERVED lets shared locks through, so reads go on, while
    // each reserved lock or higher returns SQLITE_BUSY, so writes cannot start.
    if (s.lockLevel > 0 && level >= s.lockLevel) {
        ++s.counters.locks;
        return SQLITE_BUSY;
    }
    sqlite3_file *real = realOf(f);
    return real->pMethods->xLock(real, level);
}

int ioUnlock(sqlite3_file *f, int level)
{
    sqlite3_file *real = realOf(f);
    return real->pMethods->xUnlock(real, level);
}

int ioCheckReservedLock(sqlite3_file *f, int *out)
{
    sqlite3_file *real = realOf(f);
    return real->pMethods->xCheckReservedLock(real, out);
}

int ioFileControl(sqlite3_file *f, int op, void *arg)
{
    sqlite3_file *real = realOf(f);
    return real->pMethods->xFileControl(real, op, arg);
}

int ioSectorSize(sqlite3_file *f)
{
    sqlite3_file *real = realOf(f);
    return real->pMethods->xSectorSize(real);
}

int ioDeviceCharacteristics(sqlite3_file *f)
{
    sqlite3_file *real = realOf(f);
    return real->pMethods->xDeviceCharacteristics(real);
}

int ioShmMap(sqlite3_file *f, int page, int pageSize, int extend, void volatile **out)
{
    sqlite3_file *real = realOf(f);
    return real->pMethods->xShmMap(real, page, pageSize, extend, out);
}

int ioShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    sqlite3_file *real = realOf(f);
    return real->pMethods->xShmLock(real, offset, n, flags);
}

void ioShmBarrier(sqlite3_file *f)
{
    sqlite3_file *real = realOf(f);
    real->pMethods->xShmBarrier(real);
}

int ioShmUnmap(sqlite3_file *f, int deleteFlag)
{
    sqlite3_file *real = realOf(f);
    return real->pMethods->xShmUnmap(real, deleteFlag);
}

int ioFetch(sqlite3_file *f, sqlite3_int64 offset, int amount, void **out)
{
    sqlite3_file *real = realOf(f);
    return real->pMethods->xFetch(real, offset, amount, out);
}

int ioUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *p)
{
    sqlite3_file *real = realOf(f);
    return real->pMethods->xUnfetch(real, offset, p);
}

// One table per io-methods version, so that the engine sees exactly the
// entry points the wrapped file has: no shared memory (WAL) without xShm*,
// no memory mapping without xFetch.
sqlite3_io_methods makeMethods(int version)
{
    // Zeroed so that every entry beyond the chosen version stays null.
    sqlite3_io_methods m;
    std::memset(&m, 0, sizeof m);
    m.iVersion = version;
    m.xClose = ioClose;
    m.xRead = ioRead;
    m.xWrite = ioWrite;
    m.xTruncate = ioTruncate;
    m.xSync = ioSync;
    m.xFileSize = ioFileSize;
    m.xLock = ioLock;
    m.xUnlock = ioUnlock;
    m.xCheckReservedLock = ioCheckReservedLock;
    m.xFileControl = ioFileControl;
    m.xSectorSize = ioSectorSize;
    m.xDeviceCharacteristics = ioDeviceCharacteristics;
    if (version >= 2) {
        m.xShmMap = ioShmMap;
        m.xShmLock = ioShmLock;
        m.xShmBarrier = ioShmBarrier;
        m.xShmUnmap = ioShmUnmap;
    }
    if (version >= 3) {
        m.xFetch = ioFetch;
        m.xUnfetch = ioUnfetch;
    }
    return m;
}

// The three tables are built once and live for the process. The one returned matches the wrapped
// file's iVersion, capped at 3.
const sqlite3_io_methods *methodsFor(const sqlite3_io_methods *real)
{
    static const sqlite3_io_methods v1 = makeMethods(1);
    static const sqlite3_io_methods v2 = makeMethods(2);
    static const sqlite3_io_methods v3 = makeMethods(3);
    if (real->iVersion >= 3)
        return &v3;
    return real->iVersion == 2 ? &v2 : &v1;
}

// The first matching flag wins. Any other file, such as a temporary one, counts as OtherFile.
unsigned kindFromFlags(int flags)
{
    if (flags & SQLITE_OPEN_MAIN_DB)
        return FaultVfs::MainDb;
    if (flags & SQLITE_OPEN_MAIN_JOURNAL)
        return FaultVfs::Journal;
    if (flags & SQLITE_OPEN_WAL)
        return FaultVfs::Wal;
    return FaultVfs::OtherFile;
}

// ---- the VFS: open wraps, everything else goes to the default VFS

int vfsOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *ours = reinterpret_cast<FaultFile *>(file);
    // Left unset until the open succeeds, so that a failed open is never closed through our
    // methods.
    ours->base.pMethods = nullptr;
    ours->real = reinterpret_cast<sqlite3_file *>(ours + 1);
    ours->real->pMethods = nullptr;
    ours->kind = kindFromFlags(flags);
    // Taken from the flags as the caller passed them, before the read-only rewrite below.
    ours->readOnly = (flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READONLY);
    // A main database asked for read-write is opened read-only instead. CREATE is dropped too,
    // because SQLite accepts it only together with READWRITE.
    if (state().readOnly && (flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READWRITE))
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;

    sqlite3_vfs *base = baseVfs();
    // A journal or WAL file that would be created fresh is refused and counted. One that already
    // exists, or whose existence check fails, opens normally.
    if (state().refuseNewJournal && (ours->kind & (FaultVfs::Journal | FaultVfs::Wal)) && (flags & SQLITE_OPEN_CREATE)) {
        int exists = 0;
        if (base->xAccess(base, name, SQLITE_ACCESS_EXISTS, &exists) == SQLITE_OK && !exists) {
            ++state().counters.opens;
            return SQLITE_READONLY_DIRECTORY;
        }
    }
    const int rc = base->xOpen(base, name, ours->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        // The engine calls xClose only when pMethods is set; ours stays unset,
        // so close the wrapped file here if it was left half-open.
        if (ours->real->pMethods)
            ours->real->pMethods->xClose(ours->real);
        return rc;
    }
    // The method table is chosen to match the entry points the wrapped file offers.
    ours->base.pMethods = methodsFor(ours->real->pMethods);
    return SQLITE_OK;
}

// The VFS-level calls below go straight to the base VFS.
int vfsDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    return baseVfs()->xDelete(baseVfs(), name, syncDir);
}

int vfsAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return baseVfs()->xAccess(baseVfs(), name, flags, out);
}

int vfsFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return baseVfs()->xFullPathname(baseVfs(), name, size, out);
}

void *vfsDlOpen(sqlite3_vfs *, const char *name)
{
    return baseVfs()->xDlOpen(baseVfs(), name);
}

void vfsDlError(sqlite3_vfs *, int size, char *out)
{
    baseVfs()->xDlError(baseVfs(), size, out);
}

void (*vfsDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void)
{
    return baseVfs()->xDlSym(baseVfs(), handle, symbol);
}

void vfsDlClose(sqlite3_vfs *, void *handle)
{
    baseVfs()->xDlClose(baseVfs(), handle);
}

int vfsRandomness(sqlite3_vfs *, int size, char *out)
{
    return baseVfs()->xRandomness(baseVfs(), size, out);
}

int vfsSleep(sqlite3_vfs *, int microseconds)
{
    return baseVfs()->xSleep(baseVfs(), microseconds);
}

int vfsCurrentTime(sqlite3_vfs *, double *out)
{
    return baseVfs()->xCurrentTime(baseVfs(), out);
}

int vfsGetLastError(sqlite3_vfs *, int size, char *out)
{
    // The base may leave xGetLastError null; 0 is returned then.
    return baseVfs()->xGetLastError ? baseVfs()->xGetLastError(baseVfs(), size, out) : 0;
}

int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return baseVfs()->xCurrentTimeInt64(baseVfs(), out);
}

sqlite3_vfs *registeredVfs()
{
    // Built and registered once, not as the default. v is static, so the pointer stays valid for
    // the process. A failed registration yields null, on which name() aborts.
    static sqlite3_vfs *vfs = [] {
        sqlite3_initialize();
        sqlite3_vfs *base = baseVfs();
        static sqlite3_vfs v;
        std::memset(&v, 0, sizeof v);
        // Version 2 at most: the system-call overrides of version 3 belong to
        // the wrapped VFS and are not offered again.
        v.iVersion = base->iVersion >= 2 ? 2 : 1;
        // The engine allocates this many bytes for each open file: our FaultFile followed by the
        // base VFS's handle.
        v.szOsFile = int(sizeof(FaultFile)) + base->szOsFile;
        v.mxPathname = base->mxPathname;
        v.zName = kName;
        v.xOpen = vfsOpen;
        v.xDelete = vfsDelete;
        v.xAccess = vfsAccess;
        v.xFullPathname = vfsFullPathname;
        v.xDlOpen = vfsDlOpen;
        v.xDlError = vfsDlError;
        v.xDlSym = vfsDlSym;
        v.xDlClose = vfsDlClose;
        v.xRandomness = vfsRandomness;
        v.xSleep = vfsSleep;
        v.xCurrentTime = vfsCurrentTime;
        v.xGetLastError = vfsGetLastError;
        // xCurrentTimeInt64 exists only in version 2 of the VFS struct.
        if (v.iVersion >= 2)
            v.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        if (sqlite3_vfs_register(&v, 0) != SQLITE_OK)
            return static_cast<sqlite3_vfs *>(nullptr);
        return &v;
    }();
    return vfs;
}

} // namespace

// Makes sure the VFS is registered before any open uses the name.
QByteArray FaultVfs::name()
{
    if (!registeredVfs())
        qFatal("cannot register the fault-injecting VFS");
    return QByteArray(kName);
}

void FaultVfs::failWrites(int code, unsigned files, int passFirst)
{
    // Replaces the whole write fault, which also restarts its countdown of passed calls.
    state().write = Fault{true, code, files, passFirst};
}

void FaultVfs::failSync(unsigned files, int passFirst)
{
    state().sync = Fault{true, SQLITE_IOERR_FSYNC, files, passFirst};
}

void FaultVfs::failLock(int level)
{
    // 0 turns the lock fault off.
    state().lockLevel = level;
}

void FaultVfs::openReadOnly(bool on)
{
    state().readOnly = on;
}

void FaultVfs::refuseNewJournal(bool on)
{
    state().refuseNewJournal = on;
}

void FaultVfs::slowReadOnlyReads(int microseconds)
{
    state().readOnlyDelay = microseconds;
}

void FaultVfs::setAsDefault(bool on)
{
    name();
    // With on true, opens that name no VFS go through the fault VFS; with on false, the base VFS
    // is the default again.
    sqlite3_vfs_register(on ? registeredVfs() : baseVfs(), 1);
}

void FaultVfs::clear()
{
    // Turns every fault off but keeps the counters; resetCounters clears those separately.
    State &s = state();
    s.readOnlyDelay = 0;
    s.write = Fault{};
    s.sync = Fault{};
    s.lockLevel = 0;
    s.readOnly = false;
    s.refuseNewJournal = false;
}

bool FaultVfs::faultActive()
{
    const State &s = state();
    // True for any configured fault, even one whose file mask matches nothing or whose passes are
    // not yet used up.
    return s.write.on || s.sync.on || s.lockLevel > 0 || s.readOnly || s.refuseNewJournal || s.readOnlyDelay > 0;
}

FaultVfs::Counters FaultVfs::injected()
{
    // Returns a snapshot of the counts of failed writes, syncs, locks and refused opens.
    return state().counters;
}

void FaultVfs::resetCounters()
{
    state().counters = Counters{};
}
