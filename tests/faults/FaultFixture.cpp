// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/faults/FaultFixture.h"

#include "tests/support/FaultVfs.h"

#include <QFile>

#include <sqlite3.h>

#include <cstdio>

namespace {

// Renders one column as a type tag and a value so that equal strings mean equal stored values.
// "%a" prints a double with a hexadecimal mantissa and a binary exponent, which keeps every bit,
// and text and blobs are given as hex bytes, so a '|' inside the data cannot blur the column
// boundaries.
QString columnText(sqlite3_stmt *stmt, int c)
{
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_NULL:
        return QStringLiteral("null");
    case SQLITE_INTEGER:
        return QStringLiteral("int:") + QString::number(sqlite3_column_int64(stmt, c));
    case SQLITE_FLOAT: {
        char hex[64];
        std::snprintf(hex, sizeof hex, "%a", sqlite3_column_double(stmt, c));
        return QStringLiteral("real:") + QLatin1String(hex);
    }
    case SQLITE_TEXT: {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
        const QByteArray bytes(p, sqlite3_column_bytes(stmt, c));
        return QStringLiteral("text:") + QString::fromLatin1(bytes.toHex());
    }
    // After the four cases above only SQLITE_BLOB remains.
    default: {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt, c));
        const QByteArray bytes(p, sqlite3_column_bytes(stmt, c));
        return QStringLiteral("blob:") + QString::fromLatin1(bytes.toHex());
    }
    }
}

// Runs a query to its end (so that no lock outlives it) and appends one line
// per row.
bool readLines(sqlite3 *db, const char *sql, QStringList &out)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        out = QStringList{QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db))};
        return false;
    }
    int rc;
    // Steps until the result is no longer a row; any code but SQLITE_DONE means the query stopped
    // on an error.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList columns;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            columns << columnText(stmt, c);
        out << columns.join(QLatin1Char('|'));
    }
    // Finalized before rc is checked, so the statement is released on both paths.
    sqlite3_finalize(stmt);
    // On failure the lines read so far are dropped, and out holds the single ERROR line.
    if (rc != SQLITE_DONE) {
        out = QStringList{QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db))};
        return false;
    }
    return true;
}

} // namespace

QStringList fileRows(sqlite3 *db)
{
    QStringList out;
    // On error out already holds the single ERROR line, and it is returned as it is.
    if (!readLines(db, "SELECT * FROM calc ORDER BY Id", out))
        return out;
    QStringList seq;
    // With no counter row for calc the query gives no line, and the result ends in "seq " with
    // nothing after it.
    if (!readLines(db, "SELECT seq FROM sqlite_sequence WHERE name = 'calc'", seq))
        return seq;
    out << QStringLiteral("seq ") + seq.join(QLatin1Char(','));
    return out;
}

QString integrityCheck(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) != SQLITE_OK)
        return QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db));
    QStringList lines;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        lines << QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(db));
    return lines.join(QLatin1Char('\n'));
}

// An unreadable file and an empty file both give an empty array.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

namespace {
// Runs inside the base-class initializer, so the faults are cleared before StoreFixture is built
// with the VFS name; a constructor body would run only after the base.
QByteArray clearedVfs(bool useFaultVfs)
{
    FaultVfs::clear();
    return useFaultVfs ? FaultVfs::name() : QByteArray();
}
} // namespace

StoreUnderTest::StoreUnderTest(bool useFaultVfs)
    : StoreFixture(Backend::Sqlite, clearedVfs(useFaultVfs))
{
}

StoreUnderTest::~StoreUnderTest()
{
    // Cleared before close, so closing runs without injected faults.
    FaultVfs::clear();
    close();
}
