/*
 * Turns QPainter calls into PDF page operators by appending to the owning PdfDocument's page
 * buffer and using its text, clip and colour state. Each drawing method first ends any open text
 * object and applies the painter's clip through the document. It then maps coordinates with the
 * painter's combined transform; device pixels become points by m_scale, with y flipped against the
 * paper height. Rectangles that are not plain filled boxes, and all polygons, are drawn through
 * drawPath. Text from a QTextItem and text from a glyph run both reach PdfDocument::text as glyph
 * indexes, positions and characters.
 */
#include "reports/PdfPaintEngine.h"

#include "reports/PdfDocument.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextItem>

#include <cmath>

namespace {
constexpr double PointsPerInch = 72.0;
}

// All features are claimed so that QPainter passes its primitives to this engine rather than
// emulating them.
PdfPaintEngine::PdfPaintEngine(PdfDocument &document)
    : QPaintEngine(QPaintEngine::AllFeatures), m_doc(document)
{
}

// The document writes as it goes, so beginning only marks the engine active.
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

void PdfPaintEngine::drawRects(const QRectF *rects, int count)
{
    QPainter &p = *painter();
    const QTransform t = p.combinedTransform();
    // The listings' rules: plain filled boxes.
    if (p.pen().style() == Qt::NoPen && p.brush().style() == Qt::SolidPattern && t.type() <= QTransform::TxScale) {
        m_doc.endText();
        m_doc.clip(p);
        m_doc.setFill(p.brush().color());
        for (int i = 0; i < count; ++i) {
            const QRectF r = t.mapRect(rects[i]);
            m_doc.num(r.left() * m_doc.m_scale);
            // PDF y grows upward: with paper 842 pt high, scale 0.06 and a bottom at 1000 px, the
            // lower-left y is 842 - 60 = 782.
            m_doc.num(m_doc.m_paperPt.height() - r.bottom() * m_doc.m_scale);
            m_doc.num(r.width() * m_doc.m_scale);
            m_doc.num(r.height() * m_doc.m_scale);
            m_doc.m_page += "re f\n";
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
    // A line has nothing to fill, so without a pen nothing is written.
    if (p.pen().style() == Qt::NoPen)
        return;
    m_doc.endText();
    m_doc.clip(p);
    const QTransform t = p.combinedTransform();
    // A cosmetic pen writes width 0, the thinnest line; otherwise the width scales with the
    // transform, e.g. a 2 px pen under a uniform scale of 3 (determinant 9) becomes 6.
    const double width = p.pen().isCosmetic() ? 0 : p.pen().widthF() * std::sqrt(std::abs(t.determinant()));
    m_doc.setStroke(p.pen().color(), width);
    for (int i = 0; i < count; ++i) {
        m_doc.point(t.map(lines[i].p1()));
        m_doc.m_page += "m ";
        m_doc.point(t.map(lines[i].p2()));
        m_doc.m_page += "l S\n";
    }
}

void PdfPaintEngine::drawPath(const QPainterPath &path)
{
    QPainter &p = *painter();
    const QTransform t = p.combinedTransform();
    m_doc.endText();
    m_doc.clip(p);
    // The fill is written first so that the stroke lies on top of it.
    if (p.brush().style() != Qt::NoBrush)
        m_doc.fill(path, t, p.brush().color());
    if (p.pen().style() != Qt::NoPen) {
        const double width = p.pen().isCosmetic() ? 0 : p.pen().widthF() * std::sqrt(std::abs(t.determinant()));
        m_doc.setStroke(p.pen().color(), width);
        const QPainterPath mapped = t.map(path);
        for (int i = 0; i < mapped.elementCount(); ++i) {
            const QPainterPath::Element e = mapped.elementAt(i);
            // A moveTo or lineTo point takes its operator right after it; a curve point is
            // followed by its two data points and one c, which is why i skips two.
            m_doc.point(e);
            m_doc.m_page += e.isMoveTo() ? "m " : e.isLineTo() ? "l " : "";
            if (e.type == QPainterPath::CurveToElement) {
                m_doc.point(mapped.elementAt(i + 1));
                m_doc.point(mapped.elementAt(i + 2));
                m_doc.m_page += "c ";
                i += 2;
            }
        }
        m_doc.m_page += "S\n";
    }
}

void PdfPaintEngine::drawPolygon(const QPointF *points, int count, PolygonDrawMode mode)
{
    // Fewer than two points make no line or area.
    if (count < 2)
        return;
    QPainterPath path;
    path.moveTo(points[0]);
    for (int i = 1; i < count; ++i)
        path.lineTo(points[i]);
    // A polyline is only stroked: the brush is removed for drawPath and then restored, leaving the
    // painter as it was.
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
    // Texts the listing's glyph table cannot lay out come here as characters.
    const QString text = textItem.text();
    if (text.isEmpty())
        return;
    const QFont font = textItem.font();
    QRawFont face = QRawFont::fromFont(font);
    if (!face.isValid())
        return;
    // A size in points is turned into device pixels at the document's dpi, e.g. 10 pt at 1200 dpi
    // gives 10 * 1200 / 72 ≈ 166.7.
    const double pixels = font.pixelSize() > 0 ? font.pixelSize()
                                               : font.pointSizeF() * m_doc.m_dpi / PointsPerInch;
    face.setPixelSize(pixels);
    const QList<quint32> glyphs = face.glyphIndexesForString(text);
    const QList<QPointF> advances = face.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    // Each glyph starts where the previous one's design advance ends, relative to p.
    QPointF pen;
    for (const QPointF &a : advances) {
        positions.append(pen);
        pen += a;
    }
    m_doc.text(*painter(), p, face, glyphs.constData(), positions.constData(), int(glyphs.size()), text);
}

void PdfPaintEngine::drawGlyphs(QPainter &painter, QPointF baseline, const QGlyphRun &run, const QString &text)
{
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    // Only as many glyphs as have positions are passed, so the two lists stay in step.
    m_doc.text(painter, baseline, run.rawFont(), glyphs.constData(), positions.constData(),
               int(std::min(glyphs.size(), positions.size())), text);
}

