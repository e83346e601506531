#pragma once

#include <QDialog>

class PageProducer;
class PreviewPageView;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The print preview of a listing: pages produced as they are shown,
// navigation, zoom, text search, an outline of the pages, and printing.
class PrintPreview final : public QDialog {
    Q_OBJECT
public:
    enum class ZoomMode { Percent, WholePage, PageWidth };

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

    // Opens the print dialog and prints what is chosen there.
    void print();
    // Prints pages from..to on a prepared printer with the progress dialog;
    // false when cancelled or the printer failed.
    bool printPages(QPrinter &printer, int from, int to);
    // The listing's own paper, orientation and job name.
    void setUpPrinter(QPrinter &printer) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QToolButton *addButton(const QString &name, const QString &caption, int icon);
    void buildOutline();
    void showPage();
    void applyZoom();
    void outlineChosen(QTreeWidgetItem *item);

    PageProducer &m_producer;
    int m_page = 1;
    ZoomMode m_zoomMode = ZoomMode::Percent;
    int m_zoomPercent = 100;
    QString m_lastFind;
    int m_foundPage = 0;
    int m_foundItem = -1;

    QWidget *m_toolbar = nullptr;
    QSpinBox *m_pageNo = nullptr;
    QLabel *m_pageCount = nullptr;
    QLineEdit *m_findText = nullptr;
    QLabel *m_status = nullptr;
    QTreeWidget *m_outline = nullptr;
    QScrollArea *m_scroll = nullptr;
    PreviewPageView *m_view = nullptr;
};
