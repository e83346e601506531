// SPDX-License-Identifier: GPL-3.0-or-later
// The print preview driven offscreen: navigation by keys and buttons, zoom,
// outline, printing and the modal round trip of printReport.
#include "ListingFixture.h"
#include "PreviewFixture.h"

#include "reports/PageProducer.h"
#include "reports/PreviewPageView.h"
#include "reports/PrintPreview.h"
#include "reports/ReportPrint.h"

#include <QAbstractPrintDialog>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Counts page objects by reading the whole file as Latin-1 and matching "/Type /Page" when no "s"
// or word character follows it, so the "/Type /Pages" tree node is not counted. An unreadable file
// gives -1, which never equals a positive expected page count, so the calling comparison fails.
int pdfPages(const QString &file)
{
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(pdf.readAll());
    return int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s\\w])"))));
}

// mkpath also succeeds when the directory already exists, so each screenshot row can call this
// again; the path comes from the REPORTS_SHOTS_DIR macro.
QString shotsDir()
{
    QDir().mkpath(QStringLiteral(REPORTS_SHOTS_DIR));
    return QStringLiteral(REPORTS_SHOTS_DIR);
}

} // namespace

// Each private slot is run by QTest as a test function; a slot ending in _data fills the rows that
// the slot of the same name reads with QFETCH, once per row.
class TestPrintPreview : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void opensOnFirstPageAt100();
    void navigation_data();
    void navigation();
    void zoomModes();
    void outlineSelectsPage();
    void emptyListingShowsBlankPage();
    void printsChosenPagesInOrientation_data();
    void printsChosenPagesInOrientation();
    void printingCanBeCancelled();
    void printButtonOpensPrintDialog_data();
    void printButtonOpensPrintDialog();
    void printReportIsModalAndRestoresCurrent();
    void screenshots_data();
    void screenshots();
};

void TestPrintPreview::initTestCase()
{
    // Set once for every test in this class, so the page-count label and other formatted texts are
    // compared under the Brazilian settings.
    FormatSettings::setGlobal(FormatSettings::brazilian());
}

void TestPrintPreview::opensOnFirstPageAt100()
{
    // The count 100 fits three landscape pages at the 34 rows a page that the page-break tests
    // check: 34 + 34 + 32.
    PreviewFixture p(100);
    QVERIFY(p.show());
    PrintPreview &preview = *p.preview;
    QVERIFY(preview.isModal());
    QVERIFY(preview.windowState() & Qt::WindowMaximized);
    QCOMPARE(preview.currentPage(), 1);
    QCOMPARE(preview.pageCount(), 3);
    QCOMPARE(preview.zoomMode(), PrintPreview::ZoomMode::Percent);
    QCOMPARE(preview.zoomPercent(), 100);
    auto *view = p.child<PreviewPageView>("pgvPage");
    // At 100 percent the scale is the screen's logical DPI divided by 25.4 millimetres an inch;
    // the values are doubles, so they are compared within 1e-9 rather than exactly.
    QVERIFY(std::abs(preview.pixelsPerMm() - view->logicalDpiX() / 25.4) < 1e-9);
    QCOMPARE(view->page()->number, 1);
    // The paper is landscape A4, 297 mm wide, so its width in pixels is 297 times pixels per
    // millimetre, rounded: at 96 DPI, 297 × 96 / 25.4 ≈ 1122.5, which rounds to 1123.
    QCOMPARE(view->paperPixels().width(), int(std::lround(297 * view->logicalDpiX() / 25.4)));
    QVERIFY(p.child<QToolButton>("btnZoom100")->isChecked());
    // The label beside the page box reads "de" plus the page count, here 3.
    QCOMPARE(p.child<QLabel>("lblPageCount")->text(), QStringLiteral("de 3"));
    // Only the first page is produced at once.
    QCOMPARE(p.producer->productionCount(), 1);
}

