// SPDX-License-Identifier: GPL-3.0-or-later
// Pages of the two listings as the record set gives them: page breaks, pages
// produced only when needed, the sort order, the cursor put back and the
// editing state left first.

#include "tests/reports/ReportPagesTest.h"

// Each private slot is a QTest test function; the _data slots give the rows that their partner
// slots read with QFETCH.
class TestReportPageBreaks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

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
};

void TestReportPageBreaks::initTestCase()
{
    // Money texts and field values on the pages are formatted with the Brazilian settings.
    FormatSettings::setGlobal(FormatSettings::brazilian());
}

// ------------------------------------------------------------------ pages

void TestReportPageBreaks::pageBreaks_data()
{
    // Each row is a listing, a record count, the expected number of pages and the rows on the last
    // page. The landscape listing fits 34 rows a page and the portrait one 51, so 69 landscape
    // records give 34 + 34 + 1, three pages with one row on the last.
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

void TestReportPageBreaks::pageBreaks()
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
    // pageCount is read only after start.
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
        // The first row of every page sits at a fixed distance below the header band.
        QCOMPARE(refs.first()->box.top(), Margin + HeaderHeight + 794);
        // No row reaches below the bottom margin.
        QVERIFY(refs.last()->box.top() - 794 + RowHeight <= def.page.paperHeight - Margin);
        // The page's record count matches the rows actually placed on it.
        QCOMPARE(page->recordCount, refs.size());
        if (n == pages)
            QCOMPARE(refs.size(), rowsOnLastPage);
        // The references of every page are gathered, so that the check below proves no record was
        // lost, repeated or moved.
        printed += references(*page);
    }
    // Every record exactly once, in order.
    QStringList expected;
    for (int i = 1; i <= records; ++i)
        expected.append(QStringLiteral("REF-%1").arg(i, 4, 10, QLatin1Char('0')));
    QCOMPARE(printed, expected);
}

void TestReportPageBreaks::emptyRecordSetGivesOneBlankPage_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QSize>("paper");
    // A4 in thousandths of a millimetre, 297 mm by 210 mm, the width and height swapping with the
    // orientation.
    QTest::newRow("landscape") << QStringLiteral("ppReport1") << QSize(297000, 210000);
    QTest::newRow("portrait") << QStringLiteral("ppReport3") << QSize(210000, 297000);
}

void TestReportPageBreaks::emptyRecordSetGivesOneBlankPage()
{
    QFETCH(QString, report);
    QFETCH(QSize, paper);
    ListingFixture f;
    // Without generate the table is empty.
    f.open();
    PageProducer producer(listing(report), f.pipeline);
    producer.start();
    QCOMPARE(producer.pageCount(), 1);
    const auto page = producer.page(1);
    QVERIFY(page->isBlank()); // no header either
    QCOMPARE(page->paper, paper);
    QCOMPARE(page->recordCount, 0);
}

void TestReportPageBreaks::pagesProducedWhenNeeded()
{
    ListingFixture f;
    f.generate(300);
    f.open();
    PageProducer producer(makePpReport1(), f.pipeline);
    // At most three produced pages are kept; the checks below rely on older pages being evicted
    // and produced again.
    producer.setCacheLimit(3);
    producer.start();
    // 300 records at 34 a page give 8 full pages (272 rows) and a ninth page with 28 rows.
    QCOMPARE(producer.pageCount(), 9); // known without producing the pages
    QCOMPARE(producer.productionCount(), 1);

    // Page 5 needs neither page 2, 3 nor 4 to be produced first.
    const auto fifth = producer.page(5);
    // Page 1 was produced at start, and page 5 is the only page produced since.
    QCOMPARE(producer.productionCount(), 2);
    // Page 5 starts at the zero-based record 4 × 34 = 136, whose reference is REF-0137 since
    // references count from 1.
    QCOMPARE(producer.pageStart(5), 4 * 34);
    QCOMPARE(fifth->firstRecord, 136);
    QCOMPARE(references(*fifth).first(), QStringLiteral("REF-0137"));
    // The last page holds the 300 − 272 = 28 remaining records.
    QCOMPARE(references(*producer.page(9)).size(), 300 - 8 * 34);

    // Looking at every page keeps only a few of them.
    for (int n = 1; n <= producer.pageCount(); ++n)
        producer.page(n);
    // Going through all 9 pages leaves no more than the three-page limit cached.
    QVERIFY(producer.cachedCount() <= 3);
    const int productions = producer.productionCount();
    producer.page(9); // the most recent page is at hand
    QCOMPARE(producer.productionCount(), productions);
    QCOMPARE(producer.page(2)->number, 2); // an evicted page comes back the same
    // Page 2 starts at record 34, so its first reference is REF-0035.
    QCOMPARE(references(*producer.page(2)).first(), QStringLiteral("REF-0035"));
}

void TestReportPageBreaks::rowsFollowTheSortOrder()
{
    ListingFixture f;
    f.generate(60);
    // Suppliers in the reverse of load order, and one without a supplier.
    f.db.exec(QStringLiteral("UPDATE calc SET Fornecedor = printf('Fornecedor %04d', 1000 - Id)"));
    f.db.exec(QStringLiteral("UPDATE calc SET Fornecedor = NULL WHERE Referencia = 'REF-0030'"));
    f.open();
    // The record set is sorted by supplier before the listings are produced.
    f.records.setIndexFieldNames(QStringLiteral("Fornecedor"));

    QStringList expected;
    // The expected order is read from the sorted record set itself, with the record that has no
    // supplier first and REF-0060 next.
    for (int i = 0; i < f.records.recordCount(); ++i)
        expected.append(f.records.recordAt(i).text(Field::Referencia));
    QCOMPARE(expected.first(), QStringLiteral("REF-0030")); // null first
    QCOMPARE(expected.at(1), QStringLiteral("REF-0060"));

    // Both listings must print the records in the record set's sort order, not in load order.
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

void TestReportPageBreaks::cursorRestoredAfterAllPages_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<int>("current");
    // Each row is a sort field, where an empty field keeps the load order, and the record made
    // current before producing.
    QTest::newRow("fifth, load order") << QString() << 4;
    QTest::newRow("last, sorted") << QStringLiteral("VendaOuro") << 99;
    QTest::newRow("first") << QString() << 0;
}

