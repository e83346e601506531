/*
 * Writes a PDF 1.4 file straight to a QIODevice while it is painted on as a QPaintDevice.
 * PdfPaintEngine draws through the methods here, which append content operators to a page buffer;
 * endPage compresses that buffer into a stream object. Objects 1 to 3 are reserved first and
 * written by finish after every page and font, followed by the cross-reference table built from
 * the byte offsets kept in m_offsets. The constructor opens page one, newPage moves to the next,
 * and finish is called once at the end. Text with WinAnsi codes goes out as real text in embedded
 * TrueType subsets, and other text as filled glyph outlines.
 */
#include "reports/PdfDocument.h"

#include "reports/PdfFontFile.h"
#include "reports/PdfPaintEngine.h"

#include <QGlyphRun>
#include <QIODevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr double PointsPerInch = 72.0;

// Windows-1252, which PDF viewers know as WinAnsiEncoding: the code of a
// character, -1 when it has none.
int winAnsiCode(char16_t c)
{
    // Printable ASCII and 0xa0 to 0xff keep their Unicode value as their code; only codes 0x80 to
    // 0x9f need the table, whose slot i stands for code 0x80 + i.
    if ((c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c <= 0xff))
        return c;
    static constexpr char16_t high[32] = {
        0x20ac, 0, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
        0x2039, 0x0152, 0, 0x017d, 0, 0, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
        0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0, 0x017e, 0x0178};
    for (int i = 0; i < 32; ++i) {
        // A zero slot has no character, and the c != 0 test keeps U+0000 from matching one.
        if (high[i] == c && c != 0)
            return 0x80 + i;
    }
    return -1;
}

char16_t winAnsiChar(int code)
{
    if ((code >= 0x20 && code < 0x7f) || (code >= 0xa0 && code <= 0xff))
        return char16_t(code);
    static constexpr char16_t high[32] = {
        0x20ac, 0, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160,
        0x2039, 0x0152, 0, 0x017d, 0, 0, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022,
        0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0, 0x017e, 0x0178};
    // This is the inverse lookup: codes below 0x20, 0x7f and the zero slots give 0, which font()
    // skips as a null character.
    return code >= 0x80 && code < 0xa0 ? high[code - 0x80] : 0;
}

QByteArray postScriptName(const QRawFont &face)
{
    QByteArray name;
    for (QChar c : face.familyName()) {
        // Only printable ASCII outside the PDF delimiter characters is kept, because the result is
        // written as a name token; spaces drop out, so a family written with spaces is joined into
        // one word.
        if (c.unicode() > 0x20 && c.unicode() < 0x7f && !QByteArray("()<>[]{}/%#").contains(char(c.unicode())))
            name += char(c.unicode());
    }
    const bool bold = face.weight() >= QFont::DemiBold;
    const bool italic = face.style() != QFont::StyleNormal;
    if (bold || italic)
        name += QByteArray("-") + (bold ? "Bold" : "") + (italic ? "Italic" : "");
    return name.isEmpty() ? QByteArray("Font") : name;
}

} // namespace

// -------------------------------------------------------------- document

PdfDocument::PdfDocument(QIODevice &out, QSizeF paperMm, int dpi, int compression)
    : m_out(out),
      m_paperPt(paperMm.width() / 25.4 * PointsPerInch, paperMm.height() / 25.4 * PointsPerInch),
      m_dpi(dpi),
      m_scale(PointsPerInch / dpi),
      m_compression(compression),
      m_engine(std::make_unique<PdfPaintEngine>(*this))
{
    m_offsets.assign(4, 0);   // 1 catalog, 2 page tree, 3 shared resources
    write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    // A page is open from construction, so painting can start at once.
    beginPage();
}

PdfDocument::~PdfDocument() = default;

QPaintEngine *PdfDocument::paintEngine() const
{
    return m_engine.get();
}

