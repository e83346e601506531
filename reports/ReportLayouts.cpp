// SPDX-License-Identifier: GPL-3.0-or-later
// The two listings of the cost window, every length in thousandths of a mm.
#include "reports/ReportDefinition.h"

namespace {

using Kind = ReportBand::Kind;
// The one-letter aliases shorten the alignment arguments in the element lists below. L is also the
// default alignment of caption() and value().
constexpr TextAlign L = TextAlign::Left;
constexpr TextAlign C = TextAlign::Center;
constexpr TextAlign R = TextAlign::Right;

// Takes left, top, width and height, all in the same thousandths of a mm as the layouts, rather
// than two corners.
QRect box(int left, int top, int width, int height) { return QRect(left, top, width, height); }

// Landscape swaps the sides, giving a width of 297000 and a height of 210000. Any other
// orientation gives portrait, 210000 wide by 297000 high.
PageSetup a4(ReportOrientation orientation)
{
    PageSetup p;
    p.orientation = orientation;
    if (orientation == ReportOrientation::Landscape) {
        p.paperWidth = 297000;
        p.paperHeight = 210000;
    } else {
        p.paperWidth = 210000;
        p.paperHeight = 297000;
    }
    return p;
}

// The UTF-8 conversion keeps accented captions such as "Referência" intact. Borders default to
// none; the group titles pass BorderBottom to underline the columns they span.
ReportElement caption(const char *text, int left, int top, int width, int height, const FontFace &font,
                      TextAlign align = L, int borders = NoBorder)
{
    return ReportElement::staticText(QString::fromUtf8(text), box(left, top, width, height), font, align,
                                     borders);
}

// The field name is converted as Latin-1. The pattern, empty for plain fields, decides how a
// numeric field prints.
ReportElement value(const char *field, const QString &pattern, int left, int top, int width, int height,
                    const FontFace &font, TextAlign align = L)
{
    return ReportElement::dataText(QString::fromLatin1(field), pattern, box(left, top, width, height), font,
                                   align);
}

} // namespace

// The full cost listing on landscape A4: a header of column captions and one detail row per
// record, laid out in matching columns.
ReportDefinition makePpReport1()
{
    ReportDefinition def;
    def.name = QStringLiteral("ppReport1");
    def.title = QStringLiteral("Listagem de custos");
    def.fileName = QStringLiteral("listagem-de-custos");
    def.page = a4(ReportOrientation::Landscape);

    const FontFace f8{QStringLiteral("ARIAL"), 8, false};

    ReportBand header;
    header.kind = Kind::PageHeader;
    // 13229 holds the group titles, which start at 2646 with height 4233 and so end at 6879. It
    // also holds the column captions from 6879 and the rule at 11906.
    header.height = 13229;
    // Each group title spans the captions under it. Cotação, for example, starts at 96044 and is
    // 39688 wide, ending at 135732, which covers Ouro, Prata and Rodio at 96044, 109273 and 122767
    // (122767 + 12965 = 135732).
    header.elements = {
        ReportElement::rule(box(1323, 11906, 282840, 3969), 1.5),
        caption("Referência", 1323, 6879, 38100, 3246, f8),
        caption("Fornecedor", 40217, 6879, 38100, 3175, f8),
        caption("Data", 78581, 6879, 16669, 3175, f8),
        caption("Cotação", 96044, 2646, 39688, 4233, f8, C, BorderBottom),
        caption("Ouro", 96044, 6879, 12965, 3175, f8),
        caption("Prata", 109273, 6879, 12965, 3175, f8),
        caption("Rodio", 122767, 6879, 12965, 3175, f8),
        caption("Milés.", 136525, 6879, 7938, 3246, f8, R),
        caption("Mão Obra", 145257, 6879, 12965, 3246, f8, R),
        caption("Peça", 159279, 2646, 19579, 4233, f8, C, BorderBottom),
        caption("Peso", 159279, 6879, 7144, 3246, f8),
        caption("Preço", 167746, 6879, 11113, 3246, f8),
        caption("Valor", 179652, 3175, 12435, 3175, f8, C),
        caption("Adicional", 179652, 6879, 12435, 3175, f8, C),
        caption("Custo", 193146, 2646, 39688, 4233, f8, C, BorderBottom),
        caption("Ouro", 193146, 6879, 12965, 3175, f8),
        caption("Prata", 206375, 6879, 12965, 3175, f8),
        caption("Rodio", 219869, 6879, 12965, 3175, f8),
        caption("Marg.", 233363, 3175, 10583, 4763, f8, C),
        caption("Lucro", 233363, 6879, 10583, 3175, f8, C),
        caption("Preço de Venda", 244475, 2646, 39688, 4233, f8, C, BorderBottom),
        caption("Ouro", 244475, 6879, 12965, 3175, f8),
        caption("Prata", 257705, 6879, 12965, 3175, f8),
        caption("Rodio", 271198, 6879, 12965, 3175, f8),
    };

    // The renderer treats a pattern containing "$" as money and one equal to decimalPattern() as
    // decimal. These must therefore stay the shared values rather than local copies of the text.
    const QString money = moneyPattern();
    const QString decimal = decimalPattern();
    // An empty pattern: text and date fields ignore it, and on a numeric field it gives the
    // general form.
    const QString none;
    // Every detail field sits 794 below the row's top. With heights of 3175 or 3246 they end by
    // 4040, inside the 5292 row.
    constexpr int top = 794;

    ReportBand detail;
    detail.kind = Kind::Detail;
    detail.height = 5292;
    // Each value shares its left edge and width with the caption above it, so the columns line up.
    // A name that fieldByName does not know prints an empty cell.
    detail.elements = {
        value("Referencia", none, 1323, top, 38100, 3175, f8),
        value("Fornecedor", none, 40217, top, 38100, 3175, f8),
        value("DataCad", none, 78581, top, 16669, 3175, f8),
        value("CotacaoOuro", money, 96044, top, 12965, 3175, f8),
        value("CotacaoPrata", money, 109273, top, 12965, 3175, f8),
        value("CotacaoRodio", money, 122767, top, 12965, 3175, f8),
        value("Milesimo", decimal, 136525, top, 7938, 3246, f8, C),
        value("MaoObra", decimal, 145257, top, 12965, 3246, f8, C),
        value("PesoPeca", decimal, 159279, top, 7144, 3175, f8),
        value("PrecoPeca", money, 167746, top, 11113, 3246, f8),
        value("ValorAdicional", money, 179652, top, 12435, 3246, f8, C),
        value("CustoOuro", money, 193146, top, 12965, 3175, f8),
        value("CustoPrata", money, 206375, top, 12965, 3175, f8),
        value("CustoRodio", money, 219869, top, 12965, 3175, f8),
        value("MargemLucro", decimal, 233363, top, 10583, 3246, f8, C),
        value("VendaOuro", money, 244475, top, 12965, 3175, f8),
        value("VendaPrata", money, 257705, top, 12965, 3175, f8),
        value("VendaRodio", money, 271198, top, 12965, 3175, f8),
    };

    def.bands = {header, detail};
    return def;
}

