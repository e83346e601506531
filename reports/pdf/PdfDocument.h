// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class PdfFonts;
class PdfObjects;
class PdfPageContent;
class PdfPaintEngine;
class QIODevice;

// Writes what a QPainter draws as PDF pages. Unlike Qt's own PDF engine it
// keeps each text of a listing as one string in an embedded TrueType font
// (Qt positions every glyph on its own), so a listing of thousands of pages
// is written in seconds, stays small and searchable.

class PdfDocument final : public QPaintDevice {
public:
    // Pages of `paperMm` size; painting coordinates are device pixels at
    // `dpi`. Writes to `out` as it goes; check ok() and finish().
    PdfDocument(QIODevice &out, QSizeF paperMm, int dpi = 1200, int compression = 6);
    ~PdfDocument() override;

    QPaintEngine *paintEngine() const override;

    // The title a reader shows for the document (the listing's name).
    void setTitle(const QString &title) { m_title = title; }
    // Ends the page painted so far and begins another one.
    void newPage();
    // Ends the last page and writes fonts, page tree, document information
    // and cross-references.
    bool finish();
    bool ok() const;
    int pageCount() const { return int(m_pages.size()); }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class PdfPaintEngine;

    void endPage();
    QByteArray information() const;

    QSizeF m_paperPt;
    int m_dpi;
    std::unique_ptr<PdfObjects> m_objects;
    std::unique_ptr<PdfFonts> m_fonts;
    std::unique_ptr<PdfPageContent> m_content;
    std::unique_ptr<PdfPaintEngine> m_engine;
    QString m_title;
    bool m_pageOpen = false;
    std::vector<int> m_pages; // page objects
};
