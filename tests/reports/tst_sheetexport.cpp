// SPDX-License-Identifier: GPL-3.0-or-later
// "Salvar como planilha…": the workbook read back by openpyxl, a reader
// nobody here wrote, and the CSV read by a strict ";" reader and by one that
// also splits on ",", as LibreOffice does with its factory settings.
#include "ListingFixture.h"

#include "reports/ListingExport.h"
#include "reports/PageProducer.h"
#include "reports/PrintPreview.h"
#include "reports/TodaysPrices.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes every cell of the first sheet as JSON: type, value, number format
// and boldness, with the sheet's name, the document's title, the frozen
// cell and the column widths.
// openpyxl leaves the format's escape of control characters ("_x000D_" for
// a carriage return) as it is; Excel and LibreOffice decode it, so this does.
const char *const ReadBack = R"PY(
import json, re, sys, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
rows = []
for row in ws.iter_rows():
    cells = []
    for c in row:
        v = c.value
        if isinstance(v, datetime.datetime):
            v = v.date().isoformat()
        elif isinstance(v, str):
            v = re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), v)
        cells.append({"t": type(c.value).__name__, "v": v, "f": c.number_format, "b": bool(c.font.b)})
    rows.append(cells)
widths = {k: d.width for k, d in ws.column_dimensions.items()}
print(json.dumps({"sheets": wb.sheetnames, "title": wb.properties.title, "freeze": ws.freeze_panes,
                  "rows": rows, "widths": widths}))
)PY";

// The python with openpyxl: Debian's, also where another python comes first
// in PATH.
QString pythonWithOpenpyxl()
{
    // The search runs once per process because the result is a function-local static; every later
    // call returns the same path, or the empty string if none was found. The python3 found on PATH
    // is tried first, then /usr/bin/python3, and the first that can import openpyxl wins.
    static const QString found = [] {
        for (const QString &candidate :
             {QStandardPaths::findExecutable(QStringLiteral("python3")), QStringLiteral("/usr/bin/python3")}) {
            // findExecutable gives an empty string when no python3 is on PATH, so there is nothing
            // to start.
            if (candidate.isEmpty())
                continue;
            QProcess p;
            p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
            // A candidate counts only if it exits normally with code 0 within 30 seconds; an
            // ImportError exits non-zero, and a crash or a timeout also rejects it.
            if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return candidate;
        }
        // The empty string means no interpreter has openpyxl; the workbook tests check isEmpty()
        // and skip, and workbookUnderAccentedFolders leaves out its read-back.
        return QString();
    }();
    return found;
}

