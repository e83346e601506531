#pragma once

#include <QByteArray>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRawFont>
#include <QSizeF>

#include <memory>
#include <set>
#include <vector>

class PdfPaintEngine;
class QIODevice;
class QPainter;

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

    // Ends the page painted so far and begins another one.
    void newPage();
    // Ends the last page and writes fonts, page tree and cross-references.
    bool finish();
    bool ok() const { return m_ok; }
    int pageCount() const { return int(m_pages.size()); }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class PdfPaintEngine;

    struct Font {
        QRawFont face;
        QString key;
        std::set<quint32> glyphs;     // used, for the subset
        bool codeUsed[256] = {};
        std::vector<quint32> glyphOf; // glyph of each code 0..255, 0 when none
        int widths[256] = {};         // thousandths of an em
        int object = 0;
        int index = 0;                // /F<index> in the resources
    };

    // Text state of the page being written.
    void text(QPainter &painter, QPointF origin, const QRawFont &face, const quint32 *glyphs,
              const QPointF *positions, int count, const QString &chars);
    void outlines(const QTransform &toDevice, const QRawFont &face, const quint32 *glyphs,
                  const QPointF *positions, int count, QPointF origin);
    void fill(const QPainterPath &path, const QTransform &toDevice, const QColor &color);
    Font *font(const QRawFont &face);
    void endText();
    void setFill(const QColor &color);
    void setStroke(const QColor &color, double width);
    void clip(QPainter &painter);
    void unclip();
    void num(double v);
    void point(QPointF devicePixels);
    void beginPage();
    void endPage();
    int reserveObject();
    void beginObject(int number);
    void write(const QByteArray &bytes);
    void writeStream(int object, const QByteArray &data, const QByteArray &extraDictionary = {});

    QIODevice &m_out;
    QSizeF m_paperPt;
    int m_dpi;
    double m_scale;               // points per device pixel
    int m_compression;
    std::unique_ptr<PdfPaintEngine> m_engine;

    qint64 m_written = 0;
    bool m_ok = true;
    bool m_pageOpen = false;
    std::vector<qint64> m_offsets;   // by object number, 0 unused
    std::vector<int> m_pages;        // page objects
    std::vector<std::unique_ptr<Font>> m_fonts;

    QByteArray m_page;               // content of the page being painted
    bool m_inText = false;
    bool m_clipped = false;
    QRectF m_clip;
    const Font *m_textFont = nullptr;
    double m_textSize = 0;
    qint64 m_lineX = 0;               // start of the last text, thousandths of a point
    qint64 m_lineY = 0;
    bool m_lineMatrixPlain = true;    // the text matrix has no scale or turn
    double m_horizontalScale = 100;   // Tz, percent; -1 unknown
    QColor m_fillColor;
    QColor m_strokeColor;
    double m_strokeWidth = -1;
};