void TestPrintPreview::navigation_data()
{
    // Each row pairs a list of steps with the page expected after each step. A step is a key name
    // from the map in navigation, "go N" to type N into the page box, or the object name of a
    // toolbar button. PgDn on the last page and PgUp on the first page leave the page unchanged.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("pages");
    QTest::newRow("keys") << QStringList{QStringLiteral("PgDn"), QStringLiteral("PgDn"), QStringLiteral("End"),
                                         QStringLiteral("PgDn"), QStringLiteral("PgUp"), QStringLiteral("Home"),
                                         QStringLiteral("PgUp")}
                          << QList<int>{2, 3, 7, 7, 6, 1, 1};
    QTest::newRow("buttons") << QStringList{QStringLiteral("btnNextPage"), QStringLiteral("btnLastPage"),
                                            QStringLiteral("btnPriorPage"), QStringLiteral("btnFirstPage")}
                             << QList<int>{2, 7, 6, 1};
    QTest::newRow("page box") << QStringList{QStringLiteral("go 4"), QStringLiteral("go 7"), QStringLiteral("PgUp")}
                              << QList<int>{4, 7, 6};
}

void TestPrintPreview::navigation()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, pages);
    // 230 records at 34 a page give 6 full pages (204 rows) and a seventh page with 26 rows.
    PreviewFixture p(230); // 7 pages
    QVERIFY(p.show());
    auto *view = p.child<PreviewPageView>("pgvPage");
    auto *pageBox = p.child<QSpinBox>("edtPageNo");
    // Translates the step names used in the data rows into the keys sent to the page view.
    const QMap<QString, Qt::Key> keys{{QStringLiteral("PgDn"), Qt::Key_PageDown},
                                      {QStringLiteral("PgUp"), Qt::Key_PageUp},
                                      {QStringLiteral("Home"), Qt::Key_Home},
                                      {QStringLiteral("End"), Qt::Key_End}};
    for (int i = 0; i < steps.size(); ++i) {
        const QString &step = steps.at(i);
        if (keys.contains(step)) {
            // The key goes to the view only once it has focus, so focus is set before every key
            // step.
            view->setFocus();
            QTest::keyClick(view, keys.value(step));
        } else if (step.startsWith(QLatin1String("go "))) {
            pageBox->setFocus();
            // The digits typed next replace the whole value; without the selection they would be
            // added to it, and "4" typed after "1" would become 14.
            pageBox->selectAll();
            QTest::keyClicks(pageBox, step.mid(3));
            QTest::keyClick(pageBox, Qt::Key_Return);
        } else {
            // The step text is the button's object name. A misspelled name gives a null pointer,
            // which QVERIFY reports instead of letting the click crash.
            auto *button = p.child<QToolButton>(step.toLatin1().constData());
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(p.preview->currentPage(), pages.at(i));
        QCOMPARE(view->page()->number, pages.at(i));
        QCOMPARE(pageBox->value(), pages.at(i));
        // The prior and first buttons are expected off only on page 1, and the next and last
        // buttons only on page 7.
        const bool first = pages.at(i) == 1;
        const bool last = pages.at(i) == 7;
        QCOMPARE(p.child<QToolButton>("btnPriorPage")->isEnabled(), !first);
        QCOMPARE(p.child<QToolButton>("btnFirstPage")->isEnabled(), !first);
        QCOMPARE(p.child<QToolButton>("btnNextPage")->isEnabled(), !last);
        QCOMPARE(p.child<QToolButton>("btnLastPage")->isEnabled(), !last);
    }
    // Moving between pages must not move the record cursor: it is still on the first record after
    // every step.
    QCOMPARE(p.f.records.recNo(), 0);
}