// The ReadBack script is written to a temporary folder and run on the workbook, and the JSON it
// prints is parsed. Any failure gives an empty object, which callers test with isEmpty().
QJsonObject readWorkbook(const QString &path)
{
    // The folder and the script are deleted when the function returns, after the process has
    // already finished with them.
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("ler.py"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(ReadBack);
    f.close();
    QProcess p;
    p.start(pythonWithOpenpyxl(), {script, path});
    // On a timeout or a non-zero exit, Python's error output (a traceback, for instance) is logged
    // so a failing test shows why, and the empty object is returned.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return {};
    }
    // Output that is not a JSON object yields an empty object, the same as a failure.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// An index outside the rows or cells yields an undefined value and so an empty object, whose "v"
// reads as null. A wrong coordinate therefore fails the comparison instead of crashing.
QJsonObject cell(const QJsonObject &book, int row, int column)
{
    return book.value(QStringLiteral("rows")).toArray().at(row).toArray().at(column).toObject();
}

// Quoted cells; `separators` between them.
QList<QStringList> parseCsv(const QString &text, const QString &separators)
{
    // A row ends only at CR LF outside quotes; a lone CR or LF outside quotes stays in the cell.
    // Inside quotes, separators and line breaks are kept as text. For example, "a""b";"c" read
    // with ";" gives the row [a"b, c].
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote character; the second one is
            // skipped.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            // The opening quote itself adds nothing to the cell.
            quoted = true;
        } else if (separators.contains(c)) {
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
    // A last row with no closing CR LF is still kept. After a final CR LF, both row and cell are
    // empty, so no empty row is added. A last row holding one unquoted empty cell is also dropped.
    if (!cell.isEmpty() || !row.isEmpty()) {
        row.append(cell);
        rows.append(row);
    }
    return rows;
}

// Records a spreadsheet could get wrong: leading zeros, formula-like and
// accented texts, negative, null, zero and large figures, a date before the
// sheets' first day.
void awkward(ListingFixture &f)
{
    // Five records, so the listing has a title row plus five rows. char(9) is a tab and char(13,
    // 10) is CR LF. The last record has NULL for every figure. The fourth record's 1.005, 2.675
    // and 0.125 are read back as 1.01, 2.68 and 0.13.
    f.db.exec(QStringLiteral(
        "INSERT INTO calc (Fornecedor, Referencia, DataCad, CotacaoOuro, CotacaoPrata, CotacaoRodio, Milesimo, "
        "MaoObra, PesoPeca, PrecoPeca, ValorAdicional, MargemLucro, CustoOuro, CustoPrata, CustoRodio, VendaOuro, "
        "VendaPrata, VendaRodio) VALUES "
        "('Joalheria São João', '0457', '2026-12-11', 687.45, 8.93, 1543.21, 750, 50, 25, 120, NULL, 2.8, "
        "13884.5, 135.72325, 174.08025, 38876.6, 380.0251, 487.4247),"
        "('=2+5', '+55 11', NULL, 687.45, 8.93, 1543.21, 750, 50, 7.25, 310.4, -50, -2.35, "
        "-5197.3513, 260.4682225, 272.092075, 1234567.891, -0.004, 0),"
        "('@SOMA(A1)', '-12', '1850-06-01', 690, 9, 1600, 1000, 0, 30, 0, 0, 3, 20700, 270, 48000, 62100, 810, "
        "144000),"
        "(' Ourives \"Ébano\"; Ltda. ', '2,5', '2024-02-29', 690, 9, 1600, 750, 50, 1.005, 2.675, 0.125, 2, "
        "1, 2, 3, 4, 5, 6),"
        "(char(9) || 'Tabulação no início', 'Linha 1' || char(13, 10) || 'Linha 2', '2026-03-01', NULL, NULL, "
        "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
}

} // namespace

// QTest runs these slots in the order declared, with initTestCase once before the others. Each
// test builds its own ListingFixture, so no records are shared between tests.
class TestSheetExport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void workbookReadsBack();
    void workbookOfTodaysPricesSaysItsQuotes();
    void workbookUnderAccentedFolders();
    void csvKeepsFiguresWholeAndTextsInert_data();
    void csvKeepsFiguresWholeAndTextsInert();
    void ctrlEOffersWorkbookThenCsv();
};

void TestSheetExport::initTestCase()
{
    // The expected texts rely on the Brazilian form, such as "R$ 1.234.567,89", "135,72" and
    // "11/12/2026".
    FormatSettings::setGlobal(FormatSettings::brazilian());
}

void TestSheetExport::workbookReadsBack()
{
    if (pythonWithOpenpyxl().isEmpty())
        QSKIP("python3 with openpyxl is needed: bash scripts/install-deps.sh");
    ListingFixture f;
    awkward(f);
    f.open();
    // The fourth argument of saveXlsx is passed empty here; workbookOfTodaysPricesSaysItsQuotes
    // goes through PrintPreview instead.
    PageProducer producer(makePpReport1(), f.pipeline);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("custos.xlsx"));
    QString error;
    QCOMPARE(ListingExport::saveXlsx(producer, producer.definition(), path, {}, &error),
             ListingExport::Result::Saved);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QJsonObject book = readWorkbook(path);
    QVERIFY(!book.isEmpty());

    QCOMPARE(book.value(QStringLiteral("sheets")).toArray().at(0).toString(), QStringLiteral("Listagem de custos"));
    QCOMPARE(book.value(QStringLiteral("title")).toString(), QStringLiteral("Listagem de custos"));
    // openpyxl gives the first unfrozen cell, so A2 keeps the title row in view while scrolling.
    QCOMPARE(book.value(QStringLiteral("freeze")).toString(), QStringLiteral("A2"));
    const QJsonArray rows = book.value(QStringLiteral("rows")).toArray();
    // The title row plus the five records from awkward.
    QCOMPARE(rows.size(), 6);
    const QStringList titles = ListingExport::columnTitles(makePpReport1());
    QCOMPARE(rows.at(0).toArray().size(), titles.size());
    for (int c = 0; c < titles.size(); ++c) {
        QCOMPARE(cell(book, 0, c).value(QStringLiteral("v")).toString(), titles.at(c));
        // The "b" flag is the cell font's bold attribute; only the title row is checked for it.
        QVERIFY(cell(book, 0, c).value(QStringLiteral("b")).toBool());
    }

    // Texts are text, whatever they look like.
    const struct {
        int row, column;
        const char *text;
    } texts[] = {
        {1, 0, "0457"},
        {1, 1, "Joalheria São João"},
        {2, 0, "+55 11"},
        {2, 1, "=2+5"},
        {3, 0, "-12"},
        {3, 1, "@SOMA(A1)"},
        {4, 0, "2,5"},
        {4, 1, " Ourives \"Ébano\"; Ltda. "},
        {3, 2, "01/06/1850"}, // before the first day a sheet's date can hold
        {5, 0, "Linha 1\r\nLinha 2"},
        {5, 1, "\tTabulação no início"},
    };
    // openpyxl names a text cell's type "str". Anything that looks like a number, a formula, a
    // phone number or an 1850 date must stay text, and with its exact characters.
    for (const auto &t : texts) {
        const QJsonObject c = cell(book, t.row, t.column);
        QCOMPARE(c.value(QStringLiteral("t")).toString(), QStringLiteral("str"));
        QCOMPARE(c.value(QStringLiteral("v")).toString(), QString::fromUtf8(t.text));
    }

    // Figures are numbers, to the cent the listing shows, in its forms.
    const QString money = QStringLiteral("\"R$ \"#,##0.00;-\"R$ \"#,##0.00");
    const QString decimal = QStringLiteral("#,##0.00;-#,##0.00");
    const struct {
        int row, column;
        double value;
        bool isMoney;
    } figures[] = {
        {1, 3, 687.45, true},
        {1, 6, 750, false},
        {1, 8, 25, false},
        {1, 13, 174.08, true},
        {1, 12, 135.72, true},
        {1, 16, 380.03, true},
        {1, 17, 487.42, true},
        {2, 10, -50, true},
        {2, 11, -5197.35, true},
        {2, 14, -2.35, false},
        {2, 15, 1234567.89, true},
        {2, 16, 0, true},
        {2, 17, 0, true},
        {4, 8, 1.01, false},
        {4, 9, 2.68, true},
        {4, 10, 0.13, true},
    };
    // openpyxl reads a whole number such as 750 as an int, so either numeric type is accepted.
    for (const auto &x : figures) {
        const QJsonObject c = cell(book, x.row, x.column);
        QVERIFY2(c.value(QStringLiteral("t")).toString() == QStringLiteral("float")
                     || c.value(QStringLiteral("t")).toString() == QStringLiteral("int"),
                 qPrintable(QStringLiteral("%1,%2: %3").arg(x.row).arg(x.column).arg(c.value(QStringLiteral("t")).toString())));
        // The stored value is the figure rounded to the cent, not the raw column: 135.72325 reads
        // back as 135.72, 380.0251 as 380.03 and 1234567.891 as 1234567.89.
        QCOMPARE(c.value(QStringLiteral("v")).toDouble(), x.value);
        QCOMPARE(c.value(QStringLiteral("f")).toString(), x.isMoney ? money : decimal);
    }
    // -0,004 is shown as zero, and stored as a zero without a sign.
    QVERIFY(!std::signbit(cell(book, 2, 16).value(QStringLiteral("v")).toDouble()));

    // Dates are dates.
    QCOMPARE(cell(book, 1, 2).value(QStringLiteral("t")).toString(), QStringLiteral("datetime"));
    // ReadBack turns openpyxl's datetime into an ISO date, dropping the time.
    QCOMPARE(cell(book, 1, 2).value(QStringLiteral("v")).toString(), QStringLiteral("2026-12-11"));
    // A date cell carries the day/month/year format, matching the listing.
    QCOMPARE(cell(book, 1, 2).value(QStringLiteral("f")).toString(), QStringLiteral("dd/mm/yyyy"));
    // The leap day 2024-02-29 must survive the conversion into the sheet's date form.
    QCOMPARE(cell(book, 4, 2).value(QStringLiteral("v")).toString(), QStringLiteral("2024-02-29"));
    QCOMPARE(cell(book, 5, 2).value(QStringLiteral("v")).toString(), QStringLiteral("2026-03-01"));

    // Nulls are empty.
    for (const QJsonObject &c : {cell(book, 1, 10), cell(book, 2, 2)})
        QVERIFY(c.value(QStringLiteral("v")).isNull());

    // Wide enough for their contents.
    const QJsonObject widths = book.value(QStringLiteral("widths")).toObject();
    // openpyxl reports widths in character units, compared here with the character counts of the
    // longest texts. On failure all the widths are printed as JSON.
    QVERIFY2(widths.value(QStringLiteral("B")).toDouble() >= QStringLiteral(" Ourives \"Ébano\"; Ltda. ").size(),
             QJsonDocument(widths).toJson().constData());
    // Column P must fit both the largest money text and its own title, whichever is longer.
    QVERIFY(widths.value(QStringLiteral("P")).toDouble() >= QStringLiteral("R$ 1.234.567,89").size());
    QVERIFY(widths.value(QStringLiteral("P")).toDouble() >= QStringLiteral("Preço de Venda Ouro").size());
}

