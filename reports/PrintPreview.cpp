// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/PrintPreview.h"

#include "reports/PagePrinting.h"
#include "reports/PageProducer.h"
#include "reports/PreviewPageView.h"
#include "reports/QuotesDialog.h"
#include "reports/ReportPipeline.h"
#include "widgets/CaptionWidth.h"

#include <QAbstractPrintDialog>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

// Shows a listing's pages one at a time from a PageProducer, with an outline tree of pages, zoom
// modes, printing, and a switch to a listing repriced at today's quotes. m_producer points at the
// listing on screen: either the stored producer passed in, or m_today while today's quotes are in
// use. Every page, count and print goes through m_producer. The constructor builds the widgets,
// starts the producer if needed, fills the outline and shows the current page. showPage and
// applyZoom keep the spin box, navigation actions, outline selection and zoom checks in step with
// m_page and m_zoomMode, and showListing swaps the producer and resets that state.
PrintPreview::PrintPreview(PageProducer &producer, QWidget *parent)
    : QDialog(parent)
    , m_stored(producer)
    , m_producer(&producer)
{
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("Visualizar impressão"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);
    const PreviewSettings &settings = producer.definition().preview;
    setModal(settings.modal);
    // A zero or negative zoom in the settings falls back to 100 percent.
    m_zoomPercent = settings.zoomPercent > 0 ? settings.zoomPercent : 100;

    buildToolbar(settings, producer.definition().todaysQuotes);
    QWidget *body = buildBody(settings);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(body, 1);
    layout->addWidget(m_status);
    CaptionWidth::keepWhole(*this);

    // Started before the page count is read for the spin box range, the count label and the
    // outline.
    if (!m_producer->started())
        m_producer->start();
    m_pageNo->setRange(1, pageCount());
    m_pageCount->setText(QStringLiteral("de %1").arg(pageCount()));
    buildOutline();
    placeWindow(settings.maximized);
    showPage();
    applyZoom();
    updateQuoteCommands();
    m_view->setFocus();
}

PrintPreview::~PrintPreview() = default;

QWidget *PrintPreview::buildBody(const PreviewSettings &settings)
{
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splPreview"));
    m_outline = new QTreeWidget(splitter);
    m_outline->setObjectName(QStringLiteral("trvOutline"));
    m_outline->setHeaderHidden(true);
    m_outline->setColumnCount(1);
    m_outline->setUniformRowHeights(true);
    m_outline->setVisible(settings.outline);
    m_scroll = new QScrollArea(splitter);
    m_scroll->setObjectName(QStringLiteral("scrPage"));
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // Not resizable, so the page view keeps its own size and a page larger than the viewport
    // scrolls instead of being squeezed.
    m_scroll->setWidgetResizable(false);
    m_view = new PreviewPageView;
    m_view->setObjectName(QStringLiteral("pgvPage"));
    m_scroll->setWidget(m_view);
    splitter->addWidget(m_outline);
    splitter->addWidget(m_scroll);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // The outline starts at about 200 px, and the stretch factors give any extra width to the page
    // alone.
    splitter->setSizes({200, 1000});
    // Both signals are needed: keyboard moves change the current item, but clicking the item that
    // is already current only emits itemClicked.
    connect(m_outline, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { outlineChosen(item); });
    connect(m_outline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { outlineChosen(item); });

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setContentsMargins(6, 2, 6, 2);
    m_status->setTextFormat(Qt::RichText);
    m_status->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // A link in the status line opens the folder of the last saved file.
    connect(m_status, &QLabel::linkActivated, this, &PrintPreview::openSavedFolder);
    return splitter;
}

void PrintPreview::placeWindow(bool maximized)
{
    if (maximized) {
        // The screen's size first, so that it fills the screen even where no
        // window manager carries out the maximised state.
        if (const QScreen *s = QGuiApplication::primaryScreen())
            setGeometry(s->availableGeometry());
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        resize(1000, 700);
    }
}

int PrintPreview::pageCount() const
{
    return m_producer->pageCount();
}

void PrintPreview::buildOutline()
{
    // The page count follows from the record count, so every page can be
    // listed without producing it.
    auto *top = new QTreeWidgetItem(QStringList(m_producer->definition().title));
    // The title item carries page 1, so choosing it goes to the first page.
    top->setData(0, Qt::UserRole, 1);
    QList<QTreeWidgetItem *> pages;
    pages.reserve(pageCount());
    for (int n = 1; n <= pageCount(); ++n) {
        auto *item = new QTreeWidgetItem(QStringList(QStringLiteral("Página %1").arg(n)));
        item->setData(0, Qt::UserRole, n);
        pages.append(item);
    }
    top->addChildren(pages);
    m_outline->addTopLevelItem(top);
    top->setExpanded(true);
}

