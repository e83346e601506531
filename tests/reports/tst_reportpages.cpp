// SPDX-License-Identifier: GPL-3.0-or-later
// Page production of the two listings: layout against the tables, page
// breaks, order, the cursor and the editing state, values as printed.
#include "ListingFixture.h"

#include "reports/PageProducer.h"
#include "reports/ReportDefinition.h"
#include "reports/ValueRendering.h"
#include "store/StoreError.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

constexpr int Margin = 6350;
constexpr int HeaderHeight = 13229;
constexpr int RowHeight = 5292;

ReportDefinition listing(const QString &name)
{
    return name == QLatin1String("ppReport1") ? makePpReport1() : makePpReport3();
}

} // namespace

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

    void pageBreaks_data();
    void pageBreaks();
    void emptyRecordSetGivesOneBlankPage_data();
    void emptyRecordSetGivesOneBlankPage();
    void pagesProducedWhenNeeded();
    void rowsFollowTheSortOrder();

    void cursorRestoredAfterAllPages_data();
    void cursorRestoredAfterAllPages();
    void editingStateLeftBeforeFirstPage_data();
    void editingStateLeftBeforeFirstPage();
    void failedSaveReachesTheCaller();

    void rendering_data();
    void rendering();
    void valuesOnThePage();
};

void TestReportPages::initTestCase()
{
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

    const int L = int(TextAlign::Left), C = int(TextAlign::Center), R = int(TextAlign::Right);
    const auto row = [](const char *tag, const char *report, const char *caption, int occurrence, QRect box,
                        int align, int borders) {
        QTest::newRow(tag) << QString::fromLatin1(report) << QString::fromUtf8(caption) << occurrence << box
                           << align << borders;
    };
    row("1 Referência", "ppReport1", "Referência", 0, QRect(1323, 6879, 38100, 3246), L, NoBorder);
    row("1 Fornecedor", "ppReport1", "Fornecedor", 0, QRect(40217, 6879, 38100, 3175), L, NoBorder);
    row("1 Cotação", "ppReport1", "Cotação", 0, QRect(96044, 2646, 39688, 4233), C, BorderBottom);
    row("1 Milés.", "ppReport1", "Milés.", 0, QRect(136525, 6879, 7938, 3246), R, NoBorder);
    row("1 Mão Obra", "ppReport1", "Mão Obra", 0, QRect(145257, 6879, 12965, 3246), R, NoBorder);
    row("1 Peça", "ppReport1", "Peça", 0, QRect(159279, 2646, 19579, 4233), C, BorderBottom);
    row("1 Peso", "ppReport1", "Peso", 0, QRect(159279, 6879, 7144, 3246), L, NoBorder);
    row("1 Valor", "ppReport1", "Valor", 0, QRect(179652, 3175, 12435, 3175), C, NoBorder);
    row("1 Adicional", "ppReport1", "Adicional", 0, QRect(179652, 6879, 12435, 3175), C, NoBorder);
    row("1 Custo Prata", "ppReport1", "Prata", 1, QRect(206375, 6879, 12965, 3175), L, NoBorder);
    row("1 Marg.", "ppReport1", "Marg.", 0, QRect(233363, 3175, 10583, 4763), C, NoBorder);
    row("1 Preço de Venda", "ppReport1", "Preço de Venda", 0, QRect(244475, 2646, 39688, 4233), C, BorderBottom);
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
    QVERIFY(items.size() > occurrence);
    const PlacedItem &item = *items.at(occurrence);
    // Band positions are from the band's corner, the band at the margins.
    QCOMPARE(item.box, box.translated(Margin, Margin));
    QCOMPARE(int(item.alignment), align);
    QCOMPARE(int(item.borders), borders);
    const FontSpec &font = page->fonts.at(item.font);
    QCOMPARE(font.face, QStringLiteral("ARIAL"));
    QCOMPARE(font.pointSize, report == QLatin1String("ppReport1") ? 8.0 : 10.0);
    QCOMPARE(font.bold, report == QLatin1String("ppReport3"));
}

