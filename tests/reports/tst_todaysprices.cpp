// SPDX-License-Identifier: GPL-3.0-or-later
// The sale price listing at today's quotes: figures worked out by hand from
// the cost formula, the quotes line on every page and whole, records and file
// left alone, and no today's quotes for the full listing.

#include "tests/reports/TodaysPricesTest.h"

class TestTodaysPrices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { TodaysPrices::forget(); }
    void pricesAtTodaysQuotes_data();
    void pricesAtTodaysQuotes();
    void quotesLineOnEveryPage();
    void recordsAndFileUnchanged();
    void fullListingOffersNoTodaysQuotes();
    void quotesLineStaysWhole_data();
    void quotesLineStaysWhole();
};

void TestTodaysPrices::initTestCase()
{
    FormatSettings::setGlobal(FormatSettings::brazilian());
}

void TestTodaysPrices::pricesAtTodaysQuotes_data()
{
    // Inputs as SQL literals (NULL for none) and the six figures worked out
    // separately in 80-bit extended precision from the written formula:
    // gold ((Milesimo + MaoObra) x quote / 1000) x weight + price + additional,
    // silver and rhodium quote / 1000 x weight + price + additional, each
    // rounded to double, sale = margin x rounded cost.
    QTest::addColumn<QString>("inputs"); // Milesimo, MaoObra, PesoPeca, PrecoPeca, ValorAdicional, MargemLucro
    QTest::addColumn<TodayQuotes>("quotes");
    QTest::addColumn<QList<double>>("costs"); // ouro, prata, rodio
    QTest::addColumn<QList<double>>("sales");

    const TodayQuotes day = quotesOfTheDay();
    QTest::newRow("anel 25 g") << "750, 50, 25, 120, 15.5, 2.8" << day
                               << QList<double>{13884.5, 135.72325000000001, 174.08025000000001}
                               << QList<double>{38876.599999999999, 380.02510000000001, 487.42469999999997};
    QTest::newRow("corrente 18,4 g, sem preço nem adicional")
        << "750, 35, 18.4, NULL, NULL, 3.1" << day
        << QList<double>{9929.5277999999998, 0.16431199999999999, 28.395063999999998}
        << QList<double>{30781.536179999999, 0.50936720000000002, 88.024698399999991};
    QTest::newRow("sem milésimo nem mão de obra")
        << "NULL, NULL, 25, 120, 15.5, 2.8" << day << QList<double>{135.5, 135.72325000000001, 174.08025000000001}
        << QList<double>{379.39999999999998, 380.02510000000001, 487.42469999999997};
    QTest::newRow("sem margem: preços zero") << "750, 50, 25, 120, 15.5, NULL" << day
                                             << QList<double>{13884.5, 135.72325000000001, 174.08025000000001}
                                             << QList<double>{0, 0, 0};
    QTest::newRow("adicional negativo")
        << "916, 40, 7.25, 310.4, -50, 2.35" << TodayQuotes{QDate(2026, 12, 12), 712.3, 9.41, 1612.7}
        << QList<double>{5197.3512999999994, 260.46822249999997, 272.09207499999997}
        << QList<double>{12213.775554999998, 612.10032287499996, 639.41637624999998};
    QTest::newRow("cotações zero ainda calculam") << "750, 50, 25, 120, 15.5, 2.8" << TodayQuotes{QDate(2026, 12, 12), 0, 0, 0}
                                                  << QList<double>{135.5, 135.5, 135.5}
                                                  << QList<double>{379.39999999999998, 379.39999999999998, 379.39999999999998};
}

