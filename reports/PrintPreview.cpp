#include "reports/PrintPreview.h"

#include "reports/ListingExport.h"
#include "reports/PagePrinting.h"
#include "reports/PageProducer.h"
#include "reports/PreviewPageView.h"
#include "reports/QuotesDialog.h"
#include "reports/ReportPipeline.h"
#include "widgets/CaptionWidth.h"
#include "widgets/MessageBox.h"

#include <QAbstractPrintDialog>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QUrl>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

PrintPreview::PrintPreview(PageProducer &producer, QWidget *parent)
    : QDialog(parent), m_stored(producer), m_producer(&producer)
{
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("Visualizar impressão"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);
    const PreviewSettings &settings = producer.definition().preview;
    const bool quotable = producer.definition().todaysQuotes;
    setModal(settings.modal);
    m_zoomPercent = settings.zoomPercent > 0 ? settings.zoomPercent : 100;

    // A tool bar folds what does not fit into its extension menu, so the
    // window can still be made narrow.
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbrPreview"));
    bar->setMovable(false);
    bar->setFloatable(false);
    m_toolbar = bar;

    QToolButton *btnPrint = addButton(QStringLiteral("btnPrint"), QStringLiteral("Imprimir"), -1);
    const QIcon printIcon = QIcon::fromTheme(QStringLiteral("document-print"));
    if (!printIcon.isNull()) {
        btnPrint->setIcon(printIcon);
        btnPrint->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    bar->addWidget(btnPrint);
    QToolButton *btnSavePdf = addButton(QStringLiteral("btnSavePdf"), QStringLiteral("Salvar como PDF…"), -1);
    btnSavePdf->setToolTip(QStringLiteral("Salvar como PDF… (Ctrl+S)"));
    QToolButton *btnSaveCsv = addButton(QStringLiteral("btnSaveCsv"), QStringLiteral("Salvar como planilha…"), -1);
    btnSaveCsv->setToolTip(QStringLiteral("Salvar como planilha… (Ctrl+E)"));
    bar->addWidget(btnSavePdf);
    bar->addWidget(btnSaveCsv);
    bar->addSeparator();
    QToolButton *btnToday = addButton(QStringLiteral("btnTodayQuotes"), QStringLiteral("Cotações do dia…"), -1);
    btnToday->setToolTip(QStringLiteral("Cotações do dia… (Ctrl+D)"));
    QToolButton *btnStored = addButton(QStringLiteral("btnStoredQuotes"), QStringLiteral("Cotações gravadas"), -1);
    m_todayAction = bar->addWidget(btnToday);
    m_storedAction = bar->addWidget(btnStored);
    QAction *quotesSeparator = bar->addSeparator();
    // Only the sale price listing can be priced at other quotes.
    for (QAction *a : {m_todayAction, m_storedAction, quotesSeparator})
        a->setVisible(quotable);
    QToolButton *btnFirst = addButton(QStringLiteral("btnFirstPage"), QStringLiteral("Primeira página"),
                                      QStyle::SP_MediaSkipBackward);
    QToolButton *btnPrior = addButton(QStringLiteral("btnPriorPage"), QStringLiteral("Página anterior"),
                                      QStyle::SP_MediaSeekBackward);
    bar->addWidget(btnFirst);
    bar->addWidget(btnPrior);
    for (QToolButton *b : {btnFirst, btnPrior})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);

    m_pageNo = new QSpinBox(m_toolbar);
    m_pageNo->setObjectName(QStringLiteral("edtPageNo"));
    m_pageNo->setToolTip(QStringLiteral("Ir para a página"));
    m_pageNo->setKeyboardTracking(false);
    m_pageNo->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_pageNo->setAlignment(Qt::AlignRight);
    m_pageNo->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    bar->addWidget(m_pageNo);
    m_pageCount = new QLabel(m_toolbar);
    m_pageCount->setObjectName(QStringLiteral("lblPageCount"));
    bar->addWidget(m_pageCount);

    QToolButton *btnNext = addButton(QStringLiteral("btnNextPage"), QStringLiteral("Próxima página"),
                                     QStyle::SP_MediaSeekForward);
    QToolButton *btnLast = addButton(QStringLiteral("btnLastPage"), QStringLiteral("Última página"),
                                     QStyle::SP_MediaSkipForward);
    bar->addWidget(btnNext);
    bar->addWidget(btnLast);
    for (QToolButton *b : {btnNext, btnLast})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addSeparator();

    QToolButton *btnWhole = addButton(QStringLiteral("btnZoomWholePage"), QStringLiteral("Página inteira"), -1);
    QToolButton *btnWidth = addButton(QStringLiteral("btnZoomPageWidth"), QStringLiteral("Largura da página"), -1);
    QToolButton *btn100 = addButton(QStringLiteral("btnZoom100"), QStringLiteral("100 %"), -1);
    for (QToolButton *b : {btnWhole, btnWidth, btn100})
        b->setCheckable(true);
    bar->addWidget(btnWhole);
    bar->addWidget(btnWidth);
    bar->addWidget(btn100);
    bar->addSeparator();

    m_findText = new QLineEdit(settings.initialFindText, m_toolbar);
    m_findText->setObjectName(QStringLiteral("edtFindText"));
    m_findText->setToolTip(QStringLiteral("Texto a localizar"));
    m_findText->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 20);
    m_findText->setEnabled(settings.textSearch);
    bar->addWidget(m_findText);
    QToolButton *btnFind = addButton(QStringLiteral("btnFind"), QStringLiteral("Localizar"), -1);
    btnFind->setEnabled(settings.textSearch);
    bar->addWidget(btnFind);
    auto *spring = new QWidget(m_toolbar);
    spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spring);
    QToolButton *btnClose = addButton(QStringLiteral("btnClose"), QStringLiteral("Fechar"),
                                      QStyle::SP_DialogCloseButton);
    bar->addWidget(btnClose);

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
    m_scroll->setWidgetResizable(false);
    m_view = new PreviewPageView;
    m_view->setObjectName(QStringLiteral("pgvPage"));
    m_scroll->setWidget(m_view);
    splitter->addWidget(m_outline);
    splitter->addWidget(m_scroll);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 1000});

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setContentsMargins(6, 2, 6, 2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_status);
    CaptionWidth::keepWhole(*this);

    connect(btnPrint, &QToolButton::clicked, this, &PrintPreview::print);
    connect(btnSavePdf, &QToolButton::clicked, this, &PrintPreview::savePdfAs);
    connect(btnSaveCsv, &QToolButton::clicked, this, &PrintPreview::saveSheetAs);
    connect(btnToday, &QToolButton::clicked, this, &PrintPreview::chooseTodaysQuotes);
    connect(btnStored, &QToolButton::clicked, this, &PrintPreview::useStoredQuotes);
    m_status->setTextFormat(Qt::RichText);
    m_status->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(m_status, &QLabel::linkActivated, this, &PrintPreview::openSavedFolder);
    connect(btnFirst, &QToolButton::clicked, this, &PrintPreview::firstPage);
    connect(btnPrior, &QToolButton::clicked, this, &PrintPreview::priorPage);
    connect(btnNext, &QToolButton::clicked, this, &PrintPreview::nextPage);
    connect(btnLast, &QToolButton::clicked, this, &PrintPreview::lastPage);
    connect(m_pageNo, &QSpinBox::valueChanged, this, &PrintPreview::goToPage);
    connect(btnWhole, &QToolButton::clicked, this, &PrintPreview::zoomWholePage);
    connect(btnWidth, &QToolButton::clicked, this, &PrintPreview::zoomPageWidth);
    connect(btn100, &QToolButton::clicked, this, [this] { zoomToPercent(100); });
    connect(btnFind, &QToolButton::clicked, this, &PrintPreview::findNext);
    connect(m_findText, &QLineEdit::returnPressed, this, &PrintPreview::findNext);
    connect(btnClose, &QToolButton::clicked, this, &PrintPreview::accept);
    connect(m_outline, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { outlineChosen(item); });
    connect(m_outline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { outlineChosen(item); });

    const struct {
        QKeySequence keys;
        void (PrintPreview::*go)();
    } keys[] = {
        {QKeySequence(Qt::Key_PageUp), &PrintPreview::priorPage},
        {QKeySequence(Qt::Key_PageDown), &PrintPreview::nextPage},
        {QKeySequence(Qt::Key_Home), &PrintPreview::firstPage},
        {QKeySequence(Qt::Key_End), &PrintPreview::lastPage},
        {QKeySequence(Qt::CTRL | Qt::Key_Home), &PrintPreview::firstPage},
        {QKeySequence(Qt::CTRL | Qt::Key_End), &PrintPreview::lastPage},
    };
    for (const auto &k : keys) {
        auto *shortcut = new QShortcut(k.keys, this);
        connect(shortcut, &QShortcut::activated, this, k.go);
    }
    // Shortcuts of the window, so they work also when the tool bar has
    // folded their buttons away.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this), &QShortcut::activated, this,
            &PrintPreview::savePdfAs);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this), &QShortcut::activated, this,
            &PrintPreview::saveSheetAs);
    auto *todayKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
    todayKey->setEnabled(quotable);
    connect(todayKey, &QShortcut::activated, this, &PrintPreview::chooseTodaysQuotes);

    if (!m_producer->started())
        m_producer->start();
    m_pageNo->setRange(1, pageCount());
    m_pageCount->setText(QStringLiteral("de %1").arg(pageCount()));
    buildOutline();
    if (settings.maximized) {
        // The screen's size first, so that it fills the screen even where no
        // window manager carries out the maximised state.
        if (const QScreen *s = QGuiApplication::primaryScreen())
            setGeometry(s->availableGeometry());
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    else
        resize(1000, 700);
    showPage();
    applyZoom();
    updateQuoteCommands();
    m_view->setFocus();
}

