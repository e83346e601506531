// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/FormatSettings.h"
#include "format/FormatDetail.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace {

using FormatDetail::datePattern;
using FormatDetail::isMinus;

// The classic currency placement codes as templates: '$' is the symbol, '1'
// the amount and '-' the sign. The same tables serve to recognise a locale's
// form and to render it.
constexpr std::array<const char *, 4> kPositive = {"$1", "1$", "$ 1", "1 $"};
constexpr std::array<const char *, 16> kNegative = {
    "($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
    "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};

constexpr int kMaxSignificant = 15;
constexpr int kMaxDecimals = 20; // more would only print zeros past the 15th digit

// |v| as up to 15 significant decimal digits, correctly rounded from the
// binary value: |v| = 0.d[0]d[1]... x 10^pointPos. No digits means zero.
struct Digits {
    char d[kMaxSignificant + 1];
    int n = 0;
    int pointPos = 0;
    bool negative = false;
};

Digits digits15(double v)
{
    Digits r;
    r.negative = std::signbit(v);
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v),
                                   std::chars_format::scientific, kMaxSignificant - 1);
    // "d.dddddddddddddde[+-]xx"
    const char *p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.')
            r.d[r.n++] = *p;
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), res.ptr, exponent);
    r.pointPos = exponent + 1;
    while (r.n > 0 && r.d[r.n - 1] == '0')
        --r.n;
    return r;
}

// Rounds to `decimals` places, half away from zero. It works on the 15-digit
// decimal text, not on the binary value, so 2.675 (stored as 2.67499999...)
// gives 2.68 and 1.005 gives 1.01, as the user reading the number expects.
void roundTo(Digits &x, int decimals)
{
    const int keep = x.pointPos + decimals;
    if (keep >= x.n)
        return;
    if (keep < 0) {
        x.n = 0;
        return;
    }
    const bool up = x.d[keep] >= '5';
    x.n = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && x.d[i] == '9')
            --i;
        if (i < 0) {
            x.d[0] = '1';
            x.n = 1;
            ++x.pointPos;
        } else {
            ++x.d[i];
            x.n = i + 1;
        }
    }
    while (x.n > 0 && x.d[x.n - 1] == '0')
        --x.n;
}

QChar digitAt(const Digits &x, int i)
{
    return QLatin1Char(i >= 0 && i < x.n ? x.d[i] : '0');
}

// The absolute value in fixed notation with exactly `decimals` decimals.
void appendFixed(QString &out, const Digits &x, int decimals, QChar decimalSep, QChar groupSep)
{
    const int intDigits = std::max(x.pointPos, 1);
    for (int i = 0; i < intDigits; ++i) {
        if (i > 0 && !groupSep.isNull() && (intDigits - i) % 3 == 0)
            out += groupSep;
        out += x.pointPos > 0 ? digitAt(x, i) : QLatin1Char('0');
    }
    if (decimals > 0) {
        out += decimalSep;
        for (int i = 0; i < decimals; ++i)
            out += digitAt(x, x.pointPos + i);
    }
}

QString nonFinite(double v)
{
    return std::isnan(v) ? QStringLiteral("NaN") : v < 0 ? QStringLiteral("-INF")
                                                         : QStringLiteral("INF");
}

QString withoutFormatChars(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c.category() != QChar::Other_Format) // bidi marks around symbols and signs
            out += c;
    return out;
}

QChar firstChar(const QString &s, QChar fallback)
{
    const QString clean = withoutFormatChars(s);
    return clean.isEmpty() ? fallback : clean.front();
}

