// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog of today's quotes: where its figures start from, typing them,
// quotes that return, and why OK is off.

#include "tests/reports/TodaysPricesTest.h"

// Each private slot is a QTest test function; the _data slots give the rows that their partner
// slots read with QFETCH.
class TestQuotesDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // init runs before every test function, so each test, such as the first-use case below, starts
    // from the state that TodaysPrices::forget leaves.
    void init() { TodaysPrices::forget(); }
    void dialogStartsFromRecordThenFromLastUse();
    void ctrlDTypesQuotesAndEnterAccepts();
    void storedQuotesReturn();
    void moneyEditParses_data();
    void moneyEditParses();
    void dialogSaysWhyOkIsOff_data();
    void dialogSaysWhyOkIsOff();
};

void TestQuotesDialog::initTestCase()
{
    // The money texts and parsing below use a comma for decimals and a dot for thousands under
    // these settings.
    FormatSettings::setGlobal(FormatSettings::brazilian());
}

void TestQuotesDialog::dialogStartsFromRecordThenFromLastUse()
{
    ListingFixture f;
    // Record A has no rhodium quote, so its CotacaoRodio column is left empty.
    f.db.exec(QStringLiteral("INSERT INTO calc (Fornecedor, CotacaoOuro, CotacaoPrata) VALUES ('A', 650.1, 8.2)"));
    f.db.exec(QStringLiteral("INSERT INTO calc (Fornecedor, CotacaoOuro, CotacaoPrata, CotacaoRodio) VALUES "
                             "('B', 687.45, 8.93, 1543.21)"));
    f.open();
    // Record A, with the missing rhodium quote, is current when the dialog first opens.
    f.records.moveTo(0);
    // The preview starts on the producer built from the quotes stored in the records.
    PageProducer stored(makePpReport3(), f.pipeline);
    PrintPreview preview(stored);

    // The first time: the current record's quotes; its empty rhodium quote
    // leaves that editor empty and OK off.
    bool checked = false;
    whenShown<QuotesDialog>([&checked](QuotesDialog *d) {
        auto *ouro = d->findChild<MoneyEdit *>(QStringLiteral("edtCotacaoOuro"));
        auto *rodio = d->findChild<MoneyEdit *>(QStringLiteral("edtCotacaoRodio"));
        // value_or(-1) turns a missing value into a failed comparison instead of an exception.
        QCOMPARE(ouro->value().value_or(-1), 650.1);
        QVERIFY(!rodio->hasValue());
        // One empty editor is enough to keep OK off.
        QVERIFY(!d->findChild<QPushButton *>(QStringLiteral("btnOk"))->isEnabled());
        // The date label shows today's date as day/month/year.
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("lblData"))->text(),
                 QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        checked = true;
        // Rejecting the dialog makes chooseTodaysQuotes return without putting any quotes to use,
        // which the next check confirms.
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
        // The editor shows the amount in money form, with a dot for thousands and a comma for
        // decimals.
        QCOMPARE(d->findChild<MoneyEdit *>(QStringLiteral("edtCotacaoRodio"))->text(), QStringLiteral("R$ 1.600,00"));
        checked = true;
        d->reject();
    });
    preview.chooseTodaysQuotes();
    QVERIFY(checked);
    QCOMPARE(preview.todaysQuotes()->ouro, 700.0); // a cancelled dialog changes nothing
}

