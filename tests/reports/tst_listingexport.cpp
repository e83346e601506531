// SPDX-License-Identifier: GPL-3.0-or-later
// Saving a listing: the PDF read back by pdftotext, its fonts embedded, the
// CSV parsed back, and nothing left behind by a cancelled or failed save.
#include "ListingFixture.h"

#include "reports/ListingExport.h"
#include "reports/PageProducer.h"
#include "reports/PrintPreview.h"
#include "reports/TodaysPrices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace {

// Waits up to 60 seconds. On a timeout or nonzero exit it returns a marker with the program's
// stderr, so the caller's contains() checks fail and print why.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDFs are read back with poppler's tools, which Linux has and Wine
// does not; only the tests that read a PDF back skip without them.
#ifdef Q_OS_WIN
#define REQUIRE_POPPLER() QSKIP("the PDFs are read back with poppler's pdftotext, a Linux tool")
#else
// Fails rather than skips when pdftotext is missing. The do/while (false) makes the macro act as
// one statement.
#define REQUIRE_POPPLER()                                                               \
    do {                                                                                \
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())      \
            QFAIL("pdftotext (poppler-utils) is needed: bash scripts/install-deps.sh"); \
    } while (false)
#endif

// -f and -l with the same number extract that page alone. -layout keeps each row's cells on one
// line, and "-" sends the text to stdout.
QString pdfText(const QString &file, int page)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-layout"), file, QStringLiteral("-")});
}

// RFC 4180 cells with ";" between them.
QList<QStringList> parseCsv(const QString &text)
{
    // Walks the text one character at a time. quoted tells whether the current cell is inside
    // double quotes, where ";" and line breaks are kept as text.
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, "" stands for one literal quote: the second character is skipped.
            // Example: "a""b" gives a"b.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            row.append(cell);
            cell.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            row.append(cell);
            rows.append(row);
            row.clear();
            cell.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    // Keeps a last row that has no final CR LF. After a trailing CR LF both are empty, so no empty
    // row is added.
    if (!cell.isEmpty() || !row.isEmpty()) {
        row.append(cell);
        rows.append(row);
    }
    return rows;
}

// Realistic records: gold about R$ 687,45, pieces of 20-30 g, six-figure
// prices and accented suppliers.
void realistic(ListingFixture &f, int count)
{
    // The recursive WITH counts i from 1 to count. For record 1 this gives 21 g (20 + 1 % 11),
    // date 06/01/2026, gold cost 13885.5 and gold price 138976.6; record 120 has a gold price of
    // 150876.6.
    f.db.exec(QStringLiteral(
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                  "INSERT INTO calc (Fornecedor, Referencia, DataCad, CotacaoOuro, CotacaoPrata, CotacaoRodio, "
                  "Milesimo, MaoObra, PesoPeca, PrecoPeca, ValorAdicional, MargemLucro, CustoOuro, CustoPrata, "
                  "CustoRodio, VendaOuro, VendaPrata, VendaRodio) "
                  "SELECT printf('Ourivesaria São João %03d', i), printf('AN-%04d', i), "
                  "date('2026-01-05', '+' || i || ' days'), 687.45, 8.93, 1543.21, 750, 50, 20 + i % 11, 120, "
                  "15.5, 2.8, 13884.5 + i, 135.72, 174.08, 138876.6 + i * 100, 380.03, 487.42 FROM n")
                  .arg(count));
}

} // namespace

class TestListingExport : public QObject {
    Q_OBJECT

public slots:
    // Stands in for the desktop when a folder is opened.
    void openUrl(const QUrl &url) { m_opened = url; }

private slots:
    void initTestCase();
    void pdfRoundTripsThroughPdftotext_data();
    void pdfRoundTripsThroughPdftotext();
    void pdfOfTodaysPricesShowsThem();
    void cancelledOrFailedPdfLeavesNoFile();
    void previewCancelStopsTheSave();
    void csvParsesBack();
    void csvOfTodaysPricesHasTheirFigures();
    void columnTitles_data();
    void columnTitles();
    void ctrlSSavesAndTellsWhere();
    void defaultNames();

private:
    QUrl m_opened;
};

void TestListingExport::initTestCase()
{
    FormatSettings::setGlobal(FormatSettings::brazilian());
}

