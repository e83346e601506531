// SPDX-License-Identifier: GPL-3.0-or-later
// The cost window when a save cannot land: a start-up failure, a locked or
// replaced file, a row changed elsewhere, and the pending line that tells of it.

#include "tests/ui/CalcWindowTest.h"

class TestCalcSaving : public CalcWindowTest {
    Q_OBJECT

private slots:
    void init()
    {
        fx = std::make_unique<CalcWindowFixture>();
    }

    void cleanup()
    {
        win.reset();
        fx.reset();
    }

    // A failing start-up is shown, and the window still opens, empty, with
    // the record commands unavailable.
    void startupFailureOpensEmptyWindow()
    {
        // A file where the data folder should be: nothing can be created there.
        QFile blocker(fx->dataHome() + QStringLiteral("/tavrelun"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        win = fx->openWindow();
        QCOMPARE(fx->messages.size(), 1);
        QCOMPARE(fx->messages.first().text, QStringLiteral("Erro ao carregar base de dados!"));
        QCOMPARE(fx->messages.first().icon, MessageIcon::Error);
        QCOMPARE(fx->messages.first().title, QStringLiteral("Programa de Custos"));
        QVERIFY(win->isVisible());
        QVERIFY(!rs()->active());
        for (const char *off : {"DataSetInsert1", "DataSetEdit1", "DataSetDelete1", "DataSetCancel1", "DataSetPost1"})
            QVERIFY2(!command(off)->isEnabled(), off);
        for (const char *on : {"actConsultar", "actPrintAll", "actPrintOne", "actFechar"})
            QVERIFY2(command(on)->isEnabled(), on);
        QCOMPARE(focusedName(), QStringLiteral("edtFornecedor"));
        typeText(QStringLiteral("abc"));
        typeKey(Qt::Key_Insert);
        QCOMPARE(editor("edtFornecedor")->text(), QString());
        QCOMPARE(fx->messages.size(), 1);
        typeKey(Qt::Key_Escape);
        QVERIFY(!win->isVisible());
    }

    // Another program holds the database locked while the user saves: the
    // warning says so at once, the window shows the pending change, closing
    // asks, and the change lands once the lock is gone.
    void lockedDatabaseDuringSave()
    {
        openOnExample();
        typeText(QStringLiteral("XYZ"));
        fx->exec(QStringLiteral("BEGIN IMMEDIATE"));
        typeKey(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(rs()->state(), DataSetState::Browse);
        QCOMPARE(fx->messages.size(), 1);
        QCOMPARE(fx->messages.first().icon, MessageIcon::Warning);
        QVERIFY(fx->messages.first().text.contains(QStringLiteral("bloqueado por outro programa")));
        QVERIFY(fx->messages.first().text.contains(QStringLiteral("pendente")));
        auto *pending = win->findChild<QLabel *>(QStringLiteral("lblPendentes"));
        QVERIFY(pending->isVisible());
        QVERIFY(pending->text().startsWith(QStringLiteral("1 alteração não gravada")));
        QVERIFY(fx->messages.first().text.contains(QStringLiteral("alteração do registro 3 (XYZ / R1)")));
        QCOMPARE(editor("edtFornecedor")->text(), QStringLiteral("XYZ"));

        // Stay.
        fx->answers = {2};
        typeKey(Qt::Key_Escape);
        QCOMPARE(fx->messages.size(), 2);
        QCOMPARE(fx->messages.last().buttons,
                 QStringList({QStringLiteral("Tentar novamente"), QStringLiteral("Descartar"), QStringLiteral("Cancelar")}));
        QVERIFY(win->isVisible());

        // Try again while still locked: asked again, no new warning; stay.
        fx->answers = {0, 2};
        QTest::mouseClick(button("btnFechar"), Qt::LeftButton);
        QCOMPARE(fx->messages.size(), 4);
        QCOMPARE(fx->messages.at(3).buttons.size(), 3);
        QVERIFY(win->isVisible());
        QVERIFY(pending->isVisible());

        // The lock is gone: trying again lands the change and closes.
        fx->exec(QStringLiteral("COMMIT"));
        fx->answers = {0};
        win->close();
        QCOMPARE(fx->messages.size(), 5);
        QVERIFY(!win->isVisible());
        QCOMPARE(fx->scalar(QStringLiteral("SELECT Fornecedor FROM calc")).toString(), QStringLiteral("XYZ"));
    }

    void discardPendingOnClose()
    {
        openOnExample();
        typeText(QStringLiteral("XYZ"));
        fx->exec(QStringLiteral("BEGIN IMMEDIATE"));
        typeKey(Qt::Key_S, Qt::ControlModifier);
        fx->exec(QStringLiteral("COMMIT"));
        fx->answers = {1};
        typeKey(Qt::Key_Escape);
        QVERIFY(!win->isVisible());
        QCOMPARE(fx->scalar(QStringLiteral("SELECT Fornecedor FROM calc")).toString(), QStringLiteral("ABC"));
    }

    // A pending change is sent again with the next save.
    void pendingChangeLandsWithNextSave()
    {
        openOnExample();
        typeText(QStringLiteral("XYZ"));
        fx->exec(QStringLiteral("BEGIN IMMEDIATE"));
        typeKey(Qt::Key_S, Qt::ControlModifier);
        fx->exec(QStringLiteral("COMMIT"));
        typeKey(Qt::Key_Tab);
        typeText(QStringLiteral("R2"));
        typeKey(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fx->messages.size(), 1);
        QVERIFY(!win->findChild<QLabel *>(QStringLiteral("lblPendentes"))->isVisible());
        QCOMPARE(fx->scalar(QStringLiteral("SELECT Fornecedor || '/' || Referencia FROM calc")).toString(),
                 QStringLiteral("XYZ/R2"));
        typeKey(Qt::Key_Escape);
        QCOMPARE(fx->messages.size(), 1);
        QVERIFY(!win->isVisible());
    }

    // A row changed by another program: the reason names it.
    void rowChangedElsewhere()
    {
        openOnExample();
        fx->exec(QStringLiteral("UPDATE calc SET Referencia = 'outra'"));
        typeText(QStringLiteral("XYZ"));
        typeKey(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fx->messages.size(), 1);
        QVERIFY(fx->messages.first().text.contains(QStringLiteral("alterado ou excluído por outro programa")));
        fx->answers = {1};
        typeKey(Qt::Key_Escape);
        QVERIFY(!win->isVisible());
    }

    // Warnings name their records, and a save that landed is never reported
    // as lost; the one change that can no longer land is given up alone.
    void warningsNameRecordsAndNeverContradictASave()
    {
        openOnExample();
        typeText(QStringLiteral("XYZ"));
        // Another program deletes the row: this change can never land.
        fx->exec(QStringLiteral("DELETE FROM calc"));
        fx->insertRow(QStringLiteral("Fornecedor, Referencia"), QStringLiteral("'Joalheria Ágata', 'BR-1'"));
        typeKey(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fx->messages.size(), 1);
        QVERIFY2(fx->messages.first().text.contains(
                     QStringLiteral("alteração do registro 3 (XYZ / R1): o registro foi alterado ou excluído")),
                 qPrintable(fx->messages.first().text));

        // A new record saved meanwhile lands, and the box says both.
        typeKey(Qt::Key_Insert);
        enter("edtFornecedor");
        typeText(QStringLiteral("Ourivesaria Sao Jose"));
        enter("edtReferencia");
        typeText(QStringLiteral("Outro"));
        typeKey(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fx->messages.size(), 2);
        const QString both = fx->messages.last().text;
        QVERIFY2(both.startsWith(QStringLiteral("A inclusão de Ourivesaria Sao Jose / Outro foi gravada")), qPrintable(both));
        QVERIFY2(both.contains(QStringLiteral("alteração do registro 3 (XYZ / R1)")), qPrintable(both));
        QCOMPARE(fx->scalar(QStringLiteral("SELECT count(*) FROM calc WHERE Referencia = 'Outro'")).toInt(), 1);

        // The pending line lists it; discarding it keeps nothing else back.
        auto *pending = win->findChild<QLabel *>(QStringLiteral("lblPendentes"));
        QVERIFY(pending->isVisible());
        bool listed = false;
        QTimer::singleShot(0, [this, &listed] {
            auto *dialog = win->findChild<QDialog *>(QStringLiteral("dlgPendentes"));
            QVERIFY(dialog);
            auto *list = dialog->findChild<QListWidget *>(QStringLiteral("lstPendentes"));
            QCOMPARE(list->count(), 1);
            listed = list->item(0)->text().contains(QStringLiteral("registro 3 (XYZ / R1)"));
            fx->answers = {0};
            dialog->findChild<QPushButton *>(QStringLiteral("btnDescartar"))->click();
        });
        emit pending->linkActivated(QStringLiteral("list"));
        QVERIFY(listed);
        QVERIFY(!pending->isVisible());
        QCOMPARE(rs()->pendingCount(), 0);
        // Closing asks nothing now.
        const auto asked = fx->messages.size();
        QApplication::setActiveWindow(win.get());
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        typeKey(Qt::Key_Escape);
        QVERIFY(!win->isVisible());
        QCOMPARE(fx->messages.size(), asked);
        QCOMPARE(fx->integrityCheck(), QStringLiteral("ok"));
    }

    // While changes are pending, the pending line sends them now.
    void retryFromThePendingLine()
    {
        openOnExample();
        typeText(QStringLiteral("XYZ"));
        fx->exec(QStringLiteral("BEGIN IMMEDIATE"));
        typeKey(Qt::Key_S, Qt::ControlModifier);
        auto *pending = win->findChild<QLabel *>(QStringLiteral("lblPendentes"));
        QVERIFY(pending->isVisible());
        fx->exec(QStringLiteral("COMMIT"));
        emit pending->linkActivated(QStringLiteral("retry"));
        QVERIFY(!pending->isVisible());
        QCOMPARE(fx->messages.size(), 1);
        QCOMPARE(fx->scalar(QStringLiteral("SELECT Fornecedor FROM calc")).toString(), QStringLiteral("XYZ"));
    }

    // The pending line without a mouse: its keys work from any editor and
    // are named in the links' tool tips; Tab after the last editor reaches
    // the links, Enter follows the one with the focus.
    void pendingLineFromTheKeyboard()
    {
        openOnExample();
        typeText(QStringLiteral("XYZ"));
        fx->exec(QStringLiteral("BEGIN IMMEDIATE"));
        typeKey(Qt::Key_S, Qt::ControlModifier);
        auto *pending = win->findChild<QLabel *>(QStringLiteral("lblPendentes"));
        QVERIFY(pending->isVisible());
        QCOMPARE(fx->messages.size(), 1);
        QCOMPARE(focusedName(), QStringLiteral("edtFornecedor"));

        emit pending->linkHovered(QStringLiteral("retry"));
        QCOMPARE(pending->toolTip(), QStringLiteral("Tentar novamente (Ctrl+Shift+T)"));
        emit pending->linkHovered(QStringLiteral("list"));
        QCOMPARE(pending->toolTip(), QStringLiteral("Ver pendentes… (Ctrl+Shift+V)"));

        // Ctrl+Shift+V from the editor lists the change.
        int listed = -1;
        QTimer::singleShot(0, [this, &listed] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->objectName(), QStringLiteral("dlgPendentes"));
            listed = dialog->findChild<QListWidget *>(QStringLiteral("lstPendentes"))->count();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        typeKey(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(listed, 1);
        QCOMPARE(editor("edtFornecedor")->text(), QStringLiteral("XYZ")); // nothing pasted
        QApplication::setActiveWindow(win.get());
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        QCOMPARE(focusedName(), QStringLiteral("edtFornecedor"));

        // Ctrl+Shift+T tries again: still locked, so still pending, and said so.
        typeKey(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(fx->messages.size(), 2);
        QCOMPARE(rs()->pendingCount(), 1);

        // Tab from the last editor: the first link, then the second.
        fx->exec(QStringLiteral("COMMIT"));
        enter("edtMargemLucro");
        typeKey(Qt::Key_Tab);
        QCOMPARE(focused(), pending);
        QCOMPARE(pending->selectedText(), QStringLiteral("Tentar novamente"));
        typeKey(Qt::Key_Tab);
        QCOMPARE(focused(), pending);
        QCOMPARE(pending->selectedText(), QStringLiteral("Ver pendentes…"));
        typeKey(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(pending->selectedText(), QStringLiteral("Tentar novamente"));
        typeKey(Qt::Key_Return);
        QCOMPARE(rs()->pendingCount(), 0);
        QVERIFY(!pending->isVisible());
        QCOMPARE(fx->messages.size(), 2);
        QCOMPARE(fx->scalar(QStringLiteral("SELECT Fornecedor FROM calc")).toString(), QStringLiteral("XYZ"));
        // With nothing pending the keys do nothing.
        QVERIFY(!command("actTentarNovamente")->isEnabled());
        QVERIFY(!command("actVerPendentes")->isEnabled());
        QVERIFY(win->isVisible());
    }

    // calc.db replaced, or deleted and put back, while the window is open:
    // the change lands exactly once in the file now at the path; with no
    // file there it stays pending, the warning names the path, and no empty
    // database is made.
    void databaseFileReplacedOrDeleted_data()
    {
        QTest::addColumn<bool>("deleteFirst");
        QTest::newRow("a copy moved over calc.db") << false;
        QTest::newRow("deleted, then copied back") << true;
    }

    void databaseFileReplacedOrDeleted()
    {
        QFETCH(bool, deleteFirst);
#ifdef Q_OS_WIN
        QSKIP("Windows lets no one replace or delete a file the program holds open");
#endif
        openOnExample();
        fx->closeOther();
        const QString path = fx->databasePath();
        const QString copy = path + QStringLiteral(".copia");
        QVERIFY(QFile::copy(path, copy));
        if (deleteFirst) {
            QVERIFY(QFile::remove(path));
            typeText(QStringLiteral("XYZ"));
            typeKey(Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(fx->messages.size(), 1);
            QVERIFY2(fx->messages.first().text.contains(QStringLiteral("não está mais em ") + path),
                     qPrintable(fx->messages.first().text));
            QVERIFY(!QFile::exists(path));
            // Trying again with no file there changes nothing, and says so again.
            emit win->findChild<QLabel *>(QStringLiteral("lblPendentes"))->linkActivated(QStringLiteral("retry"));
            QVERIFY(!QFile::exists(path));
            QCOMPARE(rs()->pendingCount(), 1);
            QVERIFY(QFile::copy(copy, path));
            emit win->findChild<QLabel *>(QStringLiteral("lblPendentes"))->linkActivated(QStringLiteral("retry"));
        } else {
            QCOMPARE(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
            typeText(QStringLiteral("XYZ"));
            typeKey(Qt::Key_S, Qt::ControlModifier);
        }
        QCOMPARE(rs()->pendingCount(), 0);
        QCOMPARE(fx->scalar(QStringLiteral("SELECT group_concat(Fornecedor) FROM calc")).toString(), QStringLiteral("XYZ"));
        QCOMPARE(fx->integrityCheck(), QStringLiteral("ok"));
        QCOMPARE(fx->messages.size(), deleteFirst ? 2 : 0);
    }
};

QTEST_MAIN(TestCalcSaving)
#include "tst_calcsaving.moc"