// A currency string the locale renders, reduced to the tables' alphabet.
// Also counts the decimals of the amount.
QString currencyShape(const QString &probe, const QString &symbol, QChar decimalSep, int *decimals)
{
    const QString s = withoutFormatChars(probe);
    const QString sym = withoutFormatChars(symbol);
    QString shape;
    bool afterPoint = false;
    *decimals = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (!sym.isEmpty() && QStringView(s).mid(i).startsWith(sym)) {
            shape += QLatin1Char('$');
            i += sym.size() - 1;
        } else if (c.isDigit() || c == decimalSep) {
            if (!shape.endsWith(QLatin1Char('1')))
                shape += QLatin1Char('1');
            if (c == decimalSep)
                afterPoint = true;
            else if (afterPoint)
                ++*decimals;
        } else if (isMinus(c)) {
            shape += QLatin1Char('-');
        } else if (c.isSpace()) {
            if (!shape.endsWith(QLatin1Char(' ')))
                shape += QLatin1Char(' ');
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            shape += c;
        }
    }
    return shape.trimmed();
}

template <std::size_t N>
int codeOf(const std::array<const char *, N> &table, const QString &shape)
{
    for (std::size_t i = 0; i < N; ++i)
        if (shape == QLatin1String(table[i]))
            return int(i);
    return -1;
}

// A short date pattern with numeric, zero-padded day and month and a
// four-digit year, keeping the locale's order and separators. Empty when the
// pattern has no plain day, month and year.
QString normaliseDatePattern(const QString &pattern)
{
    QString out;
    int fields = 0; // bits for day, month, year
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c.category() == QChar::Other_Format) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            const qsizetype close = pattern.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype end = close < 0 ? pattern.size() : close + 1;
            out += QStringView(pattern).mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) {
            qsizetype run = 0;
            while (i + run < pattern.size() && pattern.at(i + run) == c)
                ++run;
            i += run;
            if (c == QLatin1Char('d') && run > 2) // a weekday name
                return {};
            const int field = c == QLatin1Char('d') ? 0 : c == QLatin1Char('M') ? 1
                                                                                : 2;
            out += QLatin1String(field == 0 ? "dd" : field == 1 ? "MM"
                                                                : "yyyy");
            fields |= 1 << field;
        } else {
            out += c;
            ++i;
        }
    }
    return fields == 7 ? out : QString();
}

// The first character of the pattern that is not part of a field.
QChar patternSeparator(const QString &pattern)
{
    bool quoted = false;
    for (QChar c : pattern) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && !c.isLetter())
            return c;
    }
    return QLatin1Char('/');
}

void appendPadded(QString &out, int value, int width)
{
    if (value < 0) {
        out += QLatin1Char('-');
        value = -value;
    }
    char buf[12];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    for (auto len = res.ptr - buf; len < width; ++len)
        out += QLatin1Char('0');
    out += QLatin1String(buf, res.ptr - buf);
}

} // namespace

FormatSettings FormatSettings::brazilian()
{
    FormatSettings fs;
    fs.locale = QLocale(QLocale::Portuguese, QLocale::Brazil);
    fs.decimalSeparator = QLatin1Char(',');
    fs.thousandSeparator = QLatin1Char('.');
    fs.currencyString = QStringLiteral("R$");
    fs.currencyFormat = 2;
    fs.negCurrFormat = 9;
    fs.currencyDecimals = 2;
    fs.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    fs.dateSeparator = QLatin1Char('/');
    return fs;
}

