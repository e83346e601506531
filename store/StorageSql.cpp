// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StorageSql.h"

#include "store/ValueCodec.h"

#include <cmath>

namespace StorageValues {

bool storedAsNull(const CostRecord &r, Field f)
{
    // A null field always counts; of the fields that hold a value, only Number and Date ones can.
    if (r.isNull(f))
        return true;
    switch (fieldType(f)) {
    case FieldType::Number:
        return !std::isfinite(r.number(f));
    case FieldType::Date:
        // Day zero, or a date that dateText cannot render, counts as NULL.
        return r.day() == 0 || ValueCodec::dateText(r.date()).isEmpty();
    default:
        return false;
    }
}

} // namespace StorageValues

namespace StorageSql {

QString quoted(Field f)
{
    // The double quotes make the name an identifier.
    return QLatin1Char('"') + fieldName(f) + QLatin1Char('"');
}

namespace {

QString nextMarker(const CostRecord &r, Field f, const std::function<QString(int, Field)> &marker,
                   std::vector<Parameter> &params)
{
    // The parameter is pushed before the marker is asked for, so markers count from 1: the third
    // parameter gets marker(3, f). Each Parameter points into r, which must outlive params.
    params.push_back({&r, f});
    return marker(int(params.size()), f);
}

// WHERE with all nineteen columns, as last read or written.
void appendRowCondition(QString &sql, const CostRecord &stored, const std::function<QString(int, Field)> &marker,
                        std::vector<Parameter> &params)
{
    sql += QLatin1String(" WHERE ");
    for (int i = 0; i < FieldCount; ++i) {
        const Field f = fieldAt(i);
        if (i > 0)
            sql += QLatin1String(" AND ");
        sql += quoted(f);
        // IS NULL takes no parameter, so marker numbers stay consecutive: an update that sets two
        // columns starts its condition at marker 3.
        if (StorageValues::storedAsNull(stored, f))
            sql += QLatin1String(" IS NULL");
        else
            sql += QLatin1String(" = ") + nextMarker(stored, f, marker, params);
    }
}

} // namespace

QString statement(const StorageChange &change, const std::function<QString(int, Field)> &marker,
                  std::vector<Parameter> &params)
{
    // Clearing here makes each statement's markers start at 1 and leaves params holding only this
    // statement's values.
    params.clear();
    switch (change.kind) {
    case WriteFailure::Change::Insert: {
        // With no columns given, every column takes its default and params stays empty.
        if (change.columns.empty())
            return QStringLiteral("INSERT INTO \"calc\" DEFAULT VALUES");
        QString columns, marks;
        for (Field f : change.columns) {
            if (!columns.isEmpty()) {
                columns += QLatin1String(", ");
                marks += QLatin1String(", ");
            }
            columns += quoted(f);
            marks += nextMarker(*change.values, f, marker, params);
        }
        return QStringLiteral("INSERT INTO \"calc\" ( %1 ) VALUES ( %2 )").arg(columns, marks);
    }
    case WriteFailure::Change::Update: {
        // The SET markers come first, so params lists the new values before the condition's stored
        // ones.
        QString sql = QStringLiteral("UPDATE \"calc\" SET ");
        bool firstSet = true;
        for (Field f : change.columns) {
            if (!firstSet)
                sql += QLatin1String(", ");
            firstSet = false;
            sql += quoted(f) + QLatin1String(" = ") + nextMarker(*change.values, f, marker, params);
        }
        appendRowCondition(sql, *change.condition, marker, params);
        return sql;
    }
    case WriteFailure::Change::Delete: {
        QString sql = QStringLiteral("DELETE FROM \"calc\"");
        appendRowCondition(sql, *change.condition, marker, params);
        return sql;
    }
    }
    return QString();
}

} // namespace StorageSql
