// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/pdf/PdfPageContent.h"

#include "reports/pdf/PdfFonts.h"
#include "reports/pdf/PdfWinAnsi.h"

#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <charconv>
#include <cmath>

PdfPageContent::PdfPageContent(PdfFonts &fonts, double pointsPerPixel, double paperHeightPt)
    : m_fonts(fonts)
    , m_scale(pointsPerPixel)
    , m_paperHeight(paperHeightPt)
{
}

void PdfPageContent::begin()
{
    // Cached colours and widths are reset to unknown, so the first setFill, setStroke or Tf on a
    // page always writes its operator.
    m_page.clear();
    m_page.reserve(1 << 16);
    m_inText = false;
    m_clipped = false;
    m_textFont = nullptr;
    m_textSize = 0;
    m_horizontalScale = 100;
    m_invisible = false;
    m_fillColor = QColor();
    m_strokeColor = QColor();
    m_strokeWidth = -1;
}

QByteArray PdfPageContent::end()
{
    // Closes an open text object and clip, so that BT/ET and q/Q balance within the page.
    endText();
    unclip();
    QByteArray page;
    page.swap(m_page);
    return page;
}

// Rounds to three decimals, strips trailing zeros and a trailing point, and writes 0 for a
// negative zero. For example, 1.5 gives "1.5 ", 2.0004 gives "2 ", and -0.0004 gives "0 ".
void PdfPageContent::num(double v)
{
    char buf[48];
    const double r = std::round(v * 1000.0) / 1000.0;
    const auto res = std::to_chars(buf, buf + sizeof buf, r == 0 ? 0.0 : r, std::chars_format::fixed, 3);
    char *end = res.ptr;
    while (end > buf && end[-1] == '0')
        --end;
    if (end > buf && end[-1] == '.')
        --end;
    m_page.append(buf, end - buf);
    m_page.append(' ');
}

void PdfPageContent::point(QPointF devicePixels)
{
    num(devicePixels.x() * m_scale);
    // Device y runs down from the top, while PDF y runs up from the bottom of the paper.
    num(m_paperHeight - devicePixels.y() * m_scale);
}

void PdfPageContent::endText()
{
    if (m_inText) {
        m_page += "ET\n";
        m_inText = false;
    }
}

void PdfPageContent::setFill(const QColor &color)
{
    if (color == m_fillColor)
        return;
    m_fillColor = color;
    // Equal channels are written as one gray value. For example, QColor(128,128,128) gives "0.502
    // g".
    if (color.red() == color.green() && color.green() == color.blue()) {
        num(color.redF());
        m_page += "g\n";
    } else {
        num(color.redF());
        num(color.greenF());
        num(color.blueF());
        m_page += "rg\n";
    }
}

void PdfPageContent::setStroke(const QColor &color, double widthPixels)
{
    if (color != m_strokeColor) {
        m_strokeColor = color;
        num(color.redF());
        num(color.greenF());
        num(color.blueF());
        m_page += "RG\n";
    }
    if (widthPixels != m_strokeWidth) {
        m_strokeWidth = widthPixels;
        num(widthPixels * m_scale);
        m_page += "w\n";
    }
}

void PdfPageContent::clip(QPainter &painter)
{
    if (!painter.hasClipping()) {
        unclip();
        return;
    }
    // Only the clip's bounding rectangle is kept, mapped into device pixels, so a non-rectangular
    // clip is widened to its box.
    const QRectF rect = painter.combinedTransform().mapRect(painter.clipBoundingRect());
    if (m_clipped && rect == m_clip)
        return;
    // A clip can only shrink inside a q, so the previous clip is closed with Q before the new one
    // is set.
    endText();
    unclip();
    // What Q brings back is then known: visible text.
    if (m_invisible) {
        m_page += "0 Tr\n";
        m_invisible = false;
    }
    // The rectangle is given by its bottom-left corner in points; W n sets it as the clip without
    // painting.
    m_page += "q ";
    num(rect.left() * m_scale);
    num(m_paperHeight - rect.bottom() * m_scale);
    num(rect.width() * m_scale);
    num(rect.height() * m_scale);
    m_page += "re W n\n";
    m_clipped = true;
    m_clip = rect;
}

