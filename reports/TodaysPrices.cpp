// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/TodaysPrices.h"

#include "costing/Calculation.h"
#include "reports/PagePainter.h"
#include "store/CostRecord.h"

#include <QFont>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The line takes a row of its own above the header; 8 pt like the full
// cost listing's captions.
constexpr Micrometres LineHeight = 5292;
constexpr Micrometres LineTop = 1058;
constexpr Micrometres LineTextHeight = 3528;
constexpr Micrometres LineIndent = 1323;
constexpr double LinePointSize = 8;
constexpr double MicrometresPerPoint = 25400.0 / 72.0;

// The width of a text in a face at a point size on paper, from the face's
// design advances as the page painter lays it out.
double textWidth(const QString &text, const FontFace &face)
{
    constexpr int EmPixels = 1000;
    QFont font(PagePainter::family(face.face));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(face.bold);
    font.setPixelSize(EmPixels);
    font.setKerning(false);
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return 0;
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    std::vector<QPointF> advances(size_t(glyphs.size()));
    raw.advancesForGlyphIndexes(glyphs.constData(), advances.data(), int(glyphs.size()), QRawFont::UseDesignMetrics);
    double em = 0;
    for (const QPointF &a : advances)
        em += a.x();
    return em / EmPixels * face.pointSize * MicrometresPerPoint;
}

std::optional<TodayQuotes> &memory()
{
    static std::optional<TodayQuotes> quotes;
    return quotes;
}

} // namespace

namespace TodaysPrices {

void reprice(CostRecord &record, const TodayQuotes &quotes)
{
    // A block the calculation stops in (an overflow) leaves its figures
    // empty rather than showing the stored ones under today's quotes.
    for (Field f : {Field::CustoOuro, Field::CustoPrata, Field::CustoRodio, Field::VendaOuro, Field::VendaPrata,
                    Field::VendaRodio})
        record.clear(f);
    record.setNumber(Field::CotacaoOuro, quotes.ouro);
    record.setNumber(Field::CotacaoPrata, quotes.prata);
    record.setNumber(Field::CotacaoRodio, quotes.rodio);
    CalculateCostsAndPrices(record);
}

QString quotesLine(const TodayQuotes &quotes, const FormatSettings &fs)
{
    return QStringLiteral("Preços calculados com as cotações de %1 — Ouro %2 · Prata %3 · Ródio %4")
        .arg(Format::shortDate(quotes.date, fs), Format::money(quotes.ouro, fs, 2),
             Format::money(quotes.prata, fs, 2), Format::money(quotes.rodio, fs, 2));
}

ReportDefinition withQuotesLine(const ReportDefinition &listing, const QString &line)
{
    ReportDefinition def = listing;
    for (ReportBand &band : def.bands) {
        if (band.kind != ReportBand::Kind::PageHeader)
            continue;
        for (ReportElement &e : band.elements)
            e.box.translate(0, LineHeight);
        band.height += LineHeight;
        // The line is never cut at the page's edge: one too long for the
        // row (large quotes, a long date) is set smaller until it fits.
        const Micrometres width = def.page.printableWidth() - 2 * LineIndent;
        FontFace font{QStringLiteral("ARIAL"), LinePointSize, false};
        const double natural = textWidth(line, font);
        if (natural > width)
            font.pointSize = std::floor(LinePointSize * width / natural * 10) / 10;
        band.elements.prepend(
            ReportElement::staticText(line, QRect(LineIndent, LineTop, width, LineTextHeight), font));
        break;
    }
    return def;
}

std::optional<TodayQuotes> lastUsed()
{
    return memory();
}

void remember(const TodayQuotes &quotes)
{
    memory() = quotes;
}

void forget()
{
    memory().reset();
}

} // namespace TodaysPrices
