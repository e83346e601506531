// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/PagePainter.h"

#include <QPaintEngine>

class PdfDocument;
class PdfPageContent;

// The paint engine of a PdfDocument: shapes, lines and fills as PDF paths,
// texts handed on to the document as text.
class PdfPaintEngine final : public QPaintEngine, public GlyphSink {
public:
    explicit PdfPaintEngine(PdfDocument &document);

    bool begin(QPaintDevice *device) override;
    bool end() override;
    void updateState(const QPaintEngineState &) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawRects(const QRectF *rects, int count) override;
    void drawLines(const QLineF *lines, int count) override;
    void drawPath(const QPainterPath &path) override;
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override;
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawTextItem(const QPointF &p, const QTextItem &textItem) override;

    void drawGlyphs(QPainter &painter, QPointF baseline, const QGlyphRun &run, const QString &text) override;

private:
    double strokeWidth() const;
    PdfPageContent &content();

    PdfDocument &m_doc;
};
