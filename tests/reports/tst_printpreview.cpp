// The print preview driven offscreen: navigation by keys and buttons, zoom,
// search, outline, printing and the modal round trip of printReport.
#include "ListingFixture.h"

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
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// A record set with generated records and a preview open on it.
struct PreviewFixture {
    explicit PreviewFixture(int records, ReportDefinition def = makePpReport1(), const QString &sql = {})
    {
        f.generate(records);
        if (!sql.isEmpty())
            f.db.exec(sql);
        f.open();
        producer = std::make_unique<PageProducer>(def, f.pipeline);
        preview = std::make_unique<PrintPreview>(*producer);
    }

    bool show()
    {
        preview->show();
        QApplication::setActiveWindow(preview.get());
        return QTest::qWaitForWindowActive(preview.get());
    }

    template <typename T>
    T *child(const char *name) const
    {
        return preview->findChild<T *>(QLatin1String(name));
    }

    ListingFixture f;
    std::unique_ptr<PageProducer> producer;
    std::unique_ptr<PrintPreview> preview;
};

int pdfPages(const QString &file)
{
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(pdf.readAll());
    return int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s\\w])"))));
}

// The search as it was first written: every page produced, its items looked
// at in order from just after the last hit, once round the pages and back.
std::pair<int, int> findByProducingPages(PageProducer &producer, const QString &text, int startPage, int startItem)
{
    const int pages = producer.pageCount();
    for (int k = 0; k <= pages; ++k) {
        const int number = (startPage - 1 + k) % pages + 1;
        const PageModel page = producer.producePage(number);
        const qsizetype from = k == 0 ? startItem + 1 : 0;
        const qsizetype to = k == pages ? startItem + 1 : page.items.size();
        for (qsizetype i = from; i < to && i < page.items.size(); ++i) {
            if (page.items.at(i).text.contains(text, Qt::CaseInsensitive))
                return {number, int(i)};
        }
    }
    return {0, -1};
}

QString shotsDir()
{
    QDir().mkpath(QStringLiteral(REPORTS_SHOTS_DIR));
    return QStringLiteral(REPORTS_SHOTS_DIR);
}

} // namespace

class TestPrintPreview : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void opensOnFirstPageAt100();
    void navigation_data();
    void navigation();
    void zoomModes();
    void searchFindsSupplierOnPage3();
    void searchFindsWhatProducingEveryPageFinds_data();
    void searchFindsWhatProducingEveryPageFinds();
    void longSearchShowsProgress_data();
    void longSearchShowsProgress();
    void findTextStartsFreshEachTime();
    void statusLineShowsTheSearchAsTyped_data();
    void statusLineShowsTheSearchAsTyped();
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
    FormatSettings::setGlobal(FormatSettings::brazilian());
}

void TestPrintPreview::opensOnFirstPageAt100()
{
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
    QVERIFY(std::abs(preview.pixelsPerMm() - view->logicalDpiX() / 25.4) < 1e-9);
    QCOMPARE(view->page()->number, 1);
    QCOMPARE(view->paperPixels().width(), int(std::lround(297 * view->logicalDpiX() / 25.4)));
    QVERIFY(p.child<QToolButton>("btnZoom100")->isChecked());
    QCOMPARE(p.child<QLabel>("lblPageCount")->text(), QStringLiteral("de 3"));
    // Only the first page is produced at once.
    QCOMPARE(p.producer->productionCount(), 1);
}

