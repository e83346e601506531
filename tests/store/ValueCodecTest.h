// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The value encodings' tests share these: exact comparison of doubles, and a
// calc.db read and written the way the store does it.

#include "store/CostRecord.h"
#include "store/ValueCodec.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The largest finite double that a 15-digit literal can denote.
constexpr double MaxLiteral = 1.79769313486231e308;

// Exact comparison: QCOMPARE on doubles is fuzzy, and the whole point here
// is which double comes back. -0 and 0 differ, NaN equals NaN.
inline bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

inline QByteArray describe(double a, double b)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "got %.17g, expected %.17g", a, b);
    return QByteArray(buf);
}

// Independent 15-digit rounding through the C library.
inline double libcRound15(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    const double r = std::strtod(buf, nullptr);
    return std::isinf(r) && std::isfinite(v) ? std::copysign(MaxLiteral, v) : r;
}

const char CreateCalc[] = "CREATE TABLE calc ("
                          "Id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                          "Fornecedor VARCHAR( 100 ), Referencia VARCHAR( 100 ), DataCad DATE, "
                          "CotacaoOuro REAL, CotacaoPrata REAL, CotacaoRodio REAL, Milesimo REAL, MaoObra REAL, "
                          "PesoPeca REAL, PrecoPeca REAL, ValorAdicional REAL, MargemLucro REAL, "
                          "CustoOuro REAL, CustoPrata REAL, CustoRodio REAL, "
                          "VendaOuro REAL, VendaPrata REAL, VendaRodio REAL)";

// One row of the calc table read back through the text form of every
// column, as the store loads it.
inline CostRecord readRow(sqlite3_stmt *st)
{
    CostRecord r;
    for (int c = 0; c < FieldCount; ++c) {
        const Field f = fieldAt(c);
        if (sqlite3_column_type(st, c) == SQLITE_NULL)
            continue;
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
        const int size = sqlite3_column_bytes(st, c);
        switch (fieldType(f)) {
        case FieldType::Integer:
            r.setId(sqlite3_column_int(st, c));
            break;
        case FieldType::Number:
            r.setNumber(f, ValueCodec::numberFromText(text, size));
            break;
        case FieldType::Date:
            if (const auto d = ValueCodec::dateFromText(text, size))
                r.setDate(*d);
            break;
        case FieldType::Text:
            r.setText(f, ValueCodec::textFromStored(text, size));
            break;
        }
    }
    return r;
}

class CalcFile {
public:
    CalcFile()
    {
        if (!m_dir.isValid())
            return;
        const QByteArray path = m_dir.filePath(QStringLiteral("calc.db")).toUtf8();
        if (sqlite3_open(path.constData(), &m_db) != SQLITE_OK)
            return;
        m_ok = exec(QByteArray(CreateCalc));
    }
    ~CalcFile() { sqlite3_close(m_db); }
    CalcFile(const CalcFile &) = delete;
    CalcFile &operator=(const CalcFile &) = delete;

    bool ok() const { return m_ok; }
    sqlite3 *db() const { return m_db; }
    QByteArray error() const { return QByteArray(sqlite3_errmsg(m_db)); }

    bool exec(const QByteArray &sql) { return sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool exec(const QString &sql) { return exec(sql.toUtf8()); }

    // The first column of the first row as text; "<error>" when the query fails.
    QByteArray scalar(const QString &sql)
    {
        sqlite3_stmt *st = nullptr;
        QByteArray out("<error>");
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            out = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
        return out;
    }

    // The row with this rowid, read as the store reads it.
    bool readBack(qint64 rowid, CostRecord &out)
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = "SELECT * FROM calc WHERE Id = " + QByteArray::number(rowid);
        bool found = false;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW) {
            out = readRow(st);
            found = true;
        }
        sqlite3_finalize(st);
        return found;
    }

    QString insertSql(const CostRecord &r) const
    {
        QStringList names;
        QStringList values;
        for (int c = 1; c < FieldCount; ++c) {
            names << fieldName(fieldAt(c));
            values << ValueCodec::fieldLiteral(r, fieldAt(c));
        }
        return QStringLiteral("INSERT INTO calc (%1) VALUES (%2)")
            .arg(names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    }

private:
    QTemporaryDir m_dir;
    sqlite3 *m_db = nullptr;
    bool m_ok = false;
};