PrintPreview::~PrintPreview() = default;

QToolButton *PrintPreview::addButton(const QString &name, const QString &caption, int icon)
{
    auto *b = new QToolButton(m_toolbar);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(caption);
    if (icon >= 0) {
        b->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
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
    if (number == m_page && m_view->page())
        return;
    m_page = number;
    showPage();
    m_scroll->verticalScrollBar()->setValue(0);
}

void PrintPreview::showPage()
{
    const int highlight = m_foundPage == m_page ? m_foundItem : -1;
    m_view->setPage(m_producer->page(m_page), highlight);

    const QSignalBlocker blockSpin(m_pageNo);
    m_pageNo->setValue(m_page);
    const bool first = m_page <= 1;
    const bool last = m_page >= pageCount();
    for (const char *name : {"btnFirstPage", "btnPriorPage"})
        m_toolbar->findChild<QToolButton *>(QLatin1String(name))->setEnabled(!first);
    for (const char *name : {"btnNextPage", "btnLastPage"})
        m_toolbar->findChild<QToolButton *>(QLatin1String(name))->setEnabled(!last);

    if (QTreeWidgetItem *top = m_outline->topLevelItem(0)) {
        QTreeWidgetItem *node = top->child(m_page - 1);
        if (node && m_outline->currentItem() != node) {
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
    const double paperW = page.paperWidth / 1000.0;
    const double paperH = page.paperHeight / 1000.0;
    const QSize room = m_scroll->maximumViewportSize() - QSize(2 * PreviewPageView::Desk, 2 * PreviewPageView::Desk);
    double ppm = m_view->logicalDpiX() / 25.4 * m_zoomPercent / 100.0;
    if (m_zoomMode == ZoomMode::WholePage) {
        ppm = std::min(room.width() / paperW, room.height() / paperH);
    } else if (m_zoomMode == ZoomMode::PageWidth) {
        // The page will be taller than the view: leave room for the scroll bar.
        const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
        ppm = (room.width() - bar) / paperW;
    }
    m_view->setPixelsPerMm(std::max(ppm, 0.2));

    const struct {
        const char *name;
        bool on;
    } modes[] = {
        {"btnZoomWholePage", m_zoomMode == ZoomMode::WholePage},
        {"btnZoomPageWidth", m_zoomMode == ZoomMode::PageWidth},
        {"btnZoom100", m_zoomMode == ZoomMode::Percent && m_zoomPercent == 100},
    };
    for (const auto &m : modes)
        m_toolbar->findChild<QToolButton *>(QLatin1String(m.name))->setChecked(m.on);
}

void PrintPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (m_zoomMode != ZoomMode::Percent)
        applyZoom();
}

void PrintPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    applyZoom();
}

bool PrintPreview::findNext()
{
    const QString text = m_findText->text();
    if (text.isEmpty())
        return false;
    int startPage = m_page;
    int startItem = -1;
    if (text == m_lastFind && m_foundPage > 0) {
        startPage = m_foundPage;
        startItem = m_foundItem;
    }
    m_lastFind = text;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int pages = pageCount();
    int hitPage = 0;
    int hitItem = -1;
    // Once round every page, back to where the search began.
    for (int k = 0; k <= pages && hitPage == 0; ++k) {
        const int number = (startPage - 1 + k) % pages + 1;
        const std::shared_ptr<const PageModel> page = m_producer->page(number);
        const qsizetype from = k == 0 ? startItem + 1 : 0;
        const qsizetype to = k == pages ? startItem + 1 : page->items.size();
        for (qsizetype i = from; i < to && i < page->items.size(); ++i) {
            if (page->items.at(i).text.contains(text, Qt::CaseInsensitive)) {
                hitPage = number;
                hitItem = int(i);
                break;
            }
        }
    }
    QApplication::restoreOverrideCursor();

    m_foundPage = hitPage;
    m_foundItem = hitItem;
    if (hitPage == 0) {
        // The status line is rich text (its "Abrir pasta" link); what was
        // typed is shown as typed.
        m_status->setText(QStringLiteral("Texto não encontrado: \"%1\".").arg(text.toHtmlEscaped()));
        showPage();
        return false;
    }
    m_status->setText(QStringLiteral("Encontrado na página %1.").arg(hitPage));
    if (hitPage != m_page)
        goToPage(hitPage);
    else
        showPage();
    // Bring the hit into view.
    if (const PageModel *page = m_view->page()) {
        const QRect box = page->items.at(hitItem).box;
        const double ppm = m_view->pixelsPerMm();
        m_scroll->ensureVisible(PreviewPageView::Desk + int(box.center().x() / 1000.0 * ppm),
                                PreviewPageView::Desk + int(box.center().y() / 1000.0 * ppm), 50, 50);
    }
    return true;
}

void PrintPreview::setUpPrinter(QPrinter &printer) const
{
    ::setUpPrinter(m_producer->definition().page, printer);
}

bool PrintPreview::printPages(QPrinter &printer, int from, int to)
{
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
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;

    int from = 1;
    int to = pageCount();
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        from = std::max(1, printer.fromPage());
        to = std::min(pageCount(), printer.toPage() > 0 ? printer.toPage() : pageCount());
        break;
    case QPrinter::CurrentPage:
        from = to = m_page;
        break;
    case QPrinter::AllPages:
    case QPrinter::Selection:
        break;
    }
    if (from <= to)
        printPages(printer, from, to);
}

