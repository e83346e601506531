// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/ReportDefinition.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

// One thing placed on a page. Boxes are in thousandths of a millimetre from
// the paper's top-left corner; a text is drawn from the top of its box and
// clipped to it by its alignment. A figure is never clipped: one wider than
// its box is drawn condensed to the box's width, since a cut price is a
// wrong price.
struct PlacedItem final {
    enum class Kind : quint8 { Text,
                               Rule };

    Kind kind = Kind::Text;
    TextAlign alignment = TextAlign::Left;
    quint8 borders = NoBorder; // BorderSide flags
    quint8 font = 0;           // index into PageModel::fonts
    bool figure = false;       // a number or date: condensed, never clipped
    QRect box;
    QString text;
    QString field;       // data text: the field it shows
    double weightPt = 0; // rule
};

// A produced page: what the painter draws, on screen or paper alike.
struct PageModel final {
    int number = 0; // 1-based
    QSize paper;    // thousandths of a mm
    QList<FontFace> fonts;
    QList<PlacedItem> items;
    int firstRecord = -1; // index in the record set's order, -1 for none
    int recordCount = 0;

    bool isBlank() const { return items.isEmpty(); }
};