void TestReportPageBreaks::cursorRestoredAfterAllPages()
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
    // Counts the currentChanged signals sent while the pages are produced.
    QSignalSpy moved(&f.records, &RecordSet::currentChanged);

    PageProducer producer(makePpReport1(), f.pipeline);
    producer.start();
    // Every page is produced from last to first, then each one again in order through producePage,
    // so that both paths must put the cursor back.
    for (int n = producer.pageCount(); n >= 1; --n)
        producer.page(n);
    for (int n = 1; n <= producer.pageCount(); ++n)
        producer.producePage(n); // as printing does

    QCOMPARE(f.records.recNo(), current);
    QCOMPARE(f.records.bookmark(), before);
    // After producing, the record set is back in browse state with its controls enabled.
    QCOMPARE(f.records.state(), DataSetState::Browse);
    QVERIFY(!f.records.controlsDisabled());
    // Bound views hear at most once per page, not once per record.
    QVERIFY2(moved.count() <= producer.productionCount(), qPrintable(QString::number(moved.count())));
}

void TestReportPageBreaks::editingStateLeftBeforeFirstPage_data()
{
    // Each row is an edit or a new record, left changed or unchanged, when the pages are started.
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("change");
    QTest::newRow("changed edit is saved") << false << true;
    QTest::newRow("unchanged edit is dropped") << false << false;
    QTest::newRow("changed new record is saved") << true << true;
    QTest::newRow("unchanged new record is dropped") << true << false;
}

void TestReportPageBreaks::editingStateLeftBeforeFirstPage()
{
    QFETCH(bool, insert);
    QFETCH(bool, change);
    ListingFixture f;
    f.generate(40);
    f.open();
    f.records.moveTo(4);
    const RecordSet::Bookmark fifth = f.records.bookmark();
    // The value is read while the fifth record is current and then used as its Id in the database
    // query below.
    const qint32 fifthId = f.records.asInteger();
    if (insert)
        f.records.insert();
    else
        f.records.edit();
    if (change)
        f.records.setString(Field::Fornecedor, QStringLiteral("Ourivesaria Alterada"));

    PageProducer producer(makePpReport1(), f.pipeline);
    // start must settle the pending edit or insert before the first page: a change is saved, and
    // an unchanged edit or new record is dropped.
    producer.start();

    QCOMPARE(f.records.state(), DataSetState::Browse);
    QCOMPARE(f.records.pendingCount(), 0);
    // Only a changed new record adds a row, both in the record set and in the database.
    QCOMPARE(f.records.recordCount(), 40 + (insert && change ? 1 : 0));
    QCOMPARE(f.db.rowCount(), 40 + (insert && change ? 1 : 0));
    const QString stored = f.db.scalar(QStringLiteral("SELECT Fornecedor FROM calc WHERE Id = %1").arg(fifthId))
                               .toString();
    // The fifth record's stored supplier changes only when it was edited; an inserted record is
    // saved as a row of its own.
    QCOMPARE(stored, !insert && change ? QStringLiteral("Ourivesaria Alterada") : QStringLiteral("Fornecedor 0005"));

    // The saved record is current afterwards; a dropped new record gives way
    // to the record that was current before it.
    if (insert && change) {
        // The saved new record is current, at position 4, where it was inserted.
        QCOMPARE(f.records.asString(Field::Fornecedor), QStringLiteral("Ourivesaria Alterada"));
        QCOMPARE(f.records.recNo(), 4);
    } else {
        QCOMPARE(f.records.bookmark(), fifth);
    }
    const QList<const PlacedItem *> suppliers = fieldItems(*producer.page(1), QStringLiteral("Fornecedor"));
    // The fifth row on page 1 shows the changed supplier whenever something was changed, whether
    // by an edit or by a saved new record.
    QCOMPARE(suppliers.at(4)->text,
             change ? QStringLiteral("Ourivesaria Alterada") : QStringLiteral("Fornecedor 0005"));
}

void TestReportPageBreaks::failedSaveReachesTheCaller()
{
    ListingFixture f;
    f.generate(3);
    f.open();
    f.records.moveTo(1);
    f.records.edit();
    f.records.setString(Field::Fornecedor, QStringLiteral("X"));
    // The save is replaced with one that throws, so that leaving the edit fails when pages are
    // started.
    f.records.updateRecord = [] { throw AppError(QStringLiteral("Data Inválida")); };

    PageProducer producer(makePpReport3(), f.pipeline);
    // The error from the failed save reaches the caller of start. The producer is not started,
    // controls are enabled again, and the record stays current in edit state.
    QVERIFY_THROWS_EXCEPTION(AppError, producer.start());
    QVERIFY(!producer.started());
    QVERIFY(!f.records.controlsDisabled());
    QCOMPARE(f.records.state(), DataSetState::Edit);
    QCOMPARE(f.records.recNo(), 1);
}

QTEST_MAIN(TestReportPageBreaks)
#include "tst_reportpagebreaks.moc"
