// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers of the calc table, both ways: the literal written, 15-digit
// rounding, and the number read back from a stored text.

#include "tests/store/ValueCodecTest.h"

class TestValueCodec : public QObject {
    Q_OBJECT

private slots:
    void numberLiteral_data();
    void numberLiteral();
    void round15_data();
    void round15();
    void numbersAgreeWithTheirLiterals();
    void round15AgreesWithTheDigitsRoute();
    void numberFromText_data();
    void numberFromText();
};

void TestValueCodec::numberLiteral_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("literal");

    QTest::newRow("integer") << 2.0 << QStringLiteral("2");
    QTest::newRow("half") << 0.5 << QStringLiteral("0.5");
    QTest::newRow("decimal") << 1234.5 << QStringLiteral("1234.5");
    QTest::newRow("negative") << -2.5 << QStringLiteral("-2.5");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0");
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
    QTest::newRow("trailing zeros of an integer") << 1200.0 << QStringLiteral("1200");
    QTest::newRow("smallest plain") << 0.0001 << QStringLiteral("0.0001");
    QTest::newRow("plain small") << 0.00012345 << QStringLiteral("0.00012345");
    QTest::newRow("first scientific below") << 0.00001 << QStringLiteral("1E-5");
    QTest::newRow("scientific with decimals") << 1.5e-7 << QStringLiteral("1.5E-7");
    QTest::newRow("fifteen nines") << 999999999999999.0 << QStringLiteral("999999999999999");
    QTest::newRow("ten to the fourteen") << 1e14 << QStringLiteral("100000000000000");
    QTest::newRow("first scientific above") << 1e15 << QStringLiteral("1E15");
    QTest::newRow("large") << 2.5e20 << QStringLiteral("2.5E20");
    QTest::newRow("huge") << 1e308 << QStringLiteral("1E308");
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << QStringLiteral("0.3");
    QTest::newRow("0.1 + 0.7") << 0.1 + 0.7 << QStringLiteral("0.8");
    QTest::newRow("a third") << 1.0 / 3.0 << QStringLiteral("0.333333333333333");
    QTest::newRow("minus two thirds") << -2.0 / 3.0 << QStringLiteral("-0.666666666666667");
    QTest::newRow("eighteen digits") << 123456789012345678.0 << QStringLiteral("1.23456789012346E17");
    QTest::newRow("sixteen digits integer") << 1234567890123456.0 << QStringLiteral("1.23456789012346E15");
    QTest::newRow("rounding carries to next power") << 0.99999999999999994 << QStringLiteral("1");
    QTest::newRow("carry leaves plain range") << 999999999999999.9 << QStringLiteral("1E15");
    QTest::newRow("smallest subnormal") << 5e-324 << QStringLiteral("4.94065645841247E-324");
    // The engine reads the 15-digit rounding of DBL_MAX as infinity.
    QTest::newRow("largest double stays finite") << DBL_MAX << QStringLiteral("1.79769313486231E308");
    QTest::newRow("most negative double") << -DBL_MAX << QStringLiteral("-1.79769313486231E308");
    QTest::newRow("NaN has no value") << NaN << QStringLiteral("NULL");
    QTest::newRow("infinity") << Inf << QStringLiteral("9e999");
    QTest::newRow("minus infinity") << -Inf << QStringLiteral("-9e999");
}

void TestValueCodec::numberLiteral()
{
    QFETCH(double, value);
    QFETCH(QString, literal);
    QCOMPARE(ValueCodec::numberLiteral(value), literal);
}

void TestValueCodec::round15_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");

    QTest::newRow("short value unchanged") << 1234.5 << 1234.5;
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << 0.3;
    QTest::newRow("a third") << 1.0 / 3.0 << 0.333333333333333;
    QTest::newRow("eighteen digits") << 123456789012345678.0 << 1.23456789012346e17;
    QTest::newRow("negative") << -2.0 / 3.0 << -0.666666666666667;
    QTest::newRow("carry") << 0.99999999999999994 << 1.0;
    QTest::newRow("subnormal") << 1.234567890123456789e-310 << 1.23456789012346e-310;
    QTest::newRow("largest double") << DBL_MAX << MaxLiteral;
    // Exact halves at the sixteenth digit go to the even fifteenth, as %.14e.
    QTest::newRow("tie, odd digit rounds up") << 123456789012345.5 << 123456789012346.0;
    QTest::newRow("tie, even digit stays") << 123456789012344.5 << 123456789012344.0;
    QTest::newRow("tie among decimals") << 12345678901234.25 << 12345678901234.2;
    QTest::newRow("seventeen digits") << 4170.5588000000007 << 4170.5588;
    QTest::newRow("carry just below 1e15") << 999999999999999.9 << 1e15;
    QTest::newRow("carry just below 1e-8") << 9.999999999999999e-9 << 1e-8;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("negative zero") << -0.0 << -0.0;
    QTest::newRow("infinity") << Inf << Inf;
    QTest::newRow("minus infinity") << -Inf << -Inf;
    QTest::newRow("NaN") << NaN << NaN;
}

