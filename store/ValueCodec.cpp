// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/ValueCodec.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace ValueCodec {

namespace {

// The largest 15-digit decimal that is still a finite double. A value whose
// 15-digit rounding would pass DBL_MAX is written as this instead, because
// the engine reads 1.79769313486232E308 as infinity.
constexpr char MaxDigits[] = "179769313486231";
constexpr int MaxExponent = 308;

// 30/12/1899, day 0: a stored date that comes out as this one is no date.
constexpr qint64 ZeroDateJulianDay = 2415019;

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A double as fifteen significant digits (trailing zeros dropped) and the
// power of ten of its first digit: value = d.ddd × 10^exponent.
struct Decimal15 {
    char digits[16];
    int count = 0;
    int exponent = 0;
    bool negative = false;
};

// v must be finite and non-zero.
Decimal15 decimal15(double v)
{
    Decimal15 d;
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    const char *p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (isDigit(*p))
            d.digits[d.count++] = *p;
    }
    ++p; // 'e'
    int exponent = 0;
    std::from_chars(*p == '+' ? p + 1 : p, res.ptr, exponent);
    d.exponent = exponent;
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
    if (d.exponent == MaxExponent && std::memcmp(d.digits, MaxDigits, size_t(d.count)) > 0) {
        d.count = int(sizeof MaxDigits - 1);
        std::memcpy(d.digits, MaxDigits, size_t(d.count));
    }
    d.digits[d.count] = '\0';
    return d;
}

__extension__ typedef unsigned __int128 Uint128;

constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr std::uint64_t pow5(int k)
{
    std::uint64_t p = 1;
    for (int i = 0; i < k; ++i)
        p *= 5;
    return p;
}

constexpr std::uint64_t kPow5[] = {pow5(0), pow5(1), pow5(2), pow5(3), pow5(4), pow5(5), pow5(6),
                                   pow5(7), pow5(8), pow5(9), pow5(10), pow5(11), pow5(12), pow5(13),
                                   pow5(14), pow5(15), pow5(16), pow5(17), pow5(18), pow5(19), pow5(20),
                                   pow5(21), pow5(22), pow5(23)};

constexpr std::uint64_t kLow15 = 100000000000000ull;   // 10^14: the smallest 15-digit integer
constexpr std::uint64_t kHigh15 = 1000000000000000ull; // 10^15

// The 15-digit rounding in exact integer arithmetic, for 1e-8 <= |v| < 1e15:
// |v| = M × 2^e, so |v| × 10^k is M × 5^k × 2^(e+k), an integer shifted
// right, whose rounding to the nearest (ties to even, as %.14e rounds) is
// exact. The 15 digits q then give back q / 10^k, one correctly rounded
// division of two exact doubles (q < 2^53, k <= 22): the double nearest to
// the decimal, as reading its text gives. Returns false outside that range.
bool exactRound15(double v, double &out)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = int((bits >> 52) & 0x7ff);
    // 2^-27 < 1e-8 and 2^49 < 1e15: outside those, the general path.
    if (biased < 1023 - 27 || biased > 1023 + 49)
        return false;
    const std::uint64_t mantissa = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    const int e = biased - 1075; // |v| = mantissa × 2^e
    // floor(e2 × log10 2) for |v| = 1.f × 2^e2: floor(log10 |v|) or one less,
    // so k is right or one too large.
    const int e10 = ((biased - 1023) * 78913) >> 18;
    int k = 14 - e10;
    if (k < 0 || k > 23)
        return false;
    Uint128 scaled = Uint128(mantissa) * kPow5[k];
    int shift = -(e + k);
    if (shift <= 0 || shift >= 127)
        return false;
    std::uint64_t q = std::uint64_t(scaled >> shift);
    if (q >= kHigh15) {
        if (--k < 0)
            return false;
        scaled = Uint128(mantissa) * kPow5[k];
        ++shift;
        q = std::uint64_t(scaled >> shift);
    }
    if (q < kLow15 || q >= kHigh15 || k > 22)
        return false;
    const Uint128 rest = scaled & ((Uint128(1) << shift) - 1);
    const Uint128 half = Uint128(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1)))
        ++q;
    double r;
    if (q == kHigh15) // 9.99…95 carried over into the next power of ten
        r = k == 0 ? 1e15 : double(kLow15) / kPow10[k - 1];
    else
        r = double(q) / kPow10[k];
    out = v < 0 ? -r : r;
    return true;
}

// Significant digits of the shortest text that reads back as v.
int shortestDigitCount(double v)
{
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    const char *begin = buf;
    const char *end = res.ptr;
    if (const void *e = std::memchr(begin, 'e', size_t(end - begin)))
        end = static_cast<const char *>(e);
    while (begin < end && (*begin == '-' || *begin == '0' || *begin == '.'))
        ++begin;
    while (end > begin && (end[-1] == '0' || end[-1] == '.'))
        --end;
    int count = 0;
    for (const char *p = begin; p < end; ++p)
        count += isDigit(*p) ? 1 : 0;
    return count;
}

