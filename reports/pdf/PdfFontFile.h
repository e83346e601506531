// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QRawFont>

#include <set>

// A TrueType font as a PDF file embeds it: the tables a viewer needs, taken
// from the installed face, with the outlines of unused glyphs left out (the
// glyph numbers stay, so text keeps the codes it was laid out with).
struct PdfFontFile final {
    // Empty when the face has no TrueType outlines (glyf/loca). A font shown
    // by glyph number (a CID font) needs no character map or glyph names,
    // which in a CJK face are most of what is left.
    static QByteArray subset(const QRawFont &face, const std::set<quint32> &usedGlyphs, bool byGlyphNumber = false);

    // Metrics the font descriptor states, in thousandths of an em.
    struct Metrics {
        int unitsPerEm = 1000;
        int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
        int ascent = 0, descent = 0, capHeight = 0;
        bool valid = false;
    };
    static Metrics metrics(const QRawFont &face);
    // A glyph's advance in thousandths of an em, from the face's own table.
    static int advance(const QRawFont &face, quint32 glyph);
};
