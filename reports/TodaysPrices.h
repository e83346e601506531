// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "format/FormatSettings.h"
#include "reports/ReportDefinition.h"

#include <QDate>

#include <optional>

class CostRecord;

// The day's metal quotes a price list is worked out with instead of the
// quotes each record was stored with.
struct TodayQuotes final {
    QDate date;
    double ouro = 0;
    double prata = 0;
    double rodio = 0;
};

namespace TodaysPrices {

// The record as it would be priced at these quotes: its own fineness,
// labour, weight, price, additional value and margin, the day's quotes, and
// costs and prices from the program's own calculation. The stored record is
// not touched.
void reprice(CostRecord &record, const TodayQuotes &quotes);

// "Preços calculados com as cotações de 12/12/2026 — Ouro R$ 687,45 · ..."
QString quotesLine(const TodayQuotes &quotes, const FormatSettings &fs = FormatSettings::global());

// The listing with the quotes line above its column titles on every page.
ReportDefinition withQuotesLine(const ReportDefinition &listing, const QString &line);

// The quotes last chosen in this session of the program, for the next time.
std::optional<TodayQuotes> lastUsed();
void remember(const TodayQuotes &quotes);
void forget(); // tests

} // namespace TodaysPrices