FormatSettings FormatSettings::fromLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return brazilian();
    if (locale.language() == QLocale::Portuguese && locale.territory() == QLocale::Brazil) {
        // Qt's data writes negative reais as "R$ -1,00"; our users know
        // "-R$ 1,00", so Brazil keeps its own settings.
        FormatSettings fs = brazilian();
        fs.locale = locale;
        return fs;
    }
    FormatSettings fs;
    fs.locale = locale;
    fs.decimalSeparator = firstChar(locale.decimalPoint(), QLatin1Char('.'));
    fs.thousandSeparator = firstChar(locale.groupSeparator(), QLatin1Char(','));
    fs.currencyString = locale.currencySymbol();
    if (fs.currencyString.isEmpty()) // Qt itself falls back to the ISO code
        fs.currencyString = locale.currencySymbol(QLocale::CurrencyIsoCode);

    // Where the locale puts symbol, blank and sign, read off its own rendering.
    int decimals = 2;
    const QString positive = currencyShape(locale.toCurrencyString(1.0), fs.currencyString,
                                           fs.decimalSeparator, &decimals);
    fs.currencyDecimals = decimals;
    int ignored = 0;
    const QString negative = currencyShape(locale.toCurrencyString(-1.0), fs.currencyString,
                                           fs.decimalSeparator, &ignored);
    const int posCode = codeOf(kPositive, positive);
    const qsizetype sym = positive.indexOf(QLatin1Char('$'));
    const bool before = sym >= 0 && sym < positive.indexOf(QLatin1Char('1'));
    const bool spaced = positive.contains(QLatin1Char(' '));
    fs.currencyFormat = posCode >= 0 ? posCode : (before ? (spaced ? 2 : 0) : (spaced ? 3 : 1));
    const int negCode = codeOf(kNegative, negative);
    const bool parens = negative.contains(QLatin1Char('('));
    fs.negCurrFormat = negCode >= 0 ? negCode
        : parens                    ? (before ? (spaced ? 14 : 0) : (spaced ? 15 : 4))
                                    : (before ? (spaced ? 9 : 1) : (spaced ? 8 : 5));

    fs.shortDateFormat = normaliseDatePattern(locale.dateFormat(QLocale::ShortFormat));
    if (fs.shortDateFormat.isEmpty())
        fs.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    fs.dateSeparator = patternSeparator(fs.shortDateFormat);
    return fs;
}

FormatSettings FormatSettings::fromSystem()
{
    return fromLocale(QLocale::system());
}

static FormatSettings &globalSettings()
{
    static FormatSettings settings = FormatSettings::fromSystem();
    return settings;
}

const FormatSettings &FormatSettings::global()
{
    return globalSettings();
}

void FormatSettings::setGlobal(const FormatSettings &settings)
{
    globalSettings() = settings;
}

namespace Format {

// An amount rounded to `decimals`, laid out by a template of the tables
// above; "-" shapes only for amounts that do not round to zero.
static QString amount(double value, const FormatSettings &fs, int decimals,
                      const char *positive, const char *negative)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    Digits x = digits15(value);
    roundTo(x, decimals);
    QString out;
    out.reserve(fs.currencyString.size() + 24);
    for (const char *p = x.negative && x.n > 0 ? negative : positive; *p; ++p) {
        if (*p == '$')
            out += fs.currencyString;
        else if (*p == '1')
            appendFixed(out, x, decimals, fs.decimalSeparator, fs.thousandSeparator);
        else
            out += QLatin1Char(*p);
    }
    return out;
}

QString money(double value, const FormatSettings &fs, int decimals)
{
    return amount(value, fs, std::clamp(decimals < 0 ? fs.currencyDecimals : decimals, 0, kMaxDecimals),
                  kPositive[unsigned(fs.currencyFormat) < kPositive.size() ? fs.currencyFormat : 0],
                  kNegative[unsigned(fs.negCurrFormat) < kNegative.size() ? fs.negCurrFormat : 1]);
}

bool figureCouldHold(QStringView needle, const FormatSettings &fs)
{
    // The texts of nonFinite(), else a finite amount: the digits, the
    // separators, the currency, what the layout tables add and the exponent
    // of general(). A case-blind search compares characters case folded.
    for (const QString &text : {nonFinite(std::nan("")), nonFinite(-HUGE_VAL)}) {
        if (text.contains(needle, Qt::CaseInsensitive))
            return true;
    }
    QString chars = QStringLiteral("0123456789()- E+");
    chars += fs.decimalSeparator;
    if (!fs.thousandSeparator.isNull())
        chars += fs.thousandSeparator;
    chars += fs.currencyString;
    chars = chars.toCaseFolded();
    return std::all_of(needle.begin(), needle.end(), [&chars](QChar c) { return chars.contains(c.toCaseFolded()); });
}

