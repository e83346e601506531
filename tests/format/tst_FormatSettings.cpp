// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/FormatSettings.h"

#include <QTest>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

const FormatSettings &br()
{
    // Built once and shared by every test; tests that change a field take a copy first, as
    // currencyPlacement and shortDate do, so the shared value never changes.
    static const FormatSettings fs = FormatSettings::brazilian();
    return fs;
}

QString describe(const FormatSettings &fs)
{
    // The first arg fills %1 to %4 with the four strings, and each later arg fills the lowest
    // marker left, giving
    // locale|decimal|thousand|currency|currencyFormat|negCurrFormat|decimals|date pattern|date
    // separator, as in "pt_BR|,|.|R$|2|9|2|dd/MM/yyyy|/".
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(fs.locale.name(), fs.decimalSeparator, fs.thousandSeparator, fs.currencyString)
        .arg(fs.currencyFormat)
        .arg(fs.negCurrFormat)
        .arg(fs.currencyDecimals)
        .arg(fs.shortDateFormat, fs.dateSeparator);
}

// What a 15-digit text of the value denotes.
double round15(double v)
{
    // For example, 1.0/3.0 prints as 0.333333333333333 and reads back as a slightly different
    // double, and 0.1 + 0.2 becomes exactly the double of 0.3; this is the value a 15-digit
    // display can give back.
    return QString::number(v, 'g', 15).toDouble();
}

} // namespace

class TestFormatSettings final : public QObject {
    Q_OBJECT

private slots:
    void money_data();
    void money();
    void currencyPlacement_data();
    void currencyPlacement();
    void figureCouldHold_data();
    void figureCouldHold();
    void decimal_data();
    void decimal();
    void count_data();
    void count();
    void general_data();
    void general();
    void extremes();
    void shortDate_data();
    void shortDate();
    void parseNumber_data();
    void parseNumber();
    void parseDate_data();
    void parseDate();
    void otherLocales_data();
    void otherLocales();
    void cLocaleAndBrazilGiveBrazilian();
    void roundTrips_data();
    void roundTrips();
    void globalCanBeReplaced();
};

// With decimals -1 the result has two decimals, the currency decimals of br(). Rounding is half
// away from zero on the value as written in decimal, so 2.675, stored just below 2.675, still
// shows 2,68.
void TestFormatSettings::money_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("positive") << 1234.56 << -1 << QStringLiteral("R$ 1.234,56");
    QTest::newRow("negative") << -1234.56 << -1 << QStringLiteral("-R$ 1.234,56");
    QTest::newRow("zero") << 0.0 << -1 << QStringLiteral("R$ 0,00");
    QTest::newRow("negative zero") << -0.0 << -1 << QStringLiteral("R$ 0,00");
    // -0.001 rounds to 0,00, and a result that rounds to zero carries no minus sign, just as -0.0
    // does.
    QTest::newRow("rounds to zero, no sign") << -0.001 << -1 << QStringLiteral("R$ 0,00");
    QTest::newRow("half away from zero, negative") << -0.005 << -1 << QStringLiteral("-R$ 0,01");
    QTest::newRow("2.675 as read") << 2.675 << -1 << QStringLiteral("R$ 2,68");
    QTest::newRow("1.005 as read") << 1.005 << -1 << QStringLiteral("R$ 1,01");
    // 999999.995 rounds up to 1000000, which needs one more thousands group than the value had.
    QTest::newRow("carry into new group") << 999999.995 << -1 << QStringLiteral("R$ 1.000.000,00");
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << -1 << QStringLiteral("R$ 0,30");
    QTest::newRow("millions") << 1234567.891 << -1 << QStringLiteral("R$ 1.234.567,89");
    QTest::newRow("three digits, no group") << 100.0 << -1 << QStringLiteral("R$ 100,00");
    // Only 15 significant digits are kept: 123456789012345678 becomes 123456789012346 followed by
    // zeros up to its magnitude.
    QTest::newRow("beyond 15 digits") << 123456789012345678.0 << -1
                                      << QStringLiteral("R$ 123.456.789.012.346.000,00");
    QTest::newRow("tiny") << 1e-10 << -1 << QStringLiteral("R$ 0,00");
    // With zero decimals no decimal separator is written, and 1234.5 rounds away from zero to
    // 1.235.
    QTest::newRow("no decimals") << 1234.5 << 0 << QStringLiteral("R$ 1.235");
    QTest::newRow("no decimals, rounds up from below one") << 0.5 << 0 << QStringLiteral("R$ 1");
    QTest::newRow("no decimals, negative to zero") << -0.4 << 0 << QStringLiteral("R$ 0");
    QTest::newRow("three decimals") << 1.0005 << 3 << QStringLiteral("R$ 1,001");
}