void TestPrintPreview::zoomModes()
{
    // 40 records give two landscape pages, enough for the whole-page and page-width fits to differ
    // from 100 percent.
    PreviewFixture p(40);
    QVERIFY(p.show());
    auto *scroll = p.child<QScrollArea>("scrPage");
    auto *view = p.child<PreviewPageView>("pgvPage");
    // Kept so that the later return to 100 percent can be compared with the exact starting scale.
    const double at100 = p.preview->pixelsPerMm();

    QTest::mouseClick(p.child<QToolButton>("btnZoomWholePage"), Qt::LeftButton);
    QCOMPARE(p.preview->zoomMode(), PrintPreview::ZoomMode::WholePage);
    QVERIFY(p.child<QToolButton>("btnZoomWholePage")->isChecked());
    QVERIFY(!p.child<QToolButton>("btnZoom100")->isChecked());
    // maximumViewportSize is the room without scrollbars. The whole page must fit in both
    // directions and, leaving the Desk border on each side and 2 pixels for rounding, fill at
    // least one of them.
    const QSize room = scroll->maximumViewportSize();
    const QSize paper = view->paperPixels();
    QVERIFY(paper.width() <= room.width() && paper.height() <= room.height());
    QVERIFY(paper.width() >= room.width() - 2 * PreviewPageView::Desk - 2
            || paper.height() >= room.height() - 2 * PreviewPageView::Desk - 2);

    QTest::mouseClick(p.child<QToolButton>("btnZoomPageWidth"), Qt::LeftButton);
    QCOMPARE(p.preview->zoomMode(), PrintPreview::ZoomMode::PageWidth);
    // The page width must fit the visible viewport, which is narrower when a vertical scrollbar
    // shows, and fill it to within the Desk border on each side and 4 pixels of rounding.
    QVERIFY(view->paperPixels().width() <= scroll->viewport()->width());
    QVERIFY(view->paperPixels().width() >= scroll->viewport()->width() - 2 * PreviewPageView::Desk - 4);

    // Page-relative zooms follow the window.
    const double wide = p.preview->pixelsPerMm();
    // The window leaves the maximized state first, so that the 640 × 480 size takes effect.
    p.preview->setWindowState(Qt::WindowNoState);
    p.preview->resize(640, 480);
    // The resize reaches the preview through events, so QTRY_VERIFY keeps processing events until
    // the page-width scale drops below the value it had in the wider window.
    QTRY_VERIFY(p.preview->pixelsPerMm() < wide);

    QTest::mouseClick(p.child<QToolButton>("btnZoom100"), Qt::LeftButton);
    QCOMPARE(p.preview->zoomMode(), PrintPreview::ZoomMode::Percent);
    // Compared exactly: returning to 100 percent must give back the same double as at the start.
    QCOMPARE(p.preview->pixelsPerMm(), at100);
    QVERIFY(p.child<QToolButton>("btnZoom100")->isChecked());
}

void TestPrintPreview::outlineSelectsPage()
{
    // 300 records at 51 rows a portrait page give five full pages (255 rows) and a sixth page with
    // 45 rows.
    PreviewFixture p(300, makePpReport3()); // 6 portrait pages
    QVERIFY(p.show());
    auto *outline = p.child<QTreeWidget>("trvOutline");
    QVERIFY(outline->isVisible());
    QCOMPARE(outline->topLevelItemCount(), 1);
    QTreeWidgetItem *top = outline->topLevelItem(0);
    // The outline has one node, titled with the report, and one child node per page, named
    // "Página" plus the page number.
    QCOMPARE(top->text(0), QStringLiteral("Listagem de preços de venda"));
    QCOMPARE(top->childCount(), 6);
    QCOMPARE(top->child(3)->text(0), QStringLiteral("Página 4"));
    // Listed without being produced.
    QCOMPARE(p.producer->productionCount(), 1);

    // visualItemRect returns an invalid rectangle for a node that is not laid out, so the check
    // makes sure the click lands on the node. The click point is in viewport coordinates.
    const QRect node = outline->visualItemRect(top->child(3));
    QVERIFY(node.isValid());
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, node.center());
    QCOMPARE(p.preview->currentPage(), 4);
    QCOMPARE(p.child<PreviewPageView>("pgvPage")->page()->number, 4);

    // The outline follows the pages shown.
    QTest::mouseClick(p.child<QToolButton>("btnNextPage"), Qt::LeftButton);
    // After the next button, the outline's current item is child 4, which is page 5.
    QCOMPARE(outline->currentItem(), top->child(4));
    // Clicking the report node itself goes back to page 1.
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualItemRect(top).center());
    QCOMPARE(p.preview->currentPage(), 1);
}

