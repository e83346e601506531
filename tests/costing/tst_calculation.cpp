// SPDX-License-Identifier: GPL-3.0-or-later
#include "costing/Calculation.h"
#include "tests/costing/OpenRecordSet.h"

#include <QHash>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Inputs of the worked example.
QVariantMap workedExample()
{
    // Worked through: gold (750 + 50) × 100 / 1000 × 2 + 10 + 5 = 175, silver 900 / 1000 × 2 + 15
    // = 16.8, rhodium 250 / 1000 × 2 + 15 = 15.5; each sale price is twice its cost.
    return {
        {QStringLiteral("CotacaoOuro"), 100.0},
        {QStringLiteral("CotacaoPrata"), 900.0},
        {QStringLiteral("CotacaoRodio"), 250.0},
        {QStringLiteral("Milesimo"), 750.0},
        {QStringLiteral("MaoObra"), 50.0},
        {QStringLiteral("PesoPeca"), 2.0},
        {QStringLiteral("PrecoPeca"), 10.0},
        {QStringLiteral("ValorAdicional"), 5.0},
        {QStringLiteral("MargemLucro"), 2.0},
    };
}

// `m` comes by value, so the caller's map is untouched; a name that is not present is simply
// skipped.
QVariantMap without(QVariantMap m, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        m.remove(QLatin1String(n));
    return m;
}

// Values in `changes` overwrite those in `m`. A null QVariant is kept as an entry, so writeFields
// clears that field.
QVariantMap with(QVariantMap m, const QVariantMap &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

// The expected values of the six derived fields; a null QVariant means the field must be null.
QVariantMap derived(const QVariant &custoOuro, const QVariant &vendaOuro,
                    const QVariant &custoPrata, const QVariant &vendaPrata,
                    const QVariant &custoRodio, const QVariant &vendaRodio)
{
    return {
        {QStringLiteral("CustoOuro"), custoOuro},
        {QStringLiteral("VendaOuro"), vendaOuro},
        {QStringLiteral("CustoPrata"), custoPrata},
        {QStringLiteral("VendaPrata"), vendaPrata},
        {QStringLiteral("CustoRodio"), custoRodio},
        {QStringLiteral("VendaRodio"), vendaRodio},
    };
}

// An invalid QVariant: writeFields clears the field, and mismatches expects null.
const QVariant null;

// A name missing from the map reads as 0, because an invalid QVariant converts to 0.0.
double in(const QVariantMap &m, const char *name)
{
    return m.value(QLatin1String(name)).toDouble();
}

// The same formulas in plain double arithmetic, to show that a case really
// tells the two apart.
double plainDoubleCost(const QVariantMap &m, const QString &block)
{
    const double rest = in(m, "PesoPeca");
    // Gold folds fineness plus labour into the quote; any other block name takes the silver
    // formula.
    if (block == QLatin1String("gold")) {
        const double a = in(m, "Milesimo") + in(m, "MaoObra");
        return a * in(m, "CotacaoOuro") / 1000.0 * rest + in(m, "PrecoPeca") + in(m, "ValorAdicional");
    }
    return in(m, "CotacaoPrata") / 1000.0 * rest + in(m, "PrecoPeca") + in(m, "ValorAdicional");
}

} // namespace

class TestCalculation : public QObject {
    Q_OBJECT
private slots:
    void calculates_data();
    void calculates();
    void browseStateChangesNothing();
    void closedRecordSetIsLeftAlone();
    void overflowStopsTheCalculation_data();
    void overflowStopsTheCalculation();
    void extendedPrecision_data();
    void extendedPrecision();
    void salePriceComesFromTheRoundedCost();
    void divisorAndOrderOfTheGoldProduct_data();
    void divisorAndOrderOfTheGoldProduct();
};