// The whole of [p, end) is a decimal number: optional "-", digits with an
// optional "." and an optional exponent. At least one mantissa digit.
bool isPlainNumber(const char *p, const char *end)
{
    if (p < end && *p == '-')
        ++p;
    int mantissaDigits = 0;
    while (p < end && isDigit(*p)) {
        ++p;
        ++mantissaDigits;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && isDigit(*p)) {
            ++p;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end || !isDigit(*p))
            return false;
        while (p < end && isDigit(*p))
            ++p;
    }
    return p == end;
}

// Anything that is not a plain number, or does not fit a double, reads as 0.
double readPlainNumber(const char *p, const char *end)
{
    if (!isPlainNumber(p, end))
        return 0.0;
    double v = 0.0;
    const auto res = std::from_chars(p, end, v);
    if (res.ec != std::errc() || res.ptr != end)
        return 0.0; // out of range: an overflow is unreadable, an underflow is 0
    return round15(v);
}

// Digits only, at most four of them significant for the caller: longer
// runs saturate so that no run of digits can overflow.
int readDigits(const char *p, const char *end)
{
    int v = 0;
    for (; p < end; ++p) {
        if (v < 100000)
            v = v * 10 + (*p - '0');
    }
    return v;
}

std::optional<QDate> dateOf(int year, int month, int day)
{
    // Years outside 1..9999 cannot be written as 'yyyy-mm-dd'.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    const QDate d(year, month, day);
    if (!d.isValid() || d.toJulianDay() == ZeroDateJulianDay)
        return std::nullopt;
    return d;
}

// A fixed-width field of the 'yyyy-mm-dd' form; -1 when not all digits.
int positionalField(const char *p, int width)
{
    for (int i = 0; i < width; ++i) {
        if (!isDigit(p[i]))
            return -1;
    }
    return readDigits(p, p + width);
}

constexpr bool isDateSeparator(char c) { return c == '-' || c == '/' || c == '\\'; }

// The general route, through the digits of %.14e; rarely taken.
[[gnu::noinline]] double roundThroughDigits(double v)
{
    // A double whose shortest text has at most 15 digits is already the
    // nearest double to its own 15-digit rounding.
    if (shortestDigitCount(v) <= 15)
        return v;
    const Decimal15 d = decimal15(v);
    char buf[40];
    char *p = buf;
    if (d.negative)
        *p++ = '-';
    std::memcpy(p, d.digits, size_t(d.count));
    p += d.count;
    *p++ = 'e';
    p = std::to_chars(p, buf + sizeof buf, d.exponent - (d.count - 1)).ptr;
    double r = v;
    std::from_chars(buf, p, r);
    return r;
}

} // namespace

double round15(double v)
{
    if (v == 0.0 || !std::isfinite(v))
        return v;
    const double a = std::fabs(v);
    if (a >= 1e-8 && a < 1e15) {
        // Where nearly every stored value lies. p = a × 10^k, with its 15
        // digits before the point, is a × 10^k correctly rounded (10^k is
        // exact). Every half n + 0.5 is a double here (ulp(p) <= 1/8), and
        // rounding keeps order, so p lies on the same side of each half as
        // a × 10^k does, or right on it: only then is exact arithmetic needed
        // to tell which way the 15th digit goes.
        std::uint64_t bits;
        std::memcpy(&bits, &a, sizeof bits);
        int k = 14 - (((int((bits >> 52) & 0x7ff) - 1023) * 78913) >> 18); // right or one too large
        if (k > 22)
            k = 22;
        double p = a * kPow10[k];
        if (p >= 1e15)
            p = a * kPow10[--k];
        // Adding and taking away 2^52 rounds to the nearest integer, ties to even.
        constexpr double kRound = 4503599627370496.0;
        const double n = (p + kRound) - kRound;
        if (std::fabs(p - n) != 0.5)
            return std::copysign(n / kPow10[k], v);
        double exact;
        if (exactRound15(v, exact))
            return exact;
    }
    return roundThroughDigits(v);
}

QString numberLiteral(double v)
{
    // NaN has no literal; infinities use the engine's own spelling of a
    // number too large to be finite.
    if (std::isnan(v))
        return QStringLiteral("NULL");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("9e999") : QStringLiteral("-9e999");
    if (v == 0.0)
        return QStringLiteral("0");

    const Decimal15 d = decimal15(v);
    char out[48];
    char *p = out;
    if (d.negative)
        *p++ = '-';
    const int e = d.exponent + 1; // value = 0.ddd × 10^e
    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            *p++ = '0';
            *p++ = '.';
            for (int i = 0; i < -e; ++i)
                *p++ = '0';
            std::memcpy(p, d.digits, size_t(d.count));
            p += d.count;
        } else {
            for (int i = 0; i < e; ++i)
                *p++ = i < d.count ? d.digits[i] : '0';
            if (d.count > e) {
                *p++ = '.';
                std::memcpy(p, d.digits + e, size_t(d.count - e));
                p += d.count - e;
            }
        }
    } else {
        *p++ = d.digits[0];
        if (d.count > 1) {
            *p++ = '.';
            std::memcpy(p, d.digits + 1, size_t(d.count - 1));
            p += d.count - 1;
        }
        *p++ = 'E';
        p = std::to_chars(p, out + sizeof out, d.exponent).ptr;
    }
    return QString::fromLatin1(out, int(p - out));
}