int longestDigitRun(QStringView text)
{
    int longest = 0, run = 0;
    for (const QChar c : text) {
        run = c >= QLatin1Char('0') && c <= QLatin1Char('9') ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// amount() writes the layout tables' characters (none a digit), the
// currency, and appendFixed()'s groups of three and decimals with their
// separators between; nonFinite() writes no digit.
static int amountDigitRunBound(const FormatSettings &fs, int decimals)
{
    const auto isDigit = [](QChar c) { return c.isDigit(); };
    if (fs.thousandSeparator.isNull() || isDigit(fs.thousandSeparator) || isDigit(fs.decimalSeparator)
        || std::any_of(fs.currencyString.begin(), fs.currencyString.end(), isDigit))
        return -1;
    return std::max(3, decimals);
}

int moneyDigitRunBound(const FormatSettings &fs, int decimals)
{
    return amountDigitRunBound(fs, std::clamp(decimals < 0 ? fs.currencyDecimals : decimals, 0, kMaxDecimals));
}

int decimalDigitRunBound(const FormatSettings &fs)
{
    return amountDigitRunBound(fs, 2);
}

QString decimal(double value, const FormatSettings &fs)
{
    return amount(value, fs, 2, "1", "-1");
}

QString count(qint64 value, const FormatSettings &fs)
{
    return amount(double(value), fs, 0, "1", "-1");
}

QString general(double value, const FormatSettings &fs)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    Digits x = digits15(value);
    if (x.n == 0)
        return QStringLiteral("0");
    // Near the largest double the 15-digit rounding passes it (1.79769313486232E308
    // is no double); show the largest 15-digit value below instead, so that an
    // editor's plain text always reads back.
    static constexpr char kMaxDigits[] = "179769313486231";
    if (x.pointPos == 309 && std::string_view(x.d, size_t(x.n)) > std::string_view(kMaxDigits)) {
        x.n = int(sizeof kMaxDigits - 1);
        std::copy_n(kMaxDigits, x.n, x.d);
    }
    QString out;
    out.reserve(24);
    if (x.negative)
        out += QLatin1Char('-');
    const int e = x.pointPos;
    if (e >= -3 && e <= 15) { // from 0.0001 up to, not including, 1E15
        appendFixed(out, x, std::max(x.n - e, 0), fs.decimalSeparator, QChar());
        return out;
    }
    x.pointPos = 1;
    appendFixed(out, x, x.n - 1, fs.decimalSeparator, QChar());
    out += QLatin1Char('E');
    appendPadded(out, e - 1, 1);
    return out;
}

QString shortDate(const QDate &date, const FormatSettings &fs)
{
    if (!date.isValid())
        return {};
    const QString &pattern = datePattern(fs);
    // The pattern's own separator stands for the date separator in force.
    const QChar separator = patternSeparator(pattern);
    QString out;
    out.reserve(pattern.size() + 2);
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        qsizetype run = 1;
        if (c == QLatin1Char('\'')) {
            if (quoted && i + 1 < pattern.size() && pattern.at(i + 1) == c) {
                out += c; // '' inside quotes
                ++run;
            } else {
                quoted = !quoted;
            }
        } else if (!quoted && (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y'))) {
            while (i + run < pattern.size() && pattern.at(i + run) == c)
                ++run;
            if (c == QLatin1Char('d'))
                appendPadded(out, date.day(), int(run));
            else if (c == QLatin1Char('M'))
                appendPadded(out, date.month(), int(run));
            else if (run == 2)
                appendPadded(out, ((date.year() % 100) + 100) % 100, 2);
            else
                appendPadded(out, date.year(), 4);
        } else if (!quoted && c == separator && !fs.dateSeparator.isNull()) {
            out += fs.dateSeparator;
        } else {
            out += c;
        }
        i += run;
    }
    return out;
}

} // namespace Format