// Rows use the worked example. A quote entered as 0 still counts: 800 × 0 / 1000 × 2 + 15 = 15.
// With fineness missing, labour alone gives 50 × 100 / 1000 × 2 + 15 = 25. With no margin, the
// costs stay and the sales become 0.
void TestCalculation::calculates_data()
{
    QTest::addColumn<QVariantMap>("inputs");
    QTest::addColumn<QVariantMap>("thenChange"); // applied after a first run, then run again
    QTest::addColumn<QVariantMap>("expected");

    const QVariantMap w = workedExample();
    QTest::newRow("worked example") << w << QVariantMap()
                                    << derived(175.0, 350.0, 16.8, 33.6, 15.5, 31.0);
    QTest::newRow("only the silver quote")
        << without(w, {"CotacaoOuro", "CotacaoRodio"}) << QVariantMap()
        << derived(null, null, 16.8, 33.6, null, null);
    QTest::newRow("no quote at all")
        << without(w, {"CotacaoOuro", "CotacaoPrata", "CotacaoRodio"}) << QVariantMap()
        << derived(null, null, null, null, null, null);
    QTest::newRow("gold quote entered as 0")
        << with(w, {{QStringLiteral("CotacaoOuro"), 0.0}}) << QVariantMap()
        << derived(15.0, 30.0, 16.8, 33.6, 15.5, 31.0);
    QTest::newRow("fineness and labour null")
        << without(w, {"Milesimo", "MaoObra"}) << QVariantMap()
        << derived(15.0, 30.0, 16.8, 33.6, 15.5, 31.0);
    QTest::newRow("labour alone adds to the fineness")
        << without(w, {"Milesimo"}) << QVariantMap()
        << derived(25.0, 50.0, 16.8, 33.6, 15.5, 31.0);
    QTest::newRow("margin null")
        << without(w, {"MargemLucro"}) << QVariantMap()
        << derived(175.0, 0.0, 16.8, 0.0, 15.5, 0.0);
    // Weight −2 and price −10: gold 80 × −2 − 10 + 5 = −165, silver −1.8 − 5 = −6.8, rhodium −0.5
    // − 5 = −5.5.
    QTest::newRow("negative inputs")
        << with(w, {{QStringLiteral("PesoPeca"), -2.0}, {QStringLiteral("PrecoPeca"), -10.0}}) << QVariantMap()
        << derived(-165.0, -330.0, -6.8, -13.6, -5.5, -11.0);
    // On the second run with weight 4, gold gives 320 + 15 = 335 and silver 3.6 + 15 = 18.6.
    // Rhodium keeps its first-run 15.5 and 31, since clearing its quote leaves its old results in
    // place.
    QTest::newRow("quote cleared after a calculation")
        << w << QVariantMap{{QStringLiteral("CotacaoRodio"), null}, {QStringLiteral("PesoPeca"), 4.0}}
        << derived(335.0, 670.0, 18.6, 37.2, 15.5, 31.0);
    // A margin of 4 scales only the sale prices: 700, 67.2 and 62.
    QTest::newRow("input changed after a calculation")
        << w << QVariantMap{{QStringLiteral("MargemLucro"), 4.0}}
        << derived(175.0, 700.0, 16.8, 67.2, 15.5, 62.0);
}

