// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

class QFileDevice;

// The few things that differ between Linux and Windows. Everything else in
// the program is the same source on both; nothing outside this folder asks
// which system it runs on.
namespace Platform {

// The shell's identifier of the common application data folder, which holds
// the program's data folder.
constexpr int CommonAppDataFolder = 35;

// The path of the system folder with the shell's identifier `folder`, without
// a trailing separator, or "" when the system cannot give it. Windows asks the
// shell for the folder's current path, without creating it. Linux has one
// such folder, 35 (common application data), which is the per-user data
// location ($XDG_DATA_HOME, else ~/.local/share).
QString specialFolderPath(int folder);

// The program's folder name as appended to the application data path: with
// the system's separator before and after it.
QString dataFolderName();

// Gives a folder the program just created the system's hidden attribute.
// Returns false when the system refused; Linux has no such attribute.
bool hideFolder(const QString &path);

// Whether QCollator's sort keys order texts as QCollator::compare does.
// Qt 6.4 on Windows compares the system's key bytes as UTF-16 text, which
// puts e.g. "B4" before "84"; there texts must be compared directly.
bool collatorSortKeysWork();

// Writes what `file` (open for writing) holds through to the disk, so that a
// rename that follows never puts an empty or partial file in place after a
// power cut: fsync on Linux, FlushFileBuffers on Windows. False when the
// system refused.
bool syncFile(QFileDevice &file);
// The same for a closed file named by its path.
bool syncFile(const QString &path);

// A file this process writes under a temporary name, made as private as the
// file it copies and claimed while it is written, so that another running
// copy of the program, clearing leftovers, leaves it alone.
class FileClaim final {
public:
    FileClaim() = default;
    ~FileClaim();
    FileClaim(const FileClaim &) = delete;
    FileClaim &operator=(const FileClaim &) = delete;

    // Creates the empty file `path`, which must not exist yet. On Linux it
    // has the permission bits of `like` (0600 when `like` is missing) from
    // the first moment, whatever the umask, so no byte of it is ever readable
    // by more users than `like` is; Windows files take their folder's access
    // rules. Returns false when the file could not be made.
    bool create(const QString &path, const QString &like);
    // Ends the claim; the file stays. Also done by the destructor.
    void release();
    bool held() const { return m_handle != -1; }

private:
    qintptr m_handle = -1;
};

// Removes a temporary file that an interrupted program left, unless a running
// program still claims it. Returns true when the file is gone.
bool removeUnclaimed(const QString &path);

// This user's settings file of the program (which store, the server's
// address; never a password): programa-custos.ini in the folder "tavrelun"
// of $XDG_CONFIG_HOME (else ~/.config) on Linux, of the roaming application
// data folder (%APPDATA%) on Windows.
QString settingsFilePath();

// Where PostgreSQL's client library looks for this user's saved server
// passwords and named services, as it finds them itself: the file that
// PGPASSFILE or PGSERVICEFILE names, else ~/.pgpass and ~/.pg_service.conf
// on Linux, %APPDATA%\postgresql\pgpass.conf and .pg_service.conf on
// Windows. For telling the user where they go.
QString serverPasswordFilePath();
QString serverServiceFilePath();

// For tests only: where the settings file's folder is taken to be; an empty
// path goes back to the system's.
void setConfigFolderForTests(const QString &path);

// For tests only: where the application data folder is taken to be, so
// a test never touches the machine's real one (on Windows it cannot be
// redirected per process). An empty path goes back to the system's.
void setApplicationDataForTests(const QString &path);

} // namespace Platform
