// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ReportDefinition.h"

// Builds report elements of the three kinds, each setting only the fields its kind uses and
// leaving the rest at their defaults, and looks up a definition's bands by kind.
ReportElement ReportElement::staticText(const QString &caption, QRect box, const FontFace &font,
                                        TextAlign align, int borders)
{
    ReportElement e;
    e.kind = Kind::StaticText;
    e.caption = caption;
    e.box = box;
    e.font = font;
    e.alignment = align;
    e.borders = borders;
    return e;
}

ReportElement ReportElement::dataText(const QString &fieldName, const QString &pattern, QRect box,
                                      const FontFace &font, TextAlign align)
{
    ReportElement e;
    e.kind = Kind::DataText;
    e.fieldName = fieldName;
    e.pattern = pattern;
    e.box = box;
    e.font = font;
    e.alignment = align;
    return e;
}

// A rule has no text, font or alignment; only its box and its line weight in points are set.
ReportElement ReportElement::rule(QRect box, double weightPt)
{
    ReportElement e;
    e.kind = Kind::Rule;
    e.box = box;
    e.weightPt = weightPt;
    return e;
}

// Bands are searched in printing order, so the first band of a kind is returned; null when the
// definition has none of that kind.
const ReportBand *ReportDefinition::band(ReportBand::Kind kind) const
{
    for (const ReportBand &b : bands) {
        if (b.kind == kind)
            return &b;
    }
    return nullptr;
}
