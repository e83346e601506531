// SPDX-License-Identifier: GPL-3.0-or-later
// The sale price listing at today's quotes: figures worked out by hand from
// the cost formula, the quotes line on every page, records and file left
// alone, and the commands of the preview.
#include "ListingFixture.h"

#include "reports/PagePainter.h"
#include "reports/PageProducer.h"
#include "reports/PrintPreview.h"
#include "reports/QuotesDialog.h"
#include "reports/TodaysPrices.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>

Q_DECLARE_METATYPE(TodayQuotes)

namespace {

QString exact(double v)
{
    return QString::number(v, 'g', 17);
}

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Every record as loaded, field by field.
QList<CostRecord> allRecords(RecordSet &rs)
{
    QList<CostRecord> out;
    for (int i = 0; i < rs.recordCount(); ++i)
        out.append(rs.recordAt(i));
    return out;
}

TodayQuotes quotesOfTheDay()
{
    return TodayQuotes{QDate(2026, 12, 12), 687.45, 8.93, 1543.21};
}

} // namespace

class TestTodaysPrices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { TodaysPrices::forget(); }
    void pricesAtTodaysQuotes_data();
    void pricesAtTodaysQuotes();
    void quotesLineOnEveryPage();
    void recordsAndFileUnchanged();
    void dialogStartsFromRecordThenFromLastUse();
    void ctrlDTypesQuotesAndEnterAccepts();
    void storedQuotesReturn();
    void fullListingOffersNoTodaysQuotes();
    void moneyEditParses_data();
    void moneyEditParses();
    void dialogSaysWhyOkIsOff_data();
    void dialogSaysWhyOkIsOff();
    void quotesLineStaysWhole_data();
    void quotesLineStaysWhole();
};

void TestTodaysPrices::initTestCase()
{
    FormatSettings::setGlobal(FormatSettings::brazilian());
}

void TestTodaysPrices::pricesAtTodaysQuotes_data()
{
    // Inputs as SQL literals (NULL for none) and the six figures worked out
    // separately in 80-bit extended precision from the written formula:
    // gold ((Milesimo + MaoObra) x quote / 1000) x weight + price + additional,
    // silver and rhodium quote / 1000 x weight + price + additional, each
    // rounded to double, sale = margin x rounded cost.
    QTest::addColumn<QString>("inputs");   // Milesimo, MaoObra, PesoPeca, PrecoPeca, ValorAdicional, MargemLucro
    QTest::addColumn<TodayQuotes>("quotes");
    QTest::addColumn<QList<double>>("costs");   // ouro, prata, rodio
    QTest::addColumn<QList<double>>("sales");

    const TodayQuotes day = quotesOfTheDay();
    QTest::newRow("anel 25 g") << "750, 50, 25, 120, 15.5, 2.8" << day
                               << QList<double>{13884.5, 135.72325000000001, 174.08025000000001}
                               << QList<double>{38876.599999999999, 380.02510000000001, 487.42469999999997};
    QTest::newRow("corrente 18,4 g, sem preço nem adicional")
        << "750, 35, 18.4, NULL, NULL, 3.1" << day
        << QList<double>{9929.5277999999998, 0.16431199999999999, 28.395063999999998}
        << QList<double>{30781.536179999999, 0.50936720000000002, 88.024698399999991};
    QTest::newRow("sem milésimo nem mão de obra")
        << "NULL, NULL, 25, 120, 15.5, 2.8" << day << QList<double>{135.5, 135.72325000000001, 174.08025000000001}
        << QList<double>{379.39999999999998, 380.02510000000001, 487.42469999999997};
    QTest::newRow("sem margem: preços zero") << "750, 50, 25, 120, 15.5, NULL" << day
                                             << QList<double>{13884.5, 135.72325000000001, 174.08025000000001}
                                             << QList<double>{0, 0, 0};
    QTest::newRow("adicional negativo")
        << "916, 40, 7.25, 310.4, -50, 2.35" << TodayQuotes{QDate(2026, 12, 12), 712.3, 9.41, 1612.7}
        << QList<double>{5197.3512999999994, 260.46822249999997, 272.09207499999997}
        << QList<double>{12213.775554999998, 612.10032287499996, 639.41637624999998};
    QTest::newRow("cotações zero ainda calculam") << "750, 50, 25, 120, 15.5, 2.8" << TodayQuotes{QDate(2026, 12, 12), 0, 0, 0}
                                                  << QList<double>{135.5, 135.5, 135.5}
                                                  << QList<double>{379.39999999999998, 379.39999999999998, 379.39999999999998};
}

