// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "format/FormatSettings.h"
#include "store/CostRecord.h"

#include <QString>

// How a data text prints a field's value, resolved once per element so that
// producing a row does no pattern parsing.
struct ValueRendering final {
    enum class Kind { Nothing,
                      Text,
                      Date,
                      Money,
                      Decimal,
                      General };

    Kind kind = Kind::Nothing;
    Field field = Field::Id;
    int decimals = 0; // money

    // An unknown field name prints nothing.
    static ValueRendering resolve(const QString &fieldName, const QString &pattern);

    // Null prints nothing; zero prints its zero form.
    QString render(const CostRecord &record, const FormatSettings &fs) const;
};

// Decimals of a money pattern: the characters after the "." of its first
// section, none without a ".".
int moneyPatternDecimals(const QString &pattern);