void TestSheetExport::workbookOfTodaysPricesSaysItsQuotes()
{
    if (pythonWithOpenpyxl().isEmpty())
        QSKIP("python3 with openpyxl is needed: bash scripts/install-deps.sh");
    ListingFixture f;
    f.db.exec(QStringLiteral(
        "INSERT INTO calc (Fornecedor, Referencia, DataCad, CotacaoOuro, CotacaoPrata, CotacaoRodio, Milesimo, "
        "MaoObra, PesoPeca, PrecoPeca, ValorAdicional, MargemLucro, VendaOuro) VALUES "
        "('Ourivesaria São João', '0457', '2026-01-06', 687.45, 8.93, 1543.21, 750, 50, 21, 120, 15.5, 2.8, 1),"
        "('Joalheria Ébano', '0458', '2026-01-07', 687.45, 8.93, 1543.21, 750, 50, 22, 120, 15.5, 2.8, 2)"));
    f.open();
    PageProducer stored(makePpReport3(), f.pipeline);
    PrintPreview preview(stored);
    // These quotes replace the stored 687.45, 8.93 and 1543.21, and the workbook's figures are
    // worked out from the replacements.
    preview.useTodaysQuotes(TodayQuotes{QDate(2026, 12, 12), 700, 9, 1600});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hoje.xlsx"));
    QVERIFY(preview.saveXlsx(path));
    const QJsonObject book = readWorkbook(path);
    QCOMPARE(book.value(QStringLiteral("sheets")).toArray().at(0).toString(), QStringLiteral("Listagem de preços de venda"));
    // The quotes line takes the first row, which pushes the titles to the second row and the
    // freeze down to A3.
    QCOMPARE(cell(book, 0, 0).value(QStringLiteral("v")).toString(),
             QStringLiteral("Preços calculados com as cotações de 12/12/2026 — Ouro R$ 700,00 · Prata R$ 9,00 · "
                            "Ródio R$ 1.600,00"));
    QCOMPARE(cell(book, 1, 3).value(QStringLiteral("v")).toString(), QStringLiteral("Preço de Venda Ouro"));
    QCOMPARE(book.value(QStringLiteral("freeze")).toString(), QStringLiteral("A3"));
    QCOMPARE(cell(book, 2, 0).value(QStringLiteral("v")).toString(), QStringLiteral("0457"));
    // 21 g: (750 + 50) x 700 / 1000 x 21 + 120 + 15.5 = 11895.5, x 2.8;
    // silver 9 / 1000 x 21 + 135.5 = 135.689 x 2.8; rhodium 169.1 x 2.8.
    QCOMPARE(cell(book, 2, 3).value(QStringLiteral("v")).toDouble(), 33307.4);
    // The existing comment's 135.689 x 2.8 = 379.9292, rounded to the cent, is 379.93.
    QCOMPARE(cell(book, 2, 4).value(QStringLiteral("v")).toDouble(), 379.93);
    // 1600 / 1000 x 21 = 33.6, plus 135.5 gives 169.1; x 2.8 = 473.48.
    QCOMPARE(cell(book, 2, 5).value(QStringLiteral("v")).toDouble(), 473.48);
}

