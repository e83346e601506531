// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/pdf/PdfFonts.h"

#include "reports/pdf/PdfFontFile.h"
#include "reports/pdf/PdfObjects.h"
#include "reports/pdf/PdfWinAnsi.h"

#include <QFont>

#include <algorithm>

namespace {

// Builds the font's base name from the family name, keeping only printable ASCII other than the
// listed delimiters and '#', so that it needs no escaping in a PDF name. A weight of DemiBold or
// more adds "-Bold", any non-normal style adds "Italic", and an empty result becomes "Font". For
// example, a bold "DejaVu Sans" gives "DejaVuSans-Bold".
QByteArray postScriptName(const QRawFont &face)
{
    QByteArray name;
    for (QChar c : face.familyName()) {
        if (c.unicode() > 0x20 && c.unicode() < 0x7f && !QByteArray("()<>[]{}/%#").contains(char(c.unicode())))
            name += char(c.unicode());
    }
    const bool bold = face.weight() >= QFont::DemiBold;
    const bool italic = face.style() != QFont::StyleNormal;
    if (bold || italic)
        name += QByteArray("-") + (bold ? "Bold" : "") + (italic ? "Italic" : "");
    return name.isEmpty() ? QByteArray("Font") : name;
}

// A subset is named with a tag of six capitals made from its glyphs.
QByteArray subsetTag(const PdfFont &f)
{
    // A CID font starts from another seed, so the simple and CID subsets of one face get different
    // tags even for the same glyphs. The set runs in ascending order, so the tag depends only on
    // which glyphs are used. Overflow of the uint simply wraps.
    uint hash = f.cid ? 7919 : 5381;
    for (quint32 g : f.glyphs)
        hash = hash * 33 + g;
    QByteArray tag;
    // Each letter is the next base-26 digit of the hash, lowest first. For example, a hash of 27
    // gives "BB" followed by four 'A's.
    for (int k = 0; k < 6; ++k, hash /= 26)
        tag += char('A' + hash % 26);
    return tag;
}

// Gives at least four uppercase hex digits, zero-padded (10 gives "000A"), as the ToUnicode map
// writes its codes and UTF-16 units.
QByteArray hex4(quint32 v)
{
    return QByteArray::number(v, 16).rightJustified(4, '0').toUpper();
}

} // namespace

// Caches the face's advance for each glyph. write() turns this same map into the /W entries,
// keeping only glyphs that are also in the subset.
int PdfFont::glyphWidth(quint32 glyph)
{
    const auto at = glyphWidths.find(glyph);
    if (at != glyphWidths.end())
        return at->second;
    const int width = PdfFontFile::advance(face, glyph);
    glyphWidths.emplace(glyph, width);
    return width;
}

// Each distinct text gets the next code, counting from 1, and repeated text reuses its code,
// keeping the width it was first given. For example, "Total", "Sum", "Total" give 1, 2, 1. Because
// the code also keys unicode and glyphWidths, write() gives every code both a ToUnicode entry and
// a width.
quint32 PdfFont::hiddenCode(const QString &text, int width)
{
    const auto at = codeOf.find(text);
    if (at != codeOf.end())
        return at->second;
    // Code 0 is the missing glyph, which readers may leave out of the text.
    const quint32 code = quint32(codeOf.size()) + 1;
    codeOf.emplace(text, code);
    unicode.emplace(code, text);
    glyphWidths.emplace(code, width);
    return code;
}

PdfFonts::PdfFonts(PdfObjects &objects)
    : m_objects(objects) {}

PdfFonts::~PdfFonts() = default;

