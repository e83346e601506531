// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/OtherProgram.h"

#include <QTest>

#include <sqlite3.h>

// Closes the second connection if other() ever opened it.
OtherProgram::~OtherProgram()
{
    closeOther();
}

sqlite3 *OtherProgram::other()
{
    // The file is opened read-write without SQLITE_OPEN_CREATE, so a missing file fails here
    // instead of leaving an empty database, and any failure aborts the whole run.
    if (!m_other
        && sqlite3_open_v2(m_otherPath.toUtf8().constData(), &m_other, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        qFatal("cannot open the second connection to %s", qPrintable(m_otherPath));
    return m_other;
}

void OtherProgram::closeOther()
{
    if (m_other) {
        // Resetting the pointer lets a later other() open a fresh connection.
        sqlite3_close_v2(m_other);
        m_other = nullptr;
    }
}

int OtherProgram::execRc(const QString &sql)
{
    // No test failure here: the engine's code, such as SQLITE_BUSY, is returned for tests that
    // expect a statement to fail.
    return sqlite3_exec(other(), sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

void OtherProgram::exec(const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(other(), sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The engine may give no message, so a null error reads as empty text.
        const QByteArray message = QByteArray("SQL failed: ") + sql.toUtf8() + " : " + (error ? error : "");
        sqlite3_free(error);
        // qFail records the failure but returns, so the caller runs on.
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    }
}

QVariant OtherProgram::scalar(const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    // A statement that will not prepare comes back as "ERROR: " plus the engine's message inside
    // the variant, so a comparison prints it.
    if (sqlite3_prepare_v2(other(), text.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return QVariant(QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(other())));
    QVariant result;
    // Only the first row's first column is read; no row or a NULL gives an invalid QVariant, and
    // text and blobs are both read as UTF-8 text.
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        switch (sqlite3_column_type(stmt, 0)) {
        case SQLITE_INTEGER:
            result = QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, 0));
            break;
        case SQLITE_FLOAT:
            result = sqlite3_column_double(stmt, 0);
            break;
        case SQLITE_NULL:
            break;
        default:
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            break;
        }
    }
    sqlite3_finalize(stmt);
    return result;
}

int OtherProgram::rowCount()
{
    return scalar(QStringLiteral("SELECT count(*) FROM calc")).toInt();
}

QString OtherProgram::integrityCheck()
{
    return scalar(QStringLiteral("PRAGMA integrity_check")).toString();
}

qint64 OtherProgram::insertRow(const QString &columns, const QString &literals)
{
    exec(QStringLiteral("INSERT INTO calc (%1) VALUES (%2)").arg(columns, literals));
    // This is the rowid of this connection's last successful insert.
    return sqlite3_last_insert_rowid(other());
}