void TestSheetExport::workbookUnderAccentedFolders()
{
    // The system's temporary folder lies in the user's own, whose name often
    // has accents (C:\Users\João); the workbook is made there and copied to a
    // name of the user's choosing, accents and all. On Windows this needs the
    // libxlsxwriter of packaging/windows/build-xlsxwriter.sh, which takes
    // UTF-8 names as the program hands them.
    ListingFixture f;
    awkward(f);
    f.open();
    PageProducer producer(makePpReport1(), f.pipeline);
    QTemporaryDir dir;
    // Both the temporary folder and the destination folder have non-ASCII names.
    const QString temp = dir.filePath(QStringLiteral("Temporários de João"));
    const QString folder = dir.filePath(QStringLiteral("Preços São João"));
    QVERIFY(QDir().mkpath(temp) && QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Preços São João.xlsx");
#ifdef Q_OS_WIN
    // On Windows QDir::tempPath() is taken from TMP or TEMP, elsewhere from TMPDIR, so every
    // variable the platform may read is pointed at the accented folder.
    const char *const variables[] = {"TMP", "TEMP"};
#else
    const char *const variables[] = {"TMPDIR"};
#endif
    // A null QByteArray from qgetenv means the variable was unset, and it is unset again
    // afterwards rather than set to an empty value.
    QList<QByteArray> before;
    for (const char *v : variables) {
        before.append(qgetenv(v));
        // encodeName gives the path in the local 8-bit encoding that the environment expects.
        qputenv(v, QFile::encodeName(QDir::toNativeSeparators(temp)));
    }
    // This confirms the override actually took effect; without it the test could pass using the
    // usual unaccented temporary folder.
    const bool inUse = QFileInfo(QDir::tempPath()).canonicalFilePath() == QFileInfo(temp).canonicalFilePath();
    QString error;
    const auto result = ListingExport::saveXlsx(producer, producer.definition(), path, {}, &error);
    // The variables are restored before any check, because a failing QVERIFY returns at once and
    // would leave later tests with the changed temporary folder.
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before.at(i).isNull())
            qunsetenv(variables[i]);
        else
            qputenv(variables[i], before.at(i));
    }
    QVERIFY(inUse);
    QCOMPARE(result, ListingExport::Result::Saved);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Only the workbook may be in the chosen folder, under exactly the accented name given.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Preços São João.xlsx")});
    QFile made(path);
    QVERIFY(made.open(QIODevice::ReadOnly));
    // An xlsx file is a zip archive, so it starts with the zip local-header signature.
    QCOMPARE(made.read(4), QByteArray("PK\x03\x04", 4));
    // Neither the workbook's parts nor its private folder stay behind.
    QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    // The content check runs only when openpyxl is available; the rest of the test does not need
    // Python.
    if (!pythonWithOpenpyxl().isEmpty())
        QCOMPARE(cell(readWorkbook(path), 1, 1).value(QStringLiteral("v")).toString(),
                 QStringLiteral("Joalheria São João"));
}