void TestTodaysPrices::pricesAtTodaysQuotes()
{
    QFETCH(QString, inputs);
    QFETCH(TodayQuotes, quotes);
    QFETCH(QList<double>, costs);
    QFETCH(QList<double>, sales);

    // Stored with other quotes and other figures, as yesterday's records are.
    ListingFixture f;
    f.db.exec(QStringLiteral("INSERT INTO calc (Fornecedor, Referencia, DataCad, CotacaoOuro, CotacaoPrata, "
                             "CotacaoRodio, Milesimo, MaoObra, PesoPeca, PrecoPeca, ValorAdicional, MargemLucro, "
                             "CustoOuro, CustoPrata, CustoRodio, VendaOuro, VendaPrata, VendaRodio) VALUES "
                             "('Ourivesaria São João', 'AN-1', '2026-12-11', 650.1, 8.2, 1499, %1, 1, 2, 3, 4, 5, 6)")
                  .arg(inputs));
    f.open();
    PageProducer stored(makePpReport3(), f.pipeline);
    PrintPreview preview(stored);
    preview.useTodaysQuotes(quotes);

    QList<CostRecord> shown;
    preview.producer().walkRecords([&shown](const CostRecord &r) {
        shown.append(r);
        return true;
    });
    QCOMPARE(shown.size(), 1);
    const CostRecord &r = shown.first();
    const Field costFields[] = {Field::CustoOuro, Field::CustoPrata, Field::CustoRodio};
    const Field saleFields[] = {Field::VendaOuro, Field::VendaPrata, Field::VendaRodio};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(exact(r.number(costFields[i])), exact(costs[i]));
        QCOMPARE(exact(r.number(saleFields[i])), exact(sales[i]));
    }
    // The page shows them in the money form.
    const std::shared_ptr<const PageModel> page = preview.producer().page(1);
    QCOMPARE(fieldItems(*page, QStringLiteral("VendaOuro")).first()->text, Format::money(sales[0], FormatSettings::global()));
    QCOMPARE(fieldItems(*page, QStringLiteral("VendaRodio")).first()->text, Format::money(sales[2], FormatSettings::global()));
}

void TestTodaysPrices::quotesLineOnEveryPage()
{
    ListingFixture f;
    // 101 records: two pages at 51 rows a page, three at 50.
    f.generate(101);
    f.open();
    PageProducer stored(makePpReport3(), f.pipeline);
    PrintPreview preview(stored);
    QCOMPARE(preview.pageCount(), 2);
    preview.useTodaysQuotes(quotesOfTheDay());

    const QString line = QStringLiteral(
        "Preços calculados com as cotações de 12/12/2026 — Ouro R$ 687,45 · Prata R$ 8,93 · Ródio R$ 1.543,21");
    QCOMPARE(TodaysPrices::quotesLine(quotesOfTheDay()), line);
    // The line takes a row: 50 rows a page, every record once.
    QCOMPARE(preview.pageCount(), 3);
    QCOMPARE(preview.producer().rowsPerPage(), 50);
    const QList<int> perPage = {50, 50, 1};
    int rows = 0;
    for (int n = 1; n <= preview.pageCount(); ++n) {
        const std::shared_ptr<const PageModel> page = preview.producer().page(n);
        const QList<const PlacedItem *> lines = captionItems(*page, line);
        QCOMPARE(lines.size(), 1);
        // Above the column titles.
        const QList<const PlacedItem *> titles = captionItems(*page, QStringLiteral("Referência"));
        QCOMPARE(titles.size(), 1);
        QVERIFY(lines.first()->box.bottom() < titles.first()->box.top());
        QVERIFY(lines.first()->box.top() >= 6350);
        QCOMPARE(page->recordCount, perPage.value(n - 1));
        rows += page->recordCount;
    }
    QCOMPARE(rows, 101);
    // Pages are still produced only as they are needed.
    QVERIFY(preview.producer().cachedCount() <= 6);
}