void TestPrintPreview::navigation_data()
{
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
    PreviewFixture p(230);   // 7 pages
    QVERIFY(p.show());
    auto *view = p.child<PreviewPageView>("pgvPage");
    auto *pageBox = p.child<QSpinBox>("edtPageNo");
    const QMap<QString, Qt::Key> keys{{QStringLiteral("PgDn"), Qt::Key_PageDown},
                                      {QStringLiteral("PgUp"), Qt::Key_PageUp},
                                      {QStringLiteral("Home"), Qt::Key_Home},
                                      {QStringLiteral("End"), Qt::Key_End}};
    for (int i = 0; i < steps.size(); ++i) {
        const QString &step = steps.at(i);
        if (keys.contains(step)) {
            view->setFocus();
            QTest::keyClick(view, keys.value(step));
        } else if (step.startsWith(QLatin1String("go "))) {
            pageBox->setFocus();
            pageBox->selectAll();
            QTest::keyClicks(pageBox, step.mid(3));
            QTest::keyClick(pageBox, Qt::Key_Return);
        } else {
            auto *button = p.child<QToolButton>(step.toLatin1().constData());
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(p.preview->currentPage(), pages.at(i));
        QCOMPARE(view->page()->number, pages.at(i));
        QCOMPARE(pageBox->value(), pages.at(i));
        const bool first = pages.at(i) == 1;
        const bool last = pages.at(i) == 7;
        QCOMPARE(p.child<QToolButton>("btnPriorPage")->isEnabled(), !first);
        QCOMPARE(p.child<QToolButton>("btnFirstPage")->isEnabled(), !first);
        QCOMPARE(p.child<QToolButton>("btnNextPage")->isEnabled(), !last);
        QCOMPARE(p.child<QToolButton>("btnLastPage")->isEnabled(), !last);
    }
    QCOMPARE(p.f.records.recNo(), 0);
}

void TestPrintPreview::zoomModes()
{
    PreviewFixture p(40);
    QVERIFY(p.show());
    auto *scroll = p.child<QScrollArea>("scrPage");
    auto *view = p.child<PreviewPageView>("pgvPage");
    const double at100 = p.preview->pixelsPerMm();

    QTest::mouseClick(p.child<QToolButton>("btnZoomWholePage"), Qt::LeftButton);
    QCOMPARE(p.preview->zoomMode(), PrintPreview::ZoomMode::WholePage);
    QVERIFY(p.child<QToolButton>("btnZoomWholePage")->isChecked());
    QVERIFY(!p.child<QToolButton>("btnZoom100")->isChecked());
    const QSize room = scroll->maximumViewportSize();
    const QSize paper = view->paperPixels();
    QVERIFY(paper.width() <= room.width() && paper.height() <= room.height());
    QVERIFY(paper.width() >= room.width() - 2 * PreviewPageView::Desk - 2
            || paper.height() >= room.height() - 2 * PreviewPageView::Desk - 2);

    QTest::mouseClick(p.child<QToolButton>("btnZoomPageWidth"), Qt::LeftButton);
    QCOMPARE(p.preview->zoomMode(), PrintPreview::ZoomMode::PageWidth);
    QVERIFY(view->paperPixels().width() <= scroll->viewport()->width());
    QVERIFY(view->paperPixels().width() >= scroll->viewport()->width() - 2 * PreviewPageView::Desk - 4);

    // Page-relative zooms follow the window.
    const double wide = p.preview->pixelsPerMm();
    p.preview->setWindowState(Qt::WindowNoState);
    p.preview->resize(640, 480);
    QTRY_VERIFY(p.preview->pixelsPerMm() < wide);

    QTest::mouseClick(p.child<QToolButton>("btnZoom100"), Qt::LeftButton);
    QCOMPARE(p.preview->zoomMode(), PrintPreview::ZoomMode::Percent);
    QCOMPARE(p.preview->pixelsPerMm(), at100);
    QVERIFY(p.child<QToolButton>("btnZoom100")->isChecked());
}

void TestPrintPreview::searchFindsSupplierOnPage3()
{
    // Record 80 is the 12th row of page 3.
    PreviewFixture p(150, makePpReport1(),
                     QStringLiteral("UPDATE calc SET Fornecedor = 'Ourivesaria Zeta' WHERE Referencia = 'REF-0080'"));
    QVERIFY(p.show());

    auto *find = p.child<QLineEdit>("edtFindText");
    find->selectAll();
    QTest::keyClicks(find, QStringLiteral("zeta"));
    QTest::mouseClick(p.child<QToolButton>("btnFind"), Qt::LeftButton);
    QCOMPARE(p.preview->currentPage(), 3);
    QCOMPARE(p.preview->foundPage(), 3);
    auto *view = p.child<PreviewPageView>("pgvPage");
    QCOMPARE(view->highlight(), p.preview->foundItem());
    const PlacedItem &hit = view->page()->items.at(p.preview->foundItem());
    QCOMPARE(hit.text, QStringLiteral("Ourivesaria Zeta"));
    QCOMPARE(hit.field, QStringLiteral("Fornecedor"));

    // The only occurrence: the next search comes round to it again.
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(p.preview->foundPage(), 3);
    QCOMPARE(view->page()->items.at(p.preview->foundItem()).text, QStringLiteral("Ourivesaria Zeta"));

    // A text on no page: the page stays, the user is told.
    find->selectAll();
    QTest::keyClicks(find, QStringLiteral("Nada disso"));
    QTest::mouseClick(p.child<QToolButton>("btnFind"), Qt::LeftButton);
    QCOMPARE(p.preview->currentPage(), 3);
    QCOMPARE(p.preview->foundPage(), 0);
    QCOMPARE(view->highlight(), -1);
    QVERIFY(p.child<QLabel>("lblStatus")->text().contains(QStringLiteral("não encontrado")));
    QCOMPARE(p.f.records.recNo(), 0);
}

void TestPrintPreview::searchFindsWhatProducingEveryPageFinds_data()
{
    QTest::addColumn<bool>("salePrices");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("standOn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("pages");   // page of each hit in turn, 0 for none

    const QString zeta = QStringLiteral("UPDATE calc SET Fornecedor = 'Ourivesaria Zeta' WHERE Referencia IN (%1)");
    // 34 rows a page in the full cost listing, 51 in the sale price listing.
    QTest::newRow("hit on page 1") << false << QString() << 1 << QStringLiteral("REF-0003") << QList<int>{1, 1};
    QTest::newRow("late page, other case") << false << zeta.arg(QStringLiteral("'REF-0170'")) << 1
                                           << QStringLiteral("ZETA") << QList<int>{5, 5};
    QTest::newRow("behind the page shown") << false << zeta.arg(QStringLiteral("'REF-0040'")) << 4
                                           << QStringLiteral("zeta") << QList<int>{2, 2};
    QTest::newRow("next hit across pages")
        << false << zeta.arg(QStringLiteral("'REF-0002', 'REF-0003', 'REF-0080', 'REF-0169'")) << 1
        << QStringLiteral("Zeta") << QList<int>{1, 1, 3, 5, 1};
    QTest::newRow("last row of a page") << false << zeta.arg(QStringLiteral("'REF-0068'")) << 1
                                        << QStringLiteral("zeta") << QList<int>{2};
    QTest::newRow("first row of a page") << false << zeta.arg(QStringLiteral("'REF-0069'")) << 1
                                         << QStringLiteral("zeta") << QList<int>{3};
    QTest::newRow("header text, every page") << false << QString() << 1 << QStringLiteral("ouro")
                                             << QList<int>{1, 1, 1, 2, 2, 2, 3};
    QTest::newRow("header and rows") << false << QString() << 5 << QStringLiteral("fornecedor")
                                     << QList<int>{5, 5, 5};
    QTest::newRow("a figure") << false << QString() << 2 << QStringLiteral("r$ 850,") << QList<int>{3};
    QTest::newRow("a date") << false << QString() << 1 << QStringLiteral("02/08/2013") << QList<int>{5, 5};
    QTest::newRow("no hit") << false << QString() << 3 << QStringLiteral("Nada disso") << QList<int>{0, 0};
    QTest::newRow("sale prices, 51 rows") << true << zeta.arg(QStringLiteral("'REF-0051', 'REF-0052', 'REF-0160'"))
                                          << 1 << QStringLiteral("zeta") << QList<int>{1, 2, 4, 1};
    QTest::newRow("sale prices, no hit") << true << QString() << 2 << QStringLiteral("xyz") << QList<int>{0};
}

void TestPrintPreview::searchFindsWhatProducingEveryPageFinds()
{
    QFETCH(bool, salePrices);
    QFETCH(QString, sql);
    QFETCH(int, standOn);
    QFETCH(QString, text);
    QFETCH(QList<int>, pages);
    PreviewFixture p(170, salePrices ? makePpReport3() : makePpReport1(), sql);
    PageProducer reference(p.producer->definition(), p.f.pipeline);
    reference.start();
    p.f.records.moveTo(6);
    p.preview->goToPage(standOn);
    p.child<QLineEdit>("edtFindText")->setText(text);

    int startPage = standOn;
    int startItem = -1;
    for (int hit : pages) {
        const int produced = p.producer->productionCount();
        const std::pair<int, int> expected = findByProducingPages(reference, text, startPage, startItem);
        QCOMPARE(p.preview->findNext(), expected.first != 0);
        QCOMPARE(p.preview->foundPage(), expected.first);
        QCOMPARE(p.preview->foundItem(), expected.second);
        QCOMPARE(p.preview->foundPage(), hit);
        // At most the page with the hit is produced, besides the one shown.
        QVERIFY(p.producer->productionCount() - produced <= 2);
        if (hit) {
            QCOMPARE(p.preview->currentPage(), hit);
            const PlacedItem &item = p.child<PreviewPageView>("pgvPage")->page()->items.at(p.preview->foundItem());
            QVERIFY(item.text.contains(text, Qt::CaseInsensitive));
            startPage = expected.first;
            startItem = expected.second;
        } else {
            QCOMPARE(p.preview->currentPage(), standOn);
        }
        QCOMPARE(p.f.records.recNo(), 6);
    }
}

void TestPrintPreview::longSearchShowsProgress_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("page");
    QTest::newRow("goes on to the hit") << false << 5;
    QTest::newRow("stopped by the user") << true << 0;
}

void TestPrintPreview::longSearchShowsProgress()
{
    QFETCH(bool, cancel);
    QFETCH(int, page);
    PreviewFixture p(170, makePpReport1(),
                     QStringLiteral("UPDATE calc SET Fornecedor = 'Ourivesaria Zeta' WHERE Referencia = 'REF-0150'"));
    QVERIFY(p.show());
    p.f.records.moveTo(6);
    p.child<QLineEdit>("edtFindText")->setText(QStringLiteral("zeta"));
    bool shown = false;
    whenShown<QProgressDialog>([&](QProgressDialog *dialog) {
        shown = dialog->objectName() == QLatin1String("dlgFindProgress")
            && dialog->labelText().contains(QStringLiteral("zeta"));
        if (cancel)
            dialog->cancel();
    });
    // Each step lets events through, so the dialog can be answered.
    p.preview->setSearchSteps(1, 0);
    QCOMPARE(p.preview->findNext(), page != 0);
    QCOMPARE(p.preview->foundPage(), page);
    QCOMPARE(p.preview->currentPage(), page ? page : 1);
    QCOMPARE(p.f.records.recNo(), 6);
    if (cancel) {
        QVERIFY(shown);
        QCOMPARE(p.child<QLabel>("lblStatus")->text(), QStringLiteral("Busca interrompida."));
    }
    QTRY_VERIFY(!p.preview->findChild<QProgressDialog *>(QStringLiteral("dlgFindProgress")));
}

void TestPrintPreview::findTextStartsFreshEachTime()
{
    ListingFixture f;
    f.generate(5);
    f.open();
    const ReportDefinition def = makePpReport3();
    for (int round = 0; round < 2; ++round) {
        PageProducer producer(def, f.pipeline);
        PrintPreview preview(producer);
        auto *find = preview.findChild<QLineEdit *>(QStringLiteral("edtFindText"));
        QCOMPARE(find->text(), QStringLiteral("<FindText>"));
        find->setText(QStringLiteral("REF-0003"));
        QVERIFY(preview.findNext());
    }
}

// The status line is rich text (for its "Abrir pasta" link), but what the
// user typed is shown as typed, the box's own starting text included.
void TestPrintPreview::statusLineShowsTheSearchAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("starting text") << QStringLiteral("<FindText>");
    QTest::newRow("a tag") << QStringLiteral("<b>ouro</b>");
    QTest::newRow("an entity") << QStringLiteral("&lt;x&gt; &amp; y");
    QTest::newRow("a link") << QStringLiteral("<a href=\"pasta\">Abrir pasta</a>");
}