int PdfDocument::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    // Device pixels are points divided by m_scale: A4 is 595.28 pt wide, and at 300 dpi the scale
    // is 0.24, giving 2480 pixels.
    case PdmWidth: return int(std::lround(m_paperPt.width() / m_scale));
    case PdmHeight: return int(std::lround(m_paperPt.height() / m_scale));
    case PdmWidthMM: return int(std::lround(m_paperPt.width() / PointsPerInch * 25.4));
    case PdmHeightMM: return int(std::lround(m_paperPt.height() / PointsPerInch * 25.4));
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return m_dpi;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}

void PdfDocument::write(const QByteArray &bytes)
{
    // After one failed write, m_ok stays false and every later write is skipped; finish returns
    // that flag.
    if (!m_ok)
        return;
    if (m_out.write(bytes) != bytes.size())
        m_ok = false;
    m_written += bytes.size();
}

int PdfDocument::reserveObject()
{
    // Object numbers are indexes into m_offsets; slot 0 is the free entry that the cross-reference
    // table starts with.
    m_offsets.push_back(0);
    return int(m_offsets.size() - 1);
}

void PdfDocument::beginObject(int number)
{
    // The offset recorded is the byte count written so far, which the xref table lists for this
    // object.
    m_offsets[size_t(number)] = m_written;
    write(QByteArray::number(number) + " 0 obj\n");
}

void PdfDocument::writeStream(int object, const QByteArray &data, const QByteArray &extraDictionary)
{
    QByteArray packed = qCompress(data, m_compression);
    packed.remove(0, 4);   // qCompress's own length prefix; the rest is a zlib stream
    beginObject(object);
    write("<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode" + extraDictionary
          + " >>\nstream\n");
    write(packed);
    write("\nendstream\nendobj\n");
}

void PdfDocument::beginPage()
{
    m_page.clear();
    m_page.reserve(1 << 16);
    m_inText = false;
    m_clipped = false;
    m_textFont = nullptr;
    m_textSize = 0;
    m_horizontalScale = 100;
    m_fillColor = QColor();
    m_strokeColor = QColor();
    m_strokeWidth = -1;
    m_pageOpen = true;
}

void PdfDocument::endPage()
{
    if (!m_pageOpen)
        return;
    endText();
    unclip();
    // The contents stream gets its object first. The page dictionary points forward at objects 2
    // and 3, which finish writes later.
    const int contents = reserveObject();
    writeStream(contents, m_page);
    const int page = reserveObject();
    beginObject(page);
    QByteArray dict = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    dict += QByteArray::number(m_paperPt.width(), 'f', 2) + ' ' + QByteArray::number(m_paperPt.height(), 'f', 2);
    dict += "] /Resources 3 0 R /Contents " + QByteArray::number(contents) + " 0 R >>\nendobj\n";
    write(dict);
    m_pages.push_back(page);
    m_pageOpen = false;
    m_page.clear();
    // squeeze releases the buffer between pages; beginPage reserves 64 KiB again.
    m_page.squeeze();
}

void PdfDocument::newPage()
{
    endPage();
    beginPage();
}