void TestPrintPreview::emptyListingShowsBlankPage()
{
    // With no records, the portrait listing must still give one page.
    PreviewFixture p(0, makePpReport3());
    QVERIFY(p.show());
    QCOMPARE(p.preview->pageCount(), 1);
    auto *view = p.child<PreviewPageView>("pgvPage");
    QVERIFY(view->page()->isBlank());
    QVERIFY(view->paperPixels().height() > view->paperPixels().width()); // portrait paper
    // The outline lists that single blank page, and with no second page the next button is off.
    QCOMPARE(p.child<QTreeWidget>("trvOutline")->topLevelItem(0)->childCount(), 1);
    QVERIFY(!p.child<QToolButton>("btnNextPage")->isEnabled());
}

void TestPrintPreview::printsChosenPagesInOrientation_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // ppReport1 is the landscape cost listing; ppReport3 is the portrait sale price listing. 80
    // records give 3 landscape pages at 34 a page, but only 2 portrait pages at 51 a page, so
    // pages 1 to 2 are all of the portrait listing.
    QTest::newRow("cost listing, pages 2 to 3") << true << 2 << 3;
    QTest::newRow("sale price listing, all") << false << 1 << 2;
}

void TestPrintPreview::printsChosenPagesInOrientation()
{
    QFETCH(bool, landscape);
    QFETCH(int, from);
    QFETCH(int, to);
    PreviewFixture p(80, landscape ? makePpReport1() : makePpReport3());
    // The cursor is moved away from the first record to check that printing puts it back on record
    // 7.
    p.f.records.moveTo(7);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    // setUpPrinter must give the document name, A4 paper and the report's orientation. The output
    // is then sent to a PDF file in a temporary directory, so no printer is needed.
    p.preview->setUpPrinter(printer);
    QCOMPARE(printer.docName(), QStringLiteral("Report"));
    QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A4);
    QCOMPARE(printer.pageLayout().orientation(), landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("listing.pdf")));

    // Each printed page is produced once more even if it was already produced for the screen, so
    // the count grows by the number of pages printed: pages 2 to 3 add 2.
    const int before = p.producer->productionCount();
    QVERIFY(p.preview->printPages(printer, from, to));
    QCOMPARE(pdfPages(printer.outputFileName()), to - from + 1);
    // Printed pages are produced afresh, and the cursor comes back.
    QCOMPARE(p.producer->productionCount(), before + to - from + 1);
    QCOMPARE(p.f.records.recNo(), 7);
}

void TestPrintPreview::printingCanBeCancelled()
{
    // 400 records give 12 landscape pages (11 × 34 = 374, and 26 rows on the last), so printing
    // all pages takes long enough to be cancelled part way.
    PreviewFixture p(400);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    p.preview->setUpPrinter(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("cancelled.pdf")));
    bool seen = false;
    // The handler records whether the dialog it receives is modal and named dlgProgress, then
    // cancels it at once.
    whenShown<QProgressDialog>([&seen](QProgressDialog *progress) {
        seen = progress->isModal() && progress->objectName() == QLatin1String("dlgProgress");
        progress->cancel();
    });
    // A cancelled print run makes printPages return false.
    QVERIFY(!p.preview->printPages(printer, 1, p.preview->pageCount()));
    QVERIFY(seen);
    // The one production at start plus one per page would be the total for a full run; fewer shows
    // that printing stopped before producing every page.
    QVERIFY(p.producer->productionCount() < 1 + p.preview->pageCount());
    QCOMPARE(p.f.records.recNo(), 0);
}

void TestPrintPreview::printButtonOpensPrintDialog_data()
{
    // The print dialog must open the same way from the toolbar button, from Ctrl+P on the page and
    // from Ctrl+P while the search box has focus.
    QTest::addColumn<QString>("how");
    QTest::newRow("button") << QStringLiteral("button");
    QTest::newRow("Ctrl+P on the page") << QStringLiteral("keys");
    QTest::newRow("Ctrl+P in the search box") << QStringLiteral("find box");
}