void TestTodaysPrices::pricesAtTodaysQuotes()
{
    QFETCH(QString, inputs);
    QFETCH(TodayQuotes, quotes);
    QFETCH(QList<double>, costs);
    QFETCH(QList<double>, sales);

    // Stored with other quotes and other figures, as yesterday's records are.
    ListingFixture f;
    f.db.exec(QStringLiteral("INSERT INTO calc (Fornecedor, Referencia, DataCad, CotacaoOuro, CotacaoPrata, "
                             "CotacaoRodio, Milesimo, MaoObra, PesoPeca, PrecoPeca, ValorAdicional, MargemLucro, "
                             "CustoOuro, CustoPrata, CustoRodio, VendaOuro, VendaPrata, VendaRodio) VALUES "
                             "('Ourivesaria São João', 'AN-1', '2026-12-11', 650.1, 8.2, 1499, %1, 1, 2, 3, 4, 5, 6)")
                  .arg(inputs));
    f.open();
    PageProducer stored(makePpReport3(), f.pipeline);
    PrintPreview preview(stored);
    preview.useTodaysQuotes(quotes);

    QList<CostRecord> shown;
    preview.producer().walkRecords([&shown](const CostRecord &r) {
        shown.append(r);
        return true;
    });
    QCOMPARE(shown.size(), 1);
    const CostRecord &r = shown.first();
    const Field costFields[] = {Field::CustoOuro, Field::CustoPrata, Field::CustoRodio};
    const Field saleFields[] = {Field::VendaOuro, Field::VendaPrata, Field::VendaRodio};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(exact(r.number(costFields[i])), exact(costs[i]));
        QCOMPARE(exact(r.number(saleFields[i])), exact(sales[i]));
    }
    // The page shows them in the money form.
    const std::shared_ptr<const PageModel> page = preview.producer().page(1);
    QCOMPARE(fieldItems(*page, QStringLiteral("VendaOuro")).first()->text, Format::money(sales[0], FormatSettings::global()));
    QCOMPARE(fieldItems(*page, QStringLiteral("VendaRodio")).first()->text, Format::money(sales[2], FormatSettings::global()));
}

void TestTodaysPrices::quotesLineOnEveryPage()
{
    ListingFixture f;
    // 101 records: two pages at 51 rows a page, three at 50.
    f.generate(101);
    f.open();
    PageProducer stored(makePpReport3(), f.pipeline);
    PrintPreview preview(stored);
    QCOMPARE(preview.pageCount(), 2);
    preview.useTodaysQuotes(quotesOfTheDay());

    const QString line = QStringLiteral(
        "Preços calculados com as cotações de 12/12/2026 — Ouro R$ 687,45 · Prata R$ 8,93 · Ródio R$ 1.543,21");
    QCOMPARE(TodaysPrices::quotesLine(quotesOfTheDay()), line);
    // The line takes a row: 50 rows a page, every record once.
    QCOMPARE(preview.pageCount(), 3);
    QCOMPARE(preview.producer().rowsPerPage(), 50);
    const QList<int> perPage = {50, 50, 1};
    int rows = 0;
    for (int n = 1; n <= preview.pageCount(); ++n) {
        const std::shared_ptr<const PageModel> page = preview.producer().page(n);
        const QList<const PlacedItem *> lines = captionItems(*page, line);
        QCOMPARE(lines.size(), 1);
        // Above the column titles.
        const QList<const PlacedItem *> titles = captionItems(*page, QStringLiteral("Referência"));
        QCOMPARE(titles.size(), 1);
        QVERIFY(lines.first()->box.bottom() < titles.first()->box.top());
        QVERIFY(lines.first()->box.top() >= 6350);
        QCOMPARE(page->recordCount, perPage.value(n - 1));
        rows += page->recordCount;
    }
    QCOMPARE(rows, 101);
    // Pages are still produced only as they are needed.
    QVERIFY(preview.producer().cachedCount() <= 6);
}

void TestTodaysPrices::recordsAndFileUnchanged()
{
    ListingFixture f;
    f.generate(130);
    f.open();
    f.records.moveTo(7);
    const QList<CostRecord> before = allRecords(f.records);
    const QByteArray fileBefore = fileHash(f.db.path());
    QVERIFY(!fileBefore.isEmpty());

    {
        PageProducer stored(makePpReport3(), f.pipeline);
        PrintPreview preview(stored);
        preview.useTodaysQuotes(quotesOfTheDay());
        for (int n = 1; n <= preview.pageCount(); ++n)
            preview.goToPage(n);
        QTemporaryDir out;
        QVERIFY(preview.saveCsv(out.filePath(QStringLiteral("a.csv"))));
        QVERIFY(preview.savePdf(out.filePath(QStringLiteral("a.pdf"))));
        preview.useStoredQuotes();
    }

    QCOMPARE(f.records.state(), DataSetState::Browse);
    QCOMPARE(f.records.recNo(), 7);
    QCOMPARE(f.records.pendingCount(), 0);
    const QList<CostRecord> after = allRecords(f.records);
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i)
        QVERIFY2(after.at(i) == before.at(i), qPrintable(QStringLiteral("record %1 changed").arg(i)));
    QCOMPARE(fileHash(f.db.path()), fileBefore);
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT CotacaoOuro FROM calc WHERE Id = 3")).toDouble(), 120.5);
}