void TestFormatSettings::money()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(Format::money(value, br(), decimals), expected);
}

void TestFormatSettings::currencyPlacement_data()
{
    QTest::addColumn<int>("positiveCode");
    QTest::addColumn<int>("negativeCode");
    QTest::addColumn<QString>("positive");
    QTest::addColumn<QString>("negative");
    const char *pos[] = {"$1.234,50", "1.234,50$", "$ 1.234,50", "1.234,50 $"};
    // Index n is the negative layout code: parentheses or sign, currency before or after, with or
    // without a blank. The positive code n % 4 cycles through the four positive layouts, so row 5
    // expects 1.234,50$ and -1.234,50$.
    const char *neg[] = {"($1.234,50)", "-$1.234,50", "$-1.234,50", "$1.234,50-",
                         "(1.234,50$)", "-1.234,50$", "1.234,50-$", "1.234,50$-",
                         "-1.234,50 $", "-$ 1.234,50", "1.234,50 $-", "$ 1.234,50-",
                         "$ -1.234,50", "1.234,50- $", "($ 1.234,50)", "(1.234,50 $)"};
    for (int n = 0; n < 16; ++n)
        QTest::addRow("negative %d", n) << n % 4 << n << QString::fromUtf8(pos[n % 4])
                                        << QString::fromUtf8(neg[n]);
}

void TestFormatSettings::currencyPlacement()
{
    QFETCH(int, positiveCode);
    QFETCH(int, negativeCode);
    FormatSettings fs = br();
    // A one-character currency keeps the expected layouts short; only the three placement fields
    // change from the Brazilian copy.
    fs.currencyString = QStringLiteral("$");
    fs.currencyFormat = positiveCode;
    fs.negCurrFormat = negativeCode;
    QTEST(Format::money(1234.5, fs), "positive");
    QTEST(Format::money(-1234.5, fs), "negative");
}

void TestFormatSettings::figureCouldHold_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("could");
    QTest::newRow("digits and separators") << QStringLiteral("1.234,5") << true;
    // The needle is matched without regard to case, so r$ can be part of R$ 8,00.
    QTest::newRow("currency, other case") << QStringLiteral("r$ 8") << true;
    QTest::newRow("negative form") << QStringLiteral("(R$ 3") << true;
    QTest::newRow("exponent") << QStringLiteral("1e-") << true;
    // nan and -inf count as possible, since non-finite values are shown as text too.
    QTest::newRow("not a number") << QStringLiteral("nan") << true;
    QTest::newRow("infinity") << QStringLiteral("-inf") << true;
    QTest::newRow("a word") << QStringLiteral("ouro") << false;
    QTest::newRow("letters of NaN among digits") << QStringLiteral("AN-1234") << false;
    QTest::newRow("a date separator") << QStringLiteral("05/03") << false;
}

void TestFormatSettings::figureCouldHold()
{
    QFETCH(QString, needle);
    QFETCH(bool, could);
    const FormatSettings fs = FormatSettings::brazilian();
    QCOMPARE(Format::figureCouldHold(needle, fs), could);
    // For a "no", every text the four formatters make for these values is searched
    // case-insensitively, so a wrong "no" fails here with the offending text; a "yes" is only
    // checked against the function's answer.
    if (could)
        return;
    // A "no" must hold for every figure text, whatever the value.
    for (double v : {0.0, -0.004, 1234.5, -1234.5, 1e-7, -3.2e20, 1e300, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        for (const QString &text : {Format::money(v, fs), Format::money(v, fs, 4), Format::decimal(v, fs),
                                    Format::general(v, fs)})
            QVERIFY2(!text.contains(needle, Qt::CaseInsensitive), qPrintable(text));
    }
}

void TestFormatSettings::decimal_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("grouping, two decimals") << 1234.5 << QStringLiteral("1.234,50");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0,00");
    QTest::newRow("negative below one") << -0.5 << QStringLiteral("-0,50");
    QTest::newRow("negative rounding to zero") << -0.001 << QStringLiteral("0,00");
    QTest::newRow("negative millions") << -1234567.0 << QStringLiteral("-1.234.567,00");
    QTest::newRow("rounds half up") << 1234567.125 << QStringLiteral("1.234.567,13");
    // 0.995 rounds up into the integer part, giving 1,00.
    QTest::newRow("carry to integer") << 0.995 << QStringLiteral("1,00");
    QTest::newRow("carry into new group") << 999.999 << QStringLiteral("1.000,00");
    // Rounding happens once, at the second decimal of the full value: 12.3449 gives 12,34, where
    // rounding step by step through 12,345 would give 12,35.
    QTest::newRow("cut decimals") << 12.3449 << QStringLiteral("12,34");
}

