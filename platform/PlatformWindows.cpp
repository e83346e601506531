// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the shell's folders, the hidden attribute and flushing a file.
#include "platform/Platform.h"
#include "platform/PlatformDetail.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <io.h>
#include <windows.h>

// After windows.h, which it needs.
#include <shlobj.h>

namespace Platform {

QString Detail::systemFolderPath(int folder)
{
    // The shell's own limit for these paths; no token: the current user's.
    wchar_t path[MAX_PATH + 1] = {};
    if (FAILED(SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path)))
        return QString();
    return QString::fromWCharArray(path);
}

QString Detail::configFolderPath()
{
    // %APPDATA%, the roaming folder, where QSettings keeps a user's files.
    return QDir::fromNativeSeparators(systemFolderPath(CSIDL_APPDATA));
}

QString Detail::libpqUserFolder()
{
    // libpq asks the shell for the same folder (CSIDL_APPDATA).
    return systemFolderPath(CSIDL_APPDATA) + QStringLiteral("\\postgresql\\");
}

QString Detail::libpqPasswordFileName()
{
    return QStringLiteral("pgpass.conf");
}

QString dataFolderName()
{
    return QStringLiteral("\\tavrelun\\");
}

bool collatorSortKeysWork()
{
    return false;
}

bool hideFolder(const QString &path)
{
    // Without the trailing separator, which some file systems refuse here.
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(path));
    const auto *name = reinterpret_cast<const wchar_t *>(native.utf16());
    const DWORD attributes = GetFileAttributesW(name);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    return SetFileAttributesW(name, attributes | FILE_ATTRIBUTE_HIDDEN) != 0;
}

bool syncFile(QFileDevice &file)
{
    if (!file.flush())
        return false;
    // Qt's descriptor stands for the file's own handle.
    const intptr_t handle = _get_osfhandle(file.handle());
    return handle != -1 && FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

// A file open in the engine cannot be deleted on Windows, which is all the
// claim a running copy needs; the file takes its folder's access rules.
FileClaim::~FileClaim()
{
    release();
}

bool FileClaim::create(const QString &path, const QString &)
{
    release();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    file.close();
    m_handle = 0;
    return true;
}

void FileClaim::release()
{
    m_handle = -1;
}

bool syncFile(const QString &path)
{
    // FlushFileBuffers needs a handle with write access.
    const HANDLE file = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                    GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed = FlushFileBuffers(file) != 0;
    CloseHandle(file);
    return flushed;
}

bool removeUnclaimed(const QString &path)
{
    return QFile::remove(path) || !QFileInfo::exists(path);
}

} // namespace Platform