void TestPrintPreview::statusLineShowsTheSearchAsTyped()
{
    QFETCH(QString, typed);
    PreviewFixture p(5);
    QVERIFY(p.show());
    auto *find = p.child<QLineEdit>("edtFindText");
    find->setFocus();
    find->selectAll();
    QTest::keyClicks(find, typed);
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(p.preview->foundPage(), 0);

    auto *status = p.child<QLabel>("lblStatus");
    QCOMPARE(status->textFormat(), Qt::RichText);
    QTextDocument shown;
    shown.setHtml(status->text());
    QCOMPARE(shown.toPlainText(), QStringLiteral("Texto não encontrado: \"%1\".").arg(typed));
}

void TestPrintPreview::outlineSelectsPage()
{
    PreviewFixture p(300, makePpReport3());   // 6 portrait pages
    QVERIFY(p.show());
    auto *outline = p.child<QTreeWidget>("trvOutline");
    QVERIFY(outline->isVisible());
    QCOMPARE(outline->topLevelItemCount(), 1);
    QTreeWidgetItem *top = outline->topLevelItem(0);
    QCOMPARE(top->text(0), QStringLiteral("Listagem de preços de venda"));
    QCOMPARE(top->childCount(), 6);
    QCOMPARE(top->child(3)->text(0), QStringLiteral("Página 4"));
    // Listed without being produced.
    QCOMPARE(p.producer->productionCount(), 1);

    const QRect node = outline->visualItemRect(top->child(3));
    QVERIFY(node.isValid());
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, node.center());
    QCOMPARE(p.preview->currentPage(), 4);
    QCOMPARE(p.child<PreviewPageView>("pgvPage")->page()->number, 4);

    // The outline follows the pages shown.
    QTest::mouseClick(p.child<QToolButton>("btnNextPage"), Qt::LeftButton);
    QCOMPARE(outline->currentItem(), top->child(4));
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualItemRect(top).center());
    QCOMPARE(p.preview->currentPage(), 1);
}

