// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/PageModel.h"

#include <QFont>
#include <QPointF>

class QGlyphRun;
class QPainter;
class QPaintDevice;

// A paint engine that keeps text as text (a PDF file) takes each laid-out
// text from here, with its glyphs, instead of a glyph run to draw.
class GlyphSink {
public:
    virtual ~GlyphSink() = default;
    virtual void drawGlyphs(QPainter &painter, QPointF baseline, const QGlyphRun &run,
                            const QString &text)
        = 0;
};

// Draws a produced page on any device at any resolution: the preview on
// screen at its zoom, the printer at its own resolution, an image in tests.
class PagePainter final {
public:
    // `pixelsPerMm` device pixels per millimetre; the paper's top-left corner
    // goes to `origin`. `highlight` marks one item (a search hit), -1 none.
    static void paint(QPainter &painter, const PageModel &page, QPointF origin, double pixelsPerMm,
                      int highlight = -1);

    // The face a report names, as installed: Arial where the system has it
    // (Windows), else its metric-compatible twin Liberation Sans.
    static QString family(const QString &face);
    // The font at its stated point size, scaled to `pixelsPerMm` on `device`.
    static QFont font(const FontFace &wanted, double pixelsPerMm, const QPaintDevice *device);

    static double pixelsPerMm(double dpi) { return dpi / 25.4; }
};
