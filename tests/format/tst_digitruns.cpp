// SPDX-License-Identifier: GPL-3.0-or-later
// The bound on the digits an amount writes together, which lets the
// preview's search skip writing amounts for a longer run of digits: it must
// hold for every value the amounts are written for.
#include "format/FormatSettings.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestDigitRuns : public QObject {
    Q_OBJECT
private slots:
    void longestDigitRun_data();
    void longestDigitRun();
    void amountsStayWithinTheBound_data();
    void amountsStayWithinTheBound();
};

// Each row pairs a text with the length of its longest run of consecutive digits, so a text
// without digits gives 0.
void TestDigitRuns::longestDigitRun_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("run");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("no digits") << QStringLiteral("Nada disso") << 0;
    // The dot and the comma split the amount into runs of 1, 3 and 2 digits, so the longest run is
    // 3.
    QTest::newRow("grouped amount") << QStringLiteral("R$ 1.234,56") << 3;
    QTest::newRow("digits only") << QStringLiteral("9999999") << 7;
    QTest::newRow("longest last") << QStringLiteral("12-34567") << 5;
    // Only ASCII 0-9 count, so the digits of other scripts after the 1 end its run and the result
    // is 1.
    QTest::newRow("other scripts' digits do not count") << QStringLiteral("1\u0661\u0662\uff13") << 1;
}

void TestDigitRuns::longestDigitRun()
{
    QFETCH(QString, text);
    QFETCH(int, run);
    QCOMPARE(Format::longestDigitRun(text), run);
}

void TestDigitRuns::amountsStayWithinTheBound_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("bounded");
    QTest::newRow("Brazilian Portuguese") << QStringLiteral("pt_BR") << true;
    QTest::newRow("English") << QStringLiteral("en_US") << true;
    QTest::newRow("Swiss German") << QStringLiteral("de_CH") << true;
    QTest::newRow("Hindi (Indian grouping)") << QStringLiteral("hi_IN") << true;
}

void TestDigitRuns::amountsStayWithinTheBound()
{
    QFETCH(QString, locale);
    QFETCH(bool, bounded);
    // pt_BR takes the program's own Brazilian settings, and every other locale is read from
    // QLocale.
    const FormatSettings fs = locale == QLatin1String("pt_BR") ? FormatSettings::brazilian()
                                                               : FormatSettings::fromLocale(QLocale(locale));
    // Edge values are both zeros, amounts that round up into a new digit or group (0.995, 999.995,
    // 99999999.995), the largest and smallest doubles, NaN and both infinities.
    const double values[] = {0.0, -0.0, 0.005, 0.995, 9.999, 999.0, 999.995, 1000.0, -1234.5678, 1234567.891,
                             99999999.995, 123456789012345.0, -1e15, 1e20, 1.7976931348623157e308, 5e-324,
                             std::nan(""), HUGE_VAL, -HUGE_VAL};
    QCOMPARE(Format::decimalDigitRunBound(fs) >= 0, bounded);
    // Decimal counts of -1 and 25 lie outside the usual range and must still keep to the bound.
    for (int decimals : {-1, 0, 2, 4, 7, 25}) {
        const int bound = Format::moneyDigitRunBound(fs, decimals);
        QCOMPARE(bound >= 0, bounded);
        for (double v : values) {
            const QString text = Format::money(v, fs, decimals);
            // A negative bound means no limit, so the run is not checked then; on failure the
            // offending text is printed.
            QVERIFY2(bound < 0 || Format::longestDigitRun(text) <= bound, qPrintable(text));
        }
    }
    const int bound = Format::decimalDigitRunBound(fs);
    for (double v : values) {
        const QString text = Format::decimal(v, fs);
        QVERIFY2(bound < 0 || Format::longestDigitRun(text) <= bound, qPrintable(text));
    }
    // A longer run of digits is written only where there is no grouping.
    FormatSettings ungrouped = fs;
    // A null QChar removes the thousands separator.
    ungrouped.thousandSeparator = QChar();
    QCOMPARE(Format::moneyDigitRunBound(ungrouped), -1);
    QCOMPARE(Format::decimalDigitRunBound(ungrouped), -1);
    // Without grouping, the seven integer digits of 1234567 come out together, a run longer than
    // 3, which is why the bound is -1 here.
    QVERIFY(Format::longestDigitRun(Format::decimal(1234567.0, ungrouped)) > 3);
}

QTEST_GUILESS_MAIN(TestDigitRuns)
#include "tst_digitruns.moc"
