// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// 64 KiB: writes gather in m_buffer up to this size, and a single write of at least this much goes
// past the buffer.
constexpr qsizetype BufferSize = 1 << 16;

QString &testDevice()
{
    static QString device;
    return device;
}

#ifdef Q_OS_WIN
const wchar_t *wide(const QString &path)
{
    return reinterpret_cast<const wchar_t *>(path.utf16());
}

int openNew(const QString &path)
{
    return ::_wopen(wide(QDir::toNativeSeparators(path)), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}

int openDevice(const QString &path)
{
    return ::_wopen(wide(QDir::toNativeSeparators(path)), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

int writeSome(int fd, const char *data, qint64 size)
{
    // Each call writes at most 1 GiB, so the count fits the unsigned argument and int result of
    // _write; writeAll loops over the rest.
    return ::_write(fd, data, unsigned(std::min<qint64>(size, 1 << 30)));
}

int syncFile(int fd) { return ::_commit(fd); }
int closeFile(int fd) { return ::_close(fd); }
void removeFile(const QString &path) { ::_wunlink(wide(QDir::toNativeSeparators(path))); }

// MoveFileEx reports in the system's codes; the few a save meets, as errno.
int errnoOf(DWORD code)
{
    switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    default:
        return EIO;
    }
}

int renameOver(const QString &from, const QString &to)
{
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move is on disk, which takes the
    // place of syncFolder, a no-op here.
    if (::MoveFileExW(wide(QDir::toNativeSeparators(from)), wide(QDir::toNativeSeparators(to)),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    errno = errnoOf(::GetLastError());
    return -1;
}

void keepMode(int, const QString &) {}
void syncFolder(const QString &) {}
#else
int openNew(const QString &path)
{
    // O_EXCL fails with EEXIST when the name is taken, and open() retries that with a new suffix;
    // the umask narrows 0666.
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int openDevice(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
}

ssize_t writeSome(int fd, const char *data, qint64 size)
{
    return ::write(fd, data, size_t(std::min<qint64>(size, 1 << 30)));
}

int syncFile(int fd) { return ::fsync(fd); }
int closeFile(int fd) { return ::close(fd); }
void removeFile(const QString &path) { ::unlink(QFile::encodeName(path).constData()); }

int renameOver(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData());
}

// A replaced file keeps who may read it: a price list kept private stays so.
void keepMode(int fd, const QString &replaced)
{
    struct stat st;
    if (::stat(QFile::encodeName(replaced).constData(), &st) == 0)
        (void)::fchmod(fd, st.st_mode & 07777);
}

// The rename itself reaches the disk only with its folder.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}
#endif

QString randomSuffix()
{
    // Six picks from 36 letters and digits; sizeof letters - 1 leaves out the closing NUL.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 6; ++i)
        s += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return s;
}

} // namespace

SafeFile::SafeFile(const QString &path, QObject *parent)
    : QIODevice(parent)
    , m_path(path)
    , m_final(path) {}

SafeFile::~SafeFile()
{
    cancel();
}

void SafeFile::setWriteDeviceForTests(const QString &device)
{
    testDevice() = device;
}

void SafeFile::fail(int error)
{
    // Only the first failure is kept, and a zero code becomes EIO, so error() is nonzero after any
    // failure.
    if (m_error == 0)
        m_error = error != 0 ? error : EIO;
}

bool SafeFile::open(OpenMode mode)
{
    // Reading is refused, and so is a second open of a device already open; both fail with EINVAL.
    if (isOpen() || (mode & ReadOnly)) {
        fail(EINVAL);
        return false;
    }
    // A reopened SafeFile starts with no error.
    m_error = 0;
    const QFileInfo chosen(m_path);
    m_final = chosen.absoluteFilePath();
    if (chosen.isSymLink()) {
        const QString target = chosen.canonicalFilePath();
        // A dangling link has no canonical path, so its target as written is used, and the file is
        // made where the link points.
        m_final = target.isEmpty() ? chosen.symLinkTarget() : target;
    }
    const QFileInfo final(m_final);
    if (final.exists() && final.isDir()) {
        fail(EISDIR);
        return false;
    }
    // A device or a pipe under that name cannot be replaced by a file.
    if (final.exists() && !final.isFile()) {
        fail(EINVAL);
        return false;
    }
    const QString folder = final.absolutePath();
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        // The temporary file is a dot file in the destination's own folder, so the final rename
        // stays on one file system; only a taken name (EEXIST) leads to another try, up to 100.
        m_temporary = QDir(folder).filePath(QStringLiteral(".%1.%2").arg(final.fileName(), randomSuffix()));
        m_fd = openNew(m_temporary);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        fail(errno);
        m_temporary.clear();
        return false;
    }
    // Only when replacing: a new file keeps the mode openNew gave it.
    if (final.exists())
        keepMode(m_fd, m_final);
    m_writeFd = m_fd;
    if (!testDevice().isEmpty()) {
        m_writeFd = openDevice(testDevice());
        if (m_writeFd < 0) {
            fail(errno);
            // release() also removes the temporary file just made.
            release();
            return false;
        }
    }
    m_buffer.reserve(BufferSize);
    // Unbuffered: QIODevice keeps no buffer of its own, so every write reaches writeData and
    // m_buffer.
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 SafeFile::writeData(const char *data, qint64 size)
{
    if (m_error != 0 || m_fd < 0)
        return -1;
    // With 60000 bytes buffered, a write of 10000 makes 70000, which exceeds 65536, so the 60000
    // go out first and the 10000 are buffered.
    if (m_buffer.size() + size > BufferSize && !flushBuffer())
        return -1;
    if (size >= BufferSize) // large blocks go straight through
        return writeAll(data, size) ? size : -1;
    m_buffer.append(data, size);
    return size;
}

bool SafeFile::flushBuffer()
{
    const bool ok = writeAll(m_buffer.constData(), m_buffer.size());
    m_buffer.resize(0);
    return ok;
}

bool SafeFile::writeAll(const char *data, qint64 size)
{
    while (size > 0) {
        const auto n = writeSome(m_writeFd, data, size);
        if (n < 0) {
            // A call interrupted by a signal before writing anything is tried again.
            if (errno == EINTR)
                continue;
            fail(errno);
            return false;
        }
        if (n == 0) { // a device that takes nothing and says nothing
            fail(ENOSPC);
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool SafeFile::commit()
{
    if (m_fd < 0) {
        fail(EINVAL);
        return false;
    }
    // Delayed allocation reports a full disk only at the flush or the close.
    bool ok = m_error == 0 && flushBuffer();
    if (ok && syncFile(m_fd) != 0) {
        fail(errno);
        ok = false;
    }
    // The test device is closed separately, and its close result is not counted.
    if (m_writeFd != m_fd) {
        closeFile(m_writeFd);
        m_writeFd = -1;
    }
    const int fd = m_fd;
    // Cleared before the close, so release() from cancel() or the destructor never closes these
    // descriptors again.
    m_fd = m_writeFd = -1;
    if (closeFile(fd) != 0 && ok) {
        fail(errno);
        ok = false;
    }
    // The rename comes only after the data is on disk and the file is closed, so the chosen name
    // holds either the old file or the whole new one.
    if (ok && renameOver(m_temporary, m_final) != 0) {
        fail(errno);
        ok = false;
    }
    // On failure the temporary file goes and the chosen name is untouched; on success the folder
    // is flushed so that the rename itself is kept.
    if (!ok)
        removeFile(m_temporary);
    else
        syncFolder(QFileInfo(m_final).absolutePath());
    m_temporary.clear();
    // Assigning an empty array frees the reserved 64 KiB, which resize(0) in flushBuffer keeps.
    m_buffer = QByteArray();
    QIODevice::close();
    return ok;
}

void SafeFile::release()
{
    // When m_writeFd equals m_fd, that descriptor is closed once, below.
    if (m_writeFd >= 0 && m_writeFd != m_fd)
        closeFile(m_writeFd);
    if (m_fd >= 0)
        closeFile(m_fd);
    m_fd = m_writeFd = -1;
    if (!m_temporary.isEmpty())
        removeFile(m_temporary);
    m_temporary.clear();
    m_buffer = QByteArray();
}

void SafeFile::cancel()
{
    release();
    if (isOpen())
        QIODevice::close();
}
