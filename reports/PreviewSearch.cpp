// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's "Localizar": finds a text on the listing's pages without
// producing them, by looking in the rows' rendered texts first.
#include "reports/PrintPreview.h"

#include "reports/PageProducer.h"
#include "reports/PreviewPageView.h"
#include "reports/ReportPipeline.h"

#include "widgets/CaptionWidth.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QScrollArea>

#include <optional>

namespace {

// The first item of a produced page in [from, to) that shows the text, -1
// when none.
int firstHit(const PageModel &page, const QString &text, qsizetype from, qsizetype to)
{
    to = std::min(to, page.items.size());
    for (qsizetype i = std::max<qsizetype>(from, 0); i < to; ++i) {
        if (page.items.at(i).text.contains(text, Qt::CaseInsensitive))
            return int(i);
    }
    return -1;
}

} // namespace

PrintPreview::Hit PrintPreview::findFrom(const QString &text, int startPage, int startItem)
{
    // The order of a search is every page's items in turn, from just after
    // the last hit, once round the pages and back to that hit.
    const int pages = pageCount();
    const std::shared_ptr<const PageModel> start = m_producer->page(startPage);
    if (const int i = firstHit(*start, text, startItem + 1, start->items.size()); i >= 0)
        return {startPage, i};

    if (pages > 1) {
        // A header text shows on every page, so the next page has a hit.
        if (m_producer->headerShows(text)) {
            const int next = startPage % pages + 1;
            const std::shared_ptr<const PageModel> page = m_producer->page(next);
            if (const int i = firstHit(*page, text, 0, page->items.size()); i >= 0)
                return {next, i};
        }
        // Otherwise a page has a hit only in a row: look at the rows of the
        // pages after the start page, then of those before it.
        const int perPage = m_producer->rowsPerPage();
        const int records = m_producer->pipeline().recordCount();
        // A text every number must be written out to rule out takes a while
        // over many records: the rows are looked at in steps, and after a
        // moment a progress dialog shows and lets the user stop.
        std::optional<QProgressDialog> progress;
        QElapsedTimer clock;
        clock.start();
        int looked = 0;
        const auto findStepwise = [&](int from, int to) -> std::optional<int> {
            while (from < to) {
                const int end = std::min(to, from + m_searchStep);
                if (const int record = m_producer->findInRows(text, from, end); record >= 0)
                    return record;
                looked += end - from;
                from = end;
                if (!progress && clock.elapsed() >= m_searchPatience && from < to) {
                    progress.emplace(this);
                    progress->setObjectName(QStringLiteral("dlgFindProgress"));
                    progress->setWindowTitle(QStringLiteral("Localizar"));
                    progress->setLabelText(QStringLiteral("Procurando \"%1\"…").arg(text));
                    progress->setCancelButtonText(QStringLiteral("Cancelar"));
                    CaptionWidth::keepWhole(*progress);
                    progress->setWindowModality(Qt::ApplicationModal);
                    progress->setRange(0, records);
                    progress->setMinimumDuration(0);
                    progress->setAutoClose(false);
                    progress->setAutoReset(false);
                }
                if (progress) {
                    progress->setValue(std::min(looked, records));
                    if (progress->wasCanceled())
                        return std::nullopt;
                }
            }
            return -1;
        };
        const struct {
            int from, to;
        } ranges[] = {{startPage * perPage, records}, {0, (startPage - 1) * perPage}};
        for (const auto &range : ranges) {
            int from = range.from;
            while (from < range.to) {
                const std::optional<int> found = findStepwise(from, range.to);
                if (!found)
                    return {0, -1, true};
                const int record = *found;
                if (record < 0)
                    break;
                const int number = m_producer->pageOfRecord(record);
                const std::shared_ptr<const PageModel> page = m_producer->page(number);
                if (const int i = firstHit(*page, text, 0, page->items.size()); i >= 0)
                    return {number, i};
                from = number * perPage;
            }
        }
    }

    if (const int i = firstHit(*start, text, 0, startItem + 1); i >= 0)
        return {startPage, i};
    return {};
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
    Hit hit;
    try {
        hit = findFrom(text, startPage, startItem);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();

    m_foundPage = hit.page;
    m_foundItem = hit.item;
    if (hit.stopped) {
        m_lastFind.clear();
        m_status->setText(QStringLiteral("Busca interrompida."));
        showPage();
        return false;
    }
    if (hit.page == 0) {
        // The status line is rich text (its "Abrir pasta" link); what was
        // typed is shown as typed.
        m_status->setText(QStringLiteral("Texto não encontrado: \"%1\".").arg(text.toHtmlEscaped()));
        showPage();
        return false;
    }
    m_status->setText(QStringLiteral("Encontrado na página %1.").arg(hit.page));
    if (hit.page != m_page)
        goToPage(hit.page);
    else
        showPage();
    // Bring the hit into view.
    if (const PageModel *page = m_view->page()) {
        const QRect box = page->items.at(hit.item).box;
        const double ppm = m_view->pixelsPerMm();
        m_scroll->ensureVisible(PreviewPageView::Desk + int(box.center().x() / 1000.0 * ppm),
                                PreviewPageView::Desk + int(box.center().y() / 1000.0 * ppm), 50, 50);
    }
    return true;
}
