#pragma once

#include "reports/ReportDefinition.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class PageProducer;

// Saving a produced listing as a file: a PDF as the printer would print it,
// or a CSV sheet that Brazilian spreadsheets open by a double-click. Both
// write to a temporary file beside the chosen one and put it in place only
// when everything went well, so a cancelled or failed save leaves nothing
// under the chosen name.
namespace ListingExport {

enum class Result { Saved, Cancelled, Failed };

// Called before each page with the pages done and the total; false cancels.
using Progress = std::function<bool(int done, int total)>;

// Every page of the listing, A4 in its orientation, text kept as text in
// embedded fonts. Record-set failures pass through (nothing is left then
// either).
Result savePdf(PageProducer &producer, const QString &path, const Progress &progress, QString *error);

// One row per record in the listing's order, the columns of its detail
// band under `columns`' column titles (the stored listing's: a price list
// at today's quotes has the same columns). Numbers plain with "," decimals,
// dates dd/mm/aaaa, nulls empty, UTF-8 with BOM, ";" between cells.
Result saveCsv(PageProducer &producer, const ReportDefinition &columns, const QString &path, QString *error);

// The title of each value column: the captions above it, top to bottom
// ("Preço de Venda Ouro", "Valor Adicional").
QStringList columnTitles(const ReportDefinition &listing);

// "listagem-de-precos-2026-12-12.pdf": the listing's own name and the day.
QString defaultFileName(const ReportDefinition &listing, const QDate &day, const QString &suffix);

} // namespace ListingExport