void TestTodaysPrices::recordsAndFileUnchanged()
{
    ListingFixture f;
    f.generate(130);
    f.open();
    f.records.moveTo(7);
    const QList<CostRecord> before = allRecords(f.records);
    const QByteArray fileBefore = fileHash(f.db.path());
    QVERIFY(!fileBefore.isEmpty());

    {
        PageProducer stored(makePpReport3(), f.pipeline);
        PrintPreview preview(stored);
        preview.useTodaysQuotes(quotesOfTheDay());
        for (int n = 1; n <= preview.pageCount(); ++n)
            preview.goToPage(n);
        QTemporaryDir out;
        QVERIFY(preview.saveCsv(out.filePath(QStringLiteral("a.csv"))));
        QVERIFY(preview.savePdf(out.filePath(QStringLiteral("a.pdf"))));
        preview.useStoredQuotes();
    }

    QCOMPARE(f.records.state(), DataSetState::Browse);
    QCOMPARE(f.records.recNo(), 7);
    QCOMPARE(f.records.pendingCount(), 0);
    const QList<CostRecord> after = allRecords(f.records);
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i)
        QVERIFY2(after.at(i) == before.at(i), qPrintable(QStringLiteral("record %1 changed").arg(i)));
    QCOMPARE(fileHash(f.db.path()), fileBefore);
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT CotacaoOuro FROM calc WHERE Id = 3")).toDouble(), 120.5);
}

void TestTodaysPrices::dialogStartsFromRecordThenFromLastUse()
{
    ListingFixture f;
    f.db.exec(QStringLiteral("INSERT INTO calc (Fornecedor, CotacaoOuro, CotacaoPrata) VALUES ('A', 650.1, 8.2)"));
    f.db.exec(QStringLiteral("INSERT INTO calc (Fornecedor, CotacaoOuro, CotacaoPrata, CotacaoRodio) VALUES "
                             "('B', 687.45, 8.93, 1543.21)"));
    f.open();
    f.records.moveTo(0);
    PageProducer stored(makePpReport3(), f.pipeline);
    PrintPreview preview(stored);

    // The first time: the current record's quotes; its empty rhodium quote
    // leaves that editor empty and OK off.
    bool checked = false;
    whenShown<QuotesDialog>([&checked](QuotesDialog *d) {
        auto *ouro = d->findChild<MoneyEdit *>(QStringLiteral("edtCotacaoOuro"));
        auto *rodio = d->findChild<MoneyEdit *>(QStringLiteral("edtCotacaoRodio"));
        QCOMPARE(ouro->value().value_or(-1), 650.1);
        QVERIFY(!rodio->hasValue());
        QVERIFY(!d->findChild<QPushButton *>(QStringLiteral("btnOk"))->isEnabled());
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("lblData"))->text(),
                 QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        checked = true;
        d->reject();
    });
    preview.chooseTodaysQuotes();
    QVERIFY(checked);
    QVERIFY(!preview.todaysQuotes());

    // After a use: the quotes used last, whatever record is current.
    preview.useTodaysQuotes(TodayQuotes{QDate::currentDate(), 700, 9, 1600});
    checked = false;
    whenShown<QuotesDialog>([&checked](QuotesDialog *d) {
        QCOMPARE(d->quotes().ouro, 700.0);
        QCOMPARE(d->quotes().rodio, 1600.0);
        QCOMPARE(d->findChild<MoneyEdit *>(QStringLiteral("edtCotacaoRodio"))->text(), QStringLiteral("R$ 1.600,00"));
        checked = true;
        d->reject();
    });
    preview.chooseTodaysQuotes();
    QVERIFY(checked);
    QCOMPARE(preview.todaysQuotes()->ouro, 700.0);   // a cancelled dialog changes nothing
}