void TestFormatSettings::decimal()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(Format::decimal(value, br()), expected);
}

void TestFormatSettings::count_data()
{
    // Whole numbers with thousands groups and no decimals; 999 has no group, 1000 has one.
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("below a thousand") << qint64(999) << QStringLiteral("999");
    QTest::newRow("a thousand") << qint64(1000) << QStringLiteral("1.000");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("0");
    QTest::newRow("negative") << qint64(-1234567) << QStringLiteral("-1.234.567");
    QTest::newRow("fifteen digits") << qint64(123456789012345) << QStringLiteral("123.456.789.012.345");
}

void TestFormatSettings::count()
{
    QFETCH(qint64, value);
    QFETCH(QString, expected);
    QCOMPARE(Format::count(value, br()), expected);
}

// No grouping, at most 15 significant digits, and no trailing zeros after the separator. Values
// from 0,0001 up to just below 1E15 are written plainly; smaller or larger ones use E with no plus
// sign or padded exponent.
void TestFormatSettings::general_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("decimal") << 1234.5 << QStringLiteral("1234,5");
    QTest::newRow("integer") << 2.0 << QStringLiteral("2");
    QTest::newRow("integer, no grouping") << 1234567.0 << QStringLiteral("1234567");
    QTest::newRow("trailing zeros of integer kept") << 100.0 << QStringLiteral("100");
    QTest::newRow("half") << 0.5 << QStringLiteral("0,5");
    QTest::newRow("smallest plain") << 0.0001 << QStringLiteral("0,0001");
    QTest::newRow("plain small") << 0.00012345 << QStringLiteral("0,00012345");
    QTest::newRow("below plain") << 1e-5 << QStringLiteral("1E-5");
    // 0.00009999 falls below 0,0001, so it switches to scientific form as 9,999E-5.
    QTest::newRow("just below plain") << 0.00009999 << QStringLiteral("9,999E-5");
    QTest::newRow("scientific with decimals") << 1.5e-7 << QStringLiteral("1,5E-7");
    QTest::newRow("fifteen nines") << 999999999999999.0 << QStringLiteral("999999999999999");
    QTest::newRow("ten to the fifteen") << 1e15 << QStringLiteral("1E15");
    // 999999999999999.9 rounds at 15 digits to 1E15, which puts it on the scientific side of the
    // limit.
    QTest::newRow("rounds up to 1E15") << 999999999999999.9 << QStringLiteral("1E15");
    QTest::newRow("large") << 2.5e20 << QStringLiteral("2,5E20");
    QTest::newRow("sixteen digits") << 123456789012345678.0 << QStringLiteral("1,23456789012346E17");
    QTest::newRow("a third") << 1.0 / 3.0 << QStringLiteral("0,333333333333333");
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << QStringLiteral("0,3");
    QTest::newRow("negative") << -2.5 << QStringLiteral("-2,5");
    QTest::newRow("negative scientific") << -1e-20 << QStringLiteral("-1E-20");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0");
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
}

void TestFormatSettings::general()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(Format::general(value, br()), expected);
    // plain is expected to give the same text as general for every row.
    QCOMPARE(Format::plain(value, br()), expected);
}