void PdfPageContent::unclip()
{
    if (!m_clipped)
        return;
    endText();
    m_page += "Q\n";
    m_clipped = false;
    // Q brings back the state from before the clip.
    m_textFont = nullptr;
    // -1 never equals a real percentage, so the next plain text writes its Tz again.
    m_horizontalScale = -1;
    m_invisible = false;
    m_fillColor = QColor();
    m_strokeColor = QColor();
    m_strokeWidth = -1;
}

void PdfPageContent::path(const QPainterPath &mapped)
{
    // A curve is a CurveTo element followed by two data elements, which together give the three
    // points of "c"; the loop skips over the data elements.
    for (int i = 0; i < mapped.elementCount(); ++i) {
        const QPainterPath::Element e = mapped.elementAt(i);
        point(e);
        if (e.isMoveTo()) {
            m_page += "m ";
        } else if (e.isLineTo()) {
            m_page += "l ";
        } else {
            point(mapped.elementAt(i + 1));
            point(mapped.elementAt(i + 2));
            m_page += "c ";
            i += 2;
        }
    }
}

void PdfPageContent::fill(const QPainterPath &shape, const QTransform &toDevice, const QColor &color)
{
    endText();
    setFill(color);
    path(toDevice.map(shape));
    // Qt's odd-even rule becomes f*, and winding becomes f.
    m_page += shape.fillRule() == Qt::OddEvenFill ? "f*\n" : "f\n";
}

void PdfPageContent::stroke(const QPainterPath &devicePath)
{
    endText();
    path(devicePath);
    m_page += "S\n";
}