void TestTodaysPrices::ctrlDTypesQuotesAndEnterAccepts()
{
    ListingFixture f;
    f.generate(3);
    f.open();
    PageProducer stored(makePpReport3(), f.pipeline);
    PrintPreview preview(stored);
    preview.show();
    QApplication::setActiveWindow(&preview);
    QVERIFY(QTest::qWaitForWindowActive(&preview));

    bool typed = false;
    whenShown<QuotesDialog>([&typed](QuotesDialog *d) {
        const struct {
            const char *name;
            const char *text;
        } edits[] = {{"edtCotacaoOuro", "687,45"}, {"edtCotacaoPrata", "8,93"}, {"edtCotacaoRodio", "1543,21"}};
        for (const auto &e : edits) {
            auto *editor = d->findChild<MoneyEdit *>(QLatin1String(e.name));
            editor->setFocus();
            editor->selectAll();
            QTest::keyClicks(editor, QLatin1String(e.text));
        }
        typed = true;
        QTest::keyClick(d->findChild<MoneyEdit *>(QStringLiteral("edtCotacaoRodio")), Qt::Key_Return);
    });
    QTest::keyClick(&preview, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(typed);
    QVERIFY(preview.todaysQuotes());
    QCOMPARE(preview.todaysQuotes()->ouro, 687.45);
    QCOMPARE(preview.todaysQuotes()->prata, 8.93);
    QCOMPARE(preview.todaysQuotes()->rodio, 1543.21);
    QCOMPARE(preview.todaysQuotes()->date, QDate::currentDate());
    QVERIFY(preview.findChild<QToolButton *>(QStringLiteral("btnStoredQuotes"))->isEnabled());
    const std::shared_ptr<const PageModel> page = preview.producer().page(1);
    QCOMPARE(captionItems(*page, TodaysPrices::quotesLine(*preview.todaysQuotes())).size(), 1);
}

void TestTodaysPrices::storedQuotesReturn()
{
    ListingFixture f;
    f.generate(60);
    f.open();
    PageProducer stored(makePpReport3(), f.pipeline);
    PrintPreview preview(stored);
    const QString storedFirst = fieldItems(*stored.page(1), QStringLiteral("VendaOuro")).first()->text;
    QCOMPARE(storedFirst, QStringLiteral("R$ 751,00"));
    auto *btnStored = preview.findChild<QToolButton *>(QStringLiteral("btnStoredQuotes"));
    QVERIFY(!btnStored->isEnabled());

    preview.useTodaysQuotes(quotesOfTheDay());
    preview.goToPage(2);
    QVERIFY(&preview.producer() != &stored);
    QVERIFY(fieldItems(*preview.producer().page(1), QStringLiteral("VendaOuro")).first()->text != storedFirst);

    btnStored->click();
    QVERIFY(!preview.todaysQuotes());
    QCOMPARE(&preview.producer(), &stored);
    QCOMPARE(preview.currentPage(), 2);
    QCOMPARE(preview.pageCount(), 2);
    QCOMPARE(fieldItems(*preview.producer().page(1), QStringLiteral("VendaOuro")).first()->text, storedFirst);
    QVERIFY(captionItems(*preview.producer().page(1), TodaysPrices::quotesLine(quotesOfTheDay())).isEmpty());
    QVERIFY(!btnStored->isEnabled());
}

void TestTodaysPrices::fullListingOffersNoTodaysQuotes()
{
    ListingFixture f;
    f.generate(3);
    f.open();
    PageProducer stored(makePpReport1(), f.pipeline);
    PrintPreview preview(stored);
    preview.show();
    QApplication::setActiveWindow(&preview);
    QVERIFY(QTest::qWaitForWindowActive(&preview));
    QVERIFY(!preview.findChild<QToolButton *>(QStringLiteral("btnTodayQuotes"))->isVisible());
    QVERIFY(preview.findChild<QToolButton *>(QStringLiteral("btnSavePdf"))->isVisible());
    bool shown = false;
    whenShown<QuotesDialog>([&shown](QuotesDialog *d) {
        shown = true;
        d->reject();
    }, 10);
    QTest::keyClick(&preview, Qt::Key_D, Qt::ControlModifier);
    preview.useTodaysQuotes(quotesOfTheDay());
    QTest::qWait(400);
    QVERIFY(!shown);
    QVERIFY(!preview.todaysQuotes());
    QCOMPARE(&preview.producer(), &stored);
}

void TestTodaysPrices::moneyEditParses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");   // NaN: no amount
    const double none = std::nan("");
    QTest::newRow("plain") << "687,45" << 687.45;
    QTest::newRow("money form") << "R$ 1.543,21" << 1543.21;
    QTest::newRow("whole") << "9" << 9.0;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("letters") << "abc" << none;
    QTest::newRow("two commas") << "1,2,3" << none;
}