// Tries an identical face first, then one with the same family, style name, weight and style. The
// hidden font never matches, so it is never reused for ordinary text. A new font's object number
// is reserved at once, so pages can refer to it before write() gives its body.
PdfFont *PdfFonts::find(const QRawFont &face, bool cid)
{
    for (const auto &f : m_fonts) {
        if (f->cid == cid && !f->hidden && f->face == face)
            return f.get();
    }
    // The same face at another size is the same font of the file.
    const QString key = face.familyName() + QLatin1Char('|') + face.styleName() + QLatin1Char('|')
        + QString::number(face.weight()) + QLatin1Char('|') + QString::number(int(face.style()));
    for (const auto &f : m_fonts) {
        if (f->cid == cid && !f->hidden && f->key == key) {
            // Widths are kept in thousandths of an em, so adopting the face at its new size leaves
            // those already cached valid.
            f->face = face;
            return f.get();
        }
    }
    // Without glyf and loca there are no TrueType outlines to subset, and the caller has to fall
    // back.
    if (face.fontTable("glyf").isEmpty() || face.fontTable("loca").isEmpty())
        return nullptr;
    auto f = std::make_unique<PdfFont>();
    f->face = face;
    f->key = key;
    f->cid = cid;
    f->object = m_objects.reserve();
    // One-based position in m_fonts, naming the font /F<index> in page resources.
    f->index = int(m_fonts.size()) + 1;
    m_fonts.push_back(std::move(f));
    return m_fonts.back().get();
}

PdfFont *PdfFonts::winAnsi(const QRawFont &face)
{
    PdfFont *f = find(face, false);
    // A filled glyphOf marks a font already set up, so the table is built only once per font.
    if (!f || !f->glyphOf.empty())
        return f;
    // Codes below 32, and codes with no WinAnsi character or no glyph in the face, stay glyph 0
    // and width 0. Since text() compares glyphOf with a laid-out glyph that is never 0, such codes
    // never pass.
    f->glyphOf.assign(256, 0);
    for (int code = 32; code <= 255; ++code) {
        const QChar c(PdfWinAnsi::character(code));
        if (c.isNull())
            continue;
        quint32 glyph = 0;
        int count = 1;
        if (face.glyphIndexesForChars(&c, 1, &glyph, &count) && count == 1) {
            f->glyphOf[size_t(code)] = glyph;
            f->widths[code] = PdfFontFile::advance(face, glyph);
        }
    }
    return f;
}

PdfFont *PdfFonts::cid(const QRawFont &face)
{
    return find(face, true);
}

PdfFont *PdfFonts::hidden()
{
    // Built once and shared by every page and every run of hidden text.
    if (m_hidden)
        return m_hidden;
    // Any embeddable face carries it: its glyphs are never seen.
    QRawFont carrier;
    // Borrows the face of the first ordinary font, falling back to Liberation Sans. Either way it
    // must have glyf and loca, because the font is embedded like any other.
    for (const auto &f : m_fonts) {
        if (!f->hidden) {
            carrier = f->face;
            break;
        }
    }
    if (!carrier.isValid())
        carrier = QRawFont::fromFont(QFont(QStringLiteral("Liberation Sans")));
    if (!carrier.isValid() || carrier.fontTable("glyf").isEmpty() || carrier.fontTable("loca").isEmpty())
        return nullptr;
    auto f = std::make_unique<PdfFont>();
    f->face = carrier;
    f->key = QStringLiteral("|hidden|");
    // Two-byte codes read through a ToUnicode map. The hidden flag keeps find() from handing this
    // font out for ordinary text.
    f->cid = true;
    f->hidden = true;
    f->object = m_objects.reserve();
    f->index = int(m_fonts.size()) + 1;
    m_fonts.push_back(std::move(f));
    m_hidden = m_fonts.back().get();
    return m_hidden;
}

void PdfFonts::writeDescriptor(PdfFont &f, int descriptor, const QByteArray &name)
{
    // The subset holds only the glyphs gathered while drawing. For a CID font, byGlyphNumber also
    // drops the character map and glyph names.
    const QByteArray file = PdfFontFile::subset(f.face, f.glyphs, f.cid);
    const int fileObject = m_objects.reserve();
    // /Length1 states the size of the font program before stream() deflates it.
    m_objects.stream(fileObject, file, " /Length1 " + QByteArray::number(file.size()));

    const PdfFontFile::Metrics m = PdfFontFile::metrics(f.face);
    // Symbolic for a CID font: its glyphs are not named by a standard set.
    QByteArray d = "<< /Type /FontDescriptor /FontName /" + name + (f.cid ? " /Flags 4" : " /Flags 32");
    d += " /FontBBox [" + QByteArray::number(m.xMin) + ' ' + QByteArray::number(m.yMin) + ' '
        + QByteArray::number(m.xMax) + ' ' + QByteArray::number(m.yMax) + ']';
    d += " /ItalicAngle 0 /Ascent " + QByteArray::number(m.ascent) + " /Descent " + QByteArray::number(m.descent)
        + " /CapHeight " + QByteArray::number(m.capHeight);
    // StemV is not measured; it is a fixed value chosen by weight.
    d += " /StemV " + QByteArray(f.face.weight() >= QFont::DemiBold ? "140" : "80");
    d += " /FontFile2 " + QByteArray::number(fileObject) + " 0 R >>";
    m_objects.object(descriptor, d);
}