void TestPrintPreview::emptyListingShowsBlankPage()
{
    PreviewFixture p(0, makePpReport3());
    QVERIFY(p.show());
    QCOMPARE(p.preview->pageCount(), 1);
    auto *view = p.child<PreviewPageView>("pgvPage");
    QVERIFY(view->page()->isBlank());
    QVERIFY(view->paperPixels().height() > view->paperPixels().width());   // portrait paper
    QCOMPARE(p.child<QTreeWidget>("trvOutline")->topLevelItem(0)->childCount(), 1);
    QVERIFY(!p.child<QToolButton>("btnNextPage")->isEnabled());
}

void TestPrintPreview::printsChosenPagesInOrientation_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("cost listing, pages 2 to 3") << true << 2 << 3;
    QTest::newRow("sale price listing, all") << false << 1 << 2;
}

void TestPrintPreview::printsChosenPagesInOrientation()
{
    QFETCH(bool, landscape);
    QFETCH(int, from);
    QFETCH(int, to);
    PreviewFixture p(80, landscape ? makePpReport1() : makePpReport3());
    p.f.records.moveTo(7);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    p.preview->setUpPrinter(printer);
    QCOMPARE(printer.docName(), QStringLiteral("Report"));
    QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A4);
    QCOMPARE(printer.pageLayout().orientation(), landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("listing.pdf")));

    const int before = p.producer->productionCount();
    QVERIFY(p.preview->printPages(printer, from, to));
    QCOMPARE(pdfPages(printer.outputFileName()), to - from + 1);
    // Printed pages are produced afresh, and the cursor comes back.
    QCOMPARE(p.producer->productionCount(), before + to - from + 1);
    QCOMPARE(p.f.records.recNo(), 7);
}

