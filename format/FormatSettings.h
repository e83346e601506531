// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>

// The locale's number, currency and date conventions, taken once at start.
// Every rendering and parsing rule of the program reads them from here, so
// that screen, search and print always agree.
struct FormatSettings final {
    QLocale locale;          // also the collation locale for sorting texts
    QChar decimalSeparator;  // ',' under pt_BR
    QChar thousandSeparator; // '.'
    QString currencyString;  // "R$"
    // Placement of the currency symbol, in the classic 0..3 / 0..15 codes:
    // positive: 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    // negative: 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$",
    //           6 "1-$", 7 "1$-", 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-",
    //           12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)"
    int currencyFormat = 2;
    int negCurrFormat = 9;
    int currencyDecimals = 2;
    QString shortDateFormat; // Qt date pattern, "dd/MM/yyyy" under pt_BR
    QChar dateSeparator;     // '/'

    // Brazilian Portuguese, as the program's users have it.
    static FormatSettings brazilian();
    // Built from a Qt locale; the C/POSIX locale gives Brazilian Portuguese.
    static FormatSettings fromLocale(const QLocale &locale);
    static FormatSettings fromSystem();

    // The value in force for the whole program: fromSystem() unless set.
    static const FormatSettings &global();
    static void setGlobal(const FormatSettings &settings);
};

namespace Format {

// Money in the locale's currency form: symbol placed by the locale, digit
// grouping, `decimals` decimals (the locale's currency decimals when < 0).
QString money(double value, const FormatSettings &fs, int decimals = -1);

// Whether a text written by money(), decimal() or general() under these
// settings could hold `needle`, case aside, whatever the value: false means
// none of them ever does, so a search need not write them to look.
bool figureCouldHold(QStringView needle, const FormatSettings &fs);

// The longest run of the digits 0-9 in `text`.
int longestDigitRun(QStringView text);

// The longest run of digits money(v, fs, decimals), resp. decimal(v, fs),
// writes for any value: the thousands are grouped, so no more than three
// together, or the decimals. -1 when there is no such bound (a locale
// without grouping). A search for a longer run of digits need not write
// such amounts to look.
int moneyDigitRunBound(const FormatSettings &fs, int decimals = -1);
int decimalDigitRunBound(const FormatSettings &fs);

// The pattern ",0.00;-,0.00": grouping, exactly two decimals, "-" before
// negative amounts.
QString decimal(double value, const FormatSettings &fs);

// A count (of records, of pages) with the locale's digit grouping and no
// decimals: 1234 → "1.234" under pt_BR. Exact up to 15 digits.
QString count(qint64 value, const FormatSettings &fs);

// General number format: at most 15 significant digits, no grouping, no
// trailing zeros, the locale's decimal separator; scientific form outside
// 1E-4 <= |v| < 1E15 (e.g. "1E15", "1,5E-7").
QString general(double value, const FormatSettings &fs);

// Plain number for an editor that has the focus: the general format.
inline QString plain(double value, const FormatSettings &fs) { return general(value, fs); }

// Short date in the locale's pattern with the locale's separator.
QString shortDate(const QDate &date, const FormatSettings &fs);

// A number typed in the locale's notation: optional sign, digits, the
// locale's decimal separator, optional exponent; no grouping. Surrounding
// blanks are allowed. nullopt when it is not such a number.
std::optional<double> parseNumber(const QString &text, const FormatSettings &fs);

// A date typed in the locale's short date notation (day, month, year in the
// pattern's order, any of the locale's separator). Two-digit years are taken
// in the window 1950..2049. nullopt when it is no valid date.
std::optional<QDate> parseDate(const QString &text, const FormatSettings &fs);

} // namespace Format