QByteArray PdfFonts::toUnicode(const PdfFont &f)
{
    // One two-byte codespace, 0000 to FFFF, matching the Identity-H codes that the page content
    // writes.
    QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<quint32, QString>> entries;
    // Codes whose text stayed empty are left out and map to no text.
    for (const auto &[glyph, text] : f.unicode) {
        if (!text.isEmpty())
            entries.emplace_back(glyph, text);
    }
    // At most a hundred entries a block, as the CMap format asks.
    for (size_t from = 0; from < entries.size(); from += 100) {
        const size_t to = std::min(entries.size(), from + 100);
        map += QByteArray::number(qulonglong(to - from)) + " beginbfchar\n";
        for (size_t i = from; i < to; ++i) {
            // Maps a code to every UTF-16 unit of its text. For example, code 1 with text "fi"
            // gives "<0001> <00660069>".
            map += '<' + hex4(entries[i].first) + "> <";
            for (QChar c : entries[i].second)
                map += hex4(c.unicode());
            map += ">\n";
        }
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return map;
}

QByteArray PdfFonts::write()
{
    QByteArray refs;
    for (const auto &font : m_fonts) {
        PdfFont &f = *font;
        // The hidden font's codes never enter glyphs, so it is written whenever it exists. Other
        // unused fonts get a null body, so their reserved number still has an object in the
        // cross-reference table.
        if (f.glyphs.empty() && !f.hidden) {
            // Looked at but never drawn with.
            m_objects.object(f.object, "null");
            continue;
        }
        // For example, "QWERTY+DejaVuSans-Bold", a tag followed by the base name.
        const QByteArray name = subsetTag(f) + '+' + postScriptName(f.face);
        const int descriptor = m_objects.reserve();
        writeDescriptor(f, descriptor, name);
        if (!f.cid) {
            QByteArray dict = "<< /Type /Font /Subtype /TrueType /BaseFont /" + name
                + " /FirstChar 32 /LastChar 255 /Widths [";
            // Widths for codes 32 to 255 from winAnsi()'s table, with a line break after every
            // sixteenth entry.
            for (int code = 32; code <= 255; ++code)
                dict += QByteArray::number(f.widths[code]) + (code % 16 == 15 ? '\n' : ' ');
            dict += "] /Encoding /WinAnsiEncoding /FontDescriptor " + QByteArray::number(descriptor) + " 0 R >>";
            m_objects.object(f.object, dict);
        } else {
            const int unicode = m_objects.reserve();
            m_objects.stream(unicode, toUnicode(f));
            const int descendant = m_objects.reserve();
            QByteArray widths;
            // Every hidden code gets its width. Other fonts list only glyphs in the subset, and
            // any code left out falls back to /DW 1000.
            for (const auto &[code, width] : f.glyphWidths) {
                if (f.hidden || f.glyphs.count(code))
                    widths += QByteArray::number(code) + " [" + QByteArray::number(width) + "]\n";
            }
            m_objects.object(descendant, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                                                                                                      "/Supplement 0 >> /FontDescriptor "
                                 + QByteArray::number(descriptor) + " 0 R /DW 1000 /W [\n" + widths + "] /CIDToGIDMap /Identity >>");
            m_objects.object(f.object, "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(descendant) + " 0 R] /ToUnicode " + QByteArray::number(unicode) + " 0 R >>");
        }
        // Only fonts actually written are listed among the resources.
        refs += " /F" + QByteArray::number(f.index) + ' ' + QByteArray::number(f.object) + " 0 R";
    }
    return refs;
}
