// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's tool bar: one action per command, its keys on the action, so
// a key works also when the tool bar has folded its button away.
#include "reports/PrintPreview.h"

#include "reports/ReportDefinition.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

QAction *PrintPreview::addCommand(const QString &name, const QString &caption, int icon,
                                  const QList<QKeySequence> &keys)
{
    auto *action = new QAction(caption, this);
    // The action's name swaps the button name's first three characters for act, so btnPrint gives
    // actPrint.
    action->setObjectName(QStringLiteral("act") + name.mid(3));
    action->setShortcuts(keys);
    // With WindowShortcut the keys work anywhere in the preview window, not only while the tool
    // bar has focus.
    action->setShortcutContext(Qt::WindowShortcut);
    // The first key is the one a user would learn; the tooltip tells it.
    action->setToolTip(keys.isEmpty() ? caption
                                      : QStringLiteral("%1 (%2)").arg(caption,
                                                                      keys.constFirst().toString(QKeySequence::NativeText)));
    // A negative icon means text only; any other value is taken as a QStyle standard pixmap.
    if (icon >= 0)
        action->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    m_toolbar->addAction(action);
    // The window holds the keys too, so they hold whatever the tool bar shows.
    addAction(action);

    // widgetForAction gives the button the tool bar made for the action just added, so the name
    // and style can be set on it.
    auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(action));
    button->setObjectName(name);
    button->setToolButtonStyle(icon >= 0 ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    // Tab focus only, so clicking a button does not take focus from the page number or find box.
    button->setFocusPolicy(Qt::TabFocus);
    return action;
}

void PrintPreview::buildToolbar(const PreviewSettings &settings, bool quotable)
{
    // A tool bar folds what does not fit into its extension menu, so the
    // window can still be made narrow.
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbrPreview"));
    bar->setMovable(false);
    bar->setFloatable(false);
    m_toolbar = bar;

    // The order of these calls is the order of the buttons from left to right.
    addFileCommands(quotable);
    addPageCommands();
    addZoomCommands();
    addFindCommands(settings);

    // The expanding spring pushes Fechar to the right end of the bar.
    auto *spring = new QWidget(bar);
    spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spring);
    QAction *close = addCommand(QStringLiteral("btnClose"), QStringLiteral("Fechar"), QStyle::SP_DialogCloseButton);
    connect(close, &QAction::triggered, this, &PrintPreview::accept);
}

