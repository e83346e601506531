// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SqliteConnection.h"

#include "store/StoreError.h"

#include <QFileInfo>

#include <sqlite3.h>

int openSqliteFile(const QString &path, sqlite3 **db, int flags, const QByteArray &vfs)
{
    *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), db, flags, vfs.isEmpty() ? nullptr : vfs.constData());
    if (rc != SQLITE_OK)
        return rc;
    // A double-quoted name that is no column must be the engine's "no such
    // column", never a text: otherwise a check of a table's columns passes
    // a table that lacks them, and an update of such a table compares the
    // column's name as a text, finds no row and looks like a row changed by
    // another program.
    sqlite3_db_config(*db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(*db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    return SQLITE_OK;
}

SqliteConnection::~SqliteConnection()
{
    disconnect();
}

void SqliteConnection::connect()
{
    if (m_db)
        return;
    // Read-write without CREATE: a path that vanished must not turn into an
    // empty file that every later start would open as it is.
    sqlite3 *db = nullptr;
    // The connection is used on one thread only (copies and their checks
    // open their own), so the engine need not lock it at every call.
    const int rc = openSqliteFile(m_path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, m_vfs);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db))
                                   : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw AppError(message);
    }
    m_db = db;
}

void SqliteConnection::disconnect()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void SqliteConnection::reopenIfReadOnly()
{
    if (!m_db || sqlite3_db_readonly(m_db, "main") != 1)
        return;
    sqlite3 *old = m_db;
    m_db = nullptr;
    try {
        connect();
    } catch (const AppError &) {
        m_db = old;
        return;
    }
    sqlite3_close_v2(old);
}

SqliteConnection::FileState SqliteConnection::followFile()
{
    if (!m_db)
        return FileState::Same;
    int moved = 0;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK)
        moved = 0;
    if (!moved) {
        reopenIfReadOnly();
        return FileState::Same;
    }
    if (!QFileInfo(m_path).isFile())
        return FileState::Missing;
    sqlite3 *old = m_db;
    m_db = nullptr;
    try {
        connect();
    } catch (const AppError &) {
        m_db = old;
        return FileState::Missing;
    }
    sqlite3_close_v2(old);
    return FileState::Reopened;
}

QString SqliteConnection::lastErrorMessage() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}
