// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "tests/support/TestDb.h"
#include "tests/support/WriteThrough.h"

#include <QVariantMap>

#include <cstdio>

// A record set opened on a seeded temporary database; rows put in with
// db.insertRow() before open() are loaded.
struct OpenRecordSet {
    TestDb db;
    SqliteConnection connection;
    RecordSet rs;

    void open()
    {
        connection.setDatabase(db.path());
        connection.connect();
        rs.setConnection(&connection);
        rs.open();
    }
    void writeThroughOnPost() { writeThrough(rs); }
};

// Field values by field name: a double, a QString, a QDate, or an invalid
// QVariant for null.
inline void writeFields(RecordSet &rs, const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const Field f = *fieldByName(it.key());
        if (!it.value().isValid())
            rs.clearField(f);
        else if (fieldType(f) == FieldType::Text)
            rs.setString(f, it.value().toString());
        else if (fieldType(f) == FieldType::Date)
            rs.setDate(it.value().toDate());
        else
            rs.setFloat(f, it.value().toDouble());
    }
}

inline QString showNumber(double v)
{
    char hex[64];
    std::snprintf(hex, sizeof hex, "%a", v);
    return QString::number(v, 'g', 17) + QStringLiteral(" (") + QLatin1String(hex) + QLatin1Char(')');
}

// Compares the listed fields of the current record exactly (numbers bit for
// bit, not fuzzily). Returns "" when all match, else what differs.
inline QString mismatches(const RecordSet &rs, const QVariantMap &expected)
{
    QString out;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const Field f = *fieldByName(it.key());
        QString actual;
        QString wanted;
        if (rs.isNull(f))
            actual = QStringLiteral("null");
        else if (fieldType(f) == FieldType::Text)
            actual = QLatin1Char('\'') + rs.asString(f) + QLatin1Char('\'');
        else if (fieldType(f) == FieldType::Date)
            actual = rs.asDate().toString(Qt::ISODate);
        else
            actual = showNumber(rs.asFloat(f));

        if (!it.value().isValid())
            wanted = QStringLiteral("null");
        else if (fieldType(f) == FieldType::Text)
            wanted = QLatin1Char('\'') + it.value().toString() + QLatin1Char('\'');
        else if (fieldType(f) == FieldType::Date)
            wanted = it.value().toDate().toString(Qt::ISODate);
        else
            wanted = showNumber(it.value().toDouble());

        if (actual != wanted)
            out += QStringLiteral("%1: %2, expected %3\n").arg(it.key(), actual, wanted);
    }
    return out;
}
