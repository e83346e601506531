#include "reports/ListingExport.h"

#include "format/FormatSettings.h"
#include "reports/PagePainter.h"
#include "reports/PageProducer.h"
#include "reports/pdf/PdfDocument.h"
#include "reports/ValueRendering.h"

#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace ListingExport {

namespace {

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("Não foi possível salvar o arquivo \"%1\": %2. Verifique a pasta escolhida e o espaço em disco.")
        .arg(path, reason);
}

// Brazilian spreadsheets read "," as the decimal mark and no grouping.
FormatSettings sheetFormat()
{
    FormatSettings fs = FormatSettings::brazilian();
    fs.thousandSeparator = QChar();
    fs.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    fs.dateSeparator = QLatin1Char('/');
    return fs;
}

void appendCell(QString &row, const QString &text)
{
    const bool quote = text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"'))
                       || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!quote) {
        row += text;
        return;
    }
    row += QLatin1Char('"');
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            row += QLatin1Char('"');
        row += c;
    }
    row += QLatin1Char('"');
}

} // namespace

Result savePdf(PageProducer &producer, const QString &path, const Progress &progress, QString *error)
{
    if (!producer.started())
        producer.start();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = failure(path, file.errorString());
        return Result::Failed;
    }
    const PageSetup &page = producer.definition().page;
    // Fast compression: the pages are mostly repeated operators and digits,
    // which the fastest level already packs well.
    PdfDocument pdf(file, QSizeF(page.paperWidth / 1000.0, page.paperHeight / 1000.0), 1200, 3);
    pdf.setTitle(producer.definition().title);
    QPainter painter(&pdf);
    const double ppm = PagePainter::pixelsPerMm(pdf.logicalDpiX());
    const int pages = producer.pageCount();
    for (int n = 1; n <= pages && pdf.ok(); ++n) {
        if (progress && !progress(n - 1, pages)) {
            painter.end();
            file.cancelWriting();
            return Result::Cancelled;
        }
        if (n > 1)
            pdf.newPage();
        PagePainter::paint(painter, producer.producePage(n), QPointF(0, 0), ppm);
    }
    painter.end();
    if (progress)
        progress(pages, pages);
    if (!pdf.finish() || !file.commit()) {
        if (error)
            *error = failure(path, file.errorString());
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
            const int middle = e.box.left() + e.box.width() / 2;
            for (const ReportElement &c : header->elements) {
                if (c.kind == ReportElement::Kind::StaticText && c.box.left() <= middle
                    && middle < c.box.left() + c.box.width())
                    above.push_back(&c);
            }
        }
        std::stable_sort(above.begin(), above.end(),
                         [](const ReportElement *a, const ReportElement *b) { return a->box.top() < b->box.top(); });
        QStringList parts;
        for (const ReportElement *c : above)
            parts.append(c->caption);
        titles.append(parts.isEmpty() ? e.fieldName : parts.join(QLatin1Char(' ')));
    }
    return titles;
}

Result saveCsv(PageProducer &producer, const ReportDefinition &columns, const QString &path, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = failure(path, file.errorString());
        return Result::Failed;
    }
    const FormatSettings fs = sheetFormat();
    std::vector<ValueRendering> cells;
    if (const ReportBand *detail = columns.band(ReportBand::Kind::Detail)) {
        for (const ReportElement &e : detail->elements) {
            if (e.kind == ReportElement::Kind::DataText)
                cells.push_back(ValueRendering::resolve(e.fieldName, e.pattern));
        }
    }

    QString text;
    text.reserve(1 << 16);
    text += QChar(0xfeff);
    const QStringList titles = columnTitles(columns);
    for (qsizetype i = 0; i < titles.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(';');
        appendCell(text, titles.at(i));
    }
    text += QLatin1String("\r\n");

    bool ok = true;
    const auto flush = [&] {
        const QByteArray bytes = text.toUtf8();
        ok = ok && file.write(bytes) == bytes.size();
        text.resize(0);   // keeps the buffer for the next rows
    };
    producer.walkRecords([&](const CostRecord &record) {
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                text += QLatin1Char(';');
            const ValueRendering &cell = cells[i];
            if (cell.kind == ValueRendering::Kind::Nothing || record.isNull(cell.field))
                continue;
            switch (cell.kind) {
            case ValueRendering::Kind::Text:
                appendCell(text, record.text(cell.field));
                break;
            case ValueRendering::Kind::Date:
                text += Format::shortDate(record.date(), fs);
                break;
            case ValueRendering::Kind::Money:
            case ValueRendering::Kind::Decimal:
                // As many decimals as the listing shows, no symbol or grouping.
                text += cell.kind == ValueRendering::Kind::Money && cell.decimals != 2
                            ? Format::money(record.number(cell.field), fs, cell.decimals)
                                  .remove(fs.currencyString).trimmed()
                            : Format::decimal(record.number(cell.field), fs);
                break;
            case ValueRendering::Kind::General:
            case ValueRendering::Kind::Nothing:
                text += Format::general(record.number(cell.field), fs);
                break;
            }
        }
        text += QLatin1String("\r\n");
        if (text.size() > (1 << 16) - 4096)
            flush();
        return ok;
    });
    flush();
    if (!ok || !file.commit()) {
        if (error)
            *error = failure(path, file.errorString());
        return Result::Failed;
    }
    return Result::Saved;
}

QString defaultFileName(const ReportDefinition &listing, const QDate &day, const QString &suffix)
{
    const QString base = listing.fileName.isEmpty() ? QStringLiteral("listagem") : listing.fileName;
    return QStringLiteral("%1-%2.%3").arg(base, day.toString(QStringLiteral("yyyy-MM-dd")), suffix);
}

} // namespace ListingExport