bool PdfDocument::finish()
{
    endPage();
    // Makes sure the page tree lists at least one page.
    if (m_pages.empty()) {
        beginPage();
        endPage();
    }

    QByteArray fontRefs;
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        Font &f = *m_fonts[i];
        const QByteArray name = postScriptName(f.face);
        // A subset is named with a tag of six capitals made from its glyphs.
        uint hash = 5381;
        for (quint32 g : f.glyphs)
            hash = hash * 33 + g;
        QByteArray tag;
        for (int k = 0; k < 6; ++k, hash /= 26)
            tag += char('A' + hash % 26);

        const QByteArray file = PdfFontFile::subset(f.face, f.glyphs);
        const int fileObject = reserveObject();
        // Length1 is the uncompressed size of the font file, while the Length that writeStream
        // adds is the compressed size.
        writeStream(fileObject, file, " /Length1 " + QByteArray::number(file.size()));

        const PdfFontFile::Metrics m = PdfFontFile::metrics(f.face);
        const int descriptor = reserveObject();
        beginObject(descriptor);
        QByteArray d = "<< /Type /FontDescriptor /FontName /" + tag + '+' + name + " /Flags 32";
        d += " /FontBBox [" + QByteArray::number(m.xMin) + ' ' + QByteArray::number(m.yMin) + ' '
             + QByteArray::number(m.xMax) + ' ' + QByteArray::number(m.yMax) + ']';
        d += " /ItalicAngle 0 /Ascent " + QByteArray::number(m.ascent) + " /Descent "
             + QByteArray::number(m.descent) + " /CapHeight " + QByteArray::number(m.capHeight);
        d += " /StemV " + QByteArray(f.face.weight() >= QFont::DemiBold ? "140" : "80");
        d += " /FontFile2 " + QByteArray::number(fileObject) + " 0 R >>\nendobj\n";
        write(d);

        // The font dictionary goes into the object reserved when the font was first used, which
        // page content already refers to through its /F index.
        beginObject(f.object);
        QByteArray dict = "<< /Type /Font /Subtype /TrueType /BaseFont /" + tag + '+' + name
                          + " /FirstChar 32 /LastChar 255 /Widths [";
        // There are 224 widths, for codes 32 to 255, broken into lines of 16.
        for (int code = 32; code <= 255; ++code)
            dict += QByteArray::number(f.widths[code]) + (code % 16 == 15 ? '\n' : ' ');
        dict += "] /Encoding /WinAnsiEncoding /FontDescriptor " + QByteArray::number(descriptor)
                + " 0 R >>\nendobj\n";
        write(dict);
        fontRefs += " /F" + QByteArray::number(f.index) + ' ' + QByteArray::number(f.object) + " 0 R";
    }

    // The resources object is written only now, because the font list is complete only at this
    // point.
    beginObject(3);
    write("<< /ProcSet [/PDF /Text] /Font <<" + fontRefs + " >> >>\nendobj\n");
    beginObject(2);
    QByteArray kids;
    kids.reserve(qsizetype(m_pages.size()) * 10);
    for (int page : m_pages)
        kids += QByteArray::number(page) + " 0 R\n";
    write("<< /Type /Pages /Count " + QByteArray::number(qulonglong(m_pages.size())) + " /Kids [\n" + kids
          + "] >>\nendobj\n");
    beginObject(1);
    write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");

    const qint64 xref = m_written;
    // Each entry is exactly 20 bytes: a 10-digit offset, a 5-digit generation, a type letter and
    // two characters of line end.
    QByteArray table = "xref\n0 " + QByteArray::number(qulonglong(m_offsets.size())) + "\n0000000000 65535 f \n";
    table.reserve(qsizetype(m_offsets.size()) * 20 + 64);
    for (size_t i = 1; i < m_offsets.size(); ++i)
        table += QByteArray::number(m_offsets[i]).rightJustified(10, '0') + " 00000 n \n";
    write(table);
    // startxref gives the byte offset where the xref keyword begins.
    write("trailer\n<< /Size " + QByteArray::number(qulonglong(m_offsets.size())) + " /Root 1 0 R >>\nstartxref\n"
          + QByteArray::number(xref) + "\n%%EOF\n");
    return m_ok;
}

