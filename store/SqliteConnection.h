// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;

// Opens the SQLite file at `path` with the settings every connection of the
// program uses, whether it edits calc.db, copies it or judges a file: no busy
// timeout, and double-quoted strings off, so that a double-quoted name that
// is no column is the engine's "no such column" and never a text. `flags`
// are sqlite3_open_v2's; `vfs` empty means the default one. Returns the
// engine's code; `*db` may be set even on failure and must then be closed.
int openSqliteFile(const QString &path, sqlite3 **db, int flags, const QByteArray &vfs = {});

// The connection to the database file: default settings, autocommit, no
// busy timeout, UTF-8. A statement that meets another program's lock fails
// at once.
class SqliteConnection final {
public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    void setDatabase(const QString &path) { m_path = path; }
    const QString &database() const { return m_path; }
    // Tests choose a VFS of their own; empty means the default one.
    void setVfsName(const QByteArray &name) { m_vfs = name; }

    // Opens the existing file for reading and writing (read only when the
    // file is write-protected). Never creates a file. Throws AppError with
    // the engine's message.
    void connect();
    void disconnect();
    // A file opened while write-protected stays read-only for the life of
    // its connection; this opens it afresh so that a file that may be
    // written again takes writes. Keeps the old connection if that fails.
    void reopenIfReadOnly();
    // Before writing: a connection whose file was replaced or deleted
    // (a sync tool, a restore, a copy over it) opens the file now at the
    // path, or reports that none is there. Never creates a file.
    enum class FileState { Same,
                           Reopened,
                           Missing };
    FileState followFile();
    bool connected() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }

    QString lastErrorMessage() const;

private:
    QString m_path;
    QByteArray m_vfs;
    sqlite3 *m_db = nullptr;
};