void PdfPageContent::outlines(const QTransform &toDevice, const QRawFont &face, const quint32 *glyphs,
                              const QPointF *positions, int count, QPointF origin)
{
    QPainterPath all;
    for (int i = 0; i < count; ++i)
        all.addPath(face.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
    // Uses the colour the caller last set, or black if none is known.
    fill(all, toDevice, m_fillColor.isValid() ? m_fillColor : QColor(Qt::black));
}

void PdfPageContent::string(const PdfFont &f, const std::vector<quint32> &codes, size_t from, size_t to)
{
    if (f.cid) {
        // Two bytes a glyph number, as Identity-H reads them.
        static const char digits[] = "0123456789ABCDEF";
        m_page += '<';
        for (size_t i = from; i < to; ++i) {
            for (int shift = 12; shift >= 0; shift -= 4)
                m_page += digits[(codes[i] >> shift) & 0xf];
        }
        m_page += '>';
        return;
    }
    m_page += '(';
    for (size_t i = from; i < to; ++i) {
        const char c = char(codes[i]);
        // Parentheses and backslash are escaped in a literal string; every other byte, including
        // WinAnsi codes above 127, goes in as it is.
        if (c == '(' || c == ')' || c == '\\')
            m_page += '\\';
        m_page += c;
    }
    m_page += ')';
}

void PdfPageContent::text(QPainter &painter, QPointF origin, const QRawFont &face, const quint32 *glyphs,
                          const QPointF *positions, int count, const QString &chars,
                          const std::vector<QString> *perGlyph)
{
    if (count <= 0)
        return;
    clip(painter);
    const QTransform t = painter.combinedTransform();
    const QColor color = painter.pen().color();
    // Glyphs on different baselines cannot be one showing of text, so such a run is drawn as
    // shapes with hidden text over them.
    bool oneLine = true;
    for (int i = 1; i < count && oneLine; ++i)
        oneLine = positions[i].y() == positions[0].y();

    // Latin text in the simple font when every character has its code and
    // the viewer will pick the very glyph laid out; anything else by glyph
    // number in the face's CID font.
    std::vector<quint32> &codes = m_codes;
    // Member buffers are reused, so a call does not allocate when the sizes repeat.
    std::vector<int> &widths = m_widths;
    codes.resize(size_t(count));
    widths.resize(size_t(count));
    PdfFont *f = nullptr;
    // The simple font needs exactly one character per glyph. Per-glyph texts mean clusters, so
    // they never take it.
    bool latin = oneLine && !perGlyph && chars.size() == count;
    for (int i = 0; i < count && latin; ++i) {
        const int code = PdfWinAnsi::code(chars.at(i).unicode());
        latin = code >= 0 && glyphs[i] != 0;
        codes[size_t(i)] = quint32(code);
    }
    if (latin) {
        f = m_fonts.winAnsi(face);
        for (int i = 0; i < count && f; ++i) {
            // A ligature or alternate form differs from the glyph the code maps to, so that run
            // goes to the CID font instead.
            if (f->glyphOf[codes[size_t(i)]] != glyphs[i])
                f = nullptr;
        }
        if (f) {
            for (int i = 0; i < count; ++i) {
                const quint32 code = codes[size_t(i)];
                widths[size_t(i)] = f->widths[code];
                if (!f->codeUsed[code]) {
                    f->codeUsed[code] = true;
                    f->glyphs.insert(glyphs[i]);
                }
            }
        }
    }
    if (!f && oneLine) {
        f = m_fonts.cid(face);
        for (int i = 0; i < count && f; ++i) {
            // Identity-H codes have two bytes, so a glyph number above 0xffff cannot be written.
            if (glyphs[i] > 0xffff)
                f = nullptr;
        }
        if (f) {
            for (int i = 0; i < count; ++i) {
                const quint32 g = glyphs[i];
                codes[size_t(i)] = g;
                widths[size_t(i)] = f->glyphWidth(g);
                f->glyphs.insert(g);
                // The first text recorded for a glyph is kept; later runs with other text for the
                // same glyph leave it unchanged.
                QString &unicode = f->unicode[g];
                if (unicode.isEmpty() && perGlyph)
                    unicode = perGlyph->at(size_t(i));
                else if (unicode.isEmpty() && chars.size() == count)
                    unicode = chars.at(i);
            }
        }
    }
    if (!f) {
        // No TrueType outlines to embed (PostScript outlines, another
        // line): the shapes, with their text invisible over them.
        setFill(color);
        outlines(t, face, glyphs, positions, count, origin);
        f = m_fonts.hidden();
        if (!f)
            return;
        // Design advances converted to thousandths of an em. For example, 6 pixels at pixel size
        // 12 gives 500.
        const QList<QPointF> advances = face.advancesForGlyphIndexes(
            QList<quint32>(glyphs, glyphs + count), QRawFont::UseDesignMetrics);
        for (int i = 0; i < count; ++i) {
            // Text goes by glyph when given, otherwise one character per glyph, otherwise the
            // whole string on the first glyph. An empty text gets code 0 and width 0.
            const QString each = perGlyph ? perGlyph->at(size_t(i))
                : chars.size() == count   ? QString(chars.at(i))
                : i == 0                  ? chars
                                          : QString();
            const double em = face.pixelSize();
            const int width = em > 0 ? int(std::lround(advances.value(i).x() * 1000.0 / em)) : 0;
            codes[size_t(i)] = each.isEmpty() ? 0 : f->hiddenCode(each, width);
            widths[size_t(i)] = codes[size_t(i)] ? f->glyphWidths[codes[size_t(i)]] : 0;
        }
    }

    // Pen positions the font's own widths give, against those laid out: a
    // text squeezed evenly is scaled as a whole, anything else is moved
    // glyph by glyph.
    const double size = face.pixelSize();
    const double unit = size / 1000.0; // device pixels per thousandth of an em
    double natural = 0;
    for (int i = 0; i + 1 < count; ++i)
        natural += widths[size_t(i)] * unit;
    const double laid = positions[count - 1].x() - positions[0].x();
    // natural sums every advance but the last. For example, three glyphs 500 wide at size 12 give
    // 12 pixels; laid out over 10.8, that makes k 0.9.
    double k = count > 1 && natural > 0 ? laid / natural : 1.0;
    // Rounding in the advances is no squeeze.
    if (std::abs(k - 1.0) < 1e-3)
        k = 1.0;
    bool even = true;
    double pen = 0;
    for (int i = 1; i < count && even; ++i) {
        pen += widths[size_t(i - 1)] * unit;
        // Even when every glyph lies within 1% of the size of its scaled pen position; then one Tj
        // under that scaling places them all.
        even = std::abs(positions[i].x() - positions[0].x() - k * pen) < 0.01 * size;
    }
    const double sx = even ? k : 1.0;

    setFill(color);
    if (!m_inText) {
        m_page += "BT\n";
        m_inText = true;
        m_lineX = m_lineY = 0; // BT starts from the identity matrix
        m_lineMatrixPlain = true;
    }
    // Render mode 3 paints nothing, so hidden text is only read and never seen.
    if (f->hidden != m_invisible) {
        m_page += f->hidden ? "3 Tr\n" : "0 Tr\n";
        m_invisible = f->hidden;
    }
    // Font sizes in points, so that a plain text's matrix is the identity.
    const double points = size * m_scale;
    if (m_textFont != f || m_textSize != points) {
        m_page += "/F" + QByteArray::number(f->index) + ' ';
        num(points);
        m_page += "Tf\n";
        m_textFont = f;
        m_textSize = points;
    }
    const QPointF start = t.map(origin + positions[0]);
    // The text matrix comes from the device transform with the y axis flipped, so b and c change
    // sign, and the squeeze is folded into a and b.
    const double a = sx * t.m11(), b = -sx * t.m12(), c = -t.m21(), d = t.m22();
    // Positions kept in thousandths of a point, so relative moves add up
    // exactly to where each text belongs.
    const qint64 x = std::llround(start.x() * m_scale * 1000.0);
    const qint64 y = std::llround((m_paperHeight - start.y() * m_scale) * 1000.0);
    // Td moves within the current line matrix, so it is used only while that matrix is a plain
    // translation.
    if (b == 0 && c == 0 && d == 1 && a > 0 && m_lineMatrixPlain) {
        // A squeezed figure is scaled by the text's horizontal scaling, which
        // leaves the moves between texts alone.
        const double percent = std::round(a * 100000.0) / 1000.0;
        if (percent != m_horizontalScale) {
            num(percent);
            m_page += "Tz ";
            m_horizontalScale = percent;
        }
        // A move from the last text: the same few moves repeat row after
        // row, which compresses to almost nothing.
        num((x - m_lineX) / 1000.0);
        num((y - m_lineY) / 1000.0);
        m_page += "Td ";
    } else {
        if (m_horizontalScale != 100) {
            m_page += "100 Tz ";
            m_horizontalScale = 100;
        }
        num(a);
        num(b);
        num(c);
        num(d);
        num(x / 1000.0);
        num(y / 1000.0);
        m_page += "Tm ";
        // Only an identity matrix lets later texts go back to relative Td moves.
        m_lineMatrixPlain = a == 1 && b == 0 && c == 0 && d == 1;
    }
    m_lineX = x;
    m_lineY = y;

    if (even) {
        string(*f, codes, 0, codes.size());
        m_page += "Tj\n";
        return;
    }
    m_page += '[';
    size_t runStart = 0;
    pen = 0;
    for (int i = 1; i < count; ++i) {
        pen += widths[size_t(i - 1)] * unit;
        const double shift = positions[i].x() - positions[0].x() - pen;
        // Shifts under 0.1% of the size are carried rather than written. A TJ number counts
        // thousandths of an em, negative moving right; for example, 0.6 pixels at size 12 gives
        // -50. Adding the shift to pen measures later glyphs from the new spot.
        if (std::abs(shift) >= 0.001 * size) {
            string(*f, codes, runStart, size_t(i));
            num(-shift / unit);
            runStart = size_t(i);
            pen += shift;
        }
    }
    string(*f, codes, runStart, codes.size());
    m_page += "] TJ\n";
}
