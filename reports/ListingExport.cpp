// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ListingExport.h"

#include "platform/SafeFile.h"
#include "platform/SystemErrorText.h"
#include "reports/PagePainter.h"
#include "reports/PageProducer.h"
#include "reports/pdf/PdfDocument.h"

#include <QDir>
#include <QPainter>

#include <algorithm>
#include <cerrno>

namespace ListingExport {

QString failureText(const QString &path, int error)
{
    // The path is shown with the system's own separators, then the lower-case reason after the
    // colon, ending in a period.
    return QStringLiteral("Não foi possível salvar o arquivo \"%1\": %2.")
        .arg(QDir::toNativeSeparators(path), Platform::systemErrorText(error));
}

std::vector<ValueRendering> columnRenderings(const ReportDefinition &listing)
{
    // One rendering per DataText element of the detail band, in element order, which is the same
    // filter and order as columnTitles, so cells and titles line up; no detail band gives none.
    std::vector<ValueRendering> cells;
    if (const ReportBand *detail = listing.band(ReportBand::Kind::Detail)) {
        for (const ReportElement &e : detail->elements) {
            if (e.kind == ReportElement::Kind::DataText)
                cells.push_back(ValueRendering::resolve(e.fieldName, e.pattern));
        }
    }
    return cells;
}

Result savePdf(PageProducer &producer, const QString &path, const Progress &progress, QString *error)
{
    if (!producer.started())
        producer.start();
    SafeFile file(path);
    if (!file.open()) {
        if (error)
            *error = failureText(path, file.error());
        return Result::Failed;
    }
    const PageSetup &page = producer.definition().page;
    // Fast compression: the pages are mostly repeated operators and digits,
    // which the fastest level already packs well.
    PdfDocument pdf(file, QSizeF(page.paperWidth / 1000.0, page.paperHeight / 1000.0), 1200, 3);
    pdf.setTitle(producer.definition().title);
    QPainter painter(&pdf);
    // Pixels per millimetre from the PDF's logical resolution, the scale PagePainter draws at.
    const double ppm = PagePainter::pixelsPerMm(pdf.logicalDpiX());
    const int pages = producer.pageCount();
    // Pages stop at the first failure pdf.ok() reports; finish() then reports it.
    for (int n = 1; n <= pages && pdf.ok(); ++n) {
        // Progress gets the count of pages done before each page. A false answer ends the painter
        // before the file is given up, so nothing appears under the chosen name.
        if (progress && !progress(n - 1, pages)) {
            painter.end();
            file.cancel();
            return Result::Cancelled;
        }
        if (n > 1)
            pdf.newPage();
        PagePainter::paint(painter, producer.producePage(n), QPointF(0, 0), ppm);
    }
    painter.end();
    if (progress)
        progress(pages, pages);
    // The file keeps the first failure's code, also one that only the flush
    // to disk at the commit meets.
    const bool written = pdf.finish();
    if (!written)
        file.cancel();
    if (!written || !file.commit()) {
        // A PDF failure that left no code in the file is reported as EIO.
        if (error)
            *error = failureText(path, file.error() != 0 ? file.error() : EIO);
        return Result::Failed;
    }
    return Result::Saved;
}

QStringList columnTitles(const ReportDefinition &listing)
{
    QStringList titles;
    const ReportBand *detail = listing.band(ReportBand::Kind::Detail);
    const ReportBand *header = listing.band(ReportBand::Kind::PageHeader);
    if (!detail)
        return titles;
    for (const ReportElement &e : detail->elements) {
        if (e.kind != ReportElement::Kind::DataText)
            continue;
        std::vector<const ReportElement *> above;
        if (header) {
            // A caption titles the column when its horizontal span holds the field's midpoint:
            // left 100 and width 40 give 120, which lies inside a caption at left 90 and width 50
            // (90 to 139).
            const int middle = e.box.left() + e.box.width() / 2;
            for (const ReportElement &c : header->elements) {
                if (c.kind == ReportElement::Kind::StaticText && c.box.left() <= middle
                    && middle < c.box.left() + c.box.width())
                    above.push_back(&c);
            }
        }
        // Stacked captions read top to bottom; the sort is stable, so captions at the same height
        // keep the header's order.
        std::stable_sort(above.begin(), above.end(),
                         [](const ReportElement *a, const ReportElement *b) { return a->box.top() < b->box.top(); });
        QStringList parts;
        for (const ReportElement *c : above)
            parts.append(c->caption);
        // With no caption above, the field name stands as the title.
        titles.append(parts.isEmpty() ? e.fieldName : parts.join(QLatin1Char(' ')));
    }
    return titles;
}

QString defaultFileName(const ReportDefinition &listing, const QDate &day, const QString &suffix)
{
    // An empty file name falls back to "listagem", so with suffix "csv" the name is listagem-,
    // then the day as yyyy-MM-dd, then .csv.
    const QString base = listing.fileName.isEmpty() ? QStringLiteral("listagem") : listing.fileName;
    return QStringLiteral("%1-%2.%3").arg(base, day.toString(QStringLiteral("yyyy-MM-dd")), suffix);
}

} // namespace ListingExport
