// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/CostRecord.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <map>

struct sqlite3;

// Plain values of one record for the soak test's model: what a record must
// show and what the file must hold, independent of the record set's types.
struct MField {
    bool null = true;
    double num = 0;
    QString text;
    QDate date;
};
using MValues = std::array<MField, FieldCount>;

// Equal values, NaN equal to NaN.
bool sameValue(const MField &a, const MField &b, Field f);
// What the file holds for values written from `v`.
MValues fileForm(const MValues &v);
QString describe(const MValues &v);
MValues valuesOf(const CostRecord &r);
// Memory must hold exactly what was set: numbers bit for bit.
bool identical(const MValues &a, const MValues &b);
// Two file contents: numbers by value.
bool sameInFile(const MValues &a, const MValues &b);

// Every row of calc by Id, read through `db`. Values stored with a type the
// program never writes are listed in `problems`; false when the file cannot
// be read at all.
bool readCalcFile(sqlite3 *db, std::map<qint64, MValues> &rows, QStringList &problems);