void TestQuotesDialog::ctrlDTypesQuotesAndEnterAccepts()
{
    ListingFixture f;
    f.generate(3);
    f.open();
    PageProducer stored(makePpReport3(), f.pipeline);
    PrintPreview preview(stored);
    preview.show();
    // The preview must be the active window for Ctrl+D to reach it; qWaitForWindowActive waits
    // until it is.
    QApplication::setActiveWindow(&preview);
    QVERIFY(QTest::qWaitForWindowActive(&preview));

    bool typed = false;
    whenShown<QuotesDialog>([&typed](QuotesDialog *d) {
        // The editor names and the texts typed into them, with the decimal comma that the
        // Brazilian settings expect.
        const struct {
            const char *name;
            const char *text;
        } edits[] = {{"edtCotacaoOuro", "687,45"}, {"edtCotacaoPrata", "8,93"}, {"edtCotacaoRodio", "1543,21"}};
        for (const auto &e : edits) {
            auto *editor = d->findChild<MoneyEdit *>(QLatin1String(e.name));
            editor->setFocus();
            // The whole text is selected so that the typed digits replace the value already there.
            editor->selectAll();
            QTest::keyClicks(editor, QLatin1String(e.text));
        }
        typed = true;
        // With all three editors holding valid quotes, OK is on and Return in the last editor
        // accepts the dialog.
        QTest::keyClick(d->findChild<MoneyEdit *>(QStringLiteral("edtCotacaoRodio")), Qt::Key_Return);
    });
    // Ctrl+D opens the quotes dialog; the handler above fills it in and accepts it before keyClick
    // returns.
    QTest::keyClick(&preview, Qt::Key_D, Qt::ControlModifier);
    QVERIFY(typed);
    QVERIFY(preview.todaysQuotes());
    QCOMPARE(preview.todaysQuotes()->ouro, 687.45);
    QCOMPARE(preview.todaysQuotes()->prata, 8.93);
    QCOMPARE(preview.todaysQuotes()->rodio, 1543.21);
    QCOMPARE(preview.todaysQuotes()->date, QDate::currentDate());
    // Once today's quotes are in use, the stored quotes button is on so the user can go back to
    // them.
    QVERIFY(preview.findChild<QToolButton *>(QStringLiteral("btnStoredQuotes"))->isEnabled());
    // Page 1 produced with today's quotes carries exactly one caption holding their quotes line.
    const std::shared_ptr<const PageModel> page = preview.producer().page(1);
    QCOMPARE(captionItems(*page, TodaysPrices::quotesLine(*preview.todaysQuotes())).size(), 1);
}

void TestQuotesDialog::storedQuotesReturn()
{
    ListingFixture f;
    f.generate(60);
    f.open();
    PageProducer stored(makePpReport3(), f.pipeline);
    PrintPreview preview(stored);
    // The first sale price in gold on stored page 1 is kept to check that the return to stored
    // quotes gives back the same figures.
    const QString storedFirst = fieldItems(*stored.page(1), QStringLiteral("VendaOuro")).first()->text;
    QCOMPARE(storedFirst, QStringLiteral("R$ 751,00"));
    auto *btnStored = preview.findChild<QToolButton *>(QStringLiteral("btnStoredQuotes"));
    // The button is off while the stored quotes are already shown.
    QVERIFY(!btnStored->isEnabled());

    // The preview is moved to page 2 after switching to today's quotes, to check that the page
    // stays put when the stored quotes return.
    preview.useTodaysQuotes(quotesOfTheDay());
    preview.goToPage(2);
    // Using today's quotes puts a different producer in place, whose prices differ from the stored
    // ones.
    QVERIFY(&preview.producer() != &stored);
    QVERIFY(fieldItems(*preview.producer().page(1), QStringLiteral("VendaOuro")).first()->text != storedFirst);

    // The click must give back the very same stored producer object, keep page 2, and show 2 pages
    // for 60 portrait records at 51 a page.
    btnStored->click();
    QVERIFY(!preview.todaysQuotes());
    QCOMPARE(&preview.producer(), &stored);
    QCOMPARE(preview.currentPage(), 2);
    QCOMPARE(preview.pageCount(), 2);
    QCOMPARE(fieldItems(*preview.producer().page(1), QStringLiteral("VendaOuro")).first()->text, storedFirst);
    // Stored pages carry no quotes line, and the button is off again.
    QVERIFY(captionItems(*preview.producer().page(1), TodaysPrices::quotesLine(quotesOfTheDay())).isEmpty());
    QVERIFY(!btnStored->isEnabled());
}

void TestQuotesDialog::moneyEditParses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value"); // NaN: no amount
    // A double column cannot be left empty, so NaN marks the rows whose text must not parse.
    const double none = std::nan("");
    QTest::newRow("plain") << "687,45" << 687.45;
    QTest::newRow("money form") << "R$ 1.543,21" << 1543.21;
    QTest::newRow("whole") << "9" << 9.0;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("letters") << "abc" << none;
    QTest::newRow("two commas") << "1,2,3" << none;
}

void TestQuotesDialog::moneyEditParses()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    // Parsing uses the global format settings set in initTestCase.
    const std::optional<double> v = MoneyEdit::parse(text, FormatSettings::global());
    // NaN never compares equal, even to itself, so the no-amount rows are checked with isnan
    // instead of QCOMPARE.
    if (std::isnan(value))
        QVERIFY(!v);
    else
        QCOMPARE(v.value_or(-1), value);
}