void PrintPreview::outlineChosen(QTreeWidgetItem *item)
{
    if (!item)
        return;
    goToPage(item->data(0, Qt::UserRole).toInt());
}

void PrintPreview::goToPage(int number)
{
    number = std::clamp(number, 1, pageCount());
    // Choosing the page already shown does nothing, but only once the view holds a page.
    if (number == m_page && m_view->page())
        return;
    m_page = number;
    showPage();
    // A newly chosen page starts at its top.
    m_scroll->verticalScrollBar()->setValue(0);
}

void PrintPreview::showPage()
{
    // The found item is highlighted only on the page it was found on; -1 means no highlight.
    const int highlight = m_foundPage == m_page ? m_foundItem : -1;
    m_view->setPage(m_producer->page(m_page), highlight);

    // Blocked so that setting the spin box value does not run its handlers and navigate a second
    // time.
    const QSignalBlocker blockSpin(m_pageNo);
    m_pageNo->setValue(m_page);
    const bool first = m_page <= 1;
    const bool last = m_page >= pageCount();
    m_actFirst->setEnabled(!first);
    m_actPrior->setEnabled(!first);
    m_actNext->setEnabled(!last);
    m_actLast->setEnabled(!last);

    if (QTreeWidgetItem *top = m_outline->topLevelItem(0)) {
        // Page n is child n-1 of the top item, because buildOutline adds the pages in order.
        QTreeWidgetItem *node = top->child(m_page - 1);
        if (node && m_outline->currentItem() != node) {
            // Blocked so that selecting the node does not call outlineChosen and goToPage again.
            const QSignalBlocker blockTree(m_outline);
            m_outline->setCurrentItem(node);
            m_outline->scrollToItem(node);
        }
    }
}

double PrintPreview::pixelsPerMm() const
{
    return m_view->pixelsPerMm();
}

void PrintPreview::zoomToPercent(int percent)
{
    m_zoomMode = ZoomMode::Percent;
    m_zoomPercent = std::clamp(percent, 10, 1000);
    applyZoom();
}

void PrintPreview::zoomWholePage()
{
    m_zoomMode = ZoomMode::WholePage;
    applyZoom();
}

void PrintPreview::zoomPageWidth()
{
    m_zoomMode = ZoomMode::PageWidth;
    applyZoom();
}

void PrintPreview::applyZoom()
{
    const PageSetup &page = m_producer->definition().page;
    // Paper sizes are in micrometres, so dividing by 1000 gives millimetres; for example, A4's
    // 210000 becomes 210.
    const double paperW = page.paperWidth / 1000.0;
    const double paperH = page.paperHeight / 1000.0;
    // The room the page must fit is the viewport less the Desk margin on each side.
    const QSize room = m_scroll->maximumViewportSize() - QSize(2 * PreviewPageView::Desk, 2 * PreviewPageView::Desk);
    // In percent mode the scale is screen dots per inch over 25.4 mm, then scaled: at 96 dpi and
    // 150 percent this gives 96/25.4*1.5 ≈ 5.67 px/mm.
    double ppm = m_view->logicalDpiX() / 25.4 * m_zoomPercent / 100.0;
    if (m_zoomMode == ZoomMode::WholePage) {
        // Whole page takes the smaller of the two fits: a room of 800x600 on A4 gives min(800/210
        // ≈ 3.81, 600/297 ≈ 2.02), which is 2.02.
        ppm = std::min(room.width() / paperW, room.height() / paperH);
    } else if (m_zoomMode == ZoomMode::PageWidth) {
        // The page will be taller than the view: leave room for the scroll bar.
        const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
        ppm = (room.width() - bar) / paperW;
    }
    // A floor of 0.2 px/mm keeps a tiny or negative room from giving a zero or negative scale.
    m_view->setPixelsPerMm(std::max(ppm, 0.2));

    m_actWholePage->setChecked(m_zoomMode == ZoomMode::WholePage);
    m_actPageWidth->setChecked(m_zoomMode == ZoomMode::PageWidth);
    m_act100->setChecked(m_zoomMode == ZoomMode::Percent && m_zoomPercent == 100);
}

void PrintPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Percent zoom does not depend on the viewport size, so only the fitted modes are worked out
    // again.
    if (m_zoomMode != ZoomMode::Percent)
        applyZoom();
}

void PrintPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The viewport has its real size only once the window is shown, so the fit is worked out again
    // here.
    applyZoom();
}

void PrintPreview::setUpPrinter(QPrinter &printer) const
{
    ::setUpPrinter(m_producer->definition().page, printer);
}

bool PrintPreview::printPages(QPrinter &printer, int from, int to)
{
    // The leading :: calls the free function with this listing's producer, not this member.
    return ::printPages(*m_producer, printer, from, to, this);
}