void PrintPreview::addFileCommands(bool quotable)
{
    QAction *print = addCommand(QStringLiteral("btnPrint"), QStringLiteral("Imprimir"), -1,
                                {QKeySequence(Qt::CTRL | Qt::Key_P)});
    // Imprimir shows an icon only where the desktop theme has one; otherwise it stays a text-only
    // button.
    const QIcon printIcon = QIcon::fromTheme(QStringLiteral("document-print"));
    if (!printIcon.isNull()) {
        print->setIcon(printIcon);
        qobject_cast<QToolButton *>(m_toolbar->widgetForAction(print))
            ->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    QAction *savePdf = addCommand(QStringLiteral("btnSavePdf"), QStringLiteral("Salvar como PDF…"), -1,
                                  {QKeySequence(Qt::CTRL | Qt::Key_S)});
    QAction *saveSheet = addCommand(QStringLiteral("btnSaveCsv"), QStringLiteral("Salvar como planilha…"), -1,
                                    {QKeySequence(Qt::CTRL | Qt::Key_E)});
    m_toolbar->addSeparator();
    QAction *today = addCommand(QStringLiteral("btnTodayQuotes"), QStringLiteral("Cotações do dia…"), -1,
                                {QKeySequence(Qt::CTRL | Qt::Key_D)});
    // Cotações gravadas has no key, so it is reached only by its button.
    m_actStoredQuotes = addCommand(QStringLiteral("btnStoredQuotes"), QStringLiteral("Cotações gravadas"), -1);
    QAction *quotesSeparator = m_toolbar->addSeparator();
    // Only the sale price listing can be priced at other quotes; a hidden
    // action takes no keys either.
    for (QAction *a : {today, m_actStoredQuotes, quotesSeparator})
        a->setVisible(quotable);

    connect(print, &QAction::triggered, this, &PrintPreview::print);
    connect(savePdf, &QAction::triggered, this, &PrintPreview::savePdfAs);
    connect(saveSheet, &QAction::triggered, this, &PrintPreview::saveSheetAs);
    connect(today, &QAction::triggered, this, &PrintPreview::chooseTodaysQuotes);
    connect(m_actStoredQuotes, &QAction::triggered, this, &PrintPreview::useStoredQuotes);
}

void PrintPreview::addPageCommands()
{
    m_actFirst = addCommand(QStringLiteral("btnFirstPage"), QStringLiteral("Primeira página"),
                            QStyle::SP_MediaSkipBackward,
                            {QKeySequence(Qt::Key_Home), QKeySequence(Qt::CTRL | Qt::Key_Home)});
    m_actPrior = addCommand(QStringLiteral("btnPriorPage"), QStringLiteral("Página anterior"),
                            QStyle::SP_MediaSeekBackward, {QKeySequence(Qt::Key_PageUp)});

    m_pageNo = new QSpinBox(m_toolbar);
    m_pageNo->setObjectName(QStringLiteral("edtPageNo"));
    m_pageNo->setToolTip(QStringLiteral("Ir para a página"));
    // With keyboard tracking off, a typed number changes the page on Enter or loss of focus, not
    // at each digit.
    m_pageNo->setKeyboardTracking(false);
    m_pageNo->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_pageNo->setAlignment(Qt::AlignRight);
    // The box is wide enough for six digits plus a margin.
    m_pageNo->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    m_toolbar->addWidget(m_pageNo);
    m_pageCount = new QLabel(m_toolbar);
    m_pageCount->setObjectName(QStringLiteral("lblPageCount"));
    m_toolbar->addWidget(m_pageCount);

    m_actNext = addCommand(QStringLiteral("btnNextPage"), QStringLiteral("Próxima página"),
                           QStyle::SP_MediaSeekForward, {QKeySequence(Qt::Key_PageDown)});
    m_actLast = addCommand(QStringLiteral("btnLastPage"), QStringLiteral("Última página"),
                           QStyle::SP_MediaSkipForward,
                           {QKeySequence(Qt::Key_End), QKeySequence(Qt::CTRL | Qt::Key_End)});
    // The four page-moving buttons show only their icons; their captions remain in the tooltips.
    for (QAction *a : {m_actFirst, m_actPrior, m_actNext, m_actLast})
        qobject_cast<QToolButton *>(m_toolbar->widgetForAction(a))->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolbar->addSeparator();

    connect(m_actFirst, &QAction::triggered, this, &PrintPreview::firstPage);
    connect(m_actPrior, &QAction::triggered, this, &PrintPreview::priorPage);
    connect(m_actNext, &QAction::triggered, this, &PrintPreview::nextPage);
    connect(m_actLast, &QAction::triggered, this, &PrintPreview::lastPage);
    // valueChanged carries the new page number straight to goToPage.
    connect(m_pageNo, &QSpinBox::valueChanged, this, &PrintPreview::goToPage);
}

void PrintPreview::addZoomCommands()
{
    m_actWholePage = addCommand(QStringLiteral("btnZoomWholePage"), QStringLiteral("Página inteira"), -1);
    m_actPageWidth = addCommand(QStringLiteral("btnZoomPageWidth"), QStringLiteral("Largura da página"), -1);
    m_act100 = addCommand(QStringLiteral("btnZoom100"), QStringLiteral("100 %"), -1);
    // The zoom actions are checkable, so the current zoom can show as pressed.
    for (QAction *a : {m_actWholePage, m_actPageWidth, m_act100})
        a->setCheckable(true);
    m_toolbar->addSeparator();

    connect(m_actWholePage, &QAction::triggered, this, &PrintPreview::zoomWholePage);
    connect(m_actPageWidth, &QAction::triggered, this, &PrintPreview::zoomPageWidth);
    // 100 % goes through zoomToPercent with 100.
    connect(m_act100, &QAction::triggered, this, [this] { zoomToPercent(100); });
}

void PrintPreview::addFindCommands(const PreviewSettings &settings)
{
    // The find box starts with the settings' text and, like Localizar, is disabled when the
    // settings turn text search off.
    m_findText = new QLineEdit(settings.initialFindText, m_toolbar);
    m_findText->setObjectName(QStringLiteral("edtFindText"));
    m_findText->setToolTip(QStringLiteral("Texto a localizar"));
    m_findText->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 20);
    m_findText->setEnabled(settings.textSearch);
    m_toolbar->addWidget(m_findText);
    QAction *find = addCommand(QStringLiteral("btnFind"), QStringLiteral("Localizar"), -1);
    find->setEnabled(settings.textSearch);

    // The button and Enter in the find box both run findNext; its result is not used here.
    connect(find, &QAction::triggered, this, [this] { findNext(); });
    connect(m_findText, &QLineEdit::returnPressed, this, [this] { findNext(); });
}
