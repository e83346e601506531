// SPDX-License-Identifier: GPL-3.0-or-later
// Reading numbers and dates the way the user types them.
#include "format/FormatDetail.h"
#include "format/FormatSettings.h"

#include <QStringView>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

using FormatDetail::datePattern;
using FormatDetail::isMinus;

namespace Format {

std::optional<double> parseNumber(const QString &text, const FormatSettings &fs)
{
    const QStringView s = QStringView(text).trimmed();
    // An ASCII copy with '.' for std::from_chars, which ignores the C locale.
    std::string ascii;
    ascii.reserve(std::size_t(s.size()) + 1);
    qsizetype i = 0;
    const bool negative = !s.isEmpty() && isMinus(s[0]);
    if (negative || s.startsWith(QLatin1Char('+')))
        ++i;
    auto takeDigits = [&] {
        int n = 0;
        for (; i < s.size() && s[i].isDigit(); ++i, ++n)
            ascii += char('0' + s[i].digitValue());
        return n;
    };
    int mantissa = takeDigits();
    if (i < s.size() && s[i] == fs.decimalSeparator) {
        ascii += '.';
        ++i;
        mantissa += takeDigits();
    }
    if (mantissa == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ascii += 'e';
        if (++i < s.size() && isMinus(s[i]))
            ascii += '-';
        if (i < s.size() && (isMinus(s[i]) || s[i] == QLatin1Char('+')))
            ++i;
        if (takeDigits() == 0)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    double value = 0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // Out of range either way (1E999, 1E-999) is no number a field can hold.
    if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

// Day, month and year in the order of the short date pattern, separated by
// the locale's separator or any of "/", "-", "."; one or two digits for day
// and month. The year has four digits, or two taken in 1950..2049 (49 ->
// 2049, 50 -> 1950). Day and month alone mean that date in the current year.
std::optional<QDate> parseDate(const QString &text, const FormatSettings &fs)
{
    // Field order, separators and any text after the last field ("yyyy. MM.
    // dd.", "d.MM.yy 'г'."), all read off the pattern.
    const QString &pattern = datePattern(fs);
    char order[3] = {'d', 'M', 'y'};
    int fields = 0;
    QString separators = QStringLiteral("/-.");
    separators += fs.dateSeparator;
    QString tail;
    bool quoted = false;
    for (QChar c : pattern) {
        const char l = char(c.toLatin1());
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && (l == 'd' || l == 'M' || l == 'y')) {
            tail.clear();
            if (fields < 3 && std::find(order, order + fields, l) == order + fields)
                order[fields++] = l;
        } else {
            tail += c;
            if (!quoted && !c.isLetter())
                separators += c;
        }
    }
    if (fields != 3)
        std::copy_n("dMy", 3, order);
    tail = tail.trimmed();

    QStringView s = QStringView(text).trimmed();
    if (!tail.isEmpty() && s.endsWith(tail))
        s = s.chopped(tail.size()).trimmed();
    int values[3];
    int lengths[3];
    int count = 0;
    qsizetype i = 0;
    while (true) {
        int value = 0, length = 0;
        for (; i < s.size() && s[i].isDigit(); ++i, ++length) {
            if (length == 4)
                return std::nullopt;
            value = value * 10 + s[i].digitValue();
        }
        if (length == 0)
            return std::nullopt;
        values[count] = value;
        lengths[count++] = length;
        if (i == s.size())
            break;
        if (count == 3 || !separators.contains(s[i]))
            return std::nullopt;
        for (++i; i < s.size() && s[i].isSpace(); ++i) {
        }
    }
    if (count < 2)
        return std::nullopt;

    int day = 0, month = 0, year = QDate::currentDate().year();
    int field = 0;
    for (char f : order) {
        if (f == 'y' && count == 2)
            continue;
        const int v = values[field];
        const int len = lengths[field++];
        if (f == 'y' ? len != 2 && len != 4 : len > 2)
            return std::nullopt;
        if (f == 'y')
            year = len == 4 ? v : v < 50 ? 2000 + v
                                         : 1900 + v;
        else if (f == 'd')
            day = v;
        else
            month = v;
    }
    const QDate date(year, month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace Format
