// SPDX-License-Identifier: GPL-3.0-or-later
// "Salvar como planilha…" as CSV, for programs other than spreadsheets.
#include "reports/ListingExport.h"

#include "format/FormatSettings.h"
#include "platform/SafeFile.h"
#include "reports/PageProducer.h"

namespace ListingExport {

namespace {

// Brazilian spreadsheets read "," as the decimal mark and no grouping.
FormatSettings sheetFormat()
{
    FormatSettings fs = FormatSettings::brazilian();
    fs.thousandSeparator = QChar();
    fs.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    fs.dateSeparator = QLatin1Char('/');
    return fs;
}

// Every cell quoted: a reader set to split on "," as well keeps "1234,56"
// whole.
void appendCell(QString &row, const QString &text)
{
    row += QLatin1Char('"');
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            row += QLatin1Char('"');
        row += c;
    }
    row += QLatin1Char('"');
}

// A text a spreadsheet would run as a formula ("=2+5", "@SOMA(...)") is
// marked as text by a leading "'", as OWASP advises; figures never are.
void appendTextCell(QString &row, const QString &text)
{
    static const QString starts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && starts.contains(text.front()))
        appendCell(row, QLatin1Char('\'') + text);
    else
        appendCell(row, text);
}

} // namespace

Result saveCsv(PageProducer &producer, const ReportDefinition &columns, const QString &path, QString *error)
{
    SafeFile file(path);
    if (!file.open()) {
        if (error)
            *error = failureText(path, file.error());
        return Result::Failed;
    }
    const FormatSettings fs = sheetFormat();
    const std::vector<ValueRendering> cells = columnRenderings(columns);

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
        text.resize(0); // keeps the buffer for the next rows
    };
    producer.walkRecords([&](const CostRecord &record) {
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                text += QLatin1Char(';');
            const ValueRendering &cell = cells[i];
            if (cell.kind == ValueRendering::Kind::Nothing || record.isNull(cell.field)) {
                appendCell(text, QString());
                continue;
            }
            switch (cell.kind) {
            case ValueRendering::Kind::Text:
                appendTextCell(text, record.text(cell.field));
                break;
            case ValueRendering::Kind::Date:
                appendCell(text, Format::shortDate(record.date(), fs));
                break;
            case ValueRendering::Kind::Money:
            case ValueRendering::Kind::Decimal:
                // As many decimals as the listing shows, no symbol or grouping.
                appendCell(text, cell.kind == ValueRendering::Kind::Money && cell.decimals != 2 ? Format::money(record.number(cell.field), fs, cell.decimals).remove(fs.currencyString).remove(QLatin1Char(' ')) : Format::decimal(record.number(cell.field), fs));
                break;
            case ValueRendering::Kind::General:
            case ValueRendering::Kind::Nothing:
                appendCell(text, Format::general(record.number(cell.field), fs));
                break;
            }
        }
        text += QLatin1String("\r\n");
        if (text.size() > (1 << 16) - 4096)
            flush();
        return ok;
    });
    flush();
    if (!ok)
        file.cancel();
    if (!ok || !file.commit()) {
        if (error)
            *error = failureText(path, file.error());
        return Result::Failed;
    }
    return Result::Saved;
}

} // namespace ListingExport