void TestTodaysPrices::fullListingOffersNoTodaysQuotes()
{
    ListingFixture f;
    f.generate(3);
    f.open();
    PageProducer stored(makePpReport1(), f.pipeline);
    PrintPreview preview(stored);
    preview.show();
    QApplication::setActiveWindow(&preview);
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    QVERIFY(!preview.findChild<QToolButton *>(QStringLiteral("btnTodayQuotes"))->isVisible());
    QVERIFY(preview.findChild<QToolButton *>(QStringLiteral("btnSavePdf"))->isVisible());
    bool shown = false;
    whenShown<QuotesDialog>([&shown](QuotesDialog *d) {
        shown = true;
        d->reject();
    },
                            10);
    QTest::keyClick(&preview, Qt::Key_D, Qt::ControlModifier);
    preview.useTodaysQuotes(quotesOfTheDay());
    QTest::qWait(400);
    QVERIFY(!shown);
    QVERIFY(!preview.todaysQuotes());
    QCOMPARE(&preview.producer(), &stored);
}

// The quotes line above the titles is never cut at the page's edge: the
// largest quotes the dialog takes fit the printable width, a line that
// still would not is set smaller, and the usual line keeps its size.
void TestTodaysPrices::quotesLineStaysWhole_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("shrunk");
    const QDate longest(2026, 12, 28);
    QTest::newRow("the day's quotes") << TodaysPrices::quotesLine(quotesOfTheDay()) << false;
    QTest::newRow("R$ 999.999,99 each")
        << TodaysPrices::quotesLine(TodayQuotes{longest, 999999.99, 999999.99, 999999.99}) << false;
    QTest::newRow("the largest taken")
        << TodaysPrices::quotesLine(
               TodayQuotes{longest, QuotesDialog::MaximumQuote, QuotesDialog::MaximumQuote, QuotesDialog::MaximumQuote})
        << false;
    QTest::newRow("longer than the page")
        << TodaysPrices::quotesLine(TodayQuotes{longest, 999999.99, 999999.99, 999999.99})
            + QStringLiteral(" · Paládio R$ 999.999,99 · Platina R$ 999.999,99")
        << true;
}

void TestTodaysPrices::quotesLineStaysWhole()
{
    QFETCH(QString, line);
    QFETCH(bool, shrunk);
    ListingFixture f;
    f.generate(3);
    f.open();
    const ReportDefinition def = TodaysPrices::withQuotesLine(makePpReport3(), line);
    PageProducer producer(def, f.pipeline);
    producer.start();
    const std::shared_ptr<const PageModel> page = producer.page(1);
    const QList<const PlacedItem *> items = captionItems(*page, line);
    QCOMPARE(items.size(), 1);
    const PlacedItem &item = *items.first();
    const FontFace &face = page->fonts.at(item.font);

    // The text's width on paper, from the face's own advances at a large size.
    QFont font(PagePainter::family(face.face));
    font.setPixelSize(2000);
    font.setBold(face.bold);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    const double width = QFontMetricsF(font).horizontalAdvance(line) / 2000 * face.pointSize * 25400 / 72;
    QVERIFY2(width <= item.box.width(), qPrintable(QStringLiteral("%1 > %2").arg(width).arg(item.box.width())));
    QVERIFY(item.box.left() >= def.page.marginLeft);
    QVERIFY(item.box.right() <= def.page.paperWidth - def.page.marginRight);
    if (shrunk) {
        QVERIFY(face.pointSize < 8);
        QVERIFY(face.pointSize >= 6);
        QVERIFY(width >= item.box.width() * 0.97); // no smaller than it needs
    } else {
        QCOMPARE(face.pointSize, 8.0);
    }
}

QTEST_MAIN(TestTodaysPrices)
#include "tst_todaysprices.moc"