void PrintPreview::showListing(PageProducer *producer)
{
    m_producer = producer;
    if (!m_producer->started())
        m_producer->start();
    m_foundPage = 0;
    m_foundItem = -1;
    m_lastFind.clear();
    {
        const QSignalBlocker blockSpin(m_pageNo);
        m_pageNo->setRange(1, pageCount());
    }
    m_pageCount->setText(QStringLiteral("de %1").arg(pageCount()));
    {
        const QSignalBlocker blockTree(m_outline);
        m_outline->clear();
        buildOutline();
    }
    m_page = std::clamp(m_page, 1, pageCount());
    showPage();
    updateQuoteCommands();
}

void PrintPreview::updateQuoteCommands()
{
    if (auto *b = m_toolbar->findChild<QToolButton *>(QStringLiteral("btnStoredQuotes")))
        b->setEnabled(m_quotes.has_value());
}

TodayQuotes PrintPreview::startingQuotes() const
{
    if (const std::optional<TodayQuotes> last = TodaysPrices::lastUsed())
        return *last;
    // The first time, the quotes of the record the user stands on; an empty
    // quote leaves its editor empty.
    TodayQuotes q;
    q.date = QDate::currentDate();
    q.ouro = q.prata = q.rodio = std::numeric_limits<double>::quiet_NaN();
    RecordSet *records = m_stored.pipeline().dataSet();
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
    const ReportDefinition def =
        TodaysPrices::withQuotesLine(m_stored.definition(), TodaysPrices::quotesLine(quotes, m_stored.formatSettings()));
    auto today = std::make_unique<PageProducer>(def, m_stored.pipeline(), m_stored.formatSettings());
    today->setRecordAdjustment([quotes](CostRecord &record) { TodaysPrices::reprice(record, quotes); });
    today->start();
    TodaysPrices::remember(quotes);
    m_quotes = quotes;
    m_today = std::move(today);
    showListing(m_today.get());
}