// The selling-price listing on portrait A4, in 10 pt: reference, supplier, date and the three sale
// prices. Of the two listings, only this one sets todaysQuotes.
ReportDefinition makePpReport3()
{
    ReportDefinition def;
    def.name = QStringLiteral("ppReport3");
    def.title = QStringLiteral("Listagem de preços de venda");
    def.fileName = QStringLiteral("listagem-de-precos");
    def.todaysQuotes = true;
    def.page = a4(ReportOrientation::Portrait);

    const FontFace f10b{QStringLiteral("ARIAL"), 10, true};
    const FontFace f10{QStringLiteral("ARIAL"), 10, false};

    ReportBand header;
    header.kind = Kind::PageHeader;
    header.height = 13229;
    // The rule spans 195792 from 1323. The Preço de Venda title covers its three columns from
    // 137319 to 196850, the same end as Rodio (177800 + 19050).
    header.elements = {
        ReportElement::rule(box(1323, 11906, 195792, 3969), 1.5),
        caption("Referência", 1323, 6879, 63500, 4163, f10b),
        caption("Fornecedor", 65352, 6879, 50536, 4163, f10b),
        caption("Data", 116417, 6879, 20108, 4163, f10b),
        caption("Preço de Venda", 137319, 2117, 59531, 4763, f10b, C, BorderBottom),
        caption("Ouro", 137319, 6879, 19050, 4163, f10b),
        caption("Prata", 157957, 6879, 19050, 4163, f10b),
        caption("Rodio", 177800, 6879, 19050, 4163, f10b),
    };

    const QString money = moneyPattern();
    const QString none;
    constexpr int top = 794;
    // One height serves every cell of the row: 794 plus 4057 is 4851, within the 5292 band.
    constexpr int height = 4057;

    ReportBand detail;
    detail.kind = Kind::Detail;
    detail.height = 5292;
    detail.elements = {
        value("Referencia", none, 1323, top, 63500, height, f10),
        value("Fornecedor", none, 65352, top, 50536, height, f10),
        value("DataCad", none, 116417, top, 20108, height, f10),
        value("VendaOuro", money, 137319, top, 19050, height, f10),
        value("VendaPrata", money, 157957, top, 19050, height, f10),
        value("VendaRodio", money, 177800, top, 19050, height, f10),
    };

    def.bands = {header, detail};
    return def;
}