// The same file is parsed twice: once splitting only on ";" and once also on ",".
void TestSheetExport::csvKeepsFiguresWholeAndTextsInert_data()
{
    QTest::addColumn<QString>("separators");
    QTest::newRow("leitor estrito, \";\"") << QStringLiteral(";");
    QTest::newRow("leitor que também separa em \",\"") << QStringLiteral(";,");
}

void TestSheetExport::csvKeepsFiguresWholeAndTextsInert()
{
    QFETCH(QString, separators);
    ListingFixture f;
    awkward(f);
    f.open();
    PageProducer producer(makePpReport1(), f.pipeline);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("custos.csv"));
    QString error;
    QCOMPARE(ListingExport::saveCsv(producer, producer.definition(), path, &error), ListingExport::Result::Saved);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file starts with the UTF-8 byte order mark, which mid(3) strips before parsing.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(bytes.mid(3)), separators);
    // With either reader every row has 18 cells; a decimal comma outside quotes would add cells
    // under the ";," reader.
    QCOMPARE(rows.size(), 6);
    for (const QStringList &row : rows)
        QCOMPARE(row.size(), 18);
    QCOMPARE(rows.at(0), ListingExport::columnTitles(makePpReport1()));

    // Texts a spreadsheet would run are marked as text; the rest as stored.
    QCOMPARE(rows.at(1).mid(0, 2), (QStringList{QStringLiteral("0457"), QStringLiteral("Joalheria São João")}));
    // Texts starting with +, =, - or @ get a leading apostrophe, while 0457 and 2,5 are written as
    // stored.
    QCOMPARE(rows.at(2).mid(0, 2), (QStringList{QStringLiteral("'+55 11"), QStringLiteral("'=2+5")}));
    QCOMPARE(rows.at(3).mid(0, 2), (QStringList{QStringLiteral("'-12"), QStringLiteral("'@SOMA(A1)")}));
    QCOMPARE(rows.at(4).mid(0, 2), (QStringList{QStringLiteral("2,5"), QStringLiteral(" Ourives \"Ébano\"; Ltda. ")}));
    QCOMPARE(rows.at(5).mid(0, 2),
             (QStringList{QStringLiteral("Linha 1\r\nLinha 2"), QStringLiteral("'\tTabulação no início")}));
    // Figures are never touched: negative amounts stay numbers.
    QCOMPARE(rows.at(1).at(12), QStringLiteral("135,72"));
    // Negative figures get no apostrophe, so a spreadsheet still reads them as numbers.
    QCOMPARE(rows.at(2).at(10), QStringLiteral("-50,00"));
    QCOMPARE(rows.at(2).at(11), QStringLiteral("-5197,35"));
    QCOMPARE(rows.at(2).at(14), QStringLiteral("-2,35"));
    QCOMPARE(rows.at(2).at(15), QStringLiteral("1234567,89"));
    QCOMPARE(rows.at(2).at(16), QStringLiteral("0,00"));
    QCOMPARE(rows.at(1).at(2), QStringLiteral("11/12/2026"));
    // A NULL date is written as an empty cell.
    QCOMPARE(rows.at(2).at(2), QString());
    // Every cell is quoted, the empty ones too.
    QVERIFY(bytes.contains("\"11/12/2026\";\"687,45\";"));
    QVERIFY(bytes.contains("\"120,00\";\"\";\"13884,50\""));
}

