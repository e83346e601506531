// SPDX-License-Identifier: GPL-3.0-or-later
// Linux: the per-user data location stands for the common application data
// folder, and the folder separator is "/".
#include "platform/Platform.h"
#include "platform/PlatformDetail.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

QString Detail::systemFolderPath(int folder)
{
    if (folder != CommonAppDataFolder)
        return QString();
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString Detail::configFolderPath()
{
    // As QSettings finds it: $XDG_CONFIG_HOME, else ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString Detail::libpqUserFolder()
{
    // libpq takes $HOME, as Qt does.
    return QDir::homePath() + QLatin1Char('/');
}

QString Detail::libpqPasswordFileName()
{
    return QStringLiteral(".pgpass");
}

QString dataFolderName()
{
    return QStringLiteral("/tavrelun/");
}

bool collatorSortKeysWork()
{
    return true;
}

bool hideFolder(const QString &)
{
    return false;
}

bool syncFile(QFileDevice &file)
{
    return file.flush() && ::fsync(file.handle()) == 0;
}

namespace {

bool sameFile(int fd, const QByteArray &path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

} // namespace

FileClaim::~FileClaim()
{
    release();
}

bool FileClaim::create(const QString &path, const QString &like)
{
    release();
    struct stat model {};
    const mode_t mode = ::stat(QFile::encodeName(like).constData(), &model) == 0 ? (model.st_mode & 07777) : 0600;
    const QByteArray name = QFile::encodeName(path);
    // Made owner-only, which the umask cannot widen, and given its final bits
    // before anything is written into it.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // flock, not fcntl: the engine's own fcntl locks on the same file are
    // left alone, and closing another descriptor of it does not end ours.
    if (::fchmod(fd, mode) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || !sameFile(fd, name)) {
        // Another program's clean-up took it between the open and the lock.
        if (sameFile(fd, name))
            ::unlink(name.constData());
        ::close(fd);
        return false;
    }
    m_handle = fd;
    return true;
}

void FileClaim::release()
{
    if (m_handle != -1) {
        ::close(int(m_handle));
        m_handle = -1;
    }
}

bool syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

bool removeUnclaimed(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT;
    bool removed = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, name))
        removed = ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

} // namespace Platform
