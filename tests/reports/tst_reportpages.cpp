// SPDX-License-Identifier: GPL-3.0-or-later
// Page layout of the two listings against their tables: header, rule and
// detail, every field printed, and values as printed.

#include "tests/reports/ReportPagesTest.h"

// Qt Test case that checks the layout and printed values of the two listing reports. Each slot
// ending in _data fills a table, and QTest runs the slot of the same name without _data once per
// row, fetching that row's columns with QFETCH.
class TestReportPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void headerMatchesTable_data();
    void headerMatchesTable();
    void ruleMatchesTable_data();
    void ruleMatchesTable();
    void detailMatchesTable_data();
    void detailMatchesTable();
    void everyFieldOfTheTablePrinted_data();
    void everyFieldOfTheTablePrinted();

    void rendering_data();
    void rendering();
    void valuesOnThePage();
};

void TestReportPages::initTestCase()
{
    // Runs once, before any test slot. The expected texts in the tables below are written for
    // these settings: comma decimals, dot grouping, "R$ " money and dd/MM/yyyy dates.
    FormatSettings::setGlobal(FormatSettings::brazilian());
}

// ------------------------------------------------------------------ layout

void TestReportPages::headerMatchesTable_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("borders");

    // Alignments are kept as plain ints so a QTest column can hold them, and the test compares
    // them through int(item.alignment).
    const int L = int(TextAlign::Left), C = int(TextAlign::Center), R = int(TextAlign::Right);
    const auto row = [](const char *tag, const char *report, const char *caption, int occurrence, QRect box,
                        int align, int borders) {
        QTest::newRow(tag) << QString::fromLatin1(report) << QString::fromUtf8(caption) << occurrence << box
                           << align << borders;
    };
    // Boxes are in the band's own coordinates; headerMatchesTable shifts them by Margin before
    // comparing.
    row("1 Referência", "ppReport1", "Referência", 0, QRect(1323, 6879, 38100, 3246), L, NoBorder);
    row("1 Fornecedor", "ppReport1", "Fornecedor", 0, QRect(40217, 6879, 38100, 3175), L, NoBorder);
    // Captions with BorderBottom are group captions set above the column captions (top 2646
    // against 6879). Cotação spans 96044 + 39688 = 135732, which is the right edge of the
    // CotacaoRodio cell (122767 + 12965).
    row("1 Cotação", "ppReport1", "Cotação", 0, QRect(96044, 2646, 39688, 4233), C, BorderBottom);
    row("1 Milés.", "ppReport1", "Milés.", 0, QRect(136525, 6879, 7938, 3246), R, NoBorder);
    row("1 Mão Obra", "ppReport1", "Mão Obra", 0, QRect(145257, 6879, 12965, 3246), R, NoBorder);
    row("1 Peça", "ppReport1", "Peça", 0, QRect(159279, 2646, 19579, 4233), C, BorderBottom);
    row("1 Peso", "ppReport1", "Peso", 0, QRect(159279, 6879, 7144, 3246), L, NoBorder);
    row("1 Valor", "ppReport1", "Valor", 0, QRect(179652, 3175, 12435, 3175), C, NoBorder);
    row("1 Adicional", "ppReport1", "Adicional", 0, QRect(179652, 6879, 12435, 3175), C, NoBorder);
    // The caption "Prata" occurs more than once on the page, so occurrence 1 takes the second item
    // captionItems returns for it, the one at 206375.
    row("1 Custo Prata", "ppReport1", "Prata", 1, QRect(206375, 6879, 12965, 3175), L, NoBorder);
    row("1 Marg.", "ppReport1", "Marg.", 0, QRect(233363, 3175, 10583, 4763), C, NoBorder);
    row("1 Preço de Venda", "ppReport1", "Preço de Venda", 0, QRect(244475, 2646, 39688, 4233), C, BorderBottom);
    // Occurrence 2 takes the third "Rodio" caption item, the one at 271198 under Preço de Venda.
    row("1 Venda Rodio", "ppReport1", "Rodio", 2, QRect(271198, 6879, 12965, 3175), L, NoBorder);
    row("3 Referência", "ppReport3", "Referência", 0, QRect(1323, 6879, 63500, 4163), L, NoBorder);
    row("3 Data", "ppReport3", "Data", 0, QRect(116417, 6879, 20108, 4163), L, NoBorder);
    row("3 Preço de Venda", "ppReport3", "Preço de Venda", 0, QRect(137319, 2117, 59531, 4763), C, BorderBottom);
    row("3 Prata", "ppReport3", "Prata", 0, QRect(157957, 6879, 19050, 4163), L, NoBorder);
    row("3 Rodio", "ppReport3", "Rodio", 0, QRect(177800, 6879, 19050, 4163), L, NoBorder);
}

