// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/pdf/PdfFontFile.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// A read past either end gives 0 instead of failing, so a short or broken table yields zero values
// and no out-of-range access.
quint8 byteAt(const QByteArray &t, qsizetype at)
{
    return at >= 0 && at < t.size() ? quint8(t.at(at)) : 0;
}
quint16 u16(const QByteArray &t, qsizetype at)
{
    // Font tables are big-endian, so the first byte is the high one.
    return quint16(byteAt(t, at) << 8 | byteAt(t, at + 1));
}
qint16 s16(const QByteArray &t, qsizetype at)
{
    return qint16(u16(t, at));
}
quint32 u32(const QByteArray &t, qsizetype at)
{
    return quint32(u16(t, at)) << 16 | u16(t, at + 2);
}
void put16(QByteArray &t, qsizetype at, quint16 v)
{
    qToBigEndian<quint16>(v, t.data() + at);
}
void put32(QByteArray &t, qsizetype at, quint32 v)
{
    qToBigEndian<quint32>(v, t.data() + at);
}

// The table checksum: the data, padded with zero bytes to a multiple of four, summed as big-endian
// 32-bit words that wrap around on overflow.
quint32 checksum(const QByteArray &t)
{
    quint32 sum = 0;
    QByteArray padded = t;
    while (padded.size() % 4)
        padded.append('\0');
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += u32(padded, i);
    return sum;
}

// Glyph byte ranges from loca.
std::vector<quint32> glyphOffsets(const QByteArray &loca, int glyphs, bool longFormat)
{
    // There is one more entry than there are glyphs, so glyph g spans offsets[g] to offsets[g+1].
    // The short format stores half offsets, hence the doubling: a stored 60 means byte 120.
    std::vector<quint32> out(size_t(glyphs) + 1);
    for (int i = 0; i <= glyphs; ++i)
        out[size_t(i)] = longFormat ? u32(loca, i * 4) : quint32(u16(loca, i * 2)) * 2;
    return out;
}

// The glyphs a composite glyph is built from.
void components(const QByteArray &glyf, quint32 from, quint32 to, std::vector<quint32> &out)
{
    // A glyph of 10 bytes or fewer has no body, and a non-negative contour count marks a simple
    // glyph. Only a negative count leads to component records after the 10-byte header.
    if (to <= from + 10 || s16(glyf, from) >= 0)
        return;
    qsizetype at = from + 10;
    for (;;) {
        // Stops at the glyph's end even when the flags ask for more, so a truncated record adds
        // nothing.
        if (at + 4 > qsizetype(to))
            return;
        // Each record holds flags and a glyph index, then two arguments of 2 bytes each with bit
        // 0x1 set or 1 byte each without it. An optional scale of 2, 4 or 8 bytes may follow, and
        // bit 0x20 says another record comes after.
        const quint16 flags = u16(glyf, at);
        out.push_back(u16(glyf, at + 2));
        at += 4 + ((flags & 0x1) ? 4 : 2);
        if (flags & 0x8)
            at += 2;
        else if (flags & 0x40)
            at += 4;
        else if (flags & 0x80)
            at += 8;
        if (!(flags & 0x20))
            return;
    }
}

} // namespace

