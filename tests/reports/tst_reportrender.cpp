// SPDX-License-Identifier: GPL-3.0-or-later
// Painting pages: texts clipped to their boxes by alignment, lines, the
// same layout at any resolution, and page images to look at.
#include "ListingFixture.h"

#include "reports/PagePainter.h"
#include "reports/PageProducer.h"
#include "tests/support/InkLikeness.h"

#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace {

QImage render(const PageModel &page, double dpi)
{
    const double ppm = PagePainter::pixelsPerMm(dpi);
    QImage image(int(std::lround(page.paper.width() / 1000.0 * ppm)),
                 int(std::lround(page.paper.height() / 1000.0 * ppm)), QImage::Format_RGB32);
    const int dpm = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter p(&image);
    PagePainter::paint(p, page, QPointF(0, 0), ppm);
    return image;
}

// The page with only one of its items, so that ink can be told apart.
PageModel only(const PageModel &page, const PlacedItem &item)
{
    PageModel single = page;
    single.items = {item};
    return single;
}

bool dark(QRgb c)
{
    return qGray(c) < 160;
}

// Bounding box of the dark pixels, empty when there are none.
QRect ink(const QImage &image, const QRect &within)
{
    QRect box;
    const QRect r = within.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            if (dark(line[x]))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

QRect pixels(const QRect &micrometres, double dpi)
{
    const double s = PagePainter::pixelsPerMm(dpi) / 1000.0;
    return QRectF(micrometres.x() * s, micrometres.y() * s, micrometres.width() * s, micrometres.height() * s)
        .toAlignedRect();
}

QString shotsDir()
{
    QDir().mkpath(QStringLiteral(REPORTS_SHOTS_DIR));
    return QStringLiteral(REPORTS_SHOTS_DIR);
}

} // namespace

class TestReportRender : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void arialIsServedByLiberationSans();
    void clipping_data();
    void clipping();
    void figuresAreNeverCut_data();
    void figuresAreNeverCut();
    void borderAndRule();
    void sameLayoutAtAnyResolution();
    void pageImages_data();
    void pageImages();
};

void TestReportRender::initTestCase()
{
    FormatSettings::setGlobal(FormatSettings::brazilian());
}

void TestReportRender::arialIsServedByLiberationSans()
{
    QImage device(10, 10, QImage::Format_RGB32);
    device.setDotsPerMeterX(3780);
    device.setDotsPerMeterY(3780);
    const QFont font = PagePainter::font(FontFace{QStringLiteral("ARIAL"), 8, false}, PagePainter::pixelsPerMm(96),
                                         &device);
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
    // 8 pt at 96 dpi.
    QVERIFY(std::abs(QFontInfo(font).pointSizeF() * 96 / 72 - 8.0 * 96 / 72) < 0.6);
}

void TestReportRender::clipping_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("sql"); // sets the first record's value
    QTest::addColumn<bool>("overflows");
    QTest::addColumn<double>("dpi");

    const auto row = [](const char *tag, const char *report, const char *field, const char *sql, bool overflows) {
        for (const double dpi : {96.0, 300.0}) {
            QTest::addRow("%s @%g", tag, dpi)
                << QString::fromLatin1(report) << QString::fromLatin1(field) << QString::fromUtf8(sql)
                << overflows << dpi;
        }
    };
    row("long supplier", "ppReport1", "Fornecedor",
        "Fornecedor = 'Ourivesaria e Joalheria Irmaos Albuquerque de Sao Paulo'", true);
    row("long reference", "ppReport3", "Referencia",
        "Referencia = 'REFERENCIA-MUITO-LONGA-0001-ANEL-SOLITARIO-OURO-18K-BRILHANTE'", true);
    row("long supplier portrait", "ppReport3", "Fornecedor",
        "Fornecedor = 'Ourivesaria e Joalheria Irmaos Albuquerque Ltda'", true);
    // Beyond the Latin letters the text is shaped by Qt, clipped the same way.
    row("long supplier in Greek", "ppReport1", "Fornecedor",
        "Fornecedor = 'Κοσμήματα Αθηνών και Θεσσαλονίκης ΑΕ'", true);
    row("short supplier", "ppReport1", "Fornecedor", "Fornecedor = 'Ouro Fino'", false);
}