PdfDocument::Font *PdfDocument::font(const QRawFont &face)
{
    // An identical face is the cheap match. Failing that, the key ignores size, and the stored
    // face is replaced by the latest one so the next call matches exactly.
    for (const auto &f : m_fonts) {
        if (f->face == face)
            return f.get();
    }
    // The same face at another size is the same font of the file.
    const QString key = face.familyName() + QLatin1Char('|') + face.styleName() + QLatin1Char('|')
                        + QString::number(face.weight()) + QLatin1Char('|') + QString::number(int(face.style()));
    for (const auto &f : m_fonts) {
        if (f->key == key) {
            f->face = face;
            return f.get();
        }
    }
    // Only faces with glyf and loca tables are embedded; nullptr makes text() draw outlines
    // instead.
    if (face.fontTable("glyf").isEmpty() || face.fontTable("loca").isEmpty())
        return nullptr;
    auto f = std::make_unique<Font>();
    f->face = face;
    f->key = key;
    f->glyphOf.assign(256, 0);
    // Each code's glyph and advance are looked up once. Codes without a character or glyph keep
    // glyph 0, which text() never accepts.
    for (int code = 32; code <= 255; ++code) {
        const QChar c(winAnsiChar(code));
        if (c.isNull())
            continue;
        quint32 glyph = 0;
        int count = 1;
        if (face.glyphIndexesForChars(&c, 1, &glyph, &count) && count == 1) {
            f->glyphOf[size_t(code)] = glyph;
            f->widths[code] = PdfFontFile::advance(face, glyph);
        }
    }
    f->object = reserveObject();
    // Resource names start at /F1.
    f->index = int(m_fonts.size()) + 1;
    m_fonts.push_back(std::move(f));
    return m_fonts.back().get();
}

void PdfDocument::num(double v)
{
    char buf[48];
    // Rounds to three decimals and trims trailing zeros: 12.5004 is written as 12.5 and 3.0 as 3,
    // and anything that rounds to zero, even from below, is written as 0.
    const double r = std::round(v * 1000.0) / 1000.0;
    const auto res = std::to_chars(buf, buf + sizeof buf, r == 0 ? 0.0 : r, std::chars_format::fixed, 3);
    char *end = res.ptr;
    while (end > buf && end[-1] == '0')
        --end;
    if (end > buf && end[-1] == '.')
        --end;
    m_page.append(buf, end - buf);
    // Each number ends with a space, so an operator can follow directly.
    m_page.append(' ');
}

void PdfDocument::point(QPointF devicePixels)
{
    num(devicePixels.x() * m_scale);
    // PDF's y axis grows upward from the bottom of the paper, so y is flipped against the paper
    // height.
    num(m_paperPt.height() - devicePixels.y() * m_scale);
}

void PdfDocument::endText()
{
    if (m_inText) {
        m_page += "ET\n";
        m_inText = false;
    }
}

