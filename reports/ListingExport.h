// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/ReportDefinition.h"
#include "reports/ValueRendering.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class PageProducer;

// Saving a produced listing as a file: a PDF as the printer would print it,
// an Excel workbook, or a CSV sheet for other programs. All of them write to
// a temporary file beside the chosen one and put it in place only when every
// write reached the disk (SafeFile), so a cancelled or failed save leaves
// nothing under the chosen name, or the older file there as it was. A
// failure's text says why, in Portuguese.
namespace ListingExport {

enum class Result { Saved,
                    Cancelled,
                    Failed };

// Called before each page with the pages done and the total; false cancels.
using Progress = std::function<bool(int done, int total)>;

// Every page of the listing, A4 in its orientation, text kept as text in
// embedded fonts. Record-set failures pass through (nothing is left then
// either).
Result savePdf(PageProducer &producer, const QString &path, const Progress &progress, QString *error);

// One row per record in the listing's order, the columns of its detail
// band under `columns`' column titles (the stored listing's: a price list
// at today's quotes has the same columns). Numbers plain with "," decimals,
// dates dd/mm/aaaa, nulls empty, UTF-8 with BOM, ";" between cells, every
// cell quoted, so a reader that also splits on "," keeps figures whole. A
// text that a spreadsheet would take for a formula gets a leading "'".
Result saveCsv(PageProducer &producer, const ReportDefinition &columns, const QString &path, QString *error);

// The same rows as an Excel workbook (.xlsx) of one sheet named after the
// listing: money and decimals as numbers shown as the listing shows them,
// dates as dates, texts always as text ("0457" stays "0457"), nulls empty,
// the title row bold and frozen. `note` (the quotes a price list was worked
// out with) stands in a row of its own above the titles.
Result saveXlsx(PageProducer &producer, const ReportDefinition &columns, const QString &path,
                const QString &note, QString *error);

// How each value column of the listing's detail band shows its field.
std::vector<ValueRendering> columnRenderings(const ReportDefinition &listing);

// "Não foi possível salvar o arquivo "…": o disco está cheio." `error` is
// an errno value.
QString failureText(const QString &path, int error);

// The title of each value column: the captions above it, top to bottom
// ("Preço de Venda Ouro", "Valor Adicional").
QStringList columnTitles(const ReportDefinition &listing);

// "listagem-de-precos-2026-12-12.pdf": the listing's own name and the day.
QString defaultFileName(const ReportDefinition &listing, const QDate &day, const QString &suffix);

} // namespace ListingExport