void TestReportRender::clipping()
{
    QFETCH(QString, report);
    QFETCH(QString, field);
    QFETCH(QString, sql);
    QFETCH(bool, overflows);
    QFETCH(double, dpi);

    ListingFixture f;
    f.generate(2);
    f.db.exec(QStringLiteral("UPDATE calc SET %1 WHERE Referencia = 'REF-0001'").arg(sql));
    f.open();
    PageProducer producer(report == QLatin1String("ppReport1") ? makePpReport1() : makePpReport3(), f.pipeline);
    const auto page = producer.page(1);
    const QList<const PlacedItem *> cells = fieldItems(*page, field);
    QCOMPARE(cells.size(), 2);
    const PlacedItem &cell = *cells.at(0);

    const QImage image = render(only(*page, cell), dpi);
    const QRect box = pixels(cell.box, dpi);
    const QRect all = ink(image, image.rect());
    QVERIFY(!all.isEmpty());
    // Nothing leaves the box: the row keeps its height, the neighbour column
    // stays clean.
    QVERIFY2(box.adjusted(-1, -1, 1, 1).contains(all),
             qPrintable(QStringLiteral("ink %1,%2 %3x%4 outside box %5,%6 %7x%8")
                            .arg(all.x())
                            .arg(all.y())
                            .arg(all.width())
                            .arg(all.height())
                            .arg(box.x())
                            .arg(box.y())
                            .arg(box.width())
                            .arg(box.height())));

    // Glyphs stand a little off their advance: allow an eighth of an em.
    const double em = page->fonts.at(cell.font).pointSize / 72.0 * dpi;
    const int edge = std::max(2, int(std::ceil(em / 8)));
    const bool reachesLeft = all.left() <= box.left() + edge;
    const bool reachesRight = all.right() >= box.right() - edge;
    if (overflows) {
        switch (cell.alignment) {
        case TextAlign::Left: // loses its end: starts at the left edge, runs to the right one
        case TextAlign::Right:
        case TextAlign::Center: // loses both ends
            QVERIFY(reachesLeft);
            QVERIFY(reachesRight);
            break;
        }
        // The visible part is the beginning for left-aligned text: the same
        // pixels as the text cut to fit.
        if (cell.alignment == TextAlign::Left) {
            PlacedItem wide = cell;
            wide.box.setWidth(cell.box.width() * 4);
            const QImage unclipped = render(only(*page, wide), dpi);
            const QRect inner = box.adjusted(1, 1, -2, -1);
            const QImage a = image.copy(inner);
            const QImage b = unclipped.copy(inner);
            QCOMPARE(a, b);
        }
    } else {
        QVERIFY(cell.alignment == TextAlign::Center ? (!reachesLeft && !reachesRight) : !reachesRight);
        if (cell.alignment == TextAlign::Center) {
            // Centred on the middle of the box.
            const double middle = (all.left() + all.right()) / 2.0;
            QVERIFY(std::abs(middle - box.center().x()) <= 1.5 + dpi / 96);
        }
    }
}

void TestReportRender::figuresAreNeverCut_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<double>("dpi");
    for (const char *report : {"ppReport1", "ppReport3"}) {
        for (const double dpi : {96.0, 300.0})
            QTest::addRow("%s @%g", report, dpi) << QString::fromLatin1(report) << dpi;
    }
}