void TestReportPages::ruleMatchesTable_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QRect>("box");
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
    const auto rule = std::find_if(page->items.begin(), page->items.end(),
                                   [](const PlacedItem &i) { return i.kind == PlacedItem::Kind::Rule; });
    QVERIFY(rule != page->items.end());
    QCOMPARE(rule->box, box.translated(Margin, Margin));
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
    QTest::addColumn<QString>("text");   // the first generated record

    const int L = int(TextAlign::Left), C = int(TextAlign::Center);
    const auto row = [](const char *report, const char *field, int left, int width, int height, int align,
                        const char *text) {
        QTest::addRow("%s %s", report, field) << QString::fromLatin1(report) << QString::fromLatin1(field)
                                              << left << width << height << align << QString::fromUtf8(text);
    };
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
    f.generate(2);
    f.open();
    PageProducer producer(listing(report), f.pipeline);
    const auto page = producer.page(1);
    const QList<const PlacedItem *> cells = fieldItems(*page, field);
    QCOMPARE(cells.size(), 2);
    const int firstRowTop = Margin + HeaderHeight;
    QCOMPARE(cells.at(0)->box, QRect(Margin + left, firstRowTop + 794, width, height));
    QCOMPARE(cells.at(1)->box, QRect(Margin + left, firstRowTop + RowHeight + 794, width, height));
    QCOMPARE(int(cells.at(0)->alignment), align);
    QCOMPARE(cells.at(0)->text, text);
    const FontSpec &font = page->fonts.at(cells.at(0)->font);
    QCOMPARE(font.pointSize, report == QLatin1String("ppReport1") ? 8.0 : 10.0);
    QVERIFY(!font.bold);
}

void TestReportPages::everyFieldOfTheTablePrinted_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("ppReport1") << QStringLiteral("ppReport1")
                               << QStringList{QStringLiteral("Referencia"),     QStringLiteral("Fornecedor"),
                                              QStringLiteral("DataCad"),        QStringLiteral("CotacaoOuro"),
                                              QStringLiteral("CotacaoPrata"),   QStringLiteral("CotacaoRodio"),
                                              QStringLiteral("Milesimo"),       QStringLiteral("MaoObra"),
                                              QStringLiteral("PesoPeca"),       QStringLiteral("PrecoPeca"),
                                              QStringLiteral("ValorAdicional"), QStringLiteral("CustoOuro"),
                                              QStringLiteral("CustoPrata"),     QStringLiteral("CustoRodio"),
                                              QStringLiteral("MargemLucro"),    QStringLiteral("VendaOuro"),
                                              QStringLiteral("VendaPrata"),     QStringLiteral("VendaRodio")};
    QTest::newRow("ppReport3") << QStringLiteral("ppReport3")
                               << QStringList{QStringLiteral("Referencia"), QStringLiteral("Fornecedor"),
                                              QStringLiteral("DataCad"),    QStringLiteral("VendaOuro"),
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
    for (const PlacedItem &item : page->items) {
        if (!item.field.isEmpty())
            printed.append(item.field);
    }
    QCOMPARE(printed, fields);   // left to right, Id never
}

// ------------------------------------------------------------------ pages

void TestReportPages::pageBreaks_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("rowsOnLastPage");
    QTest::newRow("landscape 34 fill one page") << QStringLiteral("ppReport1") << 34 << 1 << 34;
    QTest::newRow("landscape 35th begins page 2") << QStringLiteral("ppReport1") << 35 << 2 << 1;
    QTest::newRow("landscape 69") << QStringLiteral("ppReport1") << 69 << 3 << 1;
    QTest::newRow("portrait 51 fill one page") << QStringLiteral("ppReport3") << 51 << 1 << 51;
    QTest::newRow("portrait 52nd begins page 2") << QStringLiteral("ppReport3") << 52 << 2 << 1;
    QTest::newRow("portrait 1") << QStringLiteral("ppReport3") << 1 << 1 << 1;
}