void TestPrintPreview::printButtonOpensPrintDialog()
{
    QFETCH(QString, how);
#ifdef Q_OS_WIN
    QSKIP("Windows' print dialog is the system's own, not a Qt window a test can drive");
#endif
    PreviewFixture p(40);
    QVERIFY(p.show());
    bool seen = false;
    // The handler checks that printing to a file is not offered, that a page range is, that the
    // printer already has the document name and landscape orientation, and that the last page is 2
    // for 40 records. It then rejects the dialog so that the print call returns.
    whenShown<QPrintDialog>([&seen](QPrintDialog *dialog) {
        QPrinter *printer = dialog->printer();
        seen = !dialog->testOption(QAbstractPrintDialog::PrintToFile)
            && dialog->testOption(QAbstractPrintDialog::PrintPageRange)
            && printer->docName() == QLatin1String("Report")
            && printer->pageLayout().orientation() == QPageLayout::Landscape
            && dialog->maxPage() == 2;
        dialog->reject();
    });
    if (how == QLatin1String("button")) {
        QTest::mouseClick(p.child<QToolButton>("btnPrint"), Qt::LeftButton);
    } else {
        // The two pointers have different types, so one is cast to QWidget * to give the
        // conditional expression a common type.
        QWidget *target = how == QLatin1String("keys") ? static_cast<QWidget *>(p.child<PreviewPageView>("pgvPage"))
                                                       : p.child<QLineEdit>("edtFindText");
        target->setFocus();
        QTest::keyClick(target, Qt::Key_P, Qt::ControlModifier);
    }
    QVERIFY(seen);
    // Cancelling the print dialog leaves the preview open.
    QVERIFY(p.preview->isVisible());
}

void TestPrintPreview::printReportIsModalAndRestoresCurrent()
{
    // 120 records with the fifth one current and in an unsaved edit, to see printReport save it
    // before any page and return to it afterwards.
    ListingFixture f;
    f.generate(120);
    f.open();
    f.records.moveTo(4);
    f.records.edit();
    f.records.setString(Field::Fornecedor, QStringLiteral("Alterado antes de imprimir"));
    const RecordSet::Bookmark fifth = f.records.bookmark();

    bool seen = false;
    // The handler runs while printReport's modal preview is open. It checks that the preview
    // opened maximized and modal, checks the editing state, goes to the last page and clicks
    // close, which lets printReport return.
    whenShown<PrintPreview>([&](PrintPreview *preview) {
        seen = preview->isModal() && (preview->windowState() & Qt::WindowMaximized);
        // The editing state was left before the first page.
        seen = seen && f.records.state() == DataSetState::Browse;
        preview->lastPage();
        preview->findChild<QToolButton *>(QStringLiteral("btnClose"))->click();
    });
    // printReport does not return until the preview is closed; no parent widget is given.
    printReport(makePpReport1(), f.records, nullptr);
    QVERIFY(seen);
    // The cursor is back on the same record, and the edit reached the database: exactly one row
    // has the changed supplier.
    QCOMPARE(f.records.bookmark(), fifth);
    QCOMPARE(f.records.recNo(), 4);
    QCOMPARE(f.records.asString(Field::Fornecedor), QStringLiteral("Alterado antes de imprimir"));
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT count(*) FROM calc WHERE Fornecedor = 'Alterado antes de imprimir'"))
                 .toInt(),
             1);
}

void TestPrintPreview::screenshots_data()
{
    QTest::addColumn<QString>("report");
    // Each row saves a picture of one listing's preview to the shots directory.
    QTest::newRow("ppReport1") << QStringLiteral("ppReport1");
    QTest::newRow("ppReport3") << QStringLiteral("ppReport3");
}

void TestPrintPreview::screenshots()
{
    QFETCH(QString, report);
    PreviewFixture p(300, report == QLatin1String("ppReport1") ? makePpReport1() : makePpReport3());
    // A fixed window size, not maximized, gives pictures of the same size on any screen.
    p.preview->setWindowState(Qt::WindowNoState);
    p.preview->resize(1280, 860);
    QVERIFY(p.show());
    // The file is named after the row, for example preview-ppReport1.png; grab().save returns
    // false if it cannot write the file, which fails the test.
    QVERIFY(p.preview->grab().save(QStringLiteral("%1/preview-%2.png").arg(shotsDir(), report)));
}

QTEST_MAIN(TestPrintPreview)
#include "tst_printpreview.moc"