void TestFormatSettings::extremes()
{
    const QString huge = Format::money(1e300, br());
    QVERIFY(huge.startsWith(QLatin1String("R$ 1.000.000.")));
    QVERIFY(huge.endsWith(QLatin1String(".000,00")));
    // 1e300 written out in full: 3 characters for R$ and its blank, 301 integer digits, (301 - 1)
    // / 3 = 100 group dots, and 3 for ,00.
    QCOMPARE(huge.size(), 3 + 301 + 100 + 3);
    QVERIFY(Format::money(-DBL_MAX, br()).startsWith(QLatin1String("-R$ 179.769.313.486.232.000.")));
    QVERIFY(Format::decimal(1e300, br()).endsWith(QLatin1String(".000,00")));
    // 1,79769313486232E308 would be no double: the largest 15-digit value below it.
    QCOMPARE(Format::general(DBL_MAX, br()), QStringLiteral("1,79769313486231E308"));
    // The text of -DBL_MAX must still read back as a finite number, the largest 15-digit value
    // below the limit.
    QCOMPARE(Format::parseNumber(Format::general(-DBL_MAX, br()), br()), -1.79769313486231e308);
    QCOMPARE(Format::general(5e-324, br()), QStringLiteral("4,94065645841247E-324"));
    // A huge decimals request still yields 20 decimals here.
    QCOMPARE(Format::money(1.0, br(), 1000), QStringLiteral("R$ 1,") + QString(20, QLatin1Char('0')));

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double v : {inf, -inf, nan}) {
        for (const QString &s : {Format::money(v, br()), Format::decimal(v, br()), Format::general(v, br())}) {
            QVERIFY(!s.isEmpty());
            // Infinity and NaN always produce some text, but it never reads back as a number.
            QVERIFY2(!Format::parseNumber(s, br()), qPrintable(s));
        }
    }
    QVERIFY(Format::general(-inf, br()).startsWith(QLatin1Char('-')));
}

void TestFormatSettings::shortDate_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");
    // The pattern's slash stands for the date separator in force: with '-' the same pattern gives
    // 05-03-2013, text in quotes is copied as is, and an invalid date gives an empty string.
    const QString br = QStringLiteral("dd/MM/yyyy");
    const QChar slash = QLatin1Char('/');
    QTest::newRow("padded") << br << slash << QDate(2013, 3, 5) << QStringLiteral("05/03/2013");
    QTest::newRow("day zero") << br << slash << QDate(1899, 12, 30) << QStringLiteral("30/12/1899");
    // The year is padded to four digits: year 99 shows as 0099.
    QTest::newRow("small year") << br << slash << QDate(99, 1, 2) << QStringLiteral("02/01/0099");
    QTest::newRow("no date") << br << slash << QDate() << QString();
    QTest::newRow("other separator in force") << br << QChar(QLatin1Char('-')) << QDate(2013, 3, 5)
                                              << QStringLiteral("05-03-2013");
    QTest::newRow("short fields") << QStringLiteral("d.M.yy") << QChar(QLatin1Char('.'))
                                  << QDate(2013, 3, 5) << QStringLiteral("5.3.13");
    QTest::newRow("year first, quoted text") << QStringLiteral("yyyy-MM-dd 'r.'") << QChar(QLatin1Char('-'))
                                             << QDate(2013, 11, 25) << QStringLiteral("2013-11-25 r.");
}

void TestFormatSettings::shortDate()
{
    QFETCH(QString, pattern);
    QFETCH(QChar, separator);
    QFETCH(QDate, date);
    FormatSettings fs = br();
    fs.shortDateFormat = pattern;
    fs.dateSeparator = separator;
    QTEST(Format::shortDate(date, fs), "expected");
}

// Only the settings' decimal separator is accepted, with no grouping. A sign, an exponent and
// blanks around the number are allowed, but words, hex and inner blanks are not. Exponents that
// overflow, or that underflow to zero, are rejected too.
void TestFormatSettings::parseNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("expected");
    auto ok = [](const char *name, const char *text, double v) {
        QTest::newRow(name) << QString::fromUtf8(text) << true << v;
    };
    // A rejected row still needs a value in the expected column; 0.0 is never compared.
    auto bad = [](const char *name, const char *text) {
        QTest::newRow(name) << QString::fromUtf8(text) << false << 0.0;
    };
    ok("decimal", "1234,5", 1234.5);
    ok("blanks and sign", "  -2,5 ", -2.5);
    ok("plus", "+3", 3);
    ok("no integer digits", ",5", 0.5);
    ok("no fraction digits", "5,", 5);
    ok("leading zeros", "007", 7);
    ok("exponent", "1e3", 1000);
    ok("exponent with decimals", "1,5E-7", 1.5e-7);
    ok("exponent with plus", "2E+2", 200);
    ok("sixteen digits", "0,1234567890123456", 0.1234567890123456);
    bad("empty", "");
    bad("blanks", "   ");
    bad("lone minus", "-");
    bad("lone plus", "+");
    bad("lone separator", ",");
    bad("open exponent", "1e");
    bad("open exponent sign", "1e+");
    bad("exponent only", "e5");
    bad("grouping dot", "1.234");
    bad("grouped with decimals", "1.234,5");
    bad("two separators", "1,2,3");
    bad("inner blank", "1 000");
    bad("letters", "abc");
    bad("trailing letter", "12a");
    bad("double sign", "--1");
    bad("overflow", "1e999");
    bad("underflow", "1e-999");
    bad("infinity word", "inf");
    bad("nan word", "nan");
    bad("hex", "0x10");
    bad("decimal exponent", "1,5e2,5");
}

