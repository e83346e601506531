// SPDX-License-Identifier: GPL-3.0-or-later
// The cost window's commands: which are enabled when, their keys and tooltips,
// the tab order, an empty database, and the dialogs they open.

#include "tests/ui/CalcWindowTest.h"

class TestCalcCommands : public CalcWindowTest {
    Q_OBJECT

private slots:
    // A new CalcWindowFixture is made before each test function, so a database or window left by
    // one test never reaches the next.
    void init()
    {
        fx = std::make_unique<CalcWindowFixture>();
    }

    void cleanup()
    {
        // The window is released before the fixture it was opened from, the reverse of the order
        // in which they were made.
        win.reset();
        fx.reset();
    }

    // The enabled commands in each state.
    void enabledStates_data()
    {
        // The third column holds one character per command, in the order Edit, Delete, Cancel,
        // Post, and '1' means enabled. For example, "0111" after F2 means Alterar is off while
        // Excluir, Cancelar and Gravar are on.
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("editDeleteCancelPost");

        QTest::newRow("browsing, with records") << true << ""
                                                << "1100";
        QTest::newRow("browsing, empty") << false << ""
                                         << "1000";
        QTest::newRow("editing by F2") << true << "F2"
                                       << "0111";
        QTest::newRow("editing by typing") << true << "type"
                                           << "0111";
        QTest::newRow("inserting with stored records") << true << "Insert"
                                                       << "0111";
        // On an empty list, pressing F2 or typing gives "0011". Unlike the stored-record rows,
        // Excluir stays off as well, because there is no stored record for it to act on.
        QTest::newRow("inserting on an empty list by F2") << false << "F2"
                                                          << "0011";
        QTest::newRow("inserting on an empty list by typing") << false << "type"
                                                              << "0011";
        // "type+cancel" matches both the startsWith("type") test and the endsWith("cancel") test
        // below, so it types and then clicks Cancelar.
        QTest::newRow("after Cancelar on an empty list") << false << "type+cancel"
                                                         << "1000";
    }

    void enabledStates()
    {
        QFETCH(bool, stored);
        QFETCH(QString, step);
        QFETCH(QString, editDeleteCancelPost);

        fx->seed();
        // The example row is stored only for rows whose "stored" value is true, and always before
        // the window opens, so the window starts on whatever is already in the table.
        if (stored)
            fx->insertRow(ExampleColumns, ExampleValues);
        win = fx->openWindow();
        // An empty step leaves the window as it opened. The typed text goes to the editor that has
        // the focus, which the last check shows is edtFornecedor.
        if (step == QLatin1String("F2"))
            typeKey(Qt::Key_F2);
        else if (step == QLatin1String("Insert"))
            typeKey(Qt::Key_Insert);
        else if (step.startsWith(QLatin1String("type")))
            typeText(QStringLiteral("x"));
        // The cancel step comes after the typing, and it is a mouse click on the toolbar button
        // rather than a key.
        if (step.endsWith(QLatin1String("cancel")))
            QTest::mouseClick(button("btnCancel"), Qt::LeftButton);

        // These two arrays run in step with the expected string, so each command and its toolbar
        // button must agree. With "1000", index 0 expects DataSetEdit1 and btnEdit to be enabled,
        // and indexes 1 to 3 expect theirs to be disabled.
        const char *const varying[] = {"DataSetEdit1", "DataSetDelete1", "DataSetCancel1", "DataSetPost1"};
        const char *const buttons[] = {"btnEdit", "btnDelete", "btnCancel", "btnPost"};
        for (int i = 0; i < 4; ++i) {
            const bool expected = editDeleteCancelPost.at(i) == QLatin1Char('1');
            QVERIFY2(command(varying[i])->isEnabled() == expected, varying[i]);
            QVERIFY2(button(buttons[i])->isEnabled() == expected, buttons[i]);
        }
        // These five commands are expected to be enabled in every row of the table, including
        // during an insert.
        for (const char *always : {"actConsultar", "DataSetInsert1", "actPrintAll", "actPrintOne", "actFechar"})
            QVERIFY2(command(always)->isEnabled(), always);
        // Whatever the step, and even after the Cancelar click, the focus ends in the supplier
        // editor.
        QCOMPARE(focusedName(), QStringLiteral("edtFornecedor"));
    }

    // Insert in a numeric editor begins a record instead of reaching the editor.
    void insertInNumericEditor()
    {
        openOnExample();
        enter("edtPesoPeca");
        typeKey(Qt::Key_Insert);
        // The record count of 2 is the example row plus the new one. The focus stays in
        // edtPesoPeca, which is now empty, while edtMilesimo shows 750,00 for the new record.
        QCOMPARE(rs()->state(), DataSetState::Insert);
        QCOMPARE(rs()->recordCount(), 2);
        QCOMPARE(focusedName(), QStringLiteral("edtPesoPeca"));
        QCOMPARE(editor("edtPesoPeca")->text(), QString());
        QCOMPARE(editor("edtMilesimo")->text(), QStringLiteral("750,00"));
    }