void PrintPreview::print()
{
    // A fresh printer each time: the dialog's choices hold for this print only.
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage
                      | QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    // The dialog can only offer pages that exist.
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;

    int from = 1;
    int to = pageCount();
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        // fromPage is 0 when no range start was given, so the range starts at page 1.
        from = std::max(1, printer.fromPage());
        // A toPage of 0 means no end was given: with 10 pages, a range of 3 to 0 prints pages
        // 3–10, and 8 to 20 prints pages 8–10.
        to = std::min(pageCount(), printer.toPage() > 0 ? printer.toPage() : pageCount());
        break;
    case QPrinter::CurrentPage:
        from = to = m_page;
        break;
    case QPrinter::AllPages:
    // Selection is not among the dialog's options and is treated like all pages.
    case QPrinter::Selection:
        break;
    }
    // A start past the last page leaves an empty range, and nothing is printed.
    if (from <= to)
        printPages(printer, from, to);
}

void PrintPreview::showListing(PageProducer *producer)
{
    m_producer = producer;
    if (!m_producer->started())
        m_producer->start();
    // Search hits refer to pages of the previous listing, so the search starts over.
    m_foundPage = 0;
    m_foundItem = -1;
    m_lastFind.clear();
    {
        // Blocked so that narrowing the range, which can clamp the value, does not navigate.
        const QSignalBlocker blockSpin(m_pageNo);
        m_pageNo->setRange(1, pageCount());
    }
    m_pageCount->setText(QStringLiteral("de %1").arg(pageCount()));
    {
        // Blocked so that clearing and refilling the tree does not call outlineChosen midway.
        const QSignalBlocker blockTree(m_outline);
        m_outline->clear();
        buildOutline();
    }
    // The new listing may have fewer pages, so the current page number is kept only where it still
    // exists.
    m_page = std::clamp(m_page, 1, pageCount());
    showPage();
    updateQuoteCommands();
}

void PrintPreview::updateQuoteCommands()
{
    // Going back to the stored quotes is offered only while today's quotes are in use.
    m_actStoredQuotes->setEnabled(m_quotes.has_value());
}

TodayQuotes PrintPreview::startingQuotes() const
{
    if (const std::optional<TodayQuotes> last = TodaysPrices::lastUsed())
        return *last;
    // The first time, the quotes of the record the user stands on; an empty
    // quote leaves its editor empty.
    TodayQuotes q;
    q.date = QDate::currentDate();
    // NaN marks a quote that is not known; QuotesDialog leaves that editor empty.
    q.ouro = q.prata = q.rodio = std::numeric_limits<double>::quiet_NaN();
    // Read through the stored listing's pipeline, which the today listing shares.
    RecordSet *records = m_stored.pipeline().dataSet();
    // Only an open data set that stands on a record supplies quotes.
    if (records && records->active() && records->recNo() >= 0) {
        const CostRecord &r = records->current();
        const auto quote = [&r](Field f) {
            return r.isNull(f) ? std::numeric_limits<double>::quiet_NaN() : r.number(f);
        };
        q.ouro = quote(Field::CotacaoOuro);
        q.prata = quote(Field::CotacaoPrata);
        q.rodio = quote(Field::CotacaoRodio);
    }
    return q;
}

void PrintPreview::chooseTodaysQuotes()
{
    // Does nothing for listings not marked as able to be priced at today's quotes.
    if (!m_stored.definition().todaysQuotes)
        return;
    QuotesDialog dialog(startingQuotes(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    useTodaysQuotes(dialog.quotes());
}

void PrintPreview::useTodaysQuotes(const TodayQuotes &quotes)
{
    if (!m_stored.definition().todaysQuotes)
        return;
    // A copy of the stored definition with a quotes line added; the stored definition itself is
    // left as it is.
    const ReportDefinition def = TodaysPrices::withQuotesLine(m_stored.definition(), TodaysPrices::quotesLine(quotes, m_stored.formatSettings()));
    auto today = std::make_unique<PageProducer>(def, m_stored.pipeline(), m_stored.formatSettings());
    // The lambda keeps its own copy of the quotes, so it stays valid after this call returns.
    today->setRecordAdjustment([quotes](CostRecord &record) { TodaysPrices::reprice(record, quotes); });
    today->start();
    TodaysPrices::remember(quotes);
    // Set before showListing, so that updateQuoteCommands enables the command to go back to the
    // stored quotes.
    m_quotes = quotes;
    m_today = std::move(today);
    showListing(m_today.get());
}

void PrintPreview::useStoredQuotes()
{
    if (!m_quotes)
        return;
    m_quotes.reset();
    // Switches to the stored listing before m_today is destroyed, so that m_producer does not
    // point at a freed producer.
    showListing(&m_stored);
    m_today.reset();
}