void PdfDocument::setFill(const QColor &color)
{
    // An invalid QColor, as set after a reset, never equals a real colour, so the first fill after
    // a reset always writes its operator.
    if (color == m_fillColor)
        return;
    m_fillColor = color;
    // Grey colours use the one-operand g operator; other colours use rg.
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

void PdfDocument::setStroke(const QColor &color, double width)
{
    // The stroke colour always goes out as three RG operands, and the width is converted to
    // points.
    if (color != m_strokeColor) {
        m_strokeColor = color;
        num(color.redF());
        num(color.greenF());
        num(color.blueF());
        m_page += "RG\n";
    }
    if (width != m_strokeWidth) {
        m_strokeWidth = width;
        num(width * m_scale);
        m_page += "w\n";
    }
}

void PdfDocument::clip(QPainter &painter)
{
    if (!painter.hasClipping()) {
        unclip();
        return;
    }
    // Only the clip's bounding rectangle in device pixels is used, so any clip shape becomes that
    // box.
    const QRectF rect = painter.combinedTransform().mapRect(painter.clipBoundingRect());
    if (m_clipped && rect == m_clip)
        return;
    endText();
    // Clips are not nested: the previous q is closed before the new one opens, so at most one
    // saved state is on the stack.
    unclip();
    m_page += "q ";
    num(rect.left() * m_scale);
    num(m_paperPt.height() - rect.bottom() * m_scale);
    num(rect.width() * m_scale);
    num(rect.height() * m_scale);
    m_page += "re W n\n";
    m_clipped = true;
    m_clip = rect;
}

void PdfDocument::unclip()
{
    if (!m_clipped)
        return;
    endText();
    m_page += "Q\n";
    m_clipped = false;
    // Q brings back the state from before the clip.
    m_textFont = nullptr;
    // A null font and a scale of -1 match no real values, so text() writes Tf and Tz afresh.
    m_horizontalScale = -1;
    m_fillColor = QColor();
    m_strokeColor = QColor();
    m_strokeWidth = -1;
}

void PdfDocument::fill(const QPainterPath &path, const QTransform &toDevice, const QColor &color)
{
    endText();
    setFill(color);
    const QPainterPath mapped = toDevice.map(path);
    for (int i = 0; i < mapped.elementCount(); ++i) {
        const QPainterPath::Element e = mapped.elementAt(i);
        point(e);
        if (e.isMoveTo()) {
            m_page += "m ";
        } else if (e.isLineTo()) {
            m_page += "l ";
        } else {
            // A CurveTo element holds the first control point; the two data elements after it hold
            // the second control point and the end point, which c takes in that order, so i skips
            // past them.
            point(mapped.elementAt(i + 1));
            point(mapped.elementAt(i + 2));
            m_page += "c ";
            i += 2;
        }
    }
    // The path's fill rule picks even-odd f* or nonzero f.
    m_page += path.fillRule() == Qt::OddEvenFill ? "f*\n" : "f\n";
}

void PdfDocument::outlines(const QTransform &toDevice, const QRawFont &face, const quint32 *glyphs,
                           const QPointF *positions, int count, QPointF origin)
{
    QPainterPath all;
    for (int i = 0; i < count; ++i)
        all.addPath(face.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
    // Outline text takes the current fill colour, or black when none has been set.
    fill(all, toDevice, m_fillColor.isValid() ? m_fillColor : QColor(Qt::black));
}

void PdfDocument::text(QPainter &painter, QPointF origin, const QRawFont &face, const quint32 *glyphs,
                       const QPointF *positions, int count, const QString &chars)
{
    if (count <= 0)
        return;
    clip(painter);
    const QTransform t = painter.combinedTransform();
    const QColor color = painter.pen().color();

    // As text when every character has its code and the viewer will pick the
    // very glyph laid out; as outlines otherwise (another script).
    Font *f = font(face);
    // Text needs an embeddable font and exactly one character per glyph.
    bool asText = f && chars.size() == count;
    QByteArray codes;
    if (asText) {
        codes.resize(count);
        for (int i = 0; i < count && asText; ++i) {
            const int code = winAnsiCode(chars.at(i).unicode());
            // Every character needs a code whose glyph in the font is the very glyph laid out (not
            // glyph 0) and must sit on the first glyph's baseline; a single failure sends the
            // whole run to outlines.
            asText = code >= 0 && f->glyphOf[size_t(code)] == glyphs[i] && glyphs[i] != 0
                     && positions[i].y() == positions[0].y();
            codes[i] = char(code);
        }
    }
    if (!asText) {
        setFill(color);
        outlines(t, face, glyphs, positions, count, origin);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const uchar code = uchar(codes[i]);
        // codeUsed records each code once, collecting the glyphs the subset must hold.
        if (!f->codeUsed[code]) {
            f->codeUsed[code] = true;
            f->glyphs.insert(glyphs[i]);
        }
    }

    // Pen positions the font's own widths give, against those laid out: a
    // text squeezed evenly is scaled as a whole, anything else is moved
    // glyph by glyph.
    const double size = face.pixelSize();
    const double unit = size / 1000.0;   // device pixels per thousandth of an em
    double natural = 0;
    for (int i = 0; i + 1 < count; ++i)
        natural += f->widths[uchar(codes[i])] * unit;
    // natural sums the widths of all glyphs but the last, which is comparable to laid, the
    // distance from the first to the last pen position; natural 100 px and laid 95 px give k =
    // 0.95.
    const double laid = positions[count - 1].x() - positions[0].x();
    double k = count > 1 && natural > 0 ? laid / natural : 1.0;
    // Rounding in the advances is no squeeze.
    if (std::abs(k - 1.0) < 1e-3)
        k = 1.0;
    bool even = true;
    double pen = 0;
    // The run is even when every glyph sits within 1% of the size from where scale k puts it, so a
    // single string under Tz draws it; a single glyph is always even.
    for (int i = 1; i < count && even; ++i) {
        pen += f->widths[uchar(codes[i - 1])] * unit;
        even = std::abs(positions[i].x() - positions[0].x() - k * pen) < 0.01 * size;
    }
    const double sx = even ? k : 1.0;

    setFill(color);
    if (!m_inText) {
        m_page += "BT\n";
        m_inText = true;
        m_lineX = m_lineY = 0;   // BT starts from the identity matrix
        m_lineMatrixPlain = true;
    }
    // Font sizes in points, so that a plain text's matrix is the identity.
    const double points = size * m_scale;
    // Tf is written only when the font or size has changed since the last text.
    if (m_textFont != f || m_textSize != points) {
        m_page += "/F" + QByteArray::number(f->index) + ' ';
        num(points);
        m_page += "Tf\n";
        m_textFont = f;
        m_textSize = points;
    }
    const QPointF start = t.map(origin + positions[0]);
    // Because PDF's y axis runs the other way, the signs of the shear terms flip; an unrotated
    // text gives b = c = 0, d = 1 and a = sx.
    const double a = sx * t.m11(), b = -sx * t.m12(), c = -t.m21(), d = t.m22();
    // Positions kept in thousandths of a point, so relative moves add up
    // exactly to where each text belongs.
    const qint64 x = std::llround(start.x() * m_scale * 1000.0);
    const qint64 y = std::llround((m_paperPt.height() - start.y() * m_scale) * 1000.0);
    // The relative path needs a matrix that only scales horizontally and a plain current line
    // matrix; otherwise an absolute Tm is set.
    if (b == 0 && c == 0 && d == 1 && a > 0 && m_lineMatrixPlain) {
        // A squeezed figure is scaled by the text's horizontal scaling, which
        // leaves the moves between texts alone.
        const double percent = std::round(a * 100000.0) / 1000.0;
        // For example, a = 0.95 gives Tz 95, which is written only when it changes.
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
        m_lineX = x;
        m_lineY = y;
    } else {
        // The absolute path resets horizontal scaling to 100, since a already carries sx inside
        // the matrix.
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
        m_lineX = x;
        m_lineY = y;
        // A Tm with any scaling, rotation or shear leaves the line matrix non-plain, so the next
        // text uses Tm as well.
        m_lineMatrixPlain = a == 1 && b == 0 && c == 0 && d == 1;
    }

    const auto literal = [this](const char *from, qsizetype n) {
        m_page += '(';
        for (qsizetype i = 0; i < n; ++i) {
            const char c = from[i];
            // Parentheses and backslash are escaped, and a carriage return is written as \r
            // because a raw one inside a PDF string would be read as a line end.
            if (c == '(' || c == ')' || c == '\\')
                m_page += '\\';
            if (c == '\r')
                m_page += "\\r";
            else
                m_page += c;
        }
        m_page += ')';
    };
    if (even) {
        literal(codes.constData(), codes.size());
        m_page += "Tj\n";
        return;
    }
    m_page += '[';
    qsizetype runStart = 0;
    pen = 0;
    // pen follows where the font's widths plus the shifts written so far place each glyph. A drift
    // of 0.1% of the size or more closes the run and writes a TJ adjustment in thousandths of an
    // em, negated because positive TJ numbers move the next glyph left.
    for (int i = 1; i < count; ++i) {
        pen += f->widths[uchar(codes[i - 1])] * unit;
        const double shift = positions[i].x() - positions[0].x() - pen;
        if (std::abs(shift) >= 0.001 * size) {
            literal(codes.constData() + runStart, i - runStart);
            num(-shift / unit);
            runStart = i;
            pen += shift;
        }
    }
    literal(codes.constData() + runStart, count - runStart);
    m_page += "] TJ\n";
}