// Each editor says beside it why OK is off; a quote below zero or beyond
// R$ 1.000.000,00 a gram is refused like a text that is no amount.
void TestQuotesDialog::dialogSaysWhyOkIsOff_data()
{
    // Each row is the text typed into the silver editor, whether OK should then be on, and the
    // reason expected beside that editor.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("reason");
    // An empty reason means the label must be empty when the amount is taken.
    const QString none;
    const QString empty = QStringLiteral("Digite um valor, por exemplo 690,00.");
    const QString invalid = QStringLiteral("Valor inválido: digite só o número, por exemplo 690,00.");
    const QString negative = QStringLiteral("A cotação não pode ser negativa.");
    // The reason uses a non-breaking space after R$, and the label text is compared character by
    // character.
    const QString tooHigh = QStringLiteral("Valor alto demais: o máximo é R$\u00a01.000.000,00 por grama.");
    QTest::newRow("a quote") << "8,93" << true << none;
    QTest::newRow("money form") << "R$ 1.543,21" << true << none;
    QTest::newRow("zero") << "0" << true << none;
    // Minus zero counts as zero and is not refused as negative.
    QTest::newRow("minus zero") << "-0" << true << none;
    QTest::newRow("the largest") << "1.000.000,00" << true << none;
    QTest::newRow("empty") << "" << false << empty;
    QTest::newRow("spaces") << "   " << false << empty;
    QTest::newRow("letters") << "abc" << false << invalid;
    QTest::newRow("two commas") << "1,2,3" << false << invalid;
    // 1e309 does not fit in a double, so it is refused as no amount; 1e308 parses and is refused
    // only for being above the limit.
    QTest::newRow("beyond any double") << "1e309" << false << invalid;
    QTest::newRow("1e308") << "1e308" << false << tooHigh;
    // 1.000.000,00 is the largest amount taken, so one cent more is refused.
    QTest::newRow("a cent too much") << "1000000,01" << false << tooHigh;
    QTest::newRow("negative") << "-8,93" << false << negative;
    QTest::newRow("a negative cent") << "-0,01" << false << negative;
}

void TestQuotesDialog::dialogSaysWhyOkIsOff()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, reason);
    // The dialog starts with a full set of valid quotes, so OK is on before anything is typed.
    QuotesDialog d(quotesOfTheDay());
    d.show();
    QApplication::setActiveWindow(&d);
    QVERIFY(QTest::qWaitForWindowActive(&d));
    auto *okButton = d.findChild<QPushButton *>(QStringLiteral("btnOk"));
    QVERIFY(okButton->isEnabled());

    auto *prata = d.findChild<MoneyEdit *>(QStringLiteral("edtCotacaoPrata"));
    auto *why = d.findChild<QLabel *>(QStringLiteral("lblMotivoPrata"));
    // A Tab from the dialog's starting focus must land on the silver editor.
    QTest::keyClick(&d, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), prata);
    QTest::keyClick(prata, Qt::Key_Backspace); // the whole amount is selected
    QTest::keyClicks(prata, typed);
    QTest::keyClick(prata, Qt::Key_Tab); // leave it: the text shown is what it takes

    QCOMPARE(okButton->isEnabled(), ok);
    QCOMPARE(why->text(), reason);
    // Each editor has its own reason label, so the gold and rhodium labels stay empty.
    for (const char *other : {"lblMotivoOuro", "lblMotivoRodio"})
        QCOMPARE(d.findChild<QLabel *>(QLatin1String(other))->text(), QString());
    // Beside its editor, in full.
    QVERIFY(why->isVisible());
    // The editor and the label are mapped into dialog coordinates. The label must start to the
    // right of the editor, overlap it vertically and end inside the dialog.
    const QRect editorBox(prata->mapTo(&d, QPoint(0, 0)), prata->size());
    const QRect whyBox(why->mapTo(&d, QPoint(0, 0)), why->size());
    QVERIFY(whyBox.left() > editorBox.right());
    QVERIFY(whyBox.top() < editorBox.bottom() && whyBox.bottom() > editorBox.top());
    QVERIFY(whyBox.right() <= d.width());
    if (!reason.isEmpty()) {
        // heightForWidth no greater than the label's height means the wrapped reason fits without
        // being cut off.
        QVERIFY(why->heightForWidth(why->width()) <= why->height());
        QCOMPARE(prata->text(), typed); // a refused text stays as typed
    }

    // Enter takes the quotes only when OK is on.
    QTest::keyClick(prata, Qt::Key_Return);
    // Return closes the dialog, with an accepted result, only when OK is on; otherwise the dialog
    // stays open.
    QCOMPARE(d.isVisible(), !ok);
    if (ok)
        QCOMPARE(d.result(), int(QDialog::Accepted));
}

QTEST_MAIN(TestQuotesDialog)
#include "tst_quotesdialog.moc"