void TestFormatSettings::parseNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, expected);
    const std::optional<double> v = Format::parseNumber(text, br());
    QCOMPARE(v.has_value(), valid);
    if (valid)
        QCOMPARE(*v, expected);
}

// Day, month and year are split on slash, dash or dot, with blanks allowed only around the whole.
// Day and month take one or two digits and the year two or four. Two-digit years 00 to 49 go to
// 20xx and 50 to 99 go to 19xx, and without a year the current one is used.
void TestFormatSettings::parseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected"); // invalid: not a date
    const QDate d(2013, 3, 5);
    const QDate none;
    auto row = [](const char *name, const char *text, QDate expected) {
        QTest::newRow(name) << QString::fromUtf8(text) << expected;
    };
    row("padded", "05/03/2013", d);
    row("short fields", "5/3/2013", d);
    row("dashes and blanks", " 05-03-2013 ", d);
    row("dots", "05.03.2013", d);
    row("two-digit year", "05/03/13", d);
    row("window top", "05/03/49", QDate(2049, 3, 5));
    row("window bottom", "05/03/50", QDate(1950, 3, 5));
    row("last century", "05/03/99", QDate(1999, 3, 5));
    row("leap day", "29/02/2012", QDate(2012, 2, 29));
    // Built at run time because the missing year is taken as the current one.
    row("day and month", "05/03", QDate(QDate::currentDate().year(), 3, 5));
    row("no such day", "31/02/2013", none);
    row("no leap day", "29/02/2013", none);
    row("day zero", "00/03/2013", none);
    row("month 13", "05/13/2013", none);
    row("year zero", "05/03/0000", none);
    row("three-digit year", "05/03/213", none);
    row("five-digit year", "05/03/20133", none);
    row("three-digit day", "005/03/2013", none);
    row("trailing separator", "05/03/2013/", none);
    row("four fields", "05/03/2013/1", none);
    row("blank separators", "05 03 2013", none);
    row("trailing letter", "05/03/2013x", none);
    row("empty", "", none);
    row("day alone", "5", none);
    row("day and separator", "05/", none);
    row("missing day", "/03/2013", none);
    row("missing month", "05//2013", none);
}

void TestFormatSettings::parseDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    const std::optional<QDate> d = Format::parseDate(text, br());
    // An invalid expected date marks a row that must not parse.
    QCOMPARE(d.has_value(), expected.isValid());
    if (d)
        QCOMPARE(*d, expected);
}

void TestFormatSettings::otherLocales_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("positive");
    QTest::addColumn<QString>("negative");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("general");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("typedNumber"); // reads as 1234.5
    QTest::addColumn<QString>("typedDate");   // reads as 5 March 2013
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                           << QStringLiteral("$1,234.56") << QStringLiteral("($1,234.56)")
                           << QStringLiteral("1,234.50") << QStringLiteral("1234.5")
                           << QStringLiteral("03/05/2013") << QStringLiteral("1234.5")
                           << QStringLiteral("3/5/13");
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany)
                           << QStringLiteral("1.234,56 €") << QStringLiteral("-1.234,56 €")
                           << QStringLiteral("1.234,50") << QStringLiteral("1234,5")
                           << QStringLiteral("05.03.2013") << QStringLiteral("1234,5")
                           << QStringLiteral("5.3.2013");
    QTest::newRow("nl_NL") << QLocale(QLocale::Dutch, QLocale::Netherlands)
                           << QStringLiteral("€ 1.234,56") << QStringLiteral("(€ 1.234,56)")
                           << QStringLiteral("1.234,50") << QStringLiteral("1234,5")
                           << QStringLiteral("05-03-2013") << QStringLiteral("1234,5")
                           << QStringLiteral("05/03/2013");
    // Yen has no decimals; the date starts with the year.
    QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan)
                           << QStringLiteral("￥1,235") << QStringLiteral("(￥1,235)")
                           << QStringLiteral("1,234.50") << QStringLiteral("1234.5")
                           << QStringLiteral("2013/03/05") << QStringLiteral("1234.5")
                           << QStringLiteral("13/3/5");
}