void TestSheetExport::ctrlEOffersWorkbookThenCsv()
{
    ListingFixture f;
    awkward(f);
    f.open();
    // The price listing here is the preview's own report, not the cost listing that saveXlsx was
    // given above.
    PageProducer producer(makePpReport3(), f.pipeline);
    PrintPreview preview(producer);
    preview.show();
    QApplication::setActiveWindow(&preview);
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    QTemporaryDir dir;

    // The workbook is the default; choosing CSV changes the suggested name.
    const struct {
        bool csv;
        const char *typed;
        const char *saved;
        const char *magic;
    } saves[] = {{false, "planilha", "planilha.xlsx", "PK\x03\x04"}, {true, "tabela", "tabela.csv", "\xEF\xBB\xBF\"Refer"}};
    for (const auto &s : saves) {
        QString suggested;
        QStringList filters;
        // The callback runs while the dialog is open; it records the filters and the suggested
        // name, then types a name without an extension and accepts.
        whenShown<QFileDialog>([&, s](QFileDialog *d) {
            filters = d->nameFilters();
            if (s.csv) {
                auto *types = d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
                QVERIFY(types);
                // The arrow key moves the type from the first filter, the workbook, to the second,
                // CSV.
                QTest::keyClick(types, Qt::Key_Down); // as the user picks it
                QCOMPARE(types->currentIndex(), 1);
            }
            // Read after any change of type, so for CSV it holds the suggestion made after the
            // switch.
            suggested = d->selectedFiles().value(0);
            auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(dir.filePath(QLatin1String(s.typed)));
            // The typed name has no extension; the files expected below show that the chosen
            // type's extension is added.
            QTest::keyClick(name, Qt::Key_Return);
        });
        // Ctrl+E is sent to the preview, so the preview is made the active window again before
        // each press.
        QApplication::setActiveWindow(&preview);
        QVERIFY(QTest::qWaitForWindowActive(&preview));
        QTest::keyClick(&preview, Qt::Key_E, Qt::ControlModifier);
        // The filters and the suggested name are set only because the dialog ran and closed before
        // keyClick returned.
        QCOMPARE(filters.size(), 2);
        QVERIFY(filters.at(0).contains(QStringLiteral("*.xlsx")));
        QVERIFY(filters.at(1).contains(QStringLiteral("*.csv")));
        // Only the file names are compared, not the folders.
        QCOMPARE(QFileInfo(suggested).fileName(),
                 QFileInfo(preview.suggestedPath(s.csv ? QStringLiteral("csv") : QStringLiteral("xlsx"))).fileName());
        const QString path = dir.filePath(QLatin1String(s.saved));
        QFile saved(path);
        QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(path));
        QVERIFY(saved.read(16).startsWith(s.magic));
        // The preview records the absolute path of the file it last saved.
        QCOMPARE(preview.savedFile(), QFileInfo(path).absoluteFilePath());
    }
}

// The test class is declared in this .cpp file, so its moc output is included here.
QTEST_MAIN(TestSheetExport)
#include "tst_sheetexport.moc"