void TestListingExport::pdfRoundTripsThroughPdftotext_data()
{
    // 120 records at 34 a page need ceil(3.53) = 4 pages, and at 51 a page ceil(2.35) = 3.
    QTest::addColumn<bool>("full");
    QTest::addColumn<int>("pages");
    QTest::newRow("listagem de custos") << true << 4;  // 120 records, 34 a page
    QTest::newRow("listagem de preços") << false << 3; // 51 a page
}

void TestListingExport::pdfRoundTripsThroughPdftotext()
{
    REQUIRE_POPPLER();
    QFETCH(bool, full);
    QFETCH(int, pages);
    ListingFixture f;
    realistic(f, 120);
    f.open();
    PageProducer producer(full ? makePpReport1() : makePpReport3(), f.pipeline);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listagem.pdf"));
    QString error;
    QCOMPARE(ListingExport::savePdf(producer, path, {}, &error), ListingExport::Result::Saved);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    const QString info = run(QStringLiteral("pdfinfo"), {path});
    // pdfinfo's page count must match exactly, followed by a newline, so 4 does not also match 40.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))), qPrintable(info));
    // A4 in the listing's orientation.
    QVERIFY2(info.contains(full ? QStringLiteral("841.89 x 595.28") : QStringLiteral("595.28 x 841.89")), qPrintable(info));
    // mid(2) skips pdffonts' header and dashed rule. Every font line after that must say yes for
    // both the emb and sub columns.
    const QString fonts = run(QStringLiteral("pdffonts"), {path});
    QVERIFY2(fonts.contains(QStringLiteral("LiberationSans")), qPrintable(fonts));
    for (const QString &line : fonts.split(QLatin1Char('\n')).mid(2)) {
        if (!line.trimmed().isEmpty())
            QVERIFY2(line.contains(QRegularExpression(QStringLiteral("\\syes\\s+yes\\s"))), qPrintable(fonts));
    }

    const QString first = pdfText(path, 1);
    QVERIFY2(first.contains(QStringLiteral("Ourivesaria São João 001")), qPrintable(first.left(2000)));
    QVERIFY(first.contains(QStringLiteral("AN-0001")));
    QVERIFY(first.contains(QStringLiteral("06/01/2026")));
    // Record 1's gold price, 138876.6 + 100, with grouping and the R$ prefix.
    QVERIFY(first.contains(QStringLiteral("R$ 138.976,60")));
    QVERIFY(first.contains(QStringLiteral("Preço de Venda")));
    if (full) {
        QVERIFY(first.contains(QStringLiteral("R$ 687,45")));
        QVERIFY(first.contains(QStringLiteral("R$ 13.885,50")));
        QVERIFY(first.contains(QStringLiteral("Referência")));
    }
    const QString last = pdfText(path, pages);
    QVERIFY2(last.contains(QStringLiteral("Ourivesaria São João 120")), qPrintable(last.left(2000)));
    QVERIFY(last.contains(QStringLiteral("AN-0120")));
    QVERIFY(last.contains(QStringLiteral("R$ 150.876,60")));
    // The last page carries record 120 and not record 1, so pages do not repeat the start of the
    // listing.
    QVERIFY(!last.contains(QStringLiteral("AN-0001")));
}

void TestListingExport::pdfOfTodaysPricesShowsThem()
{
    REQUIRE_POPPLER();
    ListingFixture f;
    realistic(f, 3);
    f.open();
    PageProducer stored(makePpReport3(), f.pipeline);
    PrintPreview preview(stored);
    // Replaces the stored quotes. The listing must show the prices worked out from these, not the
    // stored ones.
    preview.useTodaysQuotes(TodayQuotes{QDate(2026, 12, 12), 700, 9, 1600});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hoje.pdf"));
    QVERIFY(preview.savePdf(path));
    const QString text = pdfText(path, 1);
    QVERIFY2(text.contains(QStringLiteral("Preços calculados com as cotações de 12/12/2026 — Ouro R$ 700,00 · "
                                          "Prata R$ 9,00 · Ródio R$ 1.600,00")),
             qPrintable(text.left(1500)));
    // Record 1: 21 g, (750 + 50) x 700 / 1000 x 21 + 120 + 15.5 = 11895.5; x 2.8.
    QVERIFY2(text.contains(QStringLiteral("R$ 33.307,40")), qPrintable(text.left(1500)));
    QVERIFY(!text.contains(QStringLiteral("R$ 138.976,60")));
}