void TestReportPages::headerMatchesTable()
{
    QFETCH(QString, report);
    QFETCH(QString, caption);
    QFETCH(int, occurrence);
    QFETCH(QRect, box);
    QFETCH(int, align);
    QFETCH(int, borders);

    ListingFixture f;
    f.generate(1);
    f.open();
    PageProducer producer(listing(report), f.pipeline);
    const auto page = producer.page(1);
    const QList<const PlacedItem *> items = captionItems(*page, caption);
    // Guards the at() below, so a page with too few matching captions fails here instead of
    // indexing out of range.
    QVERIFY(items.size() > occurrence);
    const PlacedItem &item = *items.at(occurrence);
    // Band positions are from the band's corner, the band at the margins.
    QCOMPARE(item.box, box.translated(Margin, Margin));
    QCOMPARE(int(item.alignment), align);
    QCOMPARE(int(item.borders), borders);
    // item.font is an index into the page's font list, not a font itself.
    const FontFace &font = page->fonts.at(item.font);
    QCOMPARE(font.face, QStringLiteral("ARIAL"));
    // Headers of ppReport1 are regular 8 pt; those of ppReport3 are bold 10 pt.
    QCOMPARE(font.pointSize, report == QLatin1String("ppReport1") ? 8.0 : 10.0);
    QCOMPARE(font.bold, report == QLatin1String("ppReport3"));
}

void TestReportPages::ruleMatchesTable_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QRect>("box");
    // For ppReport1 the rule runs from 1323 to 1323 + 282840 = 284163, the same right edge as the
    // Preço de Venda caption.
    QTest::newRow("ppReport1") << QStringLiteral("ppReport1") << QRect(1323, 11906, 282840, 3969);
    QTest::newRow("ppReport3") << QStringLiteral("ppReport3") << QRect(1323, 11906, 195792, 3969);
}

void TestReportPages::ruleMatchesTable()
{
    QFETCH(QString, report);
    QFETCH(QRect, box);
    ListingFixture f;
    f.generate(1);
    f.open();
    PageProducer producer(listing(report), f.pipeline);
    const auto page = producer.page(1);
    // Only the first Rule item on the page is checked.
    const auto rule = std::find_if(page->items.begin(), page->items.end(),
                                   [](const PlacedItem &i) { return i.kind == PlacedItem::Kind::Rule; });
    QVERIFY(rule != page->items.end());
    QCOMPARE(rule->box, box.translated(Margin, Margin));
    // Rule thickness is given in points, not in micrometres like the boxes.
    QCOMPARE(rule->weightPt, 1.5);
}

void TestReportPages::detailMatchesTable_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("align");
    QTest::addColumn<QString>("text"); // the first generated record

    const int L = int(TextAlign::Left), C = int(TextAlign::Center);
    const auto row = [](const char *report, const char *field, int left, int width, int height, int align,
                        const char *text) {
        QTest::addRow("%s %s", report, field) << QString::fromLatin1(report) << QString::fromLatin1(field)
                                              << left << width << height << align << QString::fromUtf8(text);
    };
    // Each expected text is the first generated record as formatted under the settings set in
    // initTestCase.
    row("ppReport1", "Referencia", 1323, 38100, 3175, L, "REF-0001");
    row("ppReport1", "Fornecedor", 40217, 38100, 3175, L, "Fornecedor 0001");
    row("ppReport1", "DataCad", 78581, 16669, 3175, L, "06/03/2013");
    row("ppReport1", "CotacaoOuro", 96044, 12965, 3175, L, "R$ 120,50");
    row("ppReport1", "CotacaoRodio", 122767, 12965, 3175, L, "R$ 9,80");
    row("ppReport1", "Milesimo", 136525, 7938, 3246, C, "750,00");
    row("ppReport1", "MaoObra", 145257, 12965, 3246, C, "12,50");
    row("ppReport1", "PesoPeca", 159279, 7144, 3175, L, "3,20");
    row("ppReport1", "PrecoPeca", 167746, 11113, 3246, L, "R$ 45,90");
    row("ppReport1", "ValorAdicional", 179652, 12435, 3246, C, "R$ 10,00");
    row("ppReport1", "CustoPrata", 206375, 12965, 3175, L, "R$ 55,25");
    row("ppReport1", "MargemLucro", 233363, 10583, 3246, C, "2,50");
    row("ppReport1", "VendaOuro", 244475, 12965, 3175, L, "R$ 751,00");
    row("ppReport1", "VendaRodio", 271198, 12965, 3175, L, "R$ 200,25");
    row("ppReport3", "Referencia", 1323, 63500, 4057, L, "REF-0001");
    row("ppReport3", "Fornecedor", 65352, 50536, 4057, L, "Fornecedor 0001");
    row("ppReport3", "DataCad", 116417, 20108, 4057, L, "06/03/2013");
    row("ppReport3", "VendaOuro", 137319, 19050, 4057, L, "R$ 751,00");
    row("ppReport3", "VendaPrata", 157957, 19050, 4057, L, "R$ 138,13");
    row("ppReport3", "VendaRodio", 177800, 19050, 4057, L, "R$ 200,25");
}