// Every money and decimal column of both listings, with the widest and the
// smallest figures a shop can hold: the drawn text stays inside its column,
// shows every character, and a figure that fits is drawn as before.
void TestReportRender::figuresAreNeverCut()
{
    QFETCH(QString, report);
    QFETCH(double, dpi);

    const QString money = QStringLiteral("CotacaoOuro = %1, CotacaoPrata = %1, CotacaoRodio = %1, PrecoPeca = %1, "
                                         "ValorAdicional = %1, CustoOuro = %1, CustoPrata = %1, CustoRodio = %1, "
                                         "VendaOuro = %1, VendaPrata = %1, VendaRodio = %1");
    const QString decimals = QStringLiteral("Milesimo = %1, MaoObra = %1, PesoPeca = %1, MargemLucro = %1");
    ListingFixture f;
    f.generate(4);
    const auto set = [&](int id, const char *m, const char *d) {
        f.db.exec(QStringLiteral("UPDATE calc SET %1, %2 WHERE Referencia = 'REF-000%3'")
                      .arg(money.arg(QLatin1String(m)), decimals.arg(QLatin1String(d)))
                      .arg(id));
    };
    set(1, "999999999.99", "999999.99");
    set(2, "-999999999.99", "-999999.99");
    set(3, "0.01", "0.01");
    set(4, "17321.84", "750"); // the figures of a 2026 gold quote
    f.open();
    PageProducer producer(report == QLatin1String("ppReport1") ? makePpReport1() : makePpReport3(), f.pipeline);
    const auto page = producer.page(1);

    int condensed = 0;
    for (const PlacedItem &cell : page->items) {
        if (cell.kind != PlacedItem::Kind::Text || cell.field.isEmpty() || cell.field == QLatin1String("DataCad"))
            continue;
        const bool isFigure = cell.field != QLatin1String("Fornecedor") && cell.field != QLatin1String("Referencia");
        QCOMPARE(cell.figure, isFigure);
        if (!isFigure)
            continue;
        const QString what = QStringLiteral("%1 \"%2\"").arg(cell.field, cell.text);

        const QImage image = render(only(*page, cell), dpi);
        const QRect box = pixels(cell.box, dpi);
        const QRect drawn = ink(image, image.rect());
        QVERIFY2(!drawn.isEmpty(), qPrintable(what));
        QVERIFY2(box.adjusted(-1, -1, 1, 1).contains(drawn),
                 qPrintable(QStringLiteral("%1: ink %2..%3 outside %4..%5")
                                .arg(what)
                                .arg(drawn.left())
                                .arg(drawn.right())
                                .arg(box.left())
                                .arg(box.right())));

        // The same text with room to spare, as a text would be drawn.
        PlacedItem roomy = cell;
        roomy.figure = false;
        roomy.alignment = TextAlign::Left;
        roomy.box = QRect(0, cell.box.y(), cell.box.width() * 8, cell.box.height());
        const QImage wide = render(only(*page, roomy), dpi);
        const QRect whole = ink(wide, wide.rect());

        if (whole.width() <= drawn.width() + 1) {
            // It fits: the very same pixels as before.
            PlacedItem plain = cell;
            plain.figure = false;
            QCOMPARE(image, render(only(*page, plain), dpi));
            continue;
        }
        // Condensed to the column less a gap of 1 mm on paper, at any
        // resolution, so that it never runs into its neighbour; no narrower
        // than that needs.
        ++condensed;
        const double gap = PagePainter::pixelsPerMm(dpi);
        const int spare = box.width() - drawn.width();
        QVERIFY2(spare >= gap - 1 && spare <= 2 * gap + 1,
                 qPrintable(QStringLiteral("%1: %2 pixels spare, gap %3").arg(what).arg(spare).arg(gap)));
        // A right-aligned figure keeps the gap on its left, towards the
        // figure before it.
        if (cell.alignment == TextAlign::Right)
            QVERIFY2(drawn.left() - box.left() >= gap - 1, qPrintable(what));

        // Condensed, not cut: the whole text squeezed to the drawn width
        // looks like what was drawn (a cut text scores below 0.4). At 96 dpi
        // an 8-point glyph is too few pixels to compare shapes.
        if (dpi < 300)
            continue;
        const QImage squeezed = wide.copy(whole).scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double similar = inkLikeness(squeezed, image.copy(drawn));
        QVERIFY2(similar > 0.7, qPrintable(QStringLiteral("%1: overlap %2").arg(what).arg(similar)));
    }
    QVERIFY(condensed > 0);
}