void TestReportPages::pageBreaks()
{
    QFETCH(QString, report);
    QFETCH(int, records);
    QFETCH(int, pages);
    QFETCH(int, rowsOnLastPage);

    ListingFixture f;
    f.generate(records);
    f.open();
    const ReportDefinition def = listing(report);
    PageProducer producer(def, f.pipeline);
    producer.start();
    QCOMPARE(producer.pageCount(), pages);

    QStringList printed;
    for (int n = 1; n <= pages; ++n) {
        const auto page = producer.page(n);
        // Every page begins with the header band at the top margin.
        const QList<const PlacedItem *> header = captionItems(*page, QStringLiteral("Referência"));
        QCOMPARE(header.size(), 1);
        QCOMPARE(header.at(0)->box.top(), Margin + 6879);
        const QList<const PlacedItem *> refs = fieldItems(*page, QStringLiteral("Referencia"));
        QVERIFY(!refs.isEmpty());
        QCOMPARE(refs.first()->box.top(), Margin + HeaderHeight + 794);
        // No row reaches below the bottom margin.
        QVERIFY(refs.last()->box.top() - 794 + RowHeight <= def.page.paperHeight - Margin);
        QCOMPARE(page->recordCount, refs.size());
        if (n == pages)
            QCOMPARE(refs.size(), rowsOnLastPage);
        printed += references(*page);
    }
    // Every record exactly once, in order.
    QStringList expected;
    for (int i = 1; i <= records; ++i)
        expected.append(QStringLiteral("REF-%1").arg(i, 4, 10, QLatin1Char('0')));
    QCOMPARE(printed, expected);
}

void TestReportPages::emptyRecordSetGivesOneBlankPage_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QSize>("paper");
    QTest::newRow("landscape") << QStringLiteral("ppReport1") << QSize(297000, 210000);
    QTest::newRow("portrait") << QStringLiteral("ppReport3") << QSize(210000, 297000);
}

void TestReportPages::emptyRecordSetGivesOneBlankPage()
{
    QFETCH(QString, report);
    QFETCH(QSize, paper);
    ListingFixture f;
    f.open();
    PageProducer producer(listing(report), f.pipeline);
    producer.start();
    QCOMPARE(producer.pageCount(), 1);
    const auto page = producer.page(1);
    QVERIFY(page->isBlank());   // no header either
    QCOMPARE(page->paper, paper);
    QCOMPARE(page->recordCount, 0);
}

void TestReportPages::pagesProducedWhenNeeded()
{
    ListingFixture f;
    f.generate(300);
    f.open();
    PageProducer producer(makePpReport1(), f.pipeline);
    producer.setCacheLimit(3);
    producer.start();
    QCOMPARE(producer.pageCount(), 9);   // known without producing the pages
    QCOMPARE(producer.productionCount(), 1);

    // Page 5 needs neither page 2, 3 nor 4 to be produced first.
    const auto fifth = producer.page(5);
    QCOMPARE(producer.productionCount(), 2);
    QCOMPARE(producer.pageStart(5), 4 * 34);
    QCOMPARE(fifth->firstRecord, 136);
    QCOMPARE(references(*fifth).first(), QStringLiteral("REF-0137"));
    QCOMPARE(references(*producer.page(9)).size(), 300 - 8 * 34);

    // Looking at every page keeps only a few of them.
    for (int n = 1; n <= producer.pageCount(); ++n)
        producer.page(n);
    QVERIFY(producer.cachedCount() <= 3);
    const int productions = producer.productionCount();
    producer.page(9);   // the most recent page is at hand
    QCOMPARE(producer.productionCount(), productions);
    QCOMPARE(producer.page(2)->number, 2);   // an evicted page comes back the same
    QCOMPARE(references(*producer.page(2)).first(), QStringLiteral("REF-0035"));
}

void TestReportPages::rowsFollowTheSortOrder()
{
    ListingFixture f;
    f.generate(60);
    // Suppliers in the reverse of load order, and one without a supplier.
    f.db.exec(QStringLiteral("UPDATE calc SET Fornecedor = printf('Fornecedor %04d', 1000 - Id)"));
    f.db.exec(QStringLiteral("UPDATE calc SET Fornecedor = NULL WHERE Referencia = 'REF-0030'"));
    f.open();
    f.records.setIndexFieldNames(QStringLiteral("Fornecedor"));

    QStringList expected;
    for (int i = 0; i < f.records.recordCount(); ++i)
        expected.append(f.records.recordAt(i).text(Field::Referencia));
    QCOMPARE(expected.first(), QStringLiteral("REF-0030"));   // null first
    QCOMPARE(expected.at(1), QStringLiteral("REF-0060"));

    for (const ReportDefinition &def : {makePpReport1(), makePpReport3()}) {
        PageProducer producer(def, f.pipeline);
        producer.start();
        QStringList printed;
        for (int n = 1; n <= producer.pageCount(); ++n)
            printed += references(*producer.page(n));
        QCOMPARE(printed, expected);
    }
}

