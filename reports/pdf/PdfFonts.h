// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QString>

#include <map>
#include <memory>
#include <set>
#include <vector>

class PdfObjects;

// A font of the file. Latin text goes in a simple font coded in WinAnsi,
// one byte a character, which keeps listings small; every other character
// (another script, emoji, letters beyond Latin-1) goes in a CID font of the
// same face, coded by glyph number, with a map back to the characters so
// that the text can be read, searched and copied.
struct PdfFont {
    QRawFont face;
    QString key;
    bool cid = false;
    int object = 0;
    int index = 0;            // /F<index> in the resources
    std::set<quint32> glyphs; // used, for the subset

    // Simple fonts.
    bool codeUsed[256] = {};
    std::vector<quint32> glyphOf; // glyph of each code 0..255, 0 when none
    int widths[256] = {};         // thousandths of an em

    // CID fonts: the code of a glyph is its number.
    std::map<quint32, int> glyphWidths;
    std::map<quint32, QString> unicode;

    // The hidden font: codes of its own, one for each piece of text, drawn
    // invisibly over shapes that could not be embedded as a font, so that
    // they still read back as their text.
    bool hidden = false;
    std::map<QString, quint32> codeOf;
    quint32 hiddenCode(const QString &text, int width);

    // A glyph's width in thousandths of an em, for a CID font.
    int glyphWidth(quint32 glyph);
};

class PdfFonts final {
public:
    explicit PdfFonts(PdfObjects &objects);
    ~PdfFonts();

    // The face's font of either kind; nullptr when the face has no TrueType
    // outlines to embed.
    PdfFont *winAnsi(const QRawFont &face);
    PdfFont *cid(const QRawFont &face);
    // The hidden font, nullptr when no face can carry it.
    PdfFont *hidden();

    // Writes every font used; gives the entries of the /Font resources.
    QByteArray write();

private:
    PdfFont *find(const QRawFont &face, bool cid);
    void writeDescriptor(PdfFont &f, int descriptor, const QByteArray &name);
    static QByteArray toUnicode(const PdfFont &f);

    PdfObjects &m_objects;
    std::vector<std::unique_ptr<PdfFont>> m_fonts;
    PdfFont *m_hidden = nullptr;
};