void TestValueCodec::round15()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    const double got = ValueCodec::round15(value);
    QVERIFY2(sameDouble(got, rounded), describe(got, rounded).constData());
}

// For many doubles of every kind: the 15-digit rounding is what the C
// library makes of "%.14e", the literal reads back as that rounding, and
// writing the rounding again gives the same literal.
void TestValueCodec::numbersAgreeWithTheirLiterals()
{
    QRandomGenerator rng(20130305);
    for (int i = 0; i < 30000; ++i) {
        double v = 0;
        switch (i % 4) {
        case 0: { // any bit pattern
            const quint64 bits = rng.generate64();
            std::memcpy(&v, &bits, sizeof v);
            break;
        }
        case 1: // prices and quotes with a few decimals
            v = double(rng.bounded(100000000)) / 100.0;
            break;
        case 2: // results of arithmetic
            v = double(rng.bounded(1, 100000)) / double(rng.bounded(1, 1000)) * 1.1;
            break;
        default: // near powers of ten, where the notation switches
            v = std::pow(10.0, rng.bounded(-330, 309)) * (1.0 - rng.generateDouble() * 1e-15);
            break;
        }
        if (!std::isfinite(v) || v == 0.0)
            continue;

        const double rounded = ValueCodec::round15(v);
        const double expected = libcRound15(v);
        QVERIFY2(sameDouble(rounded, expected), describe(rounded, expected).constData());

        const QString literal = ValueCodec::numberLiteral(v);
        const QByteArray bytes = literal.toLatin1();
        const double read = ValueCodec::numberFromText(bytes);
        QVERIFY2(sameDouble(read, rounded), (literal.toLatin1() + ": " + describe(read, rounded)).constData());
        QVERIFY2(sameDouble(std::strtod(bytes.constData(), nullptr), rounded), bytes.constData());
        QCOMPARE(ValueCodec::numberLiteral(rounded), literal);
        QVERIFY2(sameDouble(ValueCodec::round15(rounded), rounded), bytes.constData());
    }
}

// The 15-digit rounding through its digits, as it was always made: %.14e
// by std::to_chars, read back by std::from_chars. The rounding in integer
// arithmetic must give the same double for every input, bit for bit.
double digitsRound15(double v)
{
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    double r = 0;
    // Past the largest double: the largest 15-digit literal, as round15 gives.
    if (std::from_chars(buf, res.ptr, r).ec == std::errc::result_out_of_range)
        return std::copysign(MaxLiteral, v);
    return r;
}

void TestValueCodec::round15AgreesWithTheDigitsRoute()
{
    QRandomGenerator rng(17);
    const auto check = [](double v) {
        if (!std::isfinite(v))
            return true;
        const double got = ValueCodec::round15(v);
        const double viaDigits = digitsRound15(v);
#ifdef Q_OS_WIN
        // Windows' C library does not convert every extreme exactly (it
        // misses the last digit of some tiny values): the digits decide.
        const double viaLibc = viaDigits;
#else
        const double viaLibc = libcRound15(v);
#endif
        if (sameDouble(got, viaDigits) && sameDouble(got, viaLibc))
            return true;
        qWarning("%.17g: got %.17g, digits %.17g, libc %.17g", v, got, viaDigits, viaLibc);
        return false;
    };
    // Edges of every range: powers of ten and two and their neighbours,
    // subnormals, the extremes.
    std::vector<double> edges = {DBL_MIN, DBL_TRUE_MIN, DBL_MAX, 1e-8, 1e15, 2e-9, 7.450580596923828e-9,
                                 1.125899906842624e15, 9.007199254740992e15};
    for (int e = -330; e <= 308; ++e)
        edges.push_back(std::pow(10.0, e));
    for (int e = -1074; e <= 1023; ++e)
        edges.push_back(std::ldexp(1.0, e));
    for (const double edge : edges) {
        double v = edge;
        for (int i = 0; i < 4; ++i)
            v = std::nextafter(v, 0.0);
        for (int i = 0; i < 9; ++i, v = std::nextafter(v, Inf)) {
            QVERIFY(check(v));
            QVERIFY(check(-v));
        }
    }
    for (int i = 0; i < 400000; ++i) {
        double v = 0;
        char text[40];
        switch (i % 5) {
        case 0: { // any bit pattern
            const quint64 bits = rng.generate64();
            std::memcpy(&v, &bits, sizeof v);
            break;
        }
        case 1: // any mantissa, an exponent where stored values lie
            v = std::ldexp(1.0 + rng.generateDouble(), rng.bounded(-40, 60));
            break;
        case 2: // seventeen digits, as other programs write them
            std::snprintf(text, sizeof text, "%.16e", std::ldexp(1.0 + rng.generateDouble(), rng.bounded(-40, 60)));
            v = std::strtod(text, nullptr);
            break;
        case 3: { // right at and around a half of the fifteenth digit
            const double q = double(100000000000000LL + qint64(rng.generate64() % 900000000000000ULL));
            std::snprintf(text, sizeof text, "%.0f5e%d", q, rng.bounded(-30, 2));
            v = std::nextafter(std::strtod(text, nullptr), rng.bounded(2) ? Inf : -Inf);
            if (rng.bounded(3) == 0)
                v = std::strtod(text, nullptr);
            break;
        }
        default: // subnormals
            v = std::ldexp(rng.generateDouble(), -1022);
            break;
        }
        QVERIFY(check(i % 2 ? v : -v));
    }
}