QByteArray PdfFontFile::subset(const QRawFont &face, const std::set<quint32> &usedGlyphs, bool byGlyphNumber)
{
    const QByteArray head = face.fontTable("head");
    const QByteArray maxp = face.fontTable("maxp");
    const QByteArray loca = face.fontTable("loca");
    const QByteArray glyf = face.fontTable("glyf");
    // Tables too short for the fields read below, or a missing loca or glyf, give an empty result.
    if (head.size() < 54 || maxp.size() < 6 || loca.isEmpty() || glyf.isEmpty())
        return {};
    const int numGlyphs = u16(maxp, 4);
    // Format 1 in head means 4-byte loca offsets; any other value is read as 2-byte offsets.
    const bool longLoca = s16(head, 50) == 1;
    if (loca.size() < (numGlyphs + 1) * (longLoca ? 4 : 2))
        return {};
    const std::vector<quint32> offsets = glyphOffsets(loca, numGlyphs, longLoca);

    // The glyphs used, the missing-glyph box and every component they need.
    std::vector<bool> keep(size_t(numGlyphs), false);
    std::vector<quint32> todo(usedGlyphs.begin(), usedGlyphs.end());
    // Glyph 0, the box shown for missing characters, is always kept.
    todo.push_back(0);
    while (!todo.empty()) {
        const quint32 g = todo.back();
        todo.pop_back();
        // Out-of-range numbers are dropped, and glyphs already kept are skipped, so shared or
        // cyclic components cannot loop forever.
        if (g >= quint32(numGlyphs) || keep[g])
            continue;
        keep[g] = true;
        // The end is clamped to glyf's size, so a bad loca entry cannot read past the table.
        const quint32 from = offsets[g], to = std::min<quint32>(offsets[g + 1], quint32(glyf.size()));
        components(glyf, from, to, todo);
    }

    QByteArray newGlyf;
    // Every glyph keeps its number. Dropped glyphs become zero-length entries, so the glyph
    // numbers already used in the text stay valid without renumbering.
    QByteArray newLoca(qsizetype(numGlyphs + 1) * 4, '\0');
    for (int g = 0; g < numGlyphs; ++g) {
        put32(newLoca, g * 4, quint32(newGlyf.size()));
        const quint32 from = offsets[size_t(g)];
        const quint32 to = std::min<quint32>(offsets[size_t(g) + 1], quint32(glyf.size()));
        if (keep[size_t(g)] && to > from) {
            newGlyf.append(glyf.constData() + from, to - from);
            // Each kept glyph is padded to four bytes, so every offset stays a multiple of four.
            while (newGlyf.size() % 4)
                newGlyf.append('\0');
        }
    }
    put32(newLoca, numGlyphs * 4, quint32(newGlyf.size()));
    QByteArray newHead = head;
    // The new loca is always written with long offsets, so head's format field is changed to
    // match.
    put16(newHead, 50, 1); // long offsets
    put32(newHead, 8, 0);  // checksum adjustment, set below

    // std::map keeps the tables sorted by tag, which is the order the table directory requires.
    std::map<QByteArray, QByteArray> tables;
    tables["glyf"] = newGlyf;
    tables["loca"] = newLoca;
    tables["head"] = newHead;
    for (const char *tag : {"cmap", "cvt ", "fpgm", "hhea", "hmtx", "maxp", "name", "OS/2", "post", "prep"}) {
        // With byGlyphNumber set, cmap, post and name are left out. The remaining tables are
        // copied unchanged when the face has them.
        if (byGlyphNumber && (qstrcmp(tag, "cmap") == 0 || qstrcmp(tag, "post") == 0 || qstrcmp(tag, "name") == 0))
            continue;
        const QByteArray t = face.fontTable(tag);
        if (!t.isEmpty())
            tables[QByteArray(tag)] = t;
    }

    const int n = int(tables.size());
    // power becomes the largest power of two not above the table count, and log2 its exponent. For
    // 12 tables that is 8 and 3, so searchRange is 128 and rangeShift is 192 - 128 = 64.
    int power = 1, log2 = 0;
    while (power * 2 <= n) {
        power *= 2;
        ++log2;
    }
    QByteArray out(12 + 16 * n, '\0');
    put32(out, 0, 0x00010000);
    put16(out, 4, quint16(n));
    put16(out, 6, quint16(power * 16));
    put16(out, 8, quint16(log2));
    put16(out, 10, quint16(n * 16 - power * 16));
    int index = 0;
    qsizetype headAt = 0;
    for (const auto &[tag, data] : tables) {
        const qsizetype record = 12 + 16 * index++;
        std::copy(tag.begin(), tag.end(), out.begin() + record);
        put32(out, record + 4, checksum(data));
        // Each table starts at the output's current end, right after the directory or after the
        // padded previous table.
        put32(out, record + 8, quint32(out.size()));
        put32(out, record + 12, quint32(data.size()));
        if (tag == "head")
            headAt = out.size();
        out.append(data);
        while (out.size() % 4)
            out.append('\0');
    }
    // The adjustment was zero while the sum was taken. Writing 0xB1B0AFBA minus the file's sum
    // makes the whole file add up to that constant, as the font format requires.
    put32(out, headAt + 8, 0xB1B0AFBAu - checksum(out));
    return out;
}

PdfFontFile::Metrics PdfFontFile::metrics(const QRawFont &face)
{
    Metrics m;
    const QByteArray head = face.fontTable("head");
    const QByteArray hhea = face.fontTable("hhea");
    if (head.size() < 54 || hhea.size() < 36)
        return m;
    // Units per em is floored at 16, so a broken head never divides by zero. Values are scaled to
    // 1000 units per em, the unit PDF font metrics use: with 2048 units, 1854 becomes 905.
    m.unitsPerEm = std::max<int>(16, u16(head, 18));
    const auto scaled = [&m](int v) { return int(std::lround(v * 1000.0 / m.unitsPerEm)); };
    m.xMin = scaled(s16(head, 36));
    m.yMin = scaled(s16(head, 38));
    m.xMax = scaled(s16(head, 40));
    m.yMax = scaled(s16(head, 42));
    m.ascent = scaled(s16(hhea, 4));
    m.descent = scaled(s16(hhea, 6));
    const QByteArray os2 = face.fontTable("OS/2");
    // Cap height comes from OS/2 only when that table is version 2 or later and long enough to
    // hold it. Otherwise the ascent is used.
    m.capHeight = os2.size() >= 90 && u16(os2, 0) >= 2 ? scaled(s16(os2, 88)) : m.ascent;
    m.valid = true;
    return m;
}

int PdfFontFile::advance(const QRawFont &face, quint32 glyph)
{
    const QByteArray head = face.fontTable("head");
    const QByteArray hhea = face.fontTable("hhea");
    const QByteArray hmtx = face.fontTable("hmtx");
    const int upem = std::max<int>(16, u16(head, 18));
    const int metrics = u16(hhea, 34);
    if (metrics == 0)
        return 0;
    // Glyphs beyond the last hmtx entry take the last advance, because hmtx stores only as many
    // advances as hhea declares. A font declaring none gives 0.
    const quint32 at = std::min<quint32>(glyph, quint32(metrics - 1)) * 4;
    return int(std::lround(u16(hmtx, at) * 1000.0 / upem));
}