void TestListingExport::cancelledOrFailedPdfLeavesNoFile()
{
    ListingFixture f;
    realistic(f, 200);
    f.open();
    PageProducer producer(makePpReport1(), f.pipeline);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cancelado.pdf"));
    int calls = 0;
    QString error;
    // The callback returns false to cancel. The expected four calls match done values 0, 1, 2 and
    // 3, the last of which returns false.
    const auto result = ListingExport::savePdf(
        producer, path, [&calls](int done, int) { ++calls; return done < 3; }, &error);
    QCOMPARE(result, ListingExport::Result::Cancelled);
    QCOMPARE(calls, 4);
    QVERIFY(!QFile::exists(path));
    // Neither the target nor any temporary file is left in the folder.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());

    // An earlier file under the chosen name survives a cancelled save whole.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("antigo");
    old.close();
    QCOMPARE(ListingExport::savePdf(
                 producer, path, [](int done, int) { return done < 2; }, &error),
             ListingExport::Result::Cancelled);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("antigo"));
    old.close();
    // Only the older file remains, so the cancelled save left no temporary file next to it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);

    // A folder that does not exist: a failure with a message, nothing made.
    const QString nowhere = dir.filePath(QStringLiteral("não-existe/listagem.pdf"));
    QCOMPARE(ListingExport::savePdf(producer, nowhere, {}, &error), ListingExport::Result::Failed);
    QVERIFY(error.contains(QStringLiteral("Não foi possível salvar")));
    QVERIFY(!QFile::exists(nowhere));
    // The CSV save fails the same way in a missing folder.
    QCOMPARE(ListingExport::saveCsv(producer, producer.definition(), nowhere, &error), ListingExport::Result::Failed);
}

void TestListingExport::previewCancelStopsTheSave()
{
    ListingFixture f;
    realistic(f, 8000); // enough pages for the progress dialog to be seen
    f.open();
    PageProducer producer(makePpReport1(), f.pipeline);
    PrintPreview preview(producer);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cancelado.pdf"));
    bool cancelled = false;
    // Cancels from inside the progress dialog's loop. savePdf must then report failure and leave
    // nothing behind.
    whenShown<QProgressDialog>([&cancelled](QProgressDialog *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Salvando como PDF"));
        d->cancel();
        cancelled = true;
    });
    QVERIFY(!preview.savePdf(path));
    QVERIFY(cancelled);
    QVERIFY(!QFile::exists(path));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    // The status label must tell the user the save was cancelled.
    QVERIFY(preview.findChild<QLabel *>(QStringLiteral("lblStatus"))->text().contains(QStringLiteral("cancelada")));
}