void TestFormatSettings::otherLocales()
{
    QFETCH(QLocale, locale);
    const FormatSettings fs = FormatSettings::fromLocale(locale);
    QTEST(Format::money(1234.56, fs), "positive");
    QTEST(Format::money(-1234.56, fs), "negative");
    QTEST(Format::decimal(1234.5, fs), "decimal");
    QTEST(Format::general(1234.5, fs), "general");
    QTEST(Format::shortDate(QDate(2013, 3, 5), fs), "date");
    QFETCH(QString, typedNumber);
    QCOMPARE(Format::parseNumber(typedNumber, fs), std::optional<double>(1234.5));
    QFETCH(QString, typedDate);
    QCOMPARE(Format::parseDate(typedDate, fs), std::optional<QDate>(QDate(2013, 3, 5)));
}

void TestFormatSettings::cLocaleAndBrazilGiveBrazilian()
{
    const QString brazilian = describe(FormatSettings::brazilian());
    QCOMPARE(brazilian, QStringLiteral("pt_BR|,|.|R$|2|9|2|dd/MM/yyyy|/"));
    // Both spellings of the C locale, and pt_BR itself, must produce the Brazilian settings field
    // for field.
    QCOMPARE(describe(FormatSettings::fromLocale(QLocale::c())), brazilian);
    QCOMPARE(describe(FormatSettings::fromLocale(QLocale(QLocale::C, QLocale::AnyTerritory))), brazilian);
    QCOMPARE(describe(FormatSettings::fromLocale(QLocale(QLocale::Portuguese, QLocale::Brazil))), brazilian);
}

void TestFormatSettings::roundTrips_data()
{
    QTest::addColumn<QLocale>("locale");
    // Locales that differ in separators, currency placement and date order; each must read back
    // its own output.
    const QLocale locales[] = {
        QLocale(QLocale::Portuguese, QLocale::Brazil), QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::French, QLocale::France), QLocale(QLocale::Swedish, QLocale::Sweden),
        QLocale(QLocale::Hungarian, QLocale::Hungary), QLocale(QLocale::Korean, QLocale::SouthKorea),
        QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::Persian, QLocale::Iran)};
    for (const QLocale &l : locales)
        QTest::newRow(qPrintable(l.name())) << l;
}

// Whatever the locale, what is shown reads back as the value shown, and a
// negative amount shows a sign or parentheses.
void TestFormatSettings::roundTrips()
{
    QFETCH(QLocale, locale);
    const FormatSettings fs = FormatSettings::fromLocale(locale);
    for (double v : {0.0, 2.0, -2.5, 1234.5, 1.0 / 3.0, 0.0001, 1e-5, 1.5e-7, 1e15, 2.5e20,
                     999999999999999.0, 0.1 + 0.2, -123456789.123456789}) {
        const QString text = Format::general(v, fs);
        // general keeps 15 digits, so the text reads back as round15(v), not v:
        // -123456789.123456789 comes back as -123456789.123457.
        QCOMPARE(Format::parseNumber(text, fs), std::optional<double>(round15(v)));
    }
    // The 2049 and 1950 dates sit at the two ends of the two-digit year window, so they read back
    // correctly even in a locale whose short date writes only two year digits.
    for (const QDate &d : {QDate(2013, 3, 5), QDate(1899, 12, 30), QDate(2049, 12, 31), QDate(1950, 1, 1)}) {
        const QString text = Format::shortDate(d, fs);
        QCOMPARE(Format::parseDate(text, fs), std::optional<QDate>(d));
    }
    const QString negative = Format::money(-1.0, fs);
    QVERIFY2(negative.contains(QLatin1Char('-')) || negative.contains(QLatin1Char('(')), qPrintable(negative));
    QVERIFY(negative.contains(fs.currencyString));
    QVERIFY(!Format::money(1.0, fs).contains(QLatin1Char('-')));
}

void TestFormatSettings::globalCanBeReplaced()
{
    // Nothing in this program sets the global before this test, so it starts from the system
    // settings; the test puts the Brazilian settings back when it is done.
    QCOMPARE(describe(FormatSettings::global()), describe(FormatSettings::fromSystem()));
    const FormatSettings fs = FormatSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    FormatSettings::setGlobal(fs);
    QCOMPARE(describe(FormatSettings::global()), describe(fs));
    FormatSettings::setGlobal(FormatSettings::brazilian());
    QCOMPARE(describe(FormatSettings::global()), describe(FormatSettings::brazilian()));
}

// No application object is created; none of these tests needs one.
QTEST_APPLESS_MAIN(TestFormatSettings)
#include "tst_FormatSettings.moc"