void TestPrintPreview::printingCanBeCancelled()
{
    PreviewFixture p(400);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    p.preview->setUpPrinter(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("cancelled.pdf")));
    bool seen = false;
    whenShown<QProgressDialog>([&seen](QProgressDialog *progress) {
        seen = progress->isModal() && progress->objectName() == QLatin1String("dlgProgress");
        progress->cancel();
    });
    QVERIFY(!p.preview->printPages(printer, 1, p.preview->pageCount()));
    QVERIFY(seen);
    QVERIFY(p.producer->productionCount() < 1 + p.preview->pageCount());
    QCOMPARE(p.f.records.recNo(), 0);
}

void TestPrintPreview::printButtonOpensPrintDialog_data()
{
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
        QWidget *target = how == QLatin1String("keys") ? static_cast<QWidget *>(p.child<PreviewPageView>("pgvPage"))
                                                      : p.child<QLineEdit>("edtFindText");
        target->setFocus();
        QTest::keyClick(target, Qt::Key_P, Qt::ControlModifier);
    }
    QVERIFY(seen);
    QVERIFY(p.preview->isVisible());
}

void TestPrintPreview::printReportIsModalAndRestoresCurrent()
{
    ListingFixture f;
    f.generate(120);
    f.open();
    f.records.moveTo(4);
    f.records.edit();
    f.records.setString(Field::Fornecedor, QStringLiteral("Alterado antes de imprimir"));
    const RecordSet::Bookmark fifth = f.records.bookmark();

    bool seen = false;
    whenShown<PrintPreview>([&](PrintPreview *preview) {
        seen = preview->isModal() && (preview->windowState() & Qt::WindowMaximized);
        // The editing state was left before the first page.
        seen = seen && f.records.state() == DataSetState::Browse;
        preview->lastPage();
        preview->findChild<QToolButton *>(QStringLiteral("btnClose"))->click();
    });
    printReport(makePpReport1(), f.records, nullptr);
    QVERIFY(seen);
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
    QTest::newRow("ppReport1") << QStringLiteral("ppReport1");
    QTest::newRow("ppReport3") << QStringLiteral("ppReport3");
}

void TestPrintPreview::screenshots()
{
    QFETCH(QString, report);
    PreviewFixture p(300, report == QLatin1String("ppReport1") ? makePpReport1() : makePpReport3());
    p.preview->setWindowState(Qt::WindowNoState);
    p.preview->resize(1280, 860);
    QVERIFY(p.show());
    QVERIFY(p.preview->grab().save(QStringLiteral("%1/preview-%2.png").arg(shotsDir(), report)));
}

QTEST_MAIN(TestPrintPreview)
#include "tst_printpreview.moc"
