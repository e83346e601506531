// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ValueRendering.h"

#include "reports/ReportDefinition.h"

namespace {

// Id is read through id() instead of number(), so it can print with the numeric patterns like any
// other figure.
double numberOf(const CostRecord &record, Field field)
{
    return field == Field::Id ? double(record.id()) : record.number(field);
}

} // namespace

int moneyPatternDecimals(const QString &pattern)
{
    // Only the section before the first ";" counts. Without a ";", indexOf gives -1 and left(-1)
    // keeps the whole pattern.
    const QStringView first = QStringView(pattern).left(pattern.indexOf(QLatin1Char(';')));
    const qsizetype dot = first.indexOf(QLatin1Char('.'));
    // Counts every character after the dot up to the end of that section. For "#,##0.00" the dot
    // is at 5 and the size is 8, giving 8 - 5 - 1 = 2.
    return dot < 0 ? 0 : int(first.size() - dot - 1);
}

ValueRendering ValueRendering::resolve(const QString &fieldName, const QString &pattern)
{
    ValueRendering r;
    const std::optional<Field> field = fieldByName(fieldName);
    if (!field)
        return r;
    r.field = *field;
    switch (fieldType(*field)) {
    case FieldType::Text:
        r.kind = Kind::Text;
        break;
    case FieldType::Date:
        r.kind = Kind::Date;
        break;
    case FieldType::Integer:
    case FieldType::Number:
        // A "$" anywhere in the pattern selects money. This test comes before the decimal
        // comparison, so it wins when both could match.
        if (pattern.contains(QLatin1Char('$'))) {
            r.kind = Kind::Money;
            r.decimals = moneyPatternDecimals(pattern);
        } else if (pattern == decimalPattern()) {
            r.kind = Kind::Decimal;
        } else {
            r.kind = Kind::General;
        }
        break;
    }
    return r;
}

QString ValueRendering::render(const CostRecord &record, const FormatSettings &fs) const
{
    // Nothing covers unknown field names. A null field prints blank for every kind, while a stored
    // zero still prints in its full form.
    if (kind == Kind::Nothing || record.isNull(field))
        return {};
    switch (kind) {
    case Kind::Text:
        return record.text(field);
    case Kind::Date:
        return Format::shortDate(record.date(), fs);
    case Kind::Money:
        return Format::money(numberOf(record, field), fs, decimals);
    case Kind::Decimal:
        return Format::decimal(numberOf(record, field), fs);
    case Kind::General:
        return Format::general(numberOf(record, field), fs);
    case Kind::Nothing:
        break;
    }
    return {};
}
