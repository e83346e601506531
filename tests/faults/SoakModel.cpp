// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/faults/SoakModel.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Compares the raw bytes, so 0.0 and -0.0 differ (their sign bits differ) while any two NaNs count
// as equal whatever their payload.
bool sameBits(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

// Equal values, NaN equal to NaN.
bool sameValue(const MField &a, const MField &b, Field f)
{
    // The null flags must agree first; two nulls are equal whatever the other members still hold.
    if (a.null != b.null)
        return false;
    if (a.null)
        return true;
    switch (fieldType(f)) {
    case FieldType::Number:
        // == already makes 0 equal to -0; only NaN needs its own test, since NaN == NaN is false.
        return a.num == b.num || (std::isnan(a.num) && std::isnan(b.num));
    case FieldType::Date:
        return a.date == b.date;
    case FieldType::Text:
        return a.text == b.text;
    case FieldType::Integer:
        return true;
    }
    return false;
}

// What the file holds for values written from `v`: the double nearest to a
// 15-digit literal, NULL for NaN, infinities and dates without a stored form, texts
// as their UTF-8.
MValues fileForm(const MValues &v)
{
    // Works on a copy; index 0 (the Id column that readCalcFile reads first) is never touched, so
    // the loop starts at 1.
    MValues out = v;
    for (int i = 1; i < FieldCount; ++i) {
        MField &m = out[size_t(i)];
        if (m.null)
            continue;
        switch (fieldType(fieldAt(i))) {
        case FieldType::Number:
            if (!std::isfinite(m.num)) {
                m = MField{}; // NaN and infinities are stored as NULL
            } else if (m.num == 0) {
                m.num = 0.0; // the engine keeps -0 as 0
            } else if (std::isfinite(m.num)) {
                char buf[40];
                // Rounds to 15 significant digits and reads the result back. For example, 0.1+0.2
                // prints as 0.30000000000000004 with %.17g, becomes "0.3" here and comes back as
                // the double 0.3, whose bits differ from the original.
                std::snprintf(buf, sizeof buf, "%.15g", m.num);
                m.num = std::strtod(buf, nullptr);
            }
            break;
        case FieldType::Date:
            // A date equal to the 1899-12-30 constant, or one whose year falls outside 1..9999,
            // has no stored form and becomes NULL.
            if (m.date == QDate(1899, 12, 30) || m.date.year() < 1 || m.date.year() > 9999)
                m = MField{};
            break;
        case FieldType::Text:
            // A round trip through UTF-8, so the model holds whatever this text becomes after that
            // conversion.
            m.text = QString::fromUtf8(m.text.toUtf8());
            break;
        case FieldType::Integer:
            break;
        }
    }
    return out;
}

// A one-line log form: nulls and Id are skipped, numbers get 17 digits so the exact double can be
// seen, and texts are cut to 20 units, with "..." added when they are longer. An Integer field
// prints as "name=" with no value.
QString describe(const MValues &v)
{
    QStringList parts;
    for (int i = 1; i < FieldCount; ++i) {
        const MField &m = v[size_t(i)];
        if (m.null)
            continue;
        QString value;
        switch (fieldType(fieldAt(i))) {
        case FieldType::Number: {
            char buf[48];
            std::snprintf(buf, sizeof buf, "%.17g", m.num);
            value = QLatin1String(buf);
            break;
        }
        case FieldType::Date:
            value = m.date.toString(Qt::ISODate);
            break;
        case FieldType::Text:
            value = QLatin1Char('\'') + m.text.left(20) + (m.text.size() > 20 ? QStringLiteral("...'") : QStringLiteral("'"));
            break;
        default:
            break;
        }
        parts << fieldName(fieldAt(i)) + QLatin1Char('=') + value;
    }
    return parts.join(QLatin1Char(' '));
}

// Copies a CostRecord into the model's types. A Date field is read through r.date(), which takes
// no field.
MValues valuesOf(const CostRecord &r)
{
    MValues v;
    for (int i = 1; i < FieldCount; ++i) {
        const Field f = fieldAt(i);
        MField &m = v[size_t(i)];
        m.null = r.isNull(f);
        if (m.null)
            continue;
        switch (fieldType(f)) {
        case FieldType::Number:
            m.num = r.number(f);
            break;
        case FieldType::Date:
            m.date = r.date();
            break;
        case FieldType::Text:
            m.text = r.text(f);
            break;
        default:
            break;
        }
    }
    return v;
}

// Memory must hold exactly what was set: numbers bit for bit.
bool identical(const MValues &a, const MValues &b)
{
    // Numbers go through sameBits, so a -0 that was set must still be -0 in memory; all other
    // types go through sameValue.
    for (int i = 1; i < FieldCount; ++i) {
        const MField &x = a[size_t(i)];
        const MField &y = b[size_t(i)];
        if (x.null != y.null)
            return false;
        if (x.null)
            continue;
        if (fieldType(fieldAt(i)) == FieldType::Number ? !sameBits(x.num, y.num) : !sameValue(x, y, fieldAt(i)))
            return false;
    }
    return true;
}

// The file's content, read through another connection. Numbers compare by
// value (the engine may keep 0 for -0).
bool sameInFile(const MValues &a, const MValues &b)
{
    // Numbers are compared by value here, so a 0 read from the file matches a -0 in the model.
    for (int i = 1; i < FieldCount; ++i) {
        const MField &x = a[size_t(i)];
        const MField &y = b[size_t(i)];
        if (x.null != y.null)
            return false;
        if (!x.null && !sameValue(x, y, fieldAt(i)))
            return false;
    }
    return true;
}

bool readCalcFile(sqlite3 *db, std::map<qint64, MValues> &rows, QStringList &problems)
{
    sqlite3_stmt *stmt = nullptr;
    // SELECT * maps column i onto model index i, so the columns of calc must come in field order,
    // with Id as column 0.
    if (sqlite3_prepare_v2(db, "SELECT * FROM calc ORDER BY Id", -1, &stmt, nullptr) != SQLITE_OK) {
        problems << QStringLiteral("cannot read the file: ") + QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        MValues v;
        const qint64 id = sqlite3_column_int64(stmt, 0);
        for (int i = 1; i < FieldCount; ++i) {
            MField &m = v[size_t(i)];
            const int type = sqlite3_column_type(stmt, i);
            // A NULL column leaves the MField at its default, null = true.
            if (type == SQLITE_NULL)
                continue;
            m.null = false;
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            const QString s = QString::fromUtf8(text, sqlite3_column_bytes(stmt, i));
            switch (fieldType(fieldAt(i))) {
            // Each wrongly typed value is added to problems, but the row is still read and stored,
            // so one pass reports every bad value.
            case FieldType::Number:
                if (type != SQLITE_FLOAT)
                    problems << QStringLiteral("Id %1 %2 stored with type %3").arg(id).arg(fieldName(fieldAt(i))).arg(type);
                m.num = sqlite3_column_double(stmt, i);
                break;
            case FieldType::Date:
                m.date = QDate::fromString(s, Qt::ISODate);
                // A date counts as valid only when it is stored as TEXT, is exactly 10 characters
                // long (YYYY-MM-DD) and parses as an ISO date.
                if (type != SQLITE_TEXT || s.size() != 10 || !m.date.isValid())
                    problems << QStringLiteral("Id %1 date stored as '%2'").arg(id).arg(s);
                break;
            case FieldType::Text:
                if (type != SQLITE_TEXT)
                    problems << QStringLiteral("Id %1 text stored with type %2").arg(id).arg(type);
                m.text = s;
                break;
            default:
                break;
            }
        }
        // The query orders rows by Id, and each row lands in the map under that Id.
        rows[id] = v;
    }
    sqlite3_finalize(stmt);
    // Stepping stops at the first result other than SQLITE_ROW; any result but SQLITE_DONE means
    // the read broke off partway.
    if (rc != SQLITE_DONE) {
        problems << QStringLiteral("reading the file failed: ") + QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    return true;
}