void PrintPreview::useStoredQuotes()
{
    if (!m_quotes)
        return;
    m_quotes.reset();
    showListing(&m_stored);
    m_today.reset();
}

QString PrintPreview::suggestedPath(const QString &suffix) const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(ListingExport::defaultFileName(m_stored.definition(), QDate::currentDate(), suffix));
}

QString PrintPreview::askFileName(const QString &title, const QStringList &filters, const QStringList &suffixes)
{
    QFileDialog dialog(this, title);
    dialog.setObjectName(QStringLiteral("dlgSave"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(suffixes.constFirst());
    const QString suggested = suggestedPath(suffixes.constFirst());
    dialog.setDirectory(QFileInfo(suggested).absolutePath());
    dialog.selectFile(QFileInfo(suggested).fileName());
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters, suffixes](const QString &filter) {
        const QString suffix = suffixes.value(filters.indexOf(filter));
        if (suffix.isEmpty())
            return;
        dialog.setDefaultSuffix(suffix);
        const QFileInfo name(dialog.selectedFiles().value(0));
        if (!name.fileName().isEmpty() && suffixes.contains(name.suffix(), Qt::CaseInsensitive))
            dialog.selectFile(name.completeBaseName() + QLatin1Char('.') + suffix);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void PrintPreview::savePdfAs()
{
    const QString path = askFileName(QStringLiteral("Salvar como PDF"), {QStringLiteral("Documentos PDF (*.pdf)")},
                                     {QStringLiteral("pdf")});
    if (!path.isEmpty())
        savePdf(path);
}

void PrintPreview::saveSheetAs()
{
    const QString path = askFileName(
        QStringLiteral("Salvar como planilha"),
        {QStringLiteral("Pasta de trabalho do Excel (*.xlsx)"),
         QStringLiteral("CSV separado por ponto e vírgula (*.csv)")},
        {QStringLiteral("xlsx"), QStringLiteral("csv")});
    if (!path.isEmpty())
        saveSheet(path, QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) != 0);
}

bool PrintPreview::savePdf(const QString &path)
{
    QProgressDialog progress(this);
    progress.setObjectName(QStringLiteral("dlgProgress"));
    progress.setWindowTitle(QStringLiteral("Salvando como PDF"));
    CaptionWidth::keepWhole(progress);
    progress.setCancelButtonText(QStringLiteral("Cancelar"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setRange(0, pageCount());
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);

    QString error;
    const ListingExport::Result result = ListingExport::savePdf(
        *m_producer, path,
        [&progress](int done, int total) {
            if (done < total)
                progress.setLabelText(QStringLiteral("Salvando a página %1 de %2...").arg(done + 1).arg(total));
            progress.setValue(done);
            return !progress.wasCanceled();
        },
        &error);
    progress.close();
    switch (result) {
    case ListingExport::Result::Saved:
        tellSaved(path);
        return true;
    case ListingExport::Result::Cancelled:
        m_status->setText(QStringLiteral("Gravação do PDF cancelada; nenhum arquivo foi salvo."));
        return false;
    case ListingExport::Result::Failed:
        break;
    }
    tellFailed(QStringLiteral("Salvar como PDF"), error);
    return false;
}

bool PrintPreview::saveXlsx(const QString &path)
{
    return saveSheet(path, true);
}

bool PrintPreview::saveCsv(const QString &path)
{
    return saveSheet(path, false);
}

bool PrintPreview::saveSheet(const QString &path, bool workbook)
{
    // The columns are the stored listing's; a price list at today's quotes
    // says above them which quotes it used.
    const QString note = m_quotes ? TodaysPrices::quotesLine(*m_quotes, m_stored.formatSettings()) : QString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    ListingExport::Result result = ListingExport::Result::Failed;
    try {
        result = workbook ? ListingExport::saveXlsx(*m_producer, m_stored.definition(), path, note, &error)
                          : ListingExport::saveCsv(*m_producer, m_stored.definition(), path, &error);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    if (result == ListingExport::Result::Saved) {
        tellSaved(path);
        return true;
    }
    tellFailed(QStringLiteral("Salvar como planilha"), error);
    return false;
}

void PrintPreview::tellFailed(const QString &title, const QString &error)
{
    m_status->setText(error.toHtmlEscaped());
    MessageBox::showWarning(this, error, title);
}

void PrintPreview::tellSaved(const QString &path)
{
    m_savedFile = QFileInfo(path).absoluteFilePath();
    m_status->setText(QStringLiteral("Arquivo salvo em %1 &nbsp;<a href=\"pasta\">Abrir pasta</a>")
                          .arg(QDir::toNativeSeparators(m_savedFile).toHtmlEscaped()));
}

void PrintPreview::openSavedFolder()
{
    if (m_savedFile.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_savedFile).absolutePath()));
}
