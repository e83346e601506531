// SPDX-License-Identifier: GPL-3.0-or-later
// The cost window, driven the way the user drives it: typing figures and dates
// into its editors, the recalculation that follows, and saving.

#include "tests/ui/CalcWindowTest.h"

// Drives the cost window through real key and mouse events and checks three things: the text in
// its editors, the state and fields of its data set (`rs()`), and the rows that end up in the calc
// table. Each test starts from a fresh `CalcWindowFixture`, made in `init`. The fixture seeds the
// database, opens the window, collects the message boxes the window would show and answers SQL
// queries. Recalculation is checked at two moments: on each keystroke, which still uses the stored
// inputs, and when a value is passed on with Tab, Return or Ctrl+S. Saving is checked through the
// rows read back from the file.
class TestFrmCalc : public CalcWindowTest {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function, so no test sees another's records, window or
    // collected messages.
    void init()
    {
        fx = std::make_unique<CalcWindowFixture>();
    }

    void cleanup()
    {
        // The window is released before `fx`, the fixture that opened it and holds its database.
        win.reset();
        fx.reset();
    }

    // The typical request: open, Insert with the carry-over, type weight
    // and price, Ctrl+S, and the row in the file with the computed costs.
    void typicalRequest()
    {
        openOnExample();
        // The window opens with the focus on the supplier and its text selected, so typing
        // replaces it rather than appending.
        QCOMPARE(focusedName(), QStringLiteral("edtFornecedor"));
        QCOMPARE(editor("edtFornecedor")->selectedText(), QStringLiteral("ABC"));

        // Insert carries supplier, date and gold quote over from the current record and leaves
        // reference and weight empty.
        typeKey(Qt::Key_Insert);
        QCOMPARE(rs()->state(), DataSetState::Insert);
        QCOMPARE(editor("edtFornecedor")->text(), QStringLiteral("ABC"));
        QCOMPARE(editor("edtDataCad")->text(), QStringLiteral("01/02/2013"));
        QCOMPARE(editor("edtCotacaoOuro")->text(), QStringLiteral("R$ 100,00"));
        QCOMPARE(editor("edtReferencia")->text(), QString());
        QCOMPARE(editor("edtPesoPeca")->text(), QString());
        // The carried quotes and parameters are computed with weight 0.
        QCOMPARE(editor("edtCustoOuro")->text(), QStringLiteral("R$ 0,00"));
        QCOMPARE(editor("edtPrecoPrata")->text(), QStringLiteral("R$ 0,00"));

        // Eight Tabs from the supplier reach the weight editor, so this count changes if the tab
        // order does.
        for (int i = 0; i < 8; ++i)
            typeKey(Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("edtPesoPeca"));
        typeText(QStringLiteral("2"));
        typeKey(Qt::Key_Tab);
        // Passing weight 2 with no price yet gives a gold cost of 160; the 10 typed as price then
        // raises it to 170.
        QCOMPARE(editor("edtCustoOuro")->text(), QStringLiteral("R$ 160,00"));
        QCOMPARE(focusedName(), QStringLiteral("edtPrecoPeca"));
        typeText(QStringLiteral("10"));
        typeKey(Qt::Key_Return);
        // Return passes the price but, unlike Tab, leaves the focus on the same editor.
        QCOMPARE(focusedName(), QStringLiteral("edtPrecoPeca"));
        QCOMPARE(editor("edtCustoOuro")->text(), QStringLiteral("R$ 170,00"));
        // The gold sale is 340, twice the 170 cost, matching the MargemLucro of 2 checked in the
        // stored row below.
        QCOMPARE(editor("edtPrecoOuro")->text(), QStringLiteral("R$ 340,00"));

        typeKey(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(rs()->state(), DataSetState::Browse);
        QVERIFY(fx->messages.isEmpty());
        // Two rows means the example row plus the new one, which the queries below find under Id
        // 4.
        QCOMPARE(fx->scalar(QStringLiteral("SELECT count(*) FROM calc")).toInt(), 2);
        const QString row = QStringLiteral("SELECT %1 FROM calc WHERE Id = 4");
        QCOMPARE(fx->scalar(row.arg(QStringLiteral("Fornecedor"))).toString(), QStringLiteral("ABC"));
        QCOMPARE(fx->scalar(row.arg(QStringLiteral("DataCad"))).toString(), QStringLiteral("2013-02-01"));
        QVERIFY(fx->scalar(row.arg(QStringLiteral("Referencia"))).isNull());
        // The two fields never typed are stored as NULL, not as zero.
        QVERIFY(fx->scalar(row.arg(QStringLiteral("ValorAdicional"))).isNull());
        // The costs are compared with `near` because they are stored as floating point, for
        // example 11.8 and 23.6 for silver.
        const struct {
            const char *column;
            double value;
        } expected[] = {{"PesoPeca", 2}, {"PrecoPeca", 10}, {"CotacaoOuro", 100}, {"MargemLucro", 2}, {"CustoOuro", 170}, {"VendaOuro", 340}, {"CustoPrata", 11.8}, {"VendaPrata", 23.6}, {"CustoRodio", 10.5}, {"VendaRodio", 21}};
        for (const auto &e : expected) {
            const double stored = fx->scalar(row.arg(QLatin1String(e.column))).toDouble();
            QVERIFY2(near(stored, e.value), e.column);
        }
    }

    // The rules of the numeric editor, typed into "Peso da Peça" of a
    // stored record and passed on with Tab.
    void numericInput_data()
    {
        QTest::addColumn<QVariant>("initial");
        QTest::addColumn<QTestEventList>("keys");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("passed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");

        // One event list is reused for every row: each `newRow` streams a copy, and `clear`
        // empties it before the next row's keys.
        QTestEventList keys;
        keys.addKeyClicks(QStringLiteral("3,25"));
        // Columns in order: stored weight (null gives NULL), keys, text while typing, value passed
        // to the record, text after Tab, and expected error message.
        QTest::newRow("3,25 then Tab stores 3.25") << QVariant(2.0) << keys << "3,25" << QVariant(3.25) << "3,25"
                                                   << "";
        keys.clear();
        keys.addKeyClicks(QStringLiteral("12,345"));
        // The key for the third decimal is dropped, so 12,345 becomes 12,34.
        QTest::newRow("a third decimal is refused") << QVariant() << keys << "12,34" << QVariant(12.34) << "12,34"
                                                    << "";
        keys.clear();
        keys.addKeyClicks(QStringLiteral("1.5"));
        QTest::newRow("'.' types ','") << QVariant() << keys << "1,5" << QVariant(1.5) << "1,50"
                                       << "";
        keys.clear();
        keys.addKeyClicks(QStringLiteral("7a b$8"));
        QTest::newRow("letters, blanks and signs are refused") << QVariant() << keys << "78" << QVariant(78.0) << "78,00"
                                                               << "";
        keys.clear();
        keys.addKeyClicks(QStringLiteral("1e5"));
        QTest::newRow("an 'e' that makes no number is refused") << QVariant() << keys << "15" << QVariant(15.0) << "15,00"
                                                                << "";
        keys.clear();
        keys.addKeyClicks(QStringLiteral("1.000,5"));
        // With '.' typed as ',', the second separator and every key after it is dropped, leaving
        // 1,00.
        QTest::newRow("no grouping can be typed") << QVariant() << keys << "1,00" << QVariant(1.0) << "1,00"
                                                  << "";
        keys.clear();
        keys.addKeyClicks(QStringLiteral("-3"));
        // The editor is entered with its whole text selected, so a leading '-' replaces the stored
        // 12 instead of being refused mid-number.
        QTest::newRow("'-' over the selected text") << QVariant(12.0) << keys << "-3" << QVariant(-3.0) << "-3,00"
                                                    << "";
        keys.clear();
        keys.addKeyClicks(QStringLiteral("--4"));
        QTest::newRow("a second '-' is refused") << QVariant() << keys << "-4" << QVariant(-4.0) << "-4,00"
                                                 << "";
        keys.clear();
        keys.addKeyClick(Qt::Key_Delete);
        QTest::newRow("an empty text clears the field") << QVariant(2.0) << keys << "" << QVariant() << ""
                                                        << "";
        keys.clear();
        keys.addKeyClick(Qt::Key_End);
        keys.addKeyClick(Qt::Key_Backspace);
        // End and Backspace leave only the sign; Tab then raises InvalidNumber, and the record
        // keeps -5.
        QTest::newRow("a lone '-' is refused on Tab") << QVariant(-5.0) << keys << "-" << QVariant(-5.0) << "-" << InvalidNumber;
        keys.clear();
        keys.addKeyClick(Qt::Key_End);
        keys.addKeyClicks(QStringLiteral("e3"));
        keys.addKeyClick(Qt::Key_Backspace);
        QTest::newRow("a number ending in 'e' is refused on Tab") << QVariant(2.0) << keys << "2" << QVariant(2.0) << "2,00"
                                                                  << "";
    }

    void numericInput()
    {
        QFETCH(QVariant, initial);
        QFETCH(QTestEventList, keys);
        QFETCH(QString, typed);
        QFETCH(QVariant, passed);
        QFETCH(QString, shown);
        QFETCH(QString, message);

        fx->seed();
        // `initial.toString()` gives the SQL literal, for example "2" for 2.0, and a null initial
        // stores NULL.
        fx->insertRow(QStringLiteral("Fornecedor, PesoPeca"),
                      QStringLiteral("'ABC', %1").arg(initial.isNull() ? QStringLiteral("NULL") : initial.toString()));
        win = fx->openWindow();
        enter("edtPesoPeca");
        QLineEdit *peso = editor("edtPesoPeca");
        keys.simulate(peso);
        QCOMPARE(peso->text(), typed);

        typeKey(Qt::Key_Tab);
        if (message.isEmpty()) {
            QCOMPARE(focusedName(), QStringLiteral("edtPrecoPeca"));
            // Pending events are processed so that a message the Tab queued would have arrived
            // before the check that none did.
            QCoreApplication::processEvents();
            QVERIFY(fx->messages.isEmpty());
        } else {
            // `QTRY_COMPARE` waits because the error box may come later through the event loop.
            QTRY_COMPARE(fx->messages.size(), 1);
            QCOMPARE(fx->messages.first().text, message);
            QCOMPARE(fx->messages.first().icon, MessageIcon::Error);
            QCOMPARE(focusedName(), QStringLiteral("edtPesoPeca"));
            // After a refusal the focus stays on the weight with the whole text selected, ready to
            // be typed over.
            QCOMPARE(peso->selectedText(), peso->text());
        }
        QCOMPARE(peso->text(), shown);
        // Null-ness is compared on its own, because an empty text must clear the field rather than
        // store 0.
        QCOMPARE(rs()->isNull(Field::PesoPeca), passed.isNull());
        if (!passed.isNull())
            QVERIFY(near(rs()->asFloat(Field::PesoPeca), passed.toDouble()));
    }

    // A passed value recalculates at once; a value still being typed does not.
    void passedValueRecalculates()
    {
        openOnExample();
        enter("edtPesoPeca");
        typeText(QStringLiteral("3,25"));
        QCOMPARE(rs()->state(), DataSetState::Edit);
        // While 3,25 is only typed, the record is already in Edit but the gold cost still shows
        // 175, the value computed from the stored weight.
        QCOMPARE(editor("edtCustoOuro")->text(), QStringLiteral("R$ 175,00"));
        typeKey(Qt::Key_Tab);
        QVERIFY(near(rs()->asFloat(Field::PesoPeca), 3.25));
        // After Tab the weight 3.25 is used, and the gold cost rises from 175 to 275.
        QVERIFY(near(rs()->asFloat(Field::CustoOuro), 275));
        QVERIFY(near(rs()->asFloat(Field::VendaRodio), 31.625));
        QCOMPARE(editor("edtCustoOuro")->text(), QStringLiteral("R$ 275,00"));
        QCOMPARE(editor("edtPrecoPrata")->text(), QStringLiteral("R$ 35,85"));
        QCOMPARE(editor("edtPesoPeca")->text(), QStringLiteral("3,25"));
    }

    // A keystroke in an input editor recalculates at once, so the record
    // counts as changed even when the user restores the old text: Insert
    // saves it, with the costs that follow from its inputs, before the new
    // record begins.
    void keystrokeRecalculatesAndInsertSaves()
    {
        fx->seed();
        // The example row is stored with a gold cost of 1 instead of 175, so the editor shows R$
        // 1,00 until something recalculates it.
        fx->insertRow(ExampleColumns, QString(ExampleValues).replace(QStringLiteral("175, 16.8"), QStringLiteral("1, 16.8")));
        win = fx->openWindow();
        QCOMPARE(editor("edtCustoOuro")->text(), QStringLiteral("R$ 1,00"));
        enter("edtPesoPeca");
        typeText(QStringLiteral("3"));
        typeKey(Qt::Key_Backspace);
        typeText(QStringLiteral("2"));
        // The text is back at the stored weight, yet the keystrokes have already recalculated the
        // cost to 175.
        QCOMPARE(editor("edtCustoOuro")->text(), QStringLiteral("R$ 175,00"));
        typeKey(Qt::Key_Insert);
        QCOMPARE(rs()->state(), DataSetState::Insert);
        // Insert saved the edited example row, Id 3, with the recalculated cost before starting
        // the new record.
        QCOMPARE(fx->scalar(QStringLiteral("SELECT CustoOuro FROM calc WHERE Id = 3")).toDouble(), 175.0);
        QCOMPARE(fx->scalar(QStringLiteral("SELECT PesoPeca FROM calc WHERE Id = 3")).toDouble(), 2.0);
    }

    // Ctrl+S with the cursor still in the editor stores the typed value and
    // the costs computed with it.
    void saveWhileTyping()
    {
        openOnExample();
        enter("edtPesoPeca");
        typeText(QStringLiteral("3,25"));
        typeKey(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(rs()->state(), DataSetState::Browse);
        // The save leaves the focus in the weight editor where the user was typing.
        QCOMPARE(focusedName(), QStringLiteral("edtPesoPeca"));
        const QString row = QStringLiteral("SELECT %1 FROM calc WHERE Id = 3");
        QVERIFY(near(fx->scalar(row.arg(QStringLiteral("PesoPeca"))).toDouble(), 3.25));
        QVERIFY(near(fx->scalar(row.arg(QStringLiteral("CustoOuro"))).toDouble(), 275));
        QVERIFY(near(fx->scalar(row.arg(QStringLiteral("VendaOuro"))).toDouble(), 550));
        // Silver and rhodium costs are checked as well, because Ctrl+S must recalculate all of
        // them from the typed weight before writing.
        QVERIFY(near(fx->scalar(row.arg(QStringLiteral("CustoPrata"))).toDouble(), 17.925));
        QVERIFY(near(fx->scalar(row.arg(QStringLiteral("CustoRodio"))).toDouble(), 15.8125));
    }

    // A refused text stops the save: nothing is written, the record stays in
    // its editing state, and the focus is back on the text.
    void refusedTextStopsTheSave()
    {
        openOnExample();
        enter("edtMargemLucro");
        typeText(QStringLiteral("-"));
        typeKey(Qt::Key_S, Qt::ControlModifier);
        // The InvalidNumber box appears at once, and the save it interrupted writes nothing.
        QCOMPARE(fx->messages.size(), 1);
        QCOMPARE(fx->messages.first().text, InvalidNumber);
        QCOMPARE(rs()->state(), DataSetState::Edit);
        QCOMPARE(focusedName(), QStringLiteral("edtMargemLucro"));
        QCOMPARE(editor("edtMargemLucro")->selectedText(), QStringLiteral("-"));
        // The file still holds the old margin of 2.
        QCOMPARE(fx->scalar(QStringLiteral("SELECT MargemLucro FROM calc")).toDouble(), 2.0);
        // Esc after the message closes the window and drops the record.
        typeKey(Qt::Key_Escape);
        QVERIFY(!win->isVisible());
        // Closing the window with Esc raises no second box.
        QCOMPARE(fx->messages.size(), 1);
    }

    void dateInput_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("passed");
        QTest::addColumn<QString>("message");

        // Columns in order: typed keys, resulting text, date the record holds after Tab, and
        // expected error message.
        QTest::newRow("digits take the separators along") << "05032013"
                                                          << "05/03/2013" << QDate(2013, 3, 5) << "";
        QTest::newRow("a typed separator is kept") << "5/3/2013"
                                                   << "5/3/2013" << QDate(2013, 3, 5) << "";
        // Letters are dropped, and digits beyond the eight a date needs are refused, so
        // 1a2034x56789 becomes 12/03/4567.
        QTest::newRow("letters and extra digits are refused") << "1a2034x56789"
                                                              << "12/03/4567" << QDate(4567, 3, 12) << "";
        QTest::newRow("a date that does not exist") << "31022013"
                                                    << "31/02/2013" << QDate(2013, 2, 1)
                                                    << QStringLiteral("Data Inválida.");
    }

    void dateInput()
    {
        QFETCH(QString, keys);
        QFETCH(QString, typed);
        QFETCH(QDate, passed);
        QFETCH(QString, message);

        openOnExample();
        enter("edtDataCad");
        // Entering the editor selects the stored date, so the typed keys replace it.
        QCOMPARE(editor("edtDataCad")->selectedText(), QStringLiteral("01/02/2013"));
        typeText(keys);
        QCOMPARE(editor("edtDataCad")->text(), typed);
        typeKey(Qt::Key_Tab);
        if (message.isEmpty()) {
            QCOMPARE(focusedName(), QStringLiteral("edtCotacaoOuro"));
        } else {
            QTRY_COMPARE(fx->messages.size(), 1);
            QCOMPARE(fx->messages.first().text, message);
            QCOMPARE(focusedName(), QStringLiteral("edtDataCad"));
            QCOMPARE(editor("edtDataCad")->selectedText(), typed);
        }
        // The record's date is checked in both cases: the new date after a pass, the old one after
        // a refusal.
        QCOMPARE(rs()->asDate(), passed);
    }

    // "Limpar" and "Hoje" in the drop-down calendar.
    void calendarButtons()
    {
        openOnExample();
        enter("edtDataCad");
        auto *date = win->findChild<DateEdit *>(QStringLiteral("edtDataCad"));
        date->showCalendar();
        CalendarPopup *popup = date->calendarPopup();
        QVERIFY(popup && popup->isVisible());
        QCOMPARE(popup->calendar()->selectedDate(), QDate(2013, 2, 1));
        // "Limpar" empties the editor and closes the calendar, but does not change the record's
        // date.
        QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("btnLimpar")), Qt::LeftButton);
        QVERIFY(!popup->isVisible());
        QCOMPARE(date->text(), QString());
        QCOMPARE(rs()->state(), DataSetState::Edit);
        QCOMPARE(rs()->asDate(), QDate(2013, 2, 1)); // not passed yet
        // Ctrl+S passes the empty text, and the file stores DataCad as NULL.
        typeKey(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(fx->scalar(QStringLiteral("SELECT DataCad FROM calc")).isNull());

        date->showCalendar();
        QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("btnHoje")), Qt::LeftButton);
        // "Hoje" writes today's date in the dd/MM/yyyy form the editor uses.
        QCOMPARE(date->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        // Return passes it, and the record then holds today.
        typeKey(Qt::Key_Return);
        QCOMPARE(rs()->asDate(), QDate::currentDate());
    }
};

// Builds the test program's `main`, which runs every private slot as a test, with `init` and
// `cleanup` around each one.
QTEST_MAIN(TestFrmCalc)
#include "tst_ufrmCalc.moc"