void TestTodaysPrices::moneyEditParses()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    const std::optional<double> v = MoneyEdit::parse(text, FormatSettings::global());
    if (std::isnan(value))
        QVERIFY(!v);
    else
        QCOMPARE(v.value_or(-1), value);
}

// Each editor says beside it why OK is off; a quote below zero or beyond
// R$ 1.000.000,00 a gram is refused like a text that is no amount.
void TestTodaysPrices::dialogSaysWhyOkIsOff_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("reason");
    const QString none;
    const QString empty = QStringLiteral("Digite um valor, por exemplo 690,00.");
    const QString invalid = QStringLiteral("Valor inválido: digite só o número, por exemplo 690,00.");
    const QString negative = QStringLiteral("A cotação não pode ser negativa.");
    const QString tooHigh = QStringLiteral("Valor alto demais: o máximo é R$\u00a01.000.000,00 por grama.");
    QTest::newRow("a quote") << "8,93" << true << none;
    QTest::newRow("money form") << "R$ 1.543,21" << true << none;
    QTest::newRow("zero") << "0" << true << none;
    QTest::newRow("minus zero") << "-0" << true << none;
    QTest::newRow("the largest") << "1.000.000,00" << true << none;
    QTest::newRow("empty") << "" << false << empty;
    QTest::newRow("spaces") << "   " << false << empty;
    QTest::newRow("letters") << "abc" << false << invalid;
    QTest::newRow("two commas") << "1,2,3" << false << invalid;
    QTest::newRow("beyond any double") << "1e309" << false << invalid;
    QTest::newRow("1e308") << "1e308" << false << tooHigh;
    QTest::newRow("a cent too much") << "1000000,01" << false << tooHigh;
    QTest::newRow("negative") << "-8,93" << false << negative;
    QTest::newRow("a negative cent") << "-0,01" << false << negative;
}

