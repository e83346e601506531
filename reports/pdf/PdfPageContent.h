// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

class PdfFonts;
struct PdfFont;
class QPainter;
class QPainterPath;
class QRawFont;
class QTransform;

// The content stream of the page being painted, and the graphics and text
// state it has set, so that nothing already in force is written again.
// Coordinates come in device pixels and go out in points.
class PdfPageContent final {
public:
    PdfPageContent(PdfFonts &fonts, double pointsPerPixel, double paperHeightPt);

    void begin();
    // Closes what is open and hands over the page's operators.
    QByteArray end();

    // A laid-out text: glyphs of `face` at pen positions from `origin`.
    // `chars` holds one character a glyph, or `perGlyph` the characters each
    // glyph stands for (empty for one that stands for none).
    void text(QPainter &painter, QPointF origin, const QRawFont &face, const quint32 *glyphs,
              const QPointF *positions, int count, const QString &chars,
              const std::vector<QString> *perGlyph = nullptr);
    void fill(const QPainterPath &path, const QTransform &toDevice, const QColor &color);
    void stroke(const QPainterPath &devicePath);

    void endText();
    void setFill(const QColor &color);
    void setStroke(const QColor &color, double widthPixels);
    void clip(QPainter &painter);
    void unclip();
    void num(double v);
    void point(QPointF devicePixels);
    void op(const char *text) { m_page += text; }
    double pointsPerPixel() const { return m_scale; }
    double paperHeight() const { return m_paperHeight; }

private:
    void outlines(const QTransform &toDevice, const QRawFont &face, const quint32 *glyphs,
                  const QPointF *positions, int count, QPointF origin);
    void path(const QPainterPath &devicePath);
    void string(const PdfFont &f, const std::vector<quint32> &codes, size_t from, size_t to);

    PdfFonts &m_fonts;
    double m_scale;       // points per device pixel
    double m_paperHeight; // points

    QByteArray m_page;
    bool m_inText = false;
    bool m_clipped = false;
    QRectF m_clip;
    const PdfFont *m_textFont = nullptr;
    double m_textSize = 0;
    qint64 m_lineX = 0; // start of the last text, thousandths of a point
    qint64 m_lineY = 0;
    bool m_lineMatrixPlain = true;  // the text matrix has no scale or turn
    double m_horizontalScale = 100; // Tz, percent; -1 unknown
    bool m_invisible = false;       // 3 Tr in force
    QColor m_fillColor;
    QColor m_strokeColor;
    double m_strokeWidth = -1;
    std::vector<quint32> m_codes;
    std::vector<int> m_widths;
};