void TestReportPages::detailMatchesTable()
{
    QFETCH(QString, report);
    QFETCH(QString, field);
    QFETCH(int, left);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, align);
    QFETCH(QString, text);

    ListingFixture f;
    // Two records, so the second cell can show that rows are spaced by RowHeight.
    f.generate(2);
    f.open();
    PageProducer producer(listing(report), f.pipeline);
    const auto page = producer.page(1);
    const QList<const PlacedItem *> cells = fieldItems(*page, field);
    // One cell per record: both generated records must land on page 1.
    QCOMPARE(cells.size(), 2);
    // Detail rows start below the header band. Each cell sits 794 below its row's top, so the
    // first ppReport1 Referencia cell is at (Margin + 1323, Margin + HeaderHeight + 794).
    const int firstRowTop = Margin + HeaderHeight;
    QCOMPARE(cells.at(0)->box, QRect(Margin + left, firstRowTop + 794, width, height));
    QCOMPARE(cells.at(1)->box, QRect(Margin + left, firstRowTop + RowHeight + 794, width, height));
    QCOMPARE(int(cells.at(0)->alignment), align);
    QCOMPARE(cells.at(0)->text, text);
    const FontFace &font = page->fonts.at(cells.at(0)->font);
    QCOMPARE(font.pointSize, report == QLatin1String("ppReport1") ? 8.0 : 10.0);
    // Detail cells are never bold in either report, even where the headers of ppReport3 are.
    QVERIFY(!font.bold);
}

void TestReportPages::everyFieldOfTheTablePrinted_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("fields");
    // QCOMPARE of whole lists, so the order, the count and any duplicate field all matter.
    // ppReport1 also prints fields such as CotacaoPrata and CustoOuro that detailMatchesTable does
    // not place.
    QTest::newRow("ppReport1") << QStringLiteral("ppReport1")
                               << QStringList{QStringLiteral("Referencia"), QStringLiteral("Fornecedor"),
                                              QStringLiteral("DataCad"), QStringLiteral("CotacaoOuro"),
                                              QStringLiteral("CotacaoPrata"), QStringLiteral("CotacaoRodio"),
                                              QStringLiteral("Milesimo"), QStringLiteral("MaoObra"),
                                              QStringLiteral("PesoPeca"), QStringLiteral("PrecoPeca"),
                                              QStringLiteral("ValorAdicional"), QStringLiteral("CustoOuro"),
                                              QStringLiteral("CustoPrata"), QStringLiteral("CustoRodio"),
                                              QStringLiteral("MargemLucro"), QStringLiteral("VendaOuro"),
                                              QStringLiteral("VendaPrata"), QStringLiteral("VendaRodio")};
    QTest::newRow("ppReport3") << QStringLiteral("ppReport3")
                               << QStringList{QStringLiteral("Referencia"), QStringLiteral("Fornecedor"),
                                              QStringLiteral("DataCad"), QStringLiteral("VendaOuro"),
                                              QStringLiteral("VendaPrata"), QStringLiteral("VendaRodio")};
}

void TestReportPages::everyFieldOfTheTablePrinted()
{
    QFETCH(QString, report);
    QFETCH(QStringList, fields);
    ListingFixture f;
    f.generate(1);
    f.open();
    PageProducer producer(listing(report), f.pipeline);
    const auto page = producer.page(1);
    QStringList printed;
    // Collects the field name of each item in page order; items without a field name are skipped.
    for (const PlacedItem &item : page->items) {
        if (!item.field.isEmpty())
            printed.append(item.field);
    }
    QCOMPARE(printed, fields); // left to right, Id never
}

// ------------------------------------------------------------------ values

