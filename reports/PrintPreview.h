// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/TodaysPrices.h"

#include <QDialog>
#include <QKeySequence>
#include <QList>

#include <algorithm>
#include <memory>
#include <optional>

class PageProducer;
class PreviewPageView;
struct PreviewSettings;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QAction;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

// The print preview of a listing: pages produced as they are shown,
// navigation, zoom, text search, an outline of the pages, and printing.
class PrintPreview final : public QDialog {
    Q_OBJECT
public:
    enum class ZoomMode { Percent,
                          WholePage,
                          PageWidth };

    explicit PrintPreview(PageProducer &producer, QWidget *parent = nullptr);
    ~PrintPreview() override;

    int currentPage() const { return m_page; }
    int pageCount() const;
    ZoomMode zoomMode() const { return m_zoomMode; }
    int zoomPercent() const { return m_zoomPercent; }
    // Pixels per millimetre the page is shown at.
    double pixelsPerMm() const;

    void goToPage(int number);
    void firstPage() { goToPage(1); }
    void priorPage() { goToPage(m_page - 1); }
    void nextPage() { goToPage(m_page + 1); }
    void lastPage() { goToPage(pageCount()); }

    void zoomToPercent(int percent);
    void zoomWholePage();
    void zoomPageWidth();

    // Finds the next occurrence of the search box's text, going on from the
    // last one found and producing pages as it goes; false when none.
    bool findNext();
    int foundPage() const { return m_foundPage; }
    int foundItem() const { return m_foundItem; }
    // Records looked at in one step of a long search, and how long it runs
    // before its progress dialog shows.
    void setSearchSteps(int records, int msBeforeProgress)
    {
        m_searchStep = std::max(records, 1);
        m_searchPatience = msBeforeProgress;
    }

    // Opens the print dialog and prints what is chosen there.
    void print();
    // Prints pages from..to on a prepared printer with the progress dialog;
    // false when cancelled or the printer failed.
    bool printPages(QPrinter &printer, int from, int to);
    // The listing's own paper, orientation and job name.
    void setUpPrinter(QPrinter &printer) const;

    // The listing shown, printed and saved: the stored one or, for the sale
    // price listing, the one priced at today's quotes.
    PageProducer &producer() const { return *m_producer; }

    // "Cotações do dia…": asks for the quotes and shows the sale prices
    // worked out with them. Records are never changed.
    void chooseTodaysQuotes();
    void useTodaysQuotes(const TodayQuotes &quotes);
    // "Cotações gravadas": back to the stored figures.
    void useStoredQuotes();
    std::optional<TodayQuotes> todaysQuotes() const { return m_quotes; }
    // The quotes the dialog starts from.
    TodayQuotes startingQuotes() const;

    // "Salvar como PDF…" and "Salvar como planilha…": a save dialog, then
    // the file; the spreadsheet is an Excel workbook unless CSV is chosen.
    // The path variants save without asking; false when cancelled or failed
    // (the status line and a warning then say why).
    void savePdfAs();
    void saveSheetAs();
    bool savePdf(const QString &path);
    bool saveXlsx(const QString &path);
    bool saveCsv(const QString &path);
    // Where the last file went, and opening its folder.
    QString savedFile() const { return m_savedFile; }
    void openSavedFolder();
    // The folder and name a save dialog suggests.
    QString suggestedPath(const QString &suffix) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Hit {
        int page = 0; // 0: none
        int item = -1;
        bool stopped = false; // the user stopped the search
    };
    Hit findFrom(const QString &text, int startPage, int startItem);
    void buildToolbar(const PreviewSettings &settings, bool quotable);
    void addFileCommands(bool quotable);
    void addPageCommands();
    void addZoomCommands();
    void addFindCommands(const PreviewSettings &settings);
    // An action on the tool bar and its button's name; icon is a standard
    // pixmap, -1 for a caption alone.
    QAction *addCommand(const QString &name, const QString &caption, int icon,
                        const QList<QKeySequence> &keys = {});
    QWidget *buildBody(const PreviewSettings &settings);
    void placeWindow(bool maximized);
    void buildOutline();
    void showPage();
    void applyZoom();
    void outlineChosen(QTreeWidgetItem *item);
    void showListing(PageProducer *producer);
    void updateQuoteCommands();
    void tellSaved(const QString &path);
    void tellFailed(const QString &title, const QString &error);
    bool saveSheet(const QString &path, bool workbook);
    // The first filter and suffix are the default; choosing another filter
    // gives the name its suffix.
    QString askFileName(const QString &title, const QStringList &filters, const QStringList &suffixes);

    PageProducer &m_stored;
    PageProducer *m_producer;
    std::unique_ptr<PageProducer> m_today;
    std::optional<TodayQuotes> m_quotes;
    QString m_savedFile;
    QAction *m_actStoredQuotes = nullptr;
    QAction *m_actFirst = nullptr;
    QAction *m_actPrior = nullptr;
    QAction *m_actNext = nullptr;
    QAction *m_actLast = nullptr;
    QAction *m_actWholePage = nullptr;
    QAction *m_actPageWidth = nullptr;
    QAction *m_act100 = nullptr;
    int m_page = 1;
    ZoomMode m_zoomMode = ZoomMode::Percent;
    int m_zoomPercent = 100;
    QString m_lastFind;
    int m_foundPage = 0;
    int m_foundItem = -1;
    int m_searchStep = 4096;
    int m_searchPatience = 150;

    QToolBar *m_toolbar = nullptr;
    QSpinBox *m_pageNo = nullptr;
    QLabel *m_pageCount = nullptr;
    QLineEdit *m_findText = nullptr;
    QLabel *m_status = nullptr;
    QTreeWidget *m_outline = nullptr;
    QScrollArea *m_scroll = nullptr;
    PreviewPageView *m_view = nullptr;
};
