// SPDX-License-Identifier: GPL-3.0-or-later
// The PDF writer read back by tools nobody here wrote: every character the
// preview draws is drawn and read back (pdftotext), the file passes qpdf's
// check, both poppler and mupdf draw the same ink as the preview, and the
// document says what it is.
#include "ListingFixture.h"

#include "ProgramVersion.h"
#include "reports/ListingExport.h"
#include "reports/PagePainter.h"
#include "reports/PageProducer.h"
#include "reports/pdf/PdfDocument.h"
#include "tests/support/InkLikeness.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// One resolution for every rasterisation here, whether pdftoppm, mutool or the preview, so pixel
// boxes from all three line up; at 200 dpi one point is 200/72 ≈ 2.78 pixels.
constexpr double Dpi = 200;

// exitCode stays -1 when the command did not finish in time or did not exit normally, so a check
// for exitCode == 0 fails in both cases.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the command synchronously and waits up to 60 seconds. On a timeout it returns the default
// Run with empty output, so callers see no text and -1 rather than a partial read. Both streams
// are decoded as UTF-8.
Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    // A crash reports -1 rather than whatever exitCode() holds afterwards.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The first page as poppler and as mupdf draw it.
QImage popplerPage(const QString &pdf, const QString &dir)
{
    // With -singlefile, pdftoppm writes only the first page, to the base name plus ".png" with no
    // page suffix, which is the name read back below.
    const QString base = QDir(dir).filePath(QStringLiteral("poppler"));
    // The exit code is not looked at: a failed render shows up as a null image, which every caller
    // verifies.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(Dpi), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base});
    // Converted to RGB32, the format the preview image uses, so pixels from both are read the same
    // way.
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Draws only page 1 (the last argument), quietly, at the same Dpi as pdftoppm.
QImage mupdfPage(const QString &pdf, const QString &dir)
{
    const QString file = QDir(dir).filePath(QStringLiteral("mupdf.png"));
    run(QStringLiteral("mutool"), {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"), QString::number(Dpi), QStringLiteral("-o"), file, pdf, QStringLiteral("1")});
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

// Paints the page with the program's own PagePainter onto white. The paper size is in micrometres,
// so width / 1000 gives millimetres, times pixels per mm at Dpi; this is the scale pixels() uses,
// so cell boxes map onto this image.
QImage previewPage(const PageModel &page)
{
    const double ppm = PagePainter::pixelsPerMm(Dpi);
    QImage image(int(std::lround(page.paper.width() / 1000.0 * ppm)),
                 int(std::lround(page.paper.height() / 1000.0 * ppm)), QImage::Format_RGB32);
    // Dots per metre from dots per inch: 200 / 0.0254 ≈ 7874.
    const int dpm = int(std::lround(Dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter p(&image);
    PagePainter::paint(p, page, QPointF(0, 0), ppm);
    return image;
}

// Converts a box in micrometres to pixels at Dpi. toAlignedRect rounds outward, so the pixel rect
// covers the whole box.
QRect pixels(const QRect &micrometres)
{
    const double s = PagePainter::pixelsPerMm(Dpi) / 1000.0;
    return QRectF(micrometres.x() * s, micrometres.y() * s, micrometres.width() * s, micrometres.height() * s)
        .toAlignedRect();
}

// Returns the bounding box of dark pixels (gray below 160) inside within, clipped to the image. It
// stays a null rect when nothing is dark, so callers can test it with isEmpty().
QRect ink(const QImage &image, const QRect &within)
{
    QRect box;
    const QRect r = within.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 160)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Saves ppReport1 when full is set and ppReport3 otherwise, as listagem.pdf in dir. It returns an
// empty path unless savePdf reports Saved; the error text is dropped, and callers check isEmpty().
QString savedPdf(ListingFixture &f, const QString &dir, bool full = false)
{
    f.open();
    PageProducer producer(full ? makePpReport1() : makePpReport3(), f.pipeline);
    const QString path = QDir(dir).filePath(QStringLiteral("listagem.pdf"));
    QString error;
    if (ListingExport::savePdf(producer, path, {}, &error) != ListingExport::Result::Saved)
        return QString();
    return path;
}

// Creates the screenshot directory if it is missing. Images saved there are for a person to look
// at; no check reads them back.
QString shotsDir()
{
    QDir().mkpath(QStringLiteral(REPORTS_SHOTS_DIR));
    return QStringLiteral(REPORTS_SHOTS_DIR);
}

} // namespace

// Each slot writes a PDF through the program's own writer and judges it only by what poppler,
// mupdf and qpdf make of it.
class TestPdfText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyCharacterIsDrawnAndReadBack_data();
    void everyCharacterIsDrawnAndReadBack();
    void documentSaysWhatItIs();
    void underlineHasThePreviewsWidth();
    void condensedFiguresReadApart();
    void faceWithoutTrueTypeOutlinesStillReadsBack_data();
    void faceWithoutTrueTypeOutlinesStillReadsBack();
};

// The Brazilian formats are set first, so amounts read back as "R$ 1.234,50". A missing tool fails
// the whole run at once instead of letting each test fail on an empty read.
void TestPdfText::initTestCase()
{
    FormatSettings::setGlobal(FormatSettings::brazilian());
#ifdef Q_OS_WIN
    QSKIP("the PDFs are read back with poppler, mupdf and qpdf, Linux tools here");
#endif
    for (const char *tool : {"pdftotext", "pdftoppm", "pdffonts", "pdfinfo", "mutool", "qpdf"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is needed: bash scripts/install-deps.sh").arg(QLatin1String(tool))));
    }
}

// Each row pairs a supplier name as stored in the database with the text pdftotext must give back
// for it.
void TestPdfText::everyCharacterIsDrawnAndReadBack_data()
{
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QString>("readBack");
    const auto row = [](const char *tag, const char *stored, const char *read) {
        QTest::newRow(tag) << QString::fromUtf8(stored) << QString::fromUtf8(read);
    };
    row("acentos", "Joalheria Ébano & Ação", "Joalheria Ébano & Ação");
    row("além do Latin-1", "Łódź Złoto Œuvre", "Łódź Złoto Œuvre");
    row("CJK", "金匠珠宝 東京", "金匠珠宝 東京");
    row("emoji", "Anéis 💍 Ouro ☺", "Anéis 💍 Ouro ☺");
    // A cell is one line: breaks and tabs are spaces, in the preview too.
    row("quebras e tabulação", "Rua A\r\nLoja\t7\nSala\r9", "Rua A Loja 7 Sala 9");
}

// Inserts one record with the row's supplier. The PDF is then checked by qpdf, read back by
// pdftotext and listed by pdffonts, and finally drawn by both readers and compared with the
// preview's ink.
void TestPdfText::everyCharacterIsDrawnAndReadBack()
{
    QFETCH(QString, supplier);
    QFETCH(QString, readBack);
    ListingFixture f;
    // Breaks and tabs go into the literal as they are, as the editor stores them.
    f.db.exec(QStringLiteral("INSERT INTO calc (Fornecedor, Referencia, VendaOuro) VALUES ('%1', 'AN-1', 1234.5)")
                  .arg(QString(supplier).replace(QLatin1Char('\''), QStringLiteral("''"))));
    // The temporary directory holds the PDF and the readers' PNGs, and it is removed when the test
    // ends.
    QTemporaryDir dir;
    const QString pdf = savedPdf(f, dir.path());
    QVERIFY(!pdf.isEmpty());

    const Run check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
    const Run text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // simplified() collapses the runs of spaces that -layout puts between columns. The
    // tabs-and-breaks row therefore expects single spaces.
    QVERIFY2(text.out.simplified().contains(readBack), qPrintable(text.out.left(1500)));
    // VendaOuro 1234.5 in Brazilian format must read "R$ 1.234,50".
    QVERIFY(text.out.contains(QStringLiteral("R$ 1.234,50")));
    const Run fonts = run(QStringLiteral("pdffonts"), {pdf});
    // pdffonts prints two header lines, which mid(2) skips. Every non-empty font row after them
    // must show two yes flags in a row.
    for (const QString &line : fonts.out.split(QLatin1Char('\n')).mid(2)) {
        if (!line.trimmed().isEmpty())
            QVERIFY2(line.contains(QRegularExpression(QStringLiteral("\\syes\\s+yes\\s"))), qPrintable(fonts.out));
    }

    // The supplier's cell as the preview draws it, and as both readers draw
    // the PDF: the same glyphs, not empty boxes or nothing.
    PageProducer producer(makePpReport3(), f.pipeline);
    // Page 1 is produced again from the same definition and pipeline as the saved PDF, only to
    // learn where the supplier's cell lies.
    const auto page = producer.page(1);
    const PlacedItem &cell = *fieldItems(*page, QStringLiteral("Fornecedor")).first();
    // Two pixels of slack on each side, so ink on a rounded-out edge of the cell is not cut off.
    const QRect box = pixels(cell.box).adjusted(-2, -2, 2, 2);
    const QImage preview = previewPage(*page);
    const QRect shown = ink(preview, box);
    QVERIFY(!shown.isEmpty());
    // The data tag, with spaces made hyphens, names the saved shots: "além do Latin-1" becomes
    // "além-do-Latin-1".
    const QString tag = QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    for (const auto &[reader, image] : {std::pair{QStringLiteral("poppler"), popplerPage(pdf, dir.path())},
                                        std::pair{QStringLiteral("mupdf"), mupdfPage(pdf, dir.path())}}) {
        QVERIFY2(!image.isNull(), qPrintable(reader));
        // Saved at twice the size for viewing; whether the save succeeds is not checked.
        image.copy(box).scaled(box.size() * 2).save(QStringLiteral("%1/pdf-%2-%3.png").arg(shotsDir(), tag, reader));
        const QRect drawn = ink(image, box);
        // Both readers' ink must start and end within 2 pixels of the preview's ink, 2/200 inch,
        // about 0.25 mm.
        QVERIFY2(std::abs(drawn.left() - shown.left()) <= 2 && std::abs(drawn.right() - shown.right()) <= 2,
                 qPrintable(QStringLiteral("%1: ink %2..%3, preview %4..%5")
                                .arg(reader)
                                .arg(drawn.left())
                                .arg(drawn.right())
                                .arg(shown.left())
                                .arg(shown.right())));
        // Compared only inside the preview's ink box, so blank margins around the cell cannot
        // raise the score.
        const double alike = inkLikeness(image.copy(shown), preview.copy(shown));
        QVERIFY2(alike > 0.8, qPrintable(QStringLiteral("%1: likeness %2").arg(reader).arg(alike)));
    }
    preview.copy(box).scaled(box.size() * 2).save(QStringLiteral("%1/pdf-%2-preview.png").arg(shotsDir(), tag));
}

// Runs for both listings. Each PDF must carry the listing's title, the program's name with its
// version as producer, and a creation date of today given in local time with its offset.
void TestPdfText::documentSaysWhatItIs()
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    for (const bool full : {false, true}) {
        ListingFixture f;
        f.generate(2);
        QTemporaryDir dir;
        const QString pdf = savedPdf(f, dir.path(), full);
        QVERIFY(!pdf.isEmpty());
        // -isodates makes pdfinfo print CreationDate as ISO 8601, so it starts with today's
        // yyyy-MM-dd followed by T.
        const Run info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-isodates"), pdf});
        const QString title = full ? QStringLiteral("Listagem de custos") : QStringLiteral("Listagem de preços de venda");
        QVERIFY2(info.out.contains(QRegularExpression(QStringLiteral("Title:\\s+%1\\n").arg(title))),
                 qPrintable(info.out));
        // Escaped because the version's dots would otherwise match any character.
        const QString version = QRegularExpression::escape(QStringLiteral(PC_VERSION));
        const QRegularExpression producer(QStringLiteral("Producer:\\s+Programa de Custos %1\\n").arg(version));
        QVERIFY2(info.out.contains(producer), qPrintable(info.out));
        QVERIFY2(info.out.contains(QRegularExpression(QStringLiteral("CreationDate:\\s+%1T").arg(today))),
                 qPrintable(info.out));
        // As written: local time with its offset from UTC, the moment of saving.
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The raw PDF date is D:yyyyMMddHHmmss followed by a sign, hours, a quote, minutes and a
        // quote; "-03'00'" gives (3 × 60 + 0) × 60 × -1 = -10800 seconds.
        const QRegularExpressionMatch date = QRegularExpression(QStringLiteral("/CreationDate \\(D:(\\d{14})([+-])(\\d\\d)'(\\d\\d)'\\)"))
                                                 .match(QString::fromLatin1(file.readAll()));
        QVERIFY(date.hasMatch());
        const int offset = (date.captured(3).toInt() * 60 + date.captured(4).toInt()) * 60
            * (date.captured(2) == QLatin1String("-") ? -1 : 1);
        const QDateTime written = QDateTime::fromString(date.captured(1), QStringLiteral("yyyyMMddHHmmss"));
        QVERIFY(written.isValid());
        // The written offset must be the machine's current offset from UTC.
        QCOMPARE(offset, QDateTime::currentDateTime().offsetFromUtc());
        // Local time minus the offset is UTC: 12:00 written at -10800 becomes 15:00 UTC. It must
        // lie within five minutes of now.
        const QDateTime utc = QDateTime(written.date(), written.time(), Qt::UTC).addSecs(-offset);
        QVERIFY2(std::abs(utc.secsTo(QDateTime::currentDateTimeUtc())) < 300, qPrintable(date.captured(0)));
        const Run check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
    }
}

// The bottom border of "Preço de Venda" is as thick on paper as the preview
// draws it at 100 % zoom: one pixel at 96 dpi, 0.75 point.
void TestPdfText::underlineHasThePreviewsWidth()
{
    ListingFixture f;
    f.generate(1);
    QTemporaryDir dir;
    const QString pdf = savedPdf(f, dir.path());
    QVERIFY(!pdf.isEmpty());
    // The caption's position comes from producing page 1 of ppReport3 again, the listing savedPdf
    // writes when full is false.
    PageProducer producer(makePpReport3(), f.pipeline);
    const auto page = producer.page(1);
    const PlacedItem &caption = *captionItems(*page, QStringLiteral("Preço de Venda")).first();
    // Measuring the line only means something if the caption has a bottom border.
    QVERIFY(caption.borders & BorderBottom);
    const QRect box = pixels(caption.box);
    const double expected = 0.75 / 72 * Dpi; // 2.08 pixels
    for (const auto &[reader, image] : {std::pair{QStringLiteral("poppler"), popplerPage(pdf, dir.path())},
                                        std::pair{QStringLiteral("mupdf"), mupdfPage(pdf, dir.path())}}) {
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QStringLiteral("%1/pdf-ppReport3-page1-%2.png").arg(shotsDir(), reader)));
        // Across the line, at a few places along it, clear of the caption.
        for (const double at : {0.1, 0.5, 0.9}) {
            // Sampled at 10 %, 50 % and 90 % of the caption's width.
            const int x = box.left() + int(box.width() * at);
            int rows = 0;
            // Looks at 13 rows, from 6 above to 6 below the box's bottom edge. The threshold of
            // 200 is lighter than ink()'s, so antialiased edge rows count too.
            for (int y = box.bottom() - 6; y <= box.bottom() + 6; ++y)
                rows += qGray(image.pixel(x, y)) < 200;
            // With 2.08 expected, 2 to 4 dark rows pass: the line may smear over one more row than
            // its width rounds up to.
            QVERIFY2(rows >= std::floor(expected) && rows <= std::ceil(expected) + 1,
                     qPrintable(QStringLiteral("%1 rows at %2").arg(rows).arg(at)));
        }
    }
}

// Condensed figures side by side in the cost listing keep a gap between
// them, which a reader sees as a space.
void TestPdfText::condensedFiguresReadApart()
{
    ListingFixture f;
    f.generate(1);
    // Wide amounts in neighbouring condensed columns bring their figures close. Without -layout,
    // pdftotext must still see a gap between them.
    f.db.exec(QStringLiteral("UPDATE calc SET CotacaoOuro = 1234567.89, CotacaoPrata = 12467.15, "
                             "CotacaoRodio = 725.67, CustoOuro = 12467.15, CustoPrata = 725.67"));
    QTemporaryDir dir;
    const QString pdf = savedPdf(f, dir.path(), true);
    QVERIFY(!pdf.isEmpty());
    // No -layout here: any whitespace between figures comes only from the gaps pdftotext finds
    // between glyphs.
    const Run text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY2(text.out.contains(
                 QRegularExpression(QStringLiteral("R\\$ 1\\.234\\.567,89\\s+R\\$ 12\\.467,15\\s+R\\$ 725,67"))),
             qPrintable(text.out));
    QVERIFY2(text.out.contains(QRegularExpression(QStringLiteral("R\\$ 12\\.467,15\\s+R\\$ 725,67\\s+R\\$ 80,10"))),
             qPrintable(text.out));
}

// A face a PDF cannot embed as TrueType, as a fallback face may be (here
// PostScript outlines), is drawn as shapes with its text invisible over
// them: it shows and still reads back.
void TestPdfText::faceWithoutTrueTypeOutlinesStillReadsBack_data()
{
    QTest::addColumn<QString>("fontFile");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("text");
    // A Type 1 file, which has PostScript outlines rather than TrueType ones.
    QTest::newRow("Type 1") << QStringLiteral("/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb")
                            << QStringLiteral("fonts-urw-base35") << QStringLiteral("Anel São João");
}

void TestPdfText::faceWithoutTrueTypeOutlinesStillReadsBack()
{
    QFETCH(QString, fontFile);
    QFETCH(QString, package);
    QFETCH(QString, text);
    // A missing font file fails the test rather than skipping it, naming the package to install.
    if (!QFile::exists(fontFile))
        QFAIL(qPrintable(QStringLiteral("%1 is needed: bash scripts/install-deps.sh").arg(package)));
    const QRawFont face(fontFile, 200);
    QVERIFY(face.isValid());
    // No "glyf" table means the face has no TrueType outlines, the case under test.
    QVERIFY(face.fontTable("glyf").isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fallback.pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    double width = 0;
    {
        // A4 in millimetres, at 1200 units per inch, as perPixel below shows: x = 1200 is one inch
        // in, 200 pixels at Dpi.
        PdfDocument pdf(file, QSizeF(210, 297), 1200);
        QPainter painter(&pdf);
        // The paint engine must also be a GlyphSink, so the glyph run and its text can be handed
        // to it directly.
        auto *sink = dynamic_cast<GlyphSink *>(painter.paintEngine());
        QVERIFY(sink);
        const QList<quint32> glyphs = face.glyphIndexesForString(text);
        // Glyph 0 is the face's missing glyph, so every character of the text must exist in the
        // face.
        QVERIFY(!glyphs.contains(0));
        const QList<QPointF> advances = face.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        // Each glyph stands where the running sum of the design advances before it ends. After the
        // loop, pen.x() is the width of the whole run.
        QList<QPointF> positions;
        QPointF pen;
        for (const QPointF &a : advances) {
            positions.append(pen);
            pen += a;
        }
        QGlyphRun run;
        run.setRawFont(face);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        width = pen.x();
        // Drawn one inch from the left and top. The text goes along with the glyphs so it can be
        // written invisibly and read back.
        sink->drawGlyphs(painter, QPointF(1200, 1200), run, text);
        // Latin text after it is visible again.
        painter.setFont(QFont(QStringLiteral("Liberation Sans"), 12));
        painter.drawText(QPointF(1200, 2400), QStringLiteral("Visível"));
        // The painter is ended before finish(), and the block closes the PdfDocument before the
        // file itself is closed.
        painter.end();
        QVERIFY(pdf.finish());
    }
    file.close();
    const Run read = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    QVERIFY2(read.out.contains(text), qPrintable(read.out));
    QVERIFY2(read.out.contains(QStringLiteral("Visível")), qPrintable(read.out));
    const Run check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
    // Drawn where the text stands, the visible text below.
    const double perPixel = Dpi / 1200;
    const QString tag = QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    for (const auto &[reader, image] : {std::pair{QStringLiteral("poppler"), popplerPage(path, dir.path())},
                                        std::pair{QStringLiteral("mupdf"), mupdfPage(path, dir.path())}}) {
        QVERIFY(!image.isNull());
        // Spans from 1000 to 1260 units down, 200 above the baseline and 60 below it, and the
        // run's width across.
        const QRect where = QRectF(1200 * perPixel, 1000 * perPixel, width * perPixel, 260 * perPixel).toAlignedRect();
        image.copy(where.adjusted(-10, -10, 10, 10))
            .save(QStringLiteral("%1/pdf-fallback-%2-%3.png").arg(shotsDir(), tag, reader));
        const QRect shapes = ink(image, where);
        // The shapes' ink must cover at least 90 % of the run's width, so the glyphs are really
        // drawn and not only present as invisible text.
        QVERIFY2(shapes.width() > width * perPixel * 0.9, qPrintable(reader));
        // The visible text at 2400 units is looked for in a box 100 pixels wide starting at pixel
        // 375 down, about 33 rows high.
        QVERIFY(!ink(image, QRectF(1200 * perPixel, 2250 * perPixel, 600 * perPixel, 200 * perPixel).toAlignedRect()).isEmpty());
    }
}

QTEST_MAIN(TestPdfText)
#include "tst_pdftext.moc"