void TestReportPages::rendering_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QVariant>("value"); // invalid: null
    QTest::addColumn<QString>("expected");

    const QString money = moneyPattern();
    const QString decimal = decimalPattern();
    // A default QVariant is invalid. rendering() then leaves the record field unset, which is how
    // a null value is modelled.
    const QVariant null;
    const auto row = [](const char *tag, const char *field, const QString &pattern, const QVariant &value,
                        const char *expected) {
        QTest::newRow(tag) << QString::fromLatin1(field) << pattern << value << QString::fromUtf8(expected);
    };
    row("money null", "ValorAdicional", money, null, "");
    // Zero is not null: 0.0 prints "R$ 0,00", while the null row above prints nothing.
    row("money zero", "ValorAdicional", money, 0.0, "R$ 0,00");
    row("money grouped", "CotacaoOuro", money, 1234.5, "R$ 1.234,50");
    // The minus sign goes before the currency symbol, not after it.
    row("money negative", "CustoOuro", money, -12.5, "-R$ 12,50");
    // Rounded to two places: 2.345678 becomes 2,35.
    row("money rounds to two", "VendaOuro", money, 2.345678, "R$ 2,35");
    // With this pattern, 1234.4 prints "R$ 1.234": grouping is kept and no decimals are printed.
    row("money pattern without decimals", "VendaOuro", QStringLiteral("R$ ,0"), 1234.4, "R$ 1.234");
    row("decimal", "Milesimo", decimal, 1234.5, "1.234,50");
    row("decimal zero", "PesoPeca", decimal, 0.0, "0,00");
    row("decimal negative margin", "MargemLucro", decimal, -1.5, "-1,50");
    row("decimal small negative", "MargemLucro", decimal, -0.5, "-0,50");
    row("decimal null", "MaoObra", decimal, null, "");
    row("date", "DataCad", QString(), QDate(2013, 3, 5), "05/03/2013");
    // 30/12/1899 is printed as an ordinary date, not blanked like a null.
    row("zero date", "DataCad", QString(), QDate(1899, 12, 30), "30/12/1899");
    row("date null", "DataCad", QString(), null, "");
    // Text is printed exactly as stored, including leading, trailing and doubled spaces.
    row("text as stored", "Fornecedor", QString(), QStringLiteral("  Joias  Ltda. "), "  Joias  Ltda. ");
    row("text empty", "Referencia", QString(), QStringLiteral(""), "");
    row("text null", "Referencia", QString(), null, "");
    // "Nenhum" resolves to no Field, so the record stays empty and the output is empty despite a
    // money pattern and a value.
    row("unknown field", "Nenhum", money, 5.0, "");
}

void TestReportPages::rendering()
{
    QFETCH(QString, field);
    QFETCH(QString, pattern);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);

    CostRecord record;
    // A value is stored only when the field name resolves and the value is valid. Dates go through
    // setDate with no field argument, strings through setText, and anything else through
    // setDouble-free setNumber as a double.
    if (const std::optional<Field> f = fieldByName(field); f && value.isValid()) {
        if (value.typeId() == QMetaType::QDate)
            record.setDate(value.toDate());
        else if (value.typeId() == QMetaType::QString)
            record.setText(*f, value.toString());
        else
            record.setNumber(*f, value.toDouble());
    }
    // Empty patterns are used for the date and text rows; the field name together with the pattern
    // decides how the value is rendered.
    const ValueRendering rendering = ValueRendering::resolve(field, pattern);
    // The Brazilian settings are passed explicitly here instead of relying on the global ones.
    QCOMPARE(rendering.render(record, FormatSettings::brazilian()), expected);
}

void TestReportPages::valuesOnThePage()
{
    ListingFixture f;
    // The database updates must come between generate and open, so that open reads the modified
    // rows.
    f.generate(4);
    // Nulls go in the first record, zero and negatives in the second; cell() indexes rows 0 to 3
    // in that order.
    f.db.exec(QStringLiteral("UPDATE calc SET ValorAdicional = NULL, DataCad = NULL WHERE Referencia = 'REF-0001'"));
    f.db.exec(QStringLiteral("UPDATE calc SET ValorAdicional = 0, CustoOuro = -12.5, MargemLucro = -1.5 "
                             "WHERE Referencia = 'REF-0002'"));
    f.open();
    // The zero date only lives in memory: stored, it reads back as null.
    f.records.moveTo(2);
    // edit, setDate and post must run in this order, so the change is posted to the open records
    // before the page is produced.
    f.records.edit();
    f.records.setDate(zeroDate());
    f.records.post();

    PageProducer producer(makePpReport1(), f.pipeline);
    const auto page = producer.page(1);
    const auto cell = [&](const char *field, int row) {
        return fieldItems(*page, QString::fromLatin1(field)).at(row)->text;
    };
    // A null money field prints nothing, while the zero in row 1 prints "R$ 0,00".
    QCOMPARE(cell("ValorAdicional", 0), QString());
    QCOMPARE(cell("DataCad", 0), QString());
    QCOMPARE(cell("ValorAdicional", 1), QStringLiteral("R$ 0,00"));
    QCOMPARE(cell("CustoOuro", 1), QStringLiteral("-R$ 12,50"));
    QCOMPARE(cell("MargemLucro", 1), QStringLiteral("-1,50"));
    QCOMPARE(cell("DataCad", 2), QStringLiteral("30/12/1899"));
    // The fourth record is untouched and keeps its generated date.
    QCOMPARE(cell("DataCad", 3), QStringLiteral("09/03/2013"));
}

// QTEST_MAIN supplies main() and runs every private slot. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReportPages)
#include "tst_reportpages.moc"