// ------------------------------------------------------- cursor and state

void TestReportPages::cursorRestoredAfterAllPages_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<int>("current");
    QTest::newRow("fifth, load order") << QString() << 4;
    QTest::newRow("last, sorted") << QStringLiteral("VendaOuro") << 99;
    QTest::newRow("first") << QString() << 0;
}

void TestReportPages::cursorRestoredAfterAllPages()
{
    QFETCH(QString, sort);
    QFETCH(int, current);
    ListingFixture f;
    f.generate(100);
    f.open();
    if (!sort.isEmpty())
        f.records.setIndexFieldNames(sort);
    f.records.moveTo(current);
    const RecordSet::Bookmark before = f.records.bookmark();
    QSignalSpy moved(&f.records, &RecordSet::currentChanged);

    PageProducer producer(makePpReport1(), f.pipeline);
    producer.start();
    for (int n = producer.pageCount(); n >= 1; --n)
        producer.page(n);
    for (int n = 1; n <= producer.pageCount(); ++n)
        producer.producePage(n);   // as printing does

    QCOMPARE(f.records.recNo(), current);
    QCOMPARE(f.records.bookmark(), before);
    QCOMPARE(f.records.state(), DataSetState::Browse);
    QVERIFY(!f.records.controlsDisabled());
    // Bound views hear at most once per page, not once per record.
    QVERIFY2(moved.count() <= producer.productionCount(), qPrintable(QString::number(moved.count())));
}

void TestReportPages::editingStateLeftBeforeFirstPage_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("change");
    QTest::newRow("changed edit is saved") << false << true;
    QTest::newRow("unchanged edit is dropped") << false << false;
    QTest::newRow("changed new record is saved") << true << true;
    QTest::newRow("unchanged new record is dropped") << true << false;
}

void TestReportPages::editingStateLeftBeforeFirstPage()
{
    QFETCH(bool, insert);
    QFETCH(bool, change);
    ListingFixture f;
    f.generate(40);
    f.open();
    f.records.moveTo(4);
    const RecordSet::Bookmark fifth = f.records.bookmark();
    const qint32 fifthId = f.records.asInteger();
    if (insert)
        f.records.insert();
    else
        f.records.edit();
    if (change)
        f.records.setString(Field::Fornecedor, QStringLiteral("Ourivesaria Alterada"));

    PageProducer producer(makePpReport1(), f.pipeline);
    producer.start();

    QCOMPARE(f.records.state(), DataSetState::Browse);
    QCOMPARE(f.records.pendingCount(), 0);
    QCOMPARE(f.records.recordCount(), 40 + (insert && change ? 1 : 0));
    QCOMPARE(f.db.rowCount(), 40 + (insert && change ? 1 : 0));
    const QString stored = f.db.scalar(QStringLiteral("SELECT Fornecedor FROM calc WHERE Id = %1").arg(fifthId))
                               .toString();
    QCOMPARE(stored, !insert && change ? QStringLiteral("Ourivesaria Alterada") : QStringLiteral("Fornecedor 0005"));

    // The saved record is current afterwards; a dropped new record gives way
    // to the record that was current before it.
    if (insert && change) {
        QCOMPARE(f.records.asString(Field::Fornecedor), QStringLiteral("Ourivesaria Alterada"));
        QCOMPARE(f.records.recNo(), 4);
    } else {
        QCOMPARE(f.records.bookmark(), fifth);
    }
    const QList<const PlacedItem *> suppliers = fieldItems(*producer.page(1), QStringLiteral("Fornecedor"));
    QCOMPARE(suppliers.at(4)->text,
             change ? QStringLiteral("Ourivesaria Alterada") : QStringLiteral("Fornecedor 0005"));
}

void TestReportPages::failedSaveReachesTheCaller()
{
    ListingFixture f;
    f.generate(3);
    f.open();
    f.records.moveTo(1);
    f.records.edit();
    f.records.setString(Field::Fornecedor, QStringLiteral("X"));
    f.records.updateRecord = [] { throw AppError(QStringLiteral("Data Inválida")); };

    PageProducer producer(makePpReport3(), f.pipeline);
    QVERIFY_THROWS_EXCEPTION(AppError, producer.start());
    QVERIFY(!producer.started());
    QVERIFY(!f.records.controlsDisabled());
    QCOMPARE(f.records.state(), DataSetState::Edit);
    QCOMPARE(f.records.recNo(), 1);
}