    void ctrlDeleteOnStoredRecord()
    {
        openOnExample();
        enter("edtPesoPeca");
        typeKey(Qt::Key_Delete, Qt::ControlModifier);
        // The stored record is deleted with no message recorded and the table left empty. Excluir
        // then turns off, because nothing remains to delete.
        QVERIFY(fx->messages.isEmpty());
        QCOMPARE(fx->scalar(QStringLiteral("SELECT count(*) FROM calc")).toInt(), 0);
        QVERIFY(rs()->isEmpty());
        QCOMPARE(editor("edtFornecedor")->text(), QString());
        QVERIFY(!command("DataSetDelete1")->isEnabled());
    }

    void ctrlDeleteOnNewRecord()
    {
        openOnExample();
        typeKey(Qt::Key_Insert);
        // Ctrl+Delete on a record that has only been inserted, and not yet stored, drops it. The
        // state returns to Browse, the stored row is untouched, and the editors show it again
        // (R1).
        typeKey(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(rs()->state(), DataSetState::Browse);
        QCOMPARE(rs()->recordCount(), 1);
        QCOMPARE(fx->scalar(QStringLiteral("SELECT count(*) FROM calc")).toInt(), 1);
        QCOMPARE(editor("edtReferencia")->text(), QStringLiteral("R1"));
    }

    // A disabled command's key reaches the editor: with nothing stored,
    // Ctrl+Delete deletes the next word of the text.
    void disabledShortcutReachesEditor()
    {
        // No row is stored, so Excluir is disabled and Ctrl+Delete falls through to the QLineEdit.
        // The line edit deletes from the cursor to the end of the word: after Home, "abc def"
        // becomes "def".
        fx->seed();
        win = fx->openWindow();
        typeText(QStringLiteral("abc def"));
        QCOMPARE(rs()->state(), DataSetState::Insert);
        QVERIFY(!command("DataSetDelete1")->isEnabled());
        typeKey(Qt::Key_Home);
        typeKey(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(editor("edtFornecedor")->text(), QStringLiteral("def"));
        // The key did not end the insert, so the state is still Insert.
        QCOMPARE(rs()->state(), DataSetState::Insert);
    }

    void tabOrderCycle()
    {
        fx->seed();
        win = fx->openWindow();
        // The focus starts in edtFornecedor, so the first Tab reaches edtReferencia. Twelve Tabs
        // visit each editor once and close the loop back on edtFornecedor.
        const QStringList cycle = {
            QStringLiteral("edtReferencia"), QStringLiteral("edtDataCad"), QStringLiteral("edtCotacaoOuro"),
            QStringLiteral("edtCotacaoPrata"), QStringLiteral("edtCotacaoRodio"), QStringLiteral("edtMilesimo"),
            QStringLiteral("edtMaoObra"), QStringLiteral("edtPesoPeca"), QStringLiteral("edtPrecoPeca"),
            QStringLiteral("edtAdicional"), QStringLiteral("edtMargemLucro"), QStringLiteral("edtFornecedor")};
        QStringList visited;
        for (int i = 0; i < cycle.size(); ++i) {
            typeKey(Qt::Key_Tab);
            visited << focusedName();
        }
        QCOMPARE(visited, cycle);
        // Backtab from edtFornecedor goes back to the previous member of the cycle.
        typeKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(), QStringLiteral("edtMargemLucro"));
        // A derived editor takes the focus by a click only, to copy its text.
        QLineEdit *cost = editor("edtCustoOuro");
        // edtCustoOuro is left out of the cycle above: it is read-only and takes the focus only by
        // click, so Tab never lands on it.
        QVERIFY(cost->isReadOnly());
        QCOMPARE(cost->focusPolicy(), Qt::ClickFocus);
        QTest::mouseClick(cost, Qt::LeftButton);
        QCOMPARE(focusedName(), QStringLiteral("edtCustoOuro"));
    }

    // Opening on an empty database, typing begins a new record; Cancelar,
    // clicked on the toolbar, leaves the focus where it was.
    void emptyDatabase()
    {
        fx->seed();
        win = fx->openWindow();
        QCOMPARE(focusedName(), QStringLiteral("edtFornecedor"));
        // Every QLineEdit in the window is checked, and the failure message names the editor whose
        // text is not empty.
        const auto editors = win->findChildren<QLineEdit *>();
        for (QLineEdit *e : editors)
            QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
        typeText(QStringLiteral("J"));
        // A single typed character is enough to begin an insert.
        QCOMPARE(rs()->state(), DataSetState::Insert);
        QCOMPARE(editor("edtFornecedor")->text(), QStringLiteral("J"));
        QTest::mouseClick(button("btnCancel"), Qt::LeftButton);
        QCOMPARE(rs()->state(), DataSetState::Browse);
        // Cancelar drops the unsaved insert, so the list is empty again and the editor is cleared.
        QVERIFY(rs()->isEmpty());
        QCOMPARE(editor("edtFornecedor")->text(), QString());
        QCOMPARE(focusedName(), QStringLiteral("edtFornecedor"));
    }

    // Typing into the selected supplier of a stored record replaces it and
    // edits that record; clicking "Gravar" saves it without taking the focus.
    void typingEditsStoredRecord()
    {
        openOnExample();
        // The example supplier is ABC, as the closing test reads back. Typing replaces that whole
        // text and switches the record to Edit.
        typeText(QStringLiteral("XYZ"));
        QCOMPARE(rs()->state(), DataSetState::Edit);
        QCOMPARE(editor("edtFornecedor")->text(), QStringLiteral("XYZ"));
        QTest::mouseClick(button("btnPost"), Qt::LeftButton);
        QCOMPARE(focusedName(), QStringLiteral("edtFornecedor"));
        // The saved value is read straight from the table rather than from the editor.
        QCOMPARE(fx->scalar(QStringLiteral("SELECT Fornecedor FROM calc")).toString(), QStringLiteral("XYZ"));
    }

    // Closing drops a record being edited without a question.
    void closingDropsTheEdit()
    {
        openOnExample();
        typeText(QStringLiteral("XYZ"));
        // Escape closes the window without any message, even with an edit open. Reopening loads
        // ABC, which shows the typed XYZ was never written.
        typeKey(Qt::Key_Escape);
        QVERIFY(!win->isVisible());
        QVERIFY(fx->messages.isEmpty());
        win = fx->openWindow();
        QCOMPARE(editor("edtFornecedor")->text(), QStringLiteral("ABC"));
        QCOMPARE(fx->scalar(QStringLiteral("SELECT Fornecedor FROM calc")).toString(), QStringLiteral("ABC"));
    }

    void toolbarTooltips()
    {
        fx->seed();
        win = fx->openWindow();
        const struct {
            const char *button;
            const char *tip;
        } tips[] = {{"btnConsultar", "Consultar (F3)"}, {"btnInsert", "Inserir (Ins)"}, {"btnEdit", "Alterar (F2)"}, {"btnDelete", "Excluir (Ctrl+Del)"}, {"btnCancel", "Cancelar"}, {"btnPost", "Gravar (Ctrl+S)"}, {"btnPrint", "Imprimir (Ctrl+P)"}, {"btnList", "Listagem (Ctrl+Shift+P)"}, {"btnFechar", "Sair (Esc)"}};
        for (const auto &t : tips) {
            QToolButton *b = button(t.button);
            QVERIFY2(b, t.button);
            QCOMPARE(b->toolTip(), QLatin1String(t.tip));
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        }
        // A disabled button still tells what it does.
        QToolButton *post = button("btnPost");
        QVERIFY(!post->isEnabled());
        QTest::mouseMove(post, QPoint(10, 10));
        QTest::mouseMove(post, QPoint(12, 12));
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Gravar (Ctrl+S)"));
        QToolTip::hideText();
    }

    // "Consultar" opens a fresh search dialog each time; the listings open
    // their preview. Both are modal over the cost window.
    void dialogsOpenModally_data()
    {
        // QFETCH needs the key and the modifiers as plain ints; they are cast back to their Qt
        // types when the key is pressed. Both print commands are expected to open a PrintPreview.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("className");
        QTest::newRow("Consultar") << int(Qt::Key_F3) << int(Qt::NoModifier) << "TfrmConsultaCalc";
        QTest::newRow("Imprimir") << int(Qt::Key_P) << int(Qt::ControlModifier) << "PrintPreview";
        QTest::newRow("Listagem") << int(Qt::Key_P) << int(Qt::ControlModifier | Qt::ShiftModifier) << "PrintPreview";
    }

    void dialogsOpenModally()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, className);
        openOnExample();
        QStringList seen;
        for (int round = 0; round < 2; ++round) {
            // With a zero delay, the timer fires inside the event loop of the modal dialog the key
            // opens. It records that dialog's class and closes it, which lets typeKey return. If
            // no dialog opened, the timer records an empty string and the comparison fails.
            QTimer::singleShot(0, this, [&seen] {
                QWidget *modal = QApplication::activeModalWidget();
                seen << (modal ? QString::fromLatin1(modal->metaObject()->className()) : QString());
                if (modal)
                    modal->close();
            });
            typeKey(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            // After the dialog closes, the cost window is made active again so the next round's
            // key reaches it.
            QApplication::setActiveWindow(win.get());
            QVERIFY(QTest::qWaitForWindowActive(win.get()));
        }
        QCOMPARE(seen, QStringList({className, className}));
        QVERIFY(fx->messages.isEmpty());
        QVERIFY(win->isVisible());
        // The record position is still 0, so neither dialog moved it.
        QCOMPARE(rs()->recNo(), 0);
    }
};

QTEST_MAIN(TestCalcCommands)
#include "tst_calccommands.moc"
