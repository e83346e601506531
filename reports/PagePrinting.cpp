// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/PagePrinting.h"

#include "reports/PagePainter.h"
#include "reports/PageProducer.h"
#include "widgets/CaptionWidth.h"
#include "widgets/MessageBox.h"

#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>

#include <algorithm>

// Zero margins on an A4 layout in millimetres put the device's origin at the sheet's corner;
// printPages later reads back the copy count and collation set here.
void setUpPrinter(const PageSetup &page, QPrinter &printer)
{
    printer.setDocName(page.jobName);
    printer.setFullPage(true); // the listing places everything from the paper's edge
    const auto orientation = page.orientation == ReportOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0),
                                      QPageLayout::Millimeter));
    printer.setCopyCount(page.copies);
    printer.setCollateCopies(page.collated);
}

bool printPages(PageProducer &producer, QPrinter &printer, int from, int to, QWidget *parent)
{
    // A range reaching beyond the document is clamped to it, and a range left empty returns false
    // before any dialog shows.
    from = std::max(from, 1);
    to = std::min(to, producer.pageCount());
    if (from > to)
        return false;
    // Without copies of its own the printer gets the pages once per copy.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    const bool collate = printer.collateCopies();
    const int pages = to - from + 1;
    const int total = pages * copies;

    QProgressDialog progress(parent);
    progress.setObjectName(QStringLiteral("dlgProgress"));
    progress.setWindowTitle(QStringLiteral("Imprimindo"));
    CaptionWidth::keepWhole(progress);
    progress.setCancelButtonText(QStringLiteral("Cancelar"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setRange(0, total);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);

    QPainter painter;
    if (!painter.begin(&printer)) {
        progress.close();
        MessageBox::showWarning(parent, QStringLiteral("Não foi possível iniciar a impressão. Verifique a impressora."),
                                QStringLiteral("Imprimir"));
        return false;
    }
    const double ppm = PagePainter::pixelsPerMm(printer.logicalDpiX());
    for (int k = 0; k < total; ++k) {
        // With 3 pages from 2 and 2 copies (total 6), collated copies give 2,3,4,2,3,4 and
        // uncollated ones give 2,2,3,3,4,4; when the printer makes copies itself, copies is 1 and
        // both give 2,3,4.
        const int number = collate ? from + k % pages : from + k / copies;
        progress.setLabelText(
            QStringLiteral("Imprimindo a página %1 (%2 de %3)...").arg(number).arg(k + 1).arg(total));
        progress.setValue(k);
        // The painter already stands on the first sheet, so newPage comes only before later ones;
        // cancelling or a failed new page aborts the job.
        if (progress.wasCanceled() || (k > 0 && !printer.newPage())) {
            printer.abort();
            painter.end();
            return false;
        }
        // Each sheet is produced afresh with producePage, so printing leaves the page cache alone.
        PagePainter::paint(painter, producer.producePage(number), QPointF(0, 0), ppm);
    }
    progress.setValue(total);
    // A job that fails when the painter ends is also reported as false.
    return painter.end();
}