void TestValueCodec::numberFromText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("value");

    // What the engine renders for REALs and integers.
    QTest::newRow("real two") << QByteArray("2.0") << 2.0;
    QTest::newRow("integer") << QByteArray("5") << 5.0;
    QTest::newRow("negative") << QByteArray("-2.5") << -2.5;
    QTest::newRow("large real") << QByteArray("1.5e+20") << 1.5e20;
    QTest::newRow("small real") << QByteArray("1.0e-05") << 1e-5;
    QTest::newRow("exponent") << QByteArray("1e5") << 100000.0;
    QTest::newRow("capital exponent") << QByteArray("1.5E-7") << 1.5e-7;
    QTest::newRow("a third") << QByteArray("0.333333333333333") << 0.333333333333333;
    QTest::newRow("more than 15 digits") << QByteArray("0.1234567890123456789") << 0.123456789012346;
    QTest::newRow("trailing blanks") << QByteArray("5 ") << 5.0;

    // Starts like a number but is not one: 0, never null.
    QTest::newRow("comma decimal") << QByteArray("12,5") << 0.0;
    QTest::newRow("two points") << QByteArray("1.2.3") << 0.0;
    QTest::newRow("minus alone") << QByteArray("-") << 0.0;
    QTest::newRow("double minus") << QByteArray("--5") << 0.0;
    QTest::newRow("exponent without digits") << QByteArray("5e") << 0.0;
    QTest::newRow("unit after number") << QByteArray("12kg") << 0.0;
    QTest::newRow("engine's minus infinity") << QByteArray("-Inf") << 0.0;
    QTest::newRow("overflow") << QByteArray("1e999") << 0.0;
    QTest::newRow("negative overflow") << QByteArray("-1e999") << 0.0;
    QTest::newRow("underflow") << QByteArray("1e-400") << 0.0;

    // Starts with something else: read from the first digit or "-".
    QTest::newRow("money") << QByteArray("R$ 1.234,56") << 1234.56;
    QTest::newRow("money with millions") << QByteArray("R$ 1.234.567,5") << 1234567.5;
    QTest::newRow("comma only") << QByteArray("US$ 12,5") << 12.5;
    QTest::newRow("point only") << QByteArray("US$ 12.5") << 12.5;
    QTest::newRow("leading blank") << QByteArray(" 5") << 5.0;
    QTest::newRow("plus sign") << QByteArray("+5") << 5.0;
    QTest::newRow("minus after letter") << QByteArray("x-5") << -5.0;
    QTest::newRow("two commas") << QByteArray("R$ 1,234,5") << 0.0;
    QTest::newRow("remainder not a number") << QByteArray("abc 12 kg") << 0.0;
    QTest::newRow("letters only") << QByteArray("abc") << 0.0;
    QTest::newRow("engine's infinity") << QByteArray("Inf") << 0.0;
    QTest::newRow("empty") << QByteArray("") << 0.0;
    QTest::newRow("long money") << QByteArray("R$ 1" + QByteArray(200, '0') + ",5") << 1e200;
}

void TestValueCodec::numberFromText()
{
    QFETCH(QByteArray, text);
    QFETCH(double, value);
    const double got = ValueCodec::numberFromText(text);
    QVERIFY2(sameDouble(got, value), describe(got, value).constData());
}

QTEST_GUILESS_MAIN(TestValueCodec)
#include "tst_valuecodec.moc"