void TestListingExport::csvParsesBack()
{
    ListingFixture f;
    // Two hand-made rows cover the edge cases: a supplier with ";" and quotes, a NULL additional
    // value, a NULL date, negatives, a value over a million and -0.004.
    f.db.exec(QStringLiteral(
        "INSERT INTO calc (Fornecedor, Referencia, DataCad, CotacaoOuro, CotacaoPrata, CotacaoRodio, Milesimo, "
        "MaoObra, PesoPeca, PrecoPeca, ValorAdicional, MargemLucro, CustoOuro, CustoPrata, CustoRodio, VendaOuro, "
        "VendaPrata, VendaRodio) VALUES "
        "('Ouro; \"Fino\" Ltda.', 'AN-1', '2026-12-11', 687.45, 8.93, 1543.21, 750, 50, 25, 120, NULL, 2.8, "
        "13884.5, 135.72325, 174.08025, 38876.6, 380.0251, 487.4247),"
        "('Joalheria Ébano', 'BR-2', NULL, 687.45, 8.93, 1543.21, 750, 50, 7.25, 310.4, -50, -2.35, "
        "-5197.3513, 260.4682225, 272.092075, 1234567.891, -0.004, 0)"));
    f.open();
    PageProducer producer(makePpReport1(), f.pipeline);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("custos.csv"));
    QString error;
    QCOMPARE(ListingExport::saveCsv(producer, producer.definition(), path, &error), ListingExport::Result::Saved);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file starts with the UTF-8 byte order mark. mid(3) drops those three bytes before
    // parsing.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.contains("\"Ouro; \"\"Fino\"\" Ltda.\""));
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(bytes.mid(3)));
    // One title row plus the two records.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), ListingExport::columnTitles(makePpReport1()));
    QCOMPARE(rows.at(0).size(), 18);

    // Numbers use a decimal comma, two places and no grouping. 135.72325 becomes 135,72 and
    // 380.0251 becomes 380,03, while the NULL additional value is an empty cell.
    const QStringList first = {QStringLiteral("AN-1"), QStringLiteral("Ouro; \"Fino\" Ltda."),
                               QStringLiteral("11/12/2026"), QStringLiteral("687,45"), QStringLiteral("8,93"),
                               QStringLiteral("1543,21"), QStringLiteral("750,00"), QStringLiteral("50,00"),
                               QStringLiteral("25,00"), QStringLiteral("120,00"), QString(),
                               QStringLiteral("13884,50"), QStringLiteral("135,72"), QStringLiteral("174,08"),
                               QStringLiteral("2,80"), QStringLiteral("38876,60"), QStringLiteral("380,03"),
                               QStringLiteral("487,42")};
    QCOMPARE(rows.at(1), first);
    const QStringList second = rows.at(2);
    QCOMPARE(second.at(1), QStringLiteral("Joalheria Ébano"));
    QCOMPARE(second.at(2), QString()); // no date
    QCOMPARE(second.at(10), QStringLiteral("-50,00"));
    QCOMPARE(second.at(11), QStringLiteral("-5197,35"));
    QCOMPARE(second.at(14), QStringLiteral("-2,35"));
    QCOMPARE(second.at(15), QStringLiteral("1234567,89")); // no grouping
    QCOMPARE(second.at(16), QStringLiteral("0,00"));       // -0,004 rounds to zero, unsigned
    QCOMPARE(second.at(17), QStringLiteral("0,00"));
    // Every number reads back as the figure the listing shows.
    bool ok = false;
    // Parsing with the Brazilian locale gives back the shown figure, not the stored -5197.3513.
    QCOMPARE(QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(second.at(11), &ok), -5197.35);
    QVERIFY(ok);
}