void TestCalculation::calculates()
{
    QFETCH(QVariantMap, inputs);
    QFETCH(QVariantMap, thenChange);
    QFETCH(QVariantMap, expected);

    OpenRecordSet s;
    s.open();
    s.rs.insert();
    writeFields(s.rs, inputs);
    CalculateCostsAndPrices(s.rs);
    if (!thenChange.isEmpty()) {
        writeFields(s.rs, thenChange);
        CalculateCostsAndPrices(s.rs);
    }
    const QString diff = mismatches(s.rs, expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The calculation edits the record in place and never posts it, so the set is still in Insert.
    QCOMPARE(s.rs.state(), DataSetState::Insert);
}

// The stored CustoOuro and VendaOuro of 1 differ from the 175 and 350 the inputs would give, so a
// write of any kind would show.
void TestCalculation::browseStateChangesNothing()
{
    OpenRecordSet s;
    // Stored derived values that do not follow from the inputs: a run that
    // wrote anything would change them.
    s.db.insertRow(QStringLiteral("CotacaoOuro, CotacaoPrata, CotacaoRodio, Milesimo, MaoObra, PesoPeca, "
                                  "PrecoPeca, ValorAdicional, MargemLucro, CustoOuro, VendaOuro"),
                   QStringLiteral("100, 900, 250, 750, 50, 2, 10, 5, 2, 1, 1"));
    s.open();
    const CostRecord before = s.rs.current();

    try {
        CalculateCostsAndPrices(s.rs);
    } catch (...) {
        QFAIL("the calculation let a failure out");
    }
    QCOMPARE(s.rs.state(), DataSetState::Browse);
    // Nothing may be written or queued while the set is in Browse.
    QVERIFY(s.rs.current() == before);
    QCOMPARE(s.rs.pendingCount(), 0);
}

// A record set that was never opened: the call must neither throw nor open it.
void TestCalculation::closedRecordSetIsLeftAlone()
{
    RecordSet rs;
    try {
        CalculateCostsAndPrices(rs);
    } catch (...) {
        QFAIL("the calculation let a failure out");
    }
    QVERIFY(!rs.active());
}

void TestCalculation::overflowStopsTheCalculation_data()
{
    QTest::addColumn<QVariantMap>("inputs");
    QTest::addColumn<QVariantMap>("expected");

    // Every derived field holds 7 before the run; 7 afterwards means untouched.
    const QVariant kept = 7.0;
    const QVariantMap w = workedExample();
    QTest::newRow("gold cost")
        << with(w, {{QStringLiteral("Milesimo"), 1e300}, {QStringLiteral("CotacaoOuro"), 1e300}})
        << derived(kept, kept, kept, kept, kept, kept);
    // 175 × 1e307 overflows only the sale, so the gold cost is still written; that the silver and
    // rhodium blocks keep 7 shows the calculation stops at the first overflow.
    QTest::newRow("gold sale price")
        << with(w, {{QStringLiteral("MargemLucro"), 1e307}})
        << derived(175.0, kept, kept, kept, kept, kept);
    // 1.7e308 / 1000 × 2000 = 3.4e308, past the largest double; gold, which is done first, gets
    // 800 × 0.1 × 2000 + 15 = 160015.
    QTest::newRow("silver cost")
        << with(w, {{QStringLiteral("CotacaoPrata"), 1.7e308}, {QStringLiteral("PesoPeca"), 2000.0}})
        << derived(160015.0, 320030.0, kept, kept, kept, kept);
    // 2^1023 / 1000 * 1000 (+ 15) comes back to 2^1023, whose double is out of range.
    QTest::newRow("rhodium sale price")
        << with(w, {{QStringLiteral("CotacaoRodio"), std::ldexp(1.0, 1023)}, {QStringLiteral("PesoPeca"), 1000.0}})
        << derived(80015.0, 160030.0, 915.0, 1830.0, std::ldexp(1.0, 1023), kept);

    // At the edge: the largest double plus less than half its last unit still
    // rounds to the largest double; plus a whole unit does not fit.
    const double largest = std::numeric_limits<double>::max();
    const QVariantMap edge = with(w, {{QStringLiteral("CotacaoRodio"), largest}, {QStringLiteral("PesoPeca"), 1000.0}, {QStringLiteral("MargemLucro"), 1.0}});
    // The last unit of the largest double is 2^971, so 2^969 is below half a unit and 2^971 is a
    // whole one. With margin 1 each sale equals its cost, and in the gold and silver results the
    // price swamps everything else.
    const double below = std::ldexp(1.0, 969), above = std::ldexp(1.0, 971);
    QTest::newRow("rhodium cost just inside the range")
        << with(edge, {{QStringLiteral("PrecoPeca"), below}})
        << derived(below, below, below, below, largest, largest);
    QTest::newRow("rhodium cost just beyond the range")
        << with(edge, {{QStringLiteral("PrecoPeca"), above}})
        << derived(above, above, above, above, kept, kept);
}

// Every derived field is preset to 7 before the inputs go in, so any field the run never reaches
// still reads 7.
void TestCalculation::overflowStopsTheCalculation()
{
    QFETCH(QVariantMap, inputs);
    QFETCH(QVariantMap, expected);

    OpenRecordSet s;
    s.open();
    s.rs.insert();
    writeFields(s.rs, derived(7.0, 7.0, 7.0, 7.0, 7.0, 7.0));
    writeFields(s.rs, inputs);
    try {
        CalculateCostsAndPrices(s.rs);
    } catch (...) {
        QFAIL("the calculation let a failure out");
    }
    const QString diff = mismatches(s.rs, expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestCalculation::extendedPrecision_data()
{
    QTest::addColumn<QVariantMap>("inputs");
    QTest::addColumn<QString>("block");
    QTest::addColumn<double>("expectedCost");
    QTest::addColumn<double>("expectedSale");

    // Expected values are the exact results rounded once: in decimal,
    // 2.21 / 1000 * 17.02 + 76.38 + 5.1 = 81.5176142, and the double nearest
    // to it is what 64-bit intermediates give. Plain doubles end one unit in
    // the last place lower (81.51761419999998).
    QTest::newRow("silver, everyday figures")
        << QVariantMap{{QStringLiteral("CotacaoPrata"), 2.21}, {QStringLiteral("PesoPeca"), 17.02}, {QStringLiteral("PrecoPeca"), 76.38}, {QStringLiteral("ValorAdicional"), 5.1}, {QStringLiteral("MargemLucro"), 2.0}}
        << QStringLiteral("silver") << 81.5176142 << 163.0352284;
    // (750 + 50) * 324.95 / 1000 * 10.45 + 20.91 + 12.11 = 2749.602.
    QTest::newRow("gold, everyday figures")
        << QVariantMap{{QStringLiteral("Milesimo"), 750.0}, {QStringLiteral("MaoObra"), 50.0}, {QStringLiteral("CotacaoOuro"), 324.95}, {QStringLiteral("PesoPeca"), 10.45}, {QStringLiteral("PrecoPeca"), 20.91}, {QStringLiteral("ValorAdicional"), 12.11}, {QStringLiteral("MargemLucro"), 2.0}}
        << QStringLiteral("gold") << 2749.602 << 5499.204;
    // 0.5 + 1e17 - 1e17: the half survives 64 bits but not 53.
    QTest::newRow("silver, cancellation")
        << QVariantMap{{QStringLiteral("CotacaoPrata"), 1000.0}, {QStringLiteral("PesoPeca"), 0.5}, {QStringLiteral("PrecoPeca"), 1e17}, {QStringLiteral("ValorAdicional"), -1e17}, {QStringLiteral("MargemLucro"), 2.0}}
        << QStringLiteral("silver") << 0.5 << 1.0;
    // 2^1000 * 2^1000 is beyond the double range but not the extended one;
    // the result 2^1000 / 1000 is 2^1000 times the double nearest to 1/1000.
    QTest::newRow("gold, intermediate beyond the double range")
        << QVariantMap{{QStringLiteral("Milesimo"), std::ldexp(1.0, 1000)},
                       {QStringLiteral("CotacaoOuro"), std::ldexp(1.0, 1000)},
                       {QStringLiteral("PesoPeca"), std::ldexp(1.0, -1000)},
                       {QStringLiteral("MargemLucro"), 1.0}}
        << QStringLiteral("gold") << std::ldexp(0.001, 1000) << std::ldexp(0.001, 1000);
}

// Each row gives the block whose cost and sale are checked, and values that one rounding of the
// exact result gives.
void TestCalculation::extendedPrecision()
{
    QFETCH(QVariantMap, inputs);
    QFETCH(QString, block);
    QFETCH(double, expectedCost);
    QFETCH(double, expectedSale);

    // The case must be one that plain double arithmetic gets wrong.
    QVERIFY(plainDoubleCost(inputs, block) != expectedCost);

    OpenRecordSet s;
    s.open();
    s.rs.insert();
    writeFields(s.rs, inputs);
    CalculateCostsAndPrices(s.rs);

    // Only the chosen block's cost and sale are compared; the other blocks are not checked.
    const bool gold = block == QLatin1String("gold");
    const QVariantMap expected{
        {gold ? QStringLiteral("CustoOuro") : QStringLiteral("CustoPrata"), expectedCost},
        {gold ? QStringLiteral("VendaOuro") : QStringLiteral("VendaPrata"), expectedSale},
    };
    const QString diff = mismatches(s.rs, expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestCalculation::salePriceComesFromTheRoundedCost()
{
    // 4.09 / 1000 * 17.71 + 68.71 + 9.69 = 78.4724339, and 3 times that is
    // 235.4173017. Three times the unrounded 64-bit sum would instead round
    // to 235.41730169999997.
    OpenRecordSet s;
    s.open();
    s.rs.insert();
    writeFields(s.rs, {{QStringLiteral("CotacaoPrata"), 4.09}, {QStringLiteral("PesoPeca"), 17.71}, {QStringLiteral("PrecoPeca"), 68.71}, {QStringLiteral("ValorAdicional"), 9.69}, {QStringLiteral("MargemLucro"), 3.0}});
    CalculateCostsAndPrices(s.rs);
    const QString diff = mismatches(s.rs, {{QStringLiteral("CustoPrata"), 78.4724339}, {QStringLiteral("VendaPrata"), 235.4173017}});
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// tellsApart names the alternative computations from the test body that must give a different cost
// for that row.
void TestCalculation::divisorAndOrderOfTheGoldProduct_data()
{
    QTest::addColumn<QVariantMap>("inputs");
    QTest::addColumn<double>("expectedCost");
    QTest::addColumn<double>("expectedSale");
    QTest::addColumn<QStringList>("tellsApart");

    // Worked out step by step in 80-bit arithmetic: a = 800, b = a × quote,
    // c = b ÷ 1000, d = c × weight, e = d + price, f = e + additional; f and
    // the margin times the rounded cost rounded to double.
    const auto inputs = [](double ouro, double peso, double preco, double adicional, double margem) {
        // Fineness 750 and labour 50 are fixed, so a = 800 in both rows.
        return QVariantMap{{QStringLiteral("CotacaoOuro"), ouro}, {QStringLiteral("Milesimo"), 750.0}, {QStringLiteral("MaoObra"), 50.0}, {QStringLiteral("PesoPeca"), peso}, {QStringLiteral("PrecoPeca"), preco}, {QStringLiteral("ValorAdicional"), adicional}, {QStringLiteral("MargemLucro"), margem}};
    };
    // The row name lists quote / weight / price / additional / margin with decimal commas;
    // 3542.7192 × 1.5 = 5314.0788.
    QTest::newRow("207,07 / 20,7 / 90,51 / 23,13 / 1,5")
        << inputs(207.07, 20.7, 90.51, 23.13, 1.5) << 3542.7192 << 5314.0788000000002
        << QStringList{QStringLiteral("times 0.001 in 80 bits"), QStringLiteral("quote times weight first")};
    QTest::newRow("280,95 / 28,39 / 120,44 / 1,26 / 1,8")
        << inputs(280.95, 28.39, 120.44, 1.26, 1.8) << 6502.636399999999 << 11704.745519999999
        << QStringList{QStringLiteral("times 0.001 as a double"), QStringLiteral("quote times weight first")};
}

// Dividing by 1000 is not multiplying by 0.001, and the product is taken in
// the stated order: each case gives another cost under the other choices.
void TestCalculation::divisorAndOrderOfTheGoldProduct()
{
    QFETCH(QVariantMap, inputs);
    QFETCH(double, expectedCost);
    QFETCH(double, expectedSale);
    QFETCH(QStringList, tellsApart);

    // The double fineness is promoted to long double by the added labour, so a is formed in the
    // wider type.
    const long double a = in(inputs, "Milesimo") + static_cast<long double>(in(inputs, "MaoObra"));
    const long double ouro = in(inputs, "CotacaoOuro");
    const long double peso = in(inputs, "PesoPeca");
    // Here `rest` holds PrecoPeca, not the weight as in plainDoubleCost.
    const long double rest = static_cast<long double>(in(inputs, "PrecoPeca"));
    const long double adicional = in(inputs, "ValorAdicional");
    // Three rejected variants, each rounded to double once: 0.001 as an extended literal, 0.001 as
    // a double that is then widened, and quote × weight taken before a and then divided by 1000.
    const QHash<QString, double> others{
        {QStringLiteral("times 0.001 in 80 bits"), double(a * ouro * 0.001L * peso + rest + adicional)},
        {QStringLiteral("times 0.001 as a double"),
         double(a * ouro * static_cast<long double>(0.001) * peso + rest + adicional)},
        {QStringLiteral("quote times weight first"), double(ouro * peso * a / 1000.0L + rest + adicional)},
    };
    // Only the listed variants must differ from the expected cost; an unlisted one may match it
    // for that row.
    for (const QString &other : tellsApart)
        QVERIFY2(others.value(other) != expectedCost, qPrintable(other));

    OpenRecordSet s;
    s.open();
    s.rs.insert();
    writeFields(s.rs, inputs);
    CalculateCostsAndPrices(s.rs);
    const QString diff = mismatches(s.rs, {{QStringLiteral("CustoOuro"), expectedCost}, {QStringLiteral("VendaOuro"), expectedSale}});
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCalculation)
#include "tst_calculation.moc"