void TestReportRender::borderAndRule()
{
    ListingFixture f;
    f.generate(1);
    f.open();
    PageProducer producer(makePpReport1(), f.pipeline);
    const auto page = producer.page(1);
    const QImage image = render(*page, 96);

    // The group caption's bottom border: one pixel thick at 96 dpi, spanning
    // the box.
    const PlacedItem &cotacao = *captionItems(*page, QStringLiteral("Cotação")).first();
    const QRect box = pixels(cotacao.box, 96);
    const int x = box.left() + 3;
    int lineRows = 0;
    for (int y = box.bottom() - 2; y <= box.bottom() + 2; ++y)
        lineRows += dark(image.pixel(x, y)) ? 1 : 0;
    QCOMPARE(lineRows, 1);
    QVERIFY(dark(image.pixel(box.right() - 2, box.bottom())) || dark(image.pixel(box.right() - 2, box.bottom() + 1)));

    // The 1.5 pt rule: two pixels at 96 dpi along the top of its box, across
    // the whole printable width.
    const auto rule = std::find_if(page->items.begin(), page->items.end(),
                                   [](const PlacedItem &i) { return i.kind == PlacedItem::Kind::Rule; });
    const QRect ruleBox = pixels(rule->box, 96);
    const QRect ruleInk = ink(image, QRect(ruleBox.left() - 5, ruleBox.top() - 5, ruleBox.width() + 10, 12));
    QVERIFY(std::abs(ruleInk.height() - 2) <= 1);
    QVERIFY(std::abs(ruleInk.top() - ruleBox.top()) <= 1);
    QVERIFY(std::abs(ruleInk.left() - ruleBox.left()) <= 1);
    QVERIFY(std::abs(ruleInk.right() - ruleBox.right()) <= 1);
}

void TestReportRender::sameLayoutAtAnyResolution()
{
    ListingFixture f;
    f.generate(1);
    f.open();
    PageProducer producer(makePpReport3(), f.pipeline);
    const auto page = producer.page(1);
    const PlacedItem &supplier = *fieldItems(*page, QStringLiteral("Fornecedor")).first();
    const PlacedItem &caption = *captionItems(*page, QStringLiteral("Preço de Venda")).first();
    for (const PlacedItem *item : {&supplier, &caption}) {
        const QRect low = ink(render(only(*page, *item), 96), pixels(item->box, 96).adjusted(0, 0, 0, -1));
        const QRect high = ink(render(only(*page, *item), 384), pixels(item->box, 384).adjusted(0, 0, 0, -4));
        // The text keeps its size on paper: 4 times the pixels at 4 times the
        // dpi, give or take the whole-pixel font sizes of the screen.
        QVERIFY2(std::abs(high.width() - 4 * low.width()) <= 0.04 * high.width(),
                 qPrintable(QStringLiteral("%1 vs %2").arg(high.width()).arg(low.width())));
        QVERIFY(std::abs(high.left() - 4 * low.left()) <= 8);
    }
}

void TestReportRender::pageImages_data()
{
    QTest::addColumn<QString>("report");
    QTest::newRow("ppReport1") << QStringLiteral("ppReport1");
    QTest::newRow("ppReport3") << QStringLiteral("ppReport3");
}

void TestReportRender::pageImages()
{
    QFETCH(QString, report);
    ListingFixture f;
    f.generate(60);
    // A few of the cases the listing has to cope with.
    f.db.exec(QStringLiteral("UPDATE calc SET Fornecedor = 'Ourivesaria e Joalheria Irmaos Albuquerque de Sao Paulo', "
                             "Referencia = 'ANEL-SOLITARIO-OURO-18K-BRILHANTE-CENTRAL-0001' WHERE Id = 4"));
    f.db.exec(QStringLiteral("UPDATE calc SET ValorAdicional = NULL, DataCad = NULL, VendaPrata = NULL WHERE Id = 5"));
    f.db.exec(QStringLiteral("UPDATE calc SET CustoOuro = -12.5, MargemLucro = -1.5, ValorAdicional = 0, "
                             "VendaOuro = 0 WHERE Id = 6"));
    f.db.exec(QStringLiteral("UPDATE calc SET CotacaoOuro = 1234567.89, ValorAdicional = 98765432.1, "
                             "VendaRodio = 123456789.99 WHERE Id = 7"));
    f.open();
    PageProducer producer(report == QLatin1String("ppReport1") ? makePpReport1() : makePpReport3(), f.pipeline);
    for (const double dpi : {96.0, 300.0}) {
        const QImage image = render(*producer.page(1), dpi);
        QVERIFY(!ink(image, image.rect()).isEmpty());
        const QString file = QStringLiteral("%1/%2-page1-%3dpi.png").arg(shotsDir(), report).arg(int(dpi));
        QVERIFY(image.save(file));
    }
}

QTEST_MAIN(TestReportRender)
#include "tst_reportrender.moc"