void TestListingExport::csvOfTodaysPricesHasTheirFigures()
{
    ListingFixture f;
    realistic(f, 2);
    f.open();
    PageProducer stored(makePpReport3(), f.pipeline);
    PrintPreview preview(stored);
    preview.useTodaysQuotes(TodayQuotes{QDate(2026, 12, 12), 700, 9, 1600});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hoje.csv"));
    QVERIFY(preview.saveCsv(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(file.readAll().mid(3)));
    // One title row plus the two records.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), (QStringList{QStringLiteral("Referência"), QStringLiteral("Fornecedor"), QStringLiteral("Data"), QStringLiteral("Preço de Venda Ouro"), QStringLiteral("Preço de Venda Prata"), QStringLiteral("Preço de Venda Rodio")}));
    // 21 g: gold 11895.5 x 2.8; silver 9 / 1000 x 21 + 135.5 = 135.689 x 2.8;
    // rhodium 1.6 x 21 + 135.5 = 169.1 x 2.8.
    QCOMPARE(rows.at(1).mid(3), (QStringList{QStringLiteral("33307,40"), QStringLiteral("379,93"), QStringLiteral("473,48")}));
}

void TestListingExport::columnTitles_data()
{
    QTest::addColumn<bool>("full");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("listagem de custos")
        << true
        << QStringList{QStringLiteral("Referência"), QStringLiteral("Fornecedor"), QStringLiteral("Data"),
                       QStringLiteral("Cotação Ouro"), QStringLiteral("Cotação Prata"), QStringLiteral("Cotação Rodio"),
                       QStringLiteral("Milés."), QStringLiteral("Mão Obra"), QStringLiteral("Peça Peso"),
                       QStringLiteral("Peça Preço"), QStringLiteral("Valor Adicional"), QStringLiteral("Custo Ouro"),
                       QStringLiteral("Custo Prata"), QStringLiteral("Custo Rodio"), QStringLiteral("Marg. Lucro"),
                       QStringLiteral("Preço de Venda Ouro"), QStringLiteral("Preço de Venda Prata"),
                       QStringLiteral("Preço de Venda Rodio")};
    QTest::newRow("listagem de preços")
        << false
        << QStringList{QStringLiteral("Referência"), QStringLiteral("Fornecedor"), QStringLiteral("Data"),
                       QStringLiteral("Preço de Venda Ouro"), QStringLiteral("Preço de Venda Prata"),
                       QStringLiteral("Preço de Venda Rodio")};
}

void TestListingExport::columnTitles()
{
    QFETCH(bool, full);
    QFETCH(QStringList, titles);
    // The titles come from the report definition alone, with no records needed.
    QCOMPARE(ListingExport::columnTitles(full ? makePpReport1() : makePpReport3()), titles);
}

// Ctrl+S saves a PDF and Ctrl+E a workbook, each through a file dialog. The suggested name, the
// saved path and the status label are checked for both.
void TestListingExport::ctrlSSavesAndTellsWhere()
{
    ListingFixture f;
    realistic(f, 10);
    f.open();
    PageProducer producer(makePpReport3(), f.pipeline);
    PrintPreview preview(producer);
    preview.show();
    QApplication::setActiveWindow(&preview);
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    QTemporaryDir dir;

    const struct {
        Qt::Key key;
        const char *name;
    } saves[] = {{Qt::Key_S, "lista.pdf"}, {Qt::Key_E, "lista.xlsx"}};
    for (const auto &s : saves) {
        const QString path = dir.filePath(QLatin1String(s.name));
        QString suggested;
        whenShown<QFileDialog>([&suggested, path](QFileDialog *d) {
            // Taken before the path is typed, so it is the name the dialog offered.
            suggested = d->selectedFiles().value(0);
            // Typed into the name box, as the user would.
            auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        });
        // Made active again before each key press, because the previous file dialog took focus.
        QApplication::setActiveWindow(&preview);
        QVERIFY(QTest::qWaitForWindowActive(&preview));
        QTest::keyClick(&preview, s.key, Qt::ControlModifier);
        QVERIFY(QFile::exists(path));
        QCOMPARE(QFileInfo(suggested).fileName(),
                 QFileInfo(preview.suggestedPath(QFileInfo(path).suffix())).fileName());
        QCOMPARE(preview.savedFile(), QFileInfo(path).absoluteFilePath());
        auto *status = preview.findChild<QLabel *>(QStringLiteral("lblStatus"));
        QVERIFY(status->text().contains(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
        // The status line offers a link that opens the folder.
        QVERIFY(status->text().contains(QStringLiteral("Abrir pasta")));
    }

    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    m_opened.clear();
    // The preview answers the "pasta" link by opening the saved file's folder, which openUrl
    // records.
    emit preview.findChild<QLabel *>(QStringLiteral("lblStatus"))->linkActivated(QStringLiteral("pasta"));
    // Unset before the comparison, so a failing check cannot leave this object handling file URLs.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(m_opened, QUrl::fromLocalFile(QFileInfo(dir.path()).absoluteFilePath()));
}

void TestListingExport::defaultNames()
{
    // The report's name is turned into lower-case words with hyphens and no accents, followed by
    // the ISO date and the suffix.
    QCOMPARE(ListingExport::defaultFileName(makePpReport3(), QDate(2026, 12, 12), QStringLiteral("pdf")),
             QStringLiteral("listagem-de-precos-2026-12-12.pdf"));
    QCOMPARE(ListingExport::defaultFileName(makePpReport1(), QDate(2026, 12, 12), QStringLiteral("csv")),
             QStringLiteral("listagem-de-custos-2026-12-12.csv"));
    ListingFixture f;
    // Opened without generated records; an empty record set is enough to ask for a suggested path.
    f.open();
    PageProducer producer(makePpReport3(), f.pipeline);
    PrintPreview preview(producer);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The suggested folder is Documents when it exists as a folder, and the home folder otherwise.
    const QString folder = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    QCOMPARE(preview.suggestedPath(QStringLiteral("pdf")),
             QDir(folder).filePath(QStringLiteral("listagem-de-precos-%1.pdf")
                                       .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
}

QTEST_MAIN(TestListingExport)
#include "tst_listingexport.moc"