// ------------------------------------------------------------------ values

void TestReportPages::rendering_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QVariant>("value");   // invalid: null
    QTest::addColumn<QString>("expected");

    const QString money = moneyPattern();
    const QString decimal = decimalPattern();
    const QVariant null;
    const auto row = [](const char *tag, const char *field, const QString &pattern, const QVariant &value,
                        const char *expected) {
        QTest::newRow(tag) << QString::fromLatin1(field) << pattern << value << QString::fromUtf8(expected);
    };
    row("money null", "ValorAdicional", money, null, "");
    row("money zero", "ValorAdicional", money, 0.0, "R$ 0,00");
    row("money grouped", "CotacaoOuro", money, 1234.5, "R$ 1.234,50");
    row("money negative", "CustoOuro", money, -12.5, "-R$ 12,50");
    row("money rounds to two", "VendaOuro", money, 2.345678, "R$ 2,35");
    row("money pattern without decimals", "VendaOuro", QStringLiteral("R$ ,0"), 1234.4, "R$ 1.234");
    row("decimal", "Milesimo", decimal, 1234.5, "1.234,50");
    row("decimal zero", "PesoPeca", decimal, 0.0, "0,00");
    row("decimal negative margin", "MargemLucro", decimal, -1.5, "-1,50");
    row("decimal small negative", "MargemLucro", decimal, -0.5, "-0,50");
    row("decimal null", "MaoObra", decimal, null, "");
    row("date", "DataCad", QString(), QDate(2013, 3, 5), "05/03/2013");
    row("zero date", "DataCad", QString(), QDate(1899, 12, 30), "30/12/1899");
    row("date null", "DataCad", QString(), null, "");
    row("text as stored", "Fornecedor", QString(), QStringLiteral("  Joias  Ltda. "), "  Joias  Ltda. ");
    row("text empty", "Referencia", QString(), QStringLiteral(""), "");
    row("text null", "Referencia", QString(), null, "");
    row("unknown field", "Nenhum", money, 5.0, "");
}

void TestReportPages::rendering()
{
    QFETCH(QString, field);
    QFETCH(QString, pattern);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);

    CostRecord record;
    if (const std::optional<Field> f = fieldByName(field); f && value.isValid()) {
        if (value.typeId() == QMetaType::QDate)
            record.setDate(value.toDate());
        else if (value.typeId() == QMetaType::QString)
            record.setText(*f, value.toString());
        else
            record.setNumber(*f, value.toDouble());
    }
    const ValueRendering rendering = ValueRendering::resolve(field, pattern);
    QCOMPARE(rendering.render(record, FormatSettings::brazilian()), expected);
}

void TestReportPages::valuesOnThePage()
{
    ListingFixture f;
    f.generate(4);
    f.db.exec(QStringLiteral("UPDATE calc SET ValorAdicional = NULL, DataCad = NULL WHERE Referencia = 'REF-0001'"));
    f.db.exec(QStringLiteral("UPDATE calc SET ValorAdicional = 0, CustoOuro = -12.5, MargemLucro = -1.5 "
                             "WHERE Referencia = 'REF-0002'"));
    f.open();
    // The zero date only lives in memory: stored, it reads back as null.
    f.records.moveTo(2);
    f.records.edit();
    f.records.setDate(zeroDate());
    f.records.post();

    PageProducer producer(makePpReport1(), f.pipeline);
    const auto page = producer.page(1);
    const auto cell = [&](const char *field, int row) {
        return fieldItems(*page, QString::fromLatin1(field)).at(row)->text;
    };
    QCOMPARE(cell("ValorAdicional", 0), QString());
    QCOMPARE(cell("DataCad", 0), QString());
    QCOMPARE(cell("ValorAdicional", 1), QStringLiteral("R$ 0,00"));
    QCOMPARE(cell("CustoOuro", 1), QStringLiteral("-R$ 12,50"));
    QCOMPARE(cell("MargemLucro", 1), QStringLiteral("-1,50"));
    QCOMPARE(cell("DataCad", 2), QStringLiteral("30/12/1899"));
    QCOMPARE(cell("DataCad", 3), QStringLiteral("09/03/2013"));
}

QTEST_MAIN(TestReportPages)
#include "tst_reportpages.moc"
