// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>
#include <QString>

class ReportPipeline;

// Lengths are whole thousandths of a millimetre throughout: 6.350 mm is 6350.
using Micrometres = int;

enum class ReportOrientation { Portrait,
                               Landscape };

struct PageSetup final {
    QString paperName = QStringLiteral("A4");
    int paperSizeCode = 9; // the system's code for A4
    ReportOrientation orientation = ReportOrientation::Portrait;
    Micrometres paperWidth = 210000;
    Micrometres paperHeight = 297000;
    Micrometres marginTop = 6350;
    Micrometres marginBottom = 6350;
    Micrometres marginLeft = 6350;
    Micrometres marginRight = 6350;
    QString printerName = QStringLiteral("Default");
    QString binName = QStringLiteral("Default");
    QString jobName = QStringLiteral("Report");
    int copies = 1;
    bool collated = true;

    Micrometres printableWidth() const { return paperWidth - marginLeft - marginRight; }
    Micrometres printableHeight() const { return paperHeight - marginTop - marginBottom; }
};

struct FontFace final {
    QString face = QStringLiteral("ARIAL");
    double pointSize = 8;
    bool bold = false;

    bool operator==(const FontFace &o) const
    {
        return face == o.face && pointSize == o.pointSize && bold == o.bold;
    }
    bool operator!=(const FontFace &o) const { return !(*this == o); }
};

enum class TextAlign { Left,
                       Center,
                       Right };

enum BorderSide : int {
    NoBorder = 0,
    BorderLeft = 1,
    BorderTop = 2,
    BorderRight = 4,
    BorderBottom = 8,
};

struct ReportElement final {
    enum class Kind { StaticText,
                      DataText,
                      Rule };

    Kind kind = Kind::StaticText;
    QString caption;   // static text
    QString fieldName; // data text
    QString pattern;   // data text: display pattern, empty for none
    QRect box;         // from the top-left corner of the band
    FontFace font;
    TextAlign alignment = TextAlign::Left;
    int borders = NoBorder; // BorderSide flags
    double weightPt = 0;    // rule: line weight in points

    static ReportElement staticText(const QString &caption, QRect box, const FontFace &font,
                                    TextAlign align = TextAlign::Left, int borders = NoBorder);
    static ReportElement dataText(const QString &fieldName, const QString &pattern, QRect box,
                                  const FontFace &font, TextAlign align = TextAlign::Left);
    static ReportElement rule(QRect box, double weightPt);
};

struct ReportBand final {
    enum class Kind { PageHeader,
                      Detail };

    Kind kind = Kind::Detail;
    Micrometres height = 0;
    QList<ReportElement> elements;
};

struct PreviewSettings final {
    bool maximized = true;
    bool modal = true;
    int zoomPercent = 100;
    bool textSearch = true;
    QString initialFindText = QStringLiteral("<FindText>");
    bool outline = true;
};

// A listing as data: page setup, bands in printing order and the preview's
// settings. The data link is set by the window that owns the definition.
struct ReportDefinition final {
    QString name;              // "ppReport1"
    QString title;             // the outline's caption for the listing
    QString fileName;          // start of a saved copy's name: "listagem-de-precos"
    bool todaysQuotes = false; // can be priced at the day's quotes
    PageSetup page;
    QList<ReportBand> bands;
    PreviewSettings preview;
    ReportPipeline *pipeline = nullptr;

    const ReportBand *band(ReportBand::Kind kind) const;
};

// Money and decimal display patterns of the listings.
inline QString moneyPattern() { return QStringLiteral("R$ ,0.00;-R$ ,0.00"); }
inline QString decimalPattern() { return QStringLiteral(",0.00;-,0.00"); }

// The full cost listing (landscape) and the sale price listing (portrait).
ReportDefinition makePpReport1();
ReportDefinition makePpReport3();