QByteArray dateText(const QDate &d)
{
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return QByteArray();
    char buf[11];
    const int y = d.year();
    const int m = d.month();
    const int day = d.day();
    buf[0] = char('0' + y / 1000);
    buf[1] = char('0' + y / 100 % 10);
    buf[2] = char('0' + y / 10 % 10);
    buf[3] = char('0' + y % 10);
    buf[4] = '-';
    buf[5] = char('0' + m / 10);
    buf[6] = char('0' + m % 10);
    buf[7] = '-';
    buf[8] = char('0' + day / 10);
    buf[9] = char('0' + day % 10);
    buf[10] = '\0';
    return QByteArray(buf, 10);
}

QString dateLiteral(const QDate &d)
{
    const QByteArray text = dateText(d);
    if (text.isEmpty())
        return QStringLiteral("NULL");
    return QLatin1Char('\'') + QString::fromLatin1(text) + QLatin1Char('\'');
}

QString textLiteral(const QString &t)
{
    QString out;
    out.reserve(t.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : t) {
        if (c == QLatin1Char('\''))
            out += QLatin1Char('\'');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

QString fieldLiteral(const CostRecord &r, Field f)
{
    if (r.isNull(f))
        return QStringLiteral("NULL");
    switch (fieldType(f)) {
    case FieldType::Integer:
        return QString::number(r.id());
    case FieldType::Text:
        return textLiteral(r.text(f));
    case FieldType::Date:
        return dateLiteral(r.date());
    case FieldType::Number:
        return numberLiteral(r.number(f));
    }
    return QStringLiteral("NULL");
}

double numberFromText(const char *utf8, int length)
{
    if (!utf8 || length <= 0)
        return 0.0;
    const char *begin = utf8;
    const char *end = utf8 + length;
    // Trailing blanks are forgiven; "5 " is as much a number as "5".
    while (end > begin && end[-1] == ' ')
        --end;
    if (begin == end)
        return 0.0;
    if (isDigit(*begin) || *begin == '-')
        return readPlainNumber(begin, end);

    // Something like "R$ 1.234,56": read from the first digit or "-", with
    // the comma as decimal separator when there is one.
    const char *p = begin;
    while (p < end && !isDigit(*p) && *p != '-')
        ++p;
    if (p == end)
        return 0.0;
    const char *firstComma = static_cast<const char *>(std::memchr(p, ',', size_t(end - p)));
    if (!firstComma)
        return readPlainNumber(p, end);
    const bool hasDot = std::memchr(p, '.', size_t(end - p)) != nullptr;

    char stackBuf[128];
    std::string heapBuf;
    char *out = stackBuf;
    if (end - p > std::ptrdiff_t(sizeof stackBuf)) {
        heapBuf.resize(size_t(end - p));
        out = heapBuf.data();
    }
    char *o = out;
    for (const char *q = p; q < end; ++q) {
        if (*q == '.' && hasDot && q < firstComma)
            continue;
        *o++ = *q == ',' ? '.' : *q;
    }
    return readPlainNumber(out, o);
}

std::optional<QDate> dateFromText(const char *utf8, int length)
{
    if (!utf8 || length <= 0)
        return std::nullopt;
    const char *s = utf8;

    if (length >= 10 && s[4] == '-' && s[7] == '-') {
        const int year = positionalField(s, 4);
        const int month = positionalField(s + 5, 2);
        const int day = positionalField(s + 8, 2);
        return dateOf(year, month, day);
    }

    // year, separators, month, separators, day; the rest is ignored
    const char *end = s + length;
    const char *p = s;
    int parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            const char *sep = p;
            while (p < end && isDateSeparator(*p))
                ++p;
            if (p == sep)
                return std::nullopt;
        }
        const char *run = p;
        while (p < end && isDigit(*p))
            ++p;
        if (p == run)
            return std::nullopt;
        parts[i] = readDigits(run, p);
    }
    return dateOf(parts[0], parts[1], parts[2]);
}

QString textFromStored(const char *utf8, int length)
{
    if (!utf8 || length <= 0)
        return QString(QLatin1String(""));
    // The record keeps 510 units; a longer text (never written by this
    // program) is cut here, at a whole character.
    return leftWholeCharacters(QString::fromUtf8(utf8, length), MaxTextLength);
}

} // namespace ValueCodec