void TestTodaysPrices::dialogSaysWhyOkIsOff()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, reason);
    QuotesDialog d(quotesOfTheDay());
    d.show();
    QApplication::setActiveWindow(&d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
    auto *okButton = d.findChild<QPushButton *>(QStringLiteral("btnOk"));
    QVERIFY(okButton->isEnabled());

    auto *prata = d.findChild<MoneyEdit *>(QStringLiteral("edtCotacaoPrata"));
    auto *why = d.findChild<QLabel *>(QStringLiteral("lblMotivoPrata"));
    QTest::keyClick(&d, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), prata);
    QTest::keyClick(prata, Qt::Key_Backspace);   // the whole amount is selected
    QTest::keyClicks(prata, typed);
    QTest::keyClick(prata, Qt::Key_Tab);   // leave it: the text shown is what it takes

    QCOMPARE(okButton->isEnabled(), ok);
    QCOMPARE(why->text(), reason);
    for (const char *other : {"lblMotivoOuro", "lblMotivoRodio"})
        QCOMPARE(d.findChild<QLabel *>(QLatin1String(other))->text(), QString());
    // Beside its editor, in full.
    QVERIFY(why->isVisible());
    const QRect editorBox(prata->mapTo(&d, QPoint(0, 0)), prata->size());
    const QRect whyBox(why->mapTo(&d, QPoint(0, 0)), why->size());
    QVERIFY(whyBox.left() > editorBox.right());
    QVERIFY(whyBox.top() < editorBox.bottom() && whyBox.bottom() > editorBox.top());
    QVERIFY(whyBox.right() <= d.width());
    if (!reason.isEmpty()) {
        QVERIFY(why->heightForWidth(why->width()) <= why->height());
        QCOMPARE(prata->text(), typed);   // a refused text stays as typed
    }

    // Enter takes the quotes only when OK is on.
    QTest::keyClick(prata, Qt::Key_Return);
    QCOMPARE(d.isVisible(), !ok);
    if (ok)
        QCOMPARE(d.result(), int(QDialog::Accepted));
}

// The quotes line above the titles is never cut at the page's edge: the
// largest quotes the dialog takes fit the printable width, a line that
// still would not is set smaller, and the usual line keeps its size.
void TestTodaysPrices::quotesLineStaysWhole_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("shrunk");
    const QDate longest(2026, 12, 28);
    QTest::newRow("the day's quotes") << TodaysPrices::quotesLine(quotesOfTheDay()) << false;
    QTest::newRow("R$ 999.999,99 each")
        << TodaysPrices::quotesLine(TodayQuotes{longest, 999999.99, 999999.99, 999999.99}) << false;
    QTest::newRow("the largest taken")
        << TodaysPrices::quotesLine(
               TodayQuotes{longest, QuotesDialog::MaximumQuote, QuotesDialog::MaximumQuote, QuotesDialog::MaximumQuote})
        << false;
    QTest::newRow("longer than the page")
        << TodaysPrices::quotesLine(TodayQuotes{longest, 999999.99, 999999.99, 999999.99})
               + QStringLiteral(" · Paládio R$ 999.999,99 · Platina R$ 999.999,99")
        << true;
}

void TestTodaysPrices::quotesLineStaysWhole()
{
    QFETCH(QString, line);
    QFETCH(bool, shrunk);
    ListingFixture f;
    f.generate(3);
    f.open();
    const ReportDefinition def = TodaysPrices::withQuotesLine(makePpReport3(), line);
    PageProducer producer(def, f.pipeline);
    producer.start();
    const std::shared_ptr<const PageModel> page = producer.page(1);
    const QList<const PlacedItem *> items = captionItems(*page, line);
    QCOMPARE(items.size(), 1);
    const PlacedItem &item = *items.first();
    const FontSpec &face = page->fonts.at(item.font);

    // The text's width on paper, from the face's own advances at a large size.
    QFont font(PagePainter::family(face.face));
    font.setPixelSize(2000);
    font.setBold(face.bold);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    const double width = QFontMetricsF(font).horizontalAdvance(line) / 2000 * face.pointSize * 25400 / 72;
    QVERIFY2(width <= item.box.width(), qPrintable(QStringLiteral("%1 > %2").arg(width).arg(item.box.width())));
    QVERIFY(item.box.left() >= def.page.marginLeft);
    QVERIFY(item.box.right() <= def.page.paperWidth - def.page.marginRight);
    if (shrunk) {
        QVERIFY(face.pointSize < 8);
        QVERIFY(face.pointSize >= 6);
        QVERIFY(width >= item.box.width() * 0.97);   // no smaller than it needs
    } else {
        QCOMPARE(face.pointSize, 8.0);
    }
}

QTEST_MAIN(TestTodaysPrices)
#include "tst_todaysprices.moc"
