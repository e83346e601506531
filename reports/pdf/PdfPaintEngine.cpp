// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/pdf/PdfPaintEngine.h"

#include "reports/pdf/PdfDocument.h"
#include "reports/pdf/PdfPageContent.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextItem>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// A cosmetic line is one pixel at 100 % zoom on a 96 dpi screen, as the
// preview draws it; a PDF's zero-width line would be the device's thinnest.
constexpr double CosmeticDpi = 96.0;

// The characters each glyph of a run stands for, found through the run's
// own character map; a glyph no character maps to stands for none.
std::vector<QString> charactersOf(const QGlyphRun &run, const QString &text)
{
    const QList<quint32> glyphs = run.glyphIndexes();
    std::vector<QString> each(size_t(glyphs.size()));
    const QRawFont face = run.rawFont();
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        quint32 glyph[2] = {0, 0};
        int count = 2;
        if (face.glyphIndexesForChars(text.constData() + i, int(width), glyph, &count) && count >= 1 && glyph[0]) {
            for (qsizetype g = 0; g < glyphs.size(); ++g) {
                if (glyphs.at(g) == glyph[0] && each[size_t(g)].isEmpty()) {
                    each[size_t(g)] = text.mid(i, width);
                    break;
                }
            }
        }
        i += width;
    }
    return each;
}

} // namespace

PdfPaintEngine::PdfPaintEngine(PdfDocument &document)
    : QPaintEngine(QPaintEngine::AllFeatures)
    , m_doc(document)
{
}

PdfPageContent &PdfPaintEngine::content()
{
    return *m_doc.m_content;
}

bool PdfPaintEngine::begin(QPaintDevice *)
{
    setActive(true);
    return true;
}

bool PdfPaintEngine::end()
{
    setActive(false);
    return true;
}

double PdfPaintEngine::strokeWidth() const
{
    const QPen pen = painter()->pen();
    if (pen.isCosmetic())
        return std::max(1.0, pen.widthF()) * m_doc.m_dpi / CosmeticDpi;
    return pen.widthF() * std::sqrt(std::abs(painter()->combinedTransform().determinant()));
}

void PdfPaintEngine::drawRects(const QRectF *rects, int count)
{
    QPainter &p = *painter();
    const QTransform t = p.combinedTransform();
    // The listings' rules: plain filled boxes.
    if (p.pen().style() == Qt::NoPen && p.brush().style() == Qt::SolidPattern && t.type() <= QTransform::TxScale) {
        PdfPageContent &c = content();
        c.endText();
        c.clip(p);
        c.setFill(p.brush().color());
        const double s = c.pointsPerPixel();
        for (int i = 0; i < count; ++i) {
            const QRectF r = t.mapRect(rects[i]);
            c.num(r.left() * s);
            c.num(c.paperHeight() - r.bottom() * s);
            c.num(r.width() * s);
            c.num(r.height() * s);
            c.op("re f\n");
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        QPainterPath path;
        path.addRect(rects[i]);
        drawPath(path);
    }
}

void PdfPaintEngine::drawLines(const QLineF *lines, int count)
{
    QPainter &p = *painter();
    if (p.pen().style() == Qt::NoPen)
        return;
    PdfPageContent &c = content();
    c.endText();
    c.clip(p);
    const QTransform t = p.combinedTransform();
    c.setStroke(p.pen().color(), strokeWidth());
    for (int i = 0; i < count; ++i) {
        c.point(t.map(lines[i].p1()));
        c.op("m ");
        c.point(t.map(lines[i].p2()));
        c.op("l S\n");
    }
}

void PdfPaintEngine::drawPath(const QPainterPath &path)
{
    QPainter &p = *painter();
    const QTransform t = p.combinedTransform();
    PdfPageContent &c = content();
    c.endText();
    c.clip(p);
    if (p.brush().style() != Qt::NoBrush)
        c.fill(path, t, p.brush().color());
    if (p.pen().style() != Qt::NoPen) {
        c.setStroke(p.pen().color(), strokeWidth());
        c.stroke(t.map(path));
    }
}

void PdfPaintEngine::drawPolygon(const QPointF *points, int count, PolygonDrawMode mode)
{
    if (count < 2)
        return;
    QPainterPath path;
    path.moveTo(points[0]);
    for (int i = 1; i < count; ++i)
        path.lineTo(points[i]);
    if (mode == PolylineMode) {
        const QBrush brush = painter()->brush();
        painter()->setBrush(Qt::NoBrush);
        drawPath(path);
        painter()->setBrush(brush);
        return;
    }
    path.closeSubpath();
    path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
    drawPath(path);
}

void PdfPaintEngine::drawTextItem(const QPointF &p, const QTextItem &textItem)
{
    // Texts the listing's glyph table cannot lay out come here as characters:
    // laid out again as the screen does, each run in the face fontconfig
    // chose for it (CJK, emoji...).
    const QString text = textItem.text();
    if (text.isEmpty())
        return;
    QTextLayout layout(text, textItem.font(), &m_doc);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    // Run positions are from the layout's top left, the baseline at ascent.
    const QPointF origin = p - QPointF(0, line.ascent());
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const std::vector<QString> each = charactersOf(run, text);
        // One character a glyph, as Latin text has, may go in the simple font.
        QString oneEach;
        for (const QString &c : each)
            oneEach += c.size() == 1 ? c : QString();
        const bool simple = oneEach.size() == qsizetype(each.size());
        content().text(*painter(), origin, run.rawFont(), glyphs.constData(), positions.constData(),
                       int(std::min(glyphs.size(), positions.size())), simple ? oneEach : text,
                       simple ? nullptr : &each);
    }
}

void PdfPaintEngine::drawGlyphs(QPainter &painter, QPointF baseline, const QGlyphRun &run, const QString &text)
{
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    content().text(painter, baseline, run.rawFont(), glyphs.constData(), positions.constData(),
                   int(std::min(glyphs.size(), positions.size())), text);
}
