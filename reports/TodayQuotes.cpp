#include "reports/TodayQuotes.h"

#include "costing/Calculation.h"
#include "store/CostRecord.h"

namespace {

// The line takes a row of its own above the header; 8 pt like the full
// cost listing's captions.
constexpr Micrometres LineHeight = 5292;
constexpr Micrometres LineTop = 1058;
constexpr Micrometres LineTextHeight = 3528;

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
        const FontSpec font{QStringLiteral("ARIAL"), 8, false};
        band.elements.prepend(ReportElement::staticText(
            line, QRect(1323, LineTop, def.page.printableWidth() - 2 * 1323, LineTextHeight), font));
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
