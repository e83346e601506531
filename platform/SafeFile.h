// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// A file the user asked for, written so that a failure never costs him a
// file: the bytes go to a temporary file beside the chosen one, and only
// when every write, the flush to disk and the close went well does it take
// the chosen name, in one rename. A first save that fails leaves nothing; a
// save over an older file that fails leaves that file as it was.
//
// Unlike QSaveFile it keeps the system's error code of the first failure
// (QSaveFile keeps only the C library's English text), so the user can be
// told why in his language (Platform::systemErrorText).
class SafeFile final : public QIODevice {
    Q_OBJECT
public:
    explicit SafeFile(const QString &path, QObject *parent = nullptr);
    ~SafeFile() override; // an uncommitted file is given up

    // Write-only. False with error() set when the temporary file cannot be
    // made (missing folder, no permission, read-only disk...).
    bool open(OpenMode mode = WriteOnly) override;
    // Puts the written bytes in place under the chosen name. False with
    // error() set when anything failed, then nothing has changed.
    bool commit();
    // Gives the written bytes up; the chosen name is left as it was.
    void cancel();
    void close() override { cancel(); }

    // The errno value of the first failure, 0 when none.
    int error() const { return m_error; }
    // The name the file will have: a symbolic link is followed, so the file
    // it points to is the one replaced and the link stays.
    QString finalPath() const { return m_final; }

    // For tests only: the data of the files opened from now on is written to
    // this device (e.g. /dev/full) instead of their temporary file, which is
    // still made and removed as usual. An empty path ends it.
    static void setWriteDeviceForTests(const QString &device);

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool flushBuffer();
    bool writeAll(const char *data, qint64 size);
    void fail(int error);
    void release();

    QString m_path;
    QString m_final;
    QString m_temporary;
    QByteArray m_buffer;
    int m_fd = -1;      // the temporary file
    int m_writeFd = -1; // where the bytes go: the temporary file, or the test device
    int m_error = 0;
};
