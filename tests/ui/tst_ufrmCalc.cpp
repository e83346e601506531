// SPDX-License-Identifier: GPL-3.0-or-later
// The cost window, driven the way the user drives it: keys to the focused
// editor, clicks on the toolbar, and a second connection to the database
// file that plays another program.
#include "store/RecordSet.h"
#include "tests/support/InkLikeness.h"
#include "tests/ui/CalcWindowFixture.h"
#include "ui/CalendarPopup.h"
#include "ui/DateEdit.h"
#include "ui/ufrmCalc.h"
#include "widgets/FailureHandler.h"

#include <QAction>
#include <QCalendarWidget>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The worked example: quotes 100/900/250, fineness 750, labour 50, weight 2,
// piece 10, additional 5, margin 2, with the costs and prices that follow.
const QString ExampleColumns = QStringLiteral(
    "Fornecedor, Referencia, DataCad, CotacaoOuro, CotacaoPrata, CotacaoRodio, Milesimo, MaoObra, "
    "PesoPeca, PrecoPeca, ValorAdicional, MargemLucro, CustoOuro, CustoPrata, CustoRodio, "
    "VendaOuro, VendaPrata, VendaRodio");
const QString ExampleValues = QStringLiteral(
    "'ABC', 'R1', '2013-02-01', 100, 900, 250, 750, 50, 2, 10, 5, 2, 175, 16.8, 15.5, 350, 33.6, 31");

// The worked example as each editor shows it without the focus.
const QMap<QString, QString> ExampleShows = {
    {QStringLiteral("edtFornecedor"), QStringLiteral("ABC")},
    {QStringLiteral("edtReferencia"), QStringLiteral("R1")},
    {QStringLiteral("edtDataCad"), QStringLiteral("01/02/2013")},
    {QStringLiteral("edtCotacaoOuro"), QStringLiteral("R$ 100,00")},
    {QStringLiteral("edtCotacaoPrata"), QStringLiteral("R$ 900,00")},
    {QStringLiteral("edtCotacaoRodio"), QStringLiteral("R$ 250,00")},
    {QStringLiteral("edtMilesimo"), QStringLiteral("750,00")},
    {QStringLiteral("edtMaoObra"), QStringLiteral("50,00")},
    {QStringLiteral("edtPesoPeca"), QStringLiteral("2,00")},
    {QStringLiteral("edtPrecoPeca"), QStringLiteral("R$ 10,00")},
    {QStringLiteral("edtAdicional"), QStringLiteral("R$ 5,00")},
    {QStringLiteral("edtMargemLucro"), QStringLiteral("2,00")},
    {QStringLiteral("edtCustoOuro"), QStringLiteral("R$ 175,00")},
    {QStringLiteral("edtCustoPrata"), QStringLiteral("R$ 16,80")},
    {QStringLiteral("edtCustoRodio"), QStringLiteral("R$ 15,50")},
    {QStringLiteral("edtPrecoOuro"), QStringLiteral("R$ 350,00")},
    {QStringLiteral("edtPrecoPrata"), QStringLiteral("R$ 33,60")},
    {QStringLiteral("edtPrecoRodio"), QStringLiteral("R$ 31,00")},
};

const QString InvalidNumber = QStringLiteral("Invalid input value. Use escape key to abandon changes.");

bool near(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

} // namespace

class TestFrmCalc : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CalcWindowFixture> fx;
    std::unique_ptr<TfrmCalc> win;

    QLineEdit *editor(const char *name) const
    {
        auto *e = win->findChild<QLineEdit *>(QLatin1String(name));
        if (!e)
            qFatal("no editor %s", name);
        return e;
    }
    QAction *command(const char *name) const { return win->findChild<QAction *>(QLatin1String(name)); }
    QToolButton *button(const char *name) const { return win->findChild<QToolButton *>(QLatin1String(name)); }
    RecordSet *rs() const { return win->dataSet(); }

    void openOnExample()
    {
        fx->seed();
        fx->insertRow(ExampleColumns, ExampleValues);
        win = fx->openWindow();
    }
    // Enters an editor the way Tab does.
    void enter(const char *name)
    {
        editor(name)->setFocus(Qt::TabFocusReason);
        QCOMPARE(focusedName(), QLatin1String(name));
    }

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

    // The typical request: open, Insert with the carry-over, type weight
    // and price, Ctrl+S, and the row in the file with the computed costs.
    void typicalRequest()
    {
        openOnExample();
        QCOMPARE(focusedName(), QStringLiteral("edtFornecedor"));
        QCOMPARE(editor("edtFornecedor")->selectedText(), QStringLiteral("ABC"));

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

        for (int i = 0; i < 8; ++i)
            typeKey(Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("edtPesoPeca"));
        typeText(QStringLiteral("2"));
        typeKey(Qt::Key_Tab);
        QCOMPARE(editor("edtCustoOuro")->text(), QStringLiteral("R$ 160,00"));
        QCOMPARE(focusedName(), QStringLiteral("edtPrecoPeca"));
        typeText(QStringLiteral("10"));
        typeKey(Qt::Key_Return);
        QCOMPARE(focusedName(), QStringLiteral("edtPrecoPeca"));
        QCOMPARE(editor("edtCustoOuro")->text(), QStringLiteral("R$ 170,00"));
        QCOMPARE(editor("edtPrecoOuro")->text(), QStringLiteral("R$ 340,00"));

        typeKey(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(rs()->state(), DataSetState::Browse);
        QVERIFY(fx->messages.isEmpty());
        QCOMPARE(fx->scalar(QStringLiteral("SELECT count(*) FROM calc")).toInt(), 2);
        const QString row = QStringLiteral("SELECT %1 FROM calc WHERE Id = 4");
        QCOMPARE(fx->scalar(row.arg(QStringLiteral("Fornecedor"))).toString(), QStringLiteral("ABC"));
        QCOMPARE(fx->scalar(row.arg(QStringLiteral("DataCad"))).toString(), QStringLiteral("2013-02-01"));
        QVERIFY(fx->scalar(row.arg(QStringLiteral("Referencia"))).isNull());
        QVERIFY(fx->scalar(row.arg(QStringLiteral("ValorAdicional"))).isNull());
        const struct {
            const char *column;
            double value;
        } expected[] = {{"PesoPeca", 2},    {"PrecoPeca", 10},  {"CotacaoOuro", 100}, {"MargemLucro", 2},
                        {"CustoOuro", 170}, {"VendaOuro", 340}, {"CustoPrata", 11.8}, {"VendaPrata", 23.6},
                        {"CustoRodio", 10.5}, {"VendaRodio", 21}};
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

        QTestEventList keys;
        keys.addKeyClicks(QStringLiteral("3,25"));
        QTest::newRow("3,25 then Tab stores 3.25") << QVariant(2.0) << keys << "3,25" << QVariant(3.25) << "3,25" << "";
        keys.clear();
        keys.addKeyClicks(QStringLiteral("12,345"));
        QTest::newRow("a third decimal is refused") << QVariant() << keys << "12,34" << QVariant(12.34) << "12,34" << "";
        keys.clear();
        keys.addKeyClicks(QStringLiteral("1.5"));
        QTest::newRow("'.' types ','") << QVariant() << keys << "1,5" << QVariant(1.5) << "1,50" << "";
        keys.clear();
        keys.addKeyClicks(QStringLiteral("7a b$8"));
        QTest::newRow("letters, blanks and signs are refused") << QVariant() << keys << "78" << QVariant(78.0) << "78,00" << "";
        keys.clear();
        keys.addKeyClicks(QStringLiteral("1e5"));
        QTest::newRow("an 'e' that makes no number is refused") << QVariant() << keys << "15" << QVariant(15.0) << "15,00" << "";
        keys.clear();
        keys.addKeyClicks(QStringLiteral("1.000,5"));
        QTest::newRow("no grouping can be typed") << QVariant() << keys << "1,00" << QVariant(1.0) << "1,00" << "";
        keys.clear();
        keys.addKeyClicks(QStringLiteral("-3"));
        QTest::newRow("'-' over the selected text") << QVariant(12.0) << keys << "-3" << QVariant(-3.0) << "-3,00" << "";
        keys.clear();
        keys.addKeyClicks(QStringLiteral("--4"));
        QTest::newRow("a second '-' is refused") << QVariant() << keys << "-4" << QVariant(-4.0) << "-4,00" << "";
        keys.clear();
        keys.addKeyClick(Qt::Key_Delete);
        QTest::newRow("an empty text clears the field") << QVariant(2.0) << keys << "" << QVariant() << "" << "";
        keys.clear();
        keys.addKeyClick(Qt::Key_End);
        keys.addKeyClick(Qt::Key_Backspace);
        QTest::newRow("a lone '-' is refused on Tab") << QVariant(-5.0) << keys << "-" << QVariant(-5.0) << "-" << InvalidNumber;
        keys.clear();
        keys.addKeyClick(Qt::Key_End);
        keys.addKeyClicks(QStringLiteral("e3"));
        keys.addKeyClick(Qt::Key_Backspace);
        QTest::newRow("a number ending in 'e' is refused on Tab") << QVariant(2.0) << keys << "2" << QVariant(2.0) << "2,00" << "";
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
            QCoreApplication::processEvents();
            QVERIFY(fx->messages.isEmpty());
        } else {
            QTRY_COMPARE(fx->messages.size(), 1);
            QCOMPARE(fx->messages.first().text, message);
            QCOMPARE(fx->messages.first().icon, MessageIcon::Error);
            QCOMPARE(focusedName(), QStringLiteral("edtPesoPeca"));
            QCOMPARE(peso->selectedText(), peso->text());
        }
        QCOMPARE(peso->text(), shown);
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
        QCOMPARE(editor("edtCustoOuro")->text(), QStringLiteral("R$ 175,00"));
        typeKey(Qt::Key_Tab);
        QVERIFY(near(rs()->asFloat(Field::PesoPeca), 3.25));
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
        fx->insertRow(ExampleColumns, QString(ExampleValues).replace(QStringLiteral("175, 16.8"), QStringLiteral("1, 16.8")));
        win = fx->openWindow();
        QCOMPARE(editor("edtCustoOuro")->text(), QStringLiteral("R$ 1,00"));
        enter("edtPesoPeca");
        typeText(QStringLiteral("3"));
        typeKey(Qt::Key_Backspace);
        typeText(QStringLiteral("2"));
        QCOMPARE(editor("edtCustoOuro")->text(), QStringLiteral("R$ 175,00"));
        typeKey(Qt::Key_Insert);
        QCOMPARE(rs()->state(), DataSetState::Insert);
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
        QCOMPARE(focusedName(), QStringLiteral("edtPesoPeca"));
        const QString row = QStringLiteral("SELECT %1 FROM calc WHERE Id = 3");
        QVERIFY(near(fx->scalar(row.arg(QStringLiteral("PesoPeca"))).toDouble(), 3.25));
        QVERIFY(near(fx->scalar(row.arg(QStringLiteral("CustoOuro"))).toDouble(), 275));
        QVERIFY(near(fx->scalar(row.arg(QStringLiteral("VendaOuro"))).toDouble(), 550));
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
        QCOMPARE(fx->messages.size(), 1);
        QCOMPARE(fx->messages.first().text, InvalidNumber);
        QCOMPARE(rs()->state(), DataSetState::Edit);
        QCOMPARE(focusedName(), QStringLiteral("edtMargemLucro"));
        QCOMPARE(editor("edtMargemLucro")->selectedText(), QStringLiteral("-"));
        QCOMPARE(fx->scalar(QStringLiteral("SELECT MargemLucro FROM calc")).toDouble(), 2.0);
        // Esc after the message closes the window and drops the record.
        typeKey(Qt::Key_Escape);
        QVERIFY(!win->isVisible());
        QCOMPARE(fx->messages.size(), 1);
    }

    void dateInput_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("passed");
        QTest::addColumn<QString>("message");

        QTest::newRow("digits take the separators along") << "05032013" << "05/03/2013" << QDate(2013, 3, 5) << "";
        QTest::newRow("a typed separator is kept") << "5/3/2013" << "5/3/2013" << QDate(2013, 3, 5) << "";
        QTest::newRow("letters and extra digits are refused") << "1a2034x56789" << "12/03/4567" << QDate(4567, 3, 12) << "";
        QTest::newRow("a date that does not exist") << "31022013" << "31/02/2013" << QDate(2013, 2, 1)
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
        QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("btnLimpar")), Qt::LeftButton);
        QVERIFY(!popup->isVisible());
        QCOMPARE(date->text(), QString());
        QCOMPARE(rs()->state(), DataSetState::Edit);
        QCOMPARE(rs()->asDate(), QDate(2013, 2, 1));   // not passed yet
        typeKey(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(fx->scalar(QStringLiteral("SELECT DataCad FROM calc")).isNull());

        date->showCalendar();
        QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("btnHoje")), Qt::LeftButton);
        QCOMPARE(date->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        typeKey(Qt::Key_Return);
        QCOMPARE(rs()->asDate(), QDate::currentDate());
    }

    // The enabled commands in each state.
    void enabledStates_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("editDeleteCancelPost");

        QTest::newRow("browsing, with records") << true << "" << "1100";
        QTest::newRow("browsing, empty") << false << "" << "1000";
        QTest::newRow("editing by F2") << true << "F2" << "0111";
        QTest::newRow("editing by typing") << true << "type" << "0111";
        QTest::newRow("inserting with stored records") << true << "Insert" << "0111";
        QTest::newRow("inserting on an empty list by F2") << false << "F2" << "0011";
        QTest::newRow("inserting on an empty list by typing") << false << "type" << "0011";
        QTest::newRow("after Cancelar on an empty list") << false << "type+cancel" << "1000";
    }

    void enabledStates()
    {
        QFETCH(bool, stored);
        QFETCH(QString, step);
        QFETCH(QString, editDeleteCancelPost);

        fx->seed();
        if (stored)
            fx->insertRow(ExampleColumns, ExampleValues);
        win = fx->openWindow();
        if (step == QLatin1String("F2"))
            typeKey(Qt::Key_F2);
        else if (step == QLatin1String("Insert"))
            typeKey(Qt::Key_Insert);
        else if (step.startsWith(QLatin1String("type")))
            typeText(QStringLiteral("x"));
        if (step.endsWith(QLatin1String("cancel")))
            QTest::mouseClick(button("btnCancel"), Qt::LeftButton);

        const char *const varying[] = {"DataSetEdit1", "DataSetDelete1", "DataSetCancel1", "DataSetPost1"};
        const char *const buttons[] = {"btnEdit", "btnDelete", "btnCancel", "btnPost"};
        for (int i = 0; i < 4; ++i) {
            const bool expected = editDeleteCancelPost.at(i) == QLatin1Char('1');
            QVERIFY2(command(varying[i])->isEnabled() == expected, varying[i]);
            QVERIFY2(button(buttons[i])->isEnabled() == expected, buttons[i]);
        }
        for (const char *always : {"actConsultar", "DataSetInsert1", "actPrintAll", "actPrintOne", "actFechar"})
            QVERIFY2(command(always)->isEnabled(), always);
        QCOMPARE(focusedName(), QStringLiteral("edtFornecedor"));
    }

    // Insert in a numeric editor begins a record instead of reaching the editor.
    void insertInNumericEditor()
    {
        openOnExample();
        enter("edtPesoPeca");
        typeKey(Qt::Key_Insert);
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
        fx->seed();
        win = fx->openWindow();
        typeText(QStringLiteral("abc def"));
        QCOMPARE(rs()->state(), DataSetState::Insert);
        QVERIFY(!command("DataSetDelete1")->isEnabled());
        typeKey(Qt::Key_Home);
        typeKey(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(editor("edtFornecedor")->text(), QStringLiteral("def"));
        QCOMPARE(rs()->state(), DataSetState::Insert);
    }

    void tabOrderCycle()
    {
        fx->seed();
        win = fx->openWindow();
        const QStringList cycle = {
            QStringLiteral("edtReferencia"),   QStringLiteral("edtDataCad"),      QStringLiteral("edtCotacaoOuro"),
            QStringLiteral("edtCotacaoPrata"), QStringLiteral("edtCotacaoRodio"), QStringLiteral("edtMilesimo"),
            QStringLiteral("edtMaoObra"),      QStringLiteral("edtPesoPeca"),     QStringLiteral("edtPrecoPeca"),
            QStringLiteral("edtAdicional"),    QStringLiteral("edtMargemLucro"),  QStringLiteral("edtFornecedor")};
        QStringList visited;
        for (int i = 0; i < cycle.size(); ++i) {
            typeKey(Qt::Key_Tab);
            visited << focusedName();
        }
        QCOMPARE(visited, cycle);
        typeKey(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedName(), QStringLiteral("edtMargemLucro"));
        // A derived editor takes the focus by a click only, to copy its text.
        QLineEdit *cost = editor("edtCustoOuro");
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
        const auto editors = win->findChildren<QLineEdit *>();
        for (QLineEdit *e : editors)
            QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
        typeText(QStringLiteral("J"));
        QCOMPARE(rs()->state(), DataSetState::Insert);
        QCOMPARE(editor("edtFornecedor")->text(), QStringLiteral("J"));
        QTest::mouseClick(button("btnCancel"), Qt::LeftButton);
        QCOMPARE(rs()->state(), DataSetState::Browse);
        QVERIFY(rs()->isEmpty());
        QCOMPARE(editor("edtFornecedor")->text(), QString());
        QCOMPARE(focusedName(), QStringLiteral("edtFornecedor"));
    }

    // Typing into the selected supplier of a stored record replaces it and
    // edits that record; clicking "Gravar" saves it without taking the focus.
    void typingEditsStoredRecord()
    {
        openOnExample();
        typeText(QStringLiteral("XYZ"));
        QCOMPARE(rs()->state(), DataSetState::Edit);
        QCOMPARE(editor("edtFornecedor")->text(), QStringLiteral("XYZ"));
        QTest::mouseClick(button("btnPost"), Qt::LeftButton);
        QCOMPARE(focusedName(), QStringLiteral("edtFornecedor"));
        QCOMPARE(fx->scalar(QStringLiteral("SELECT Fornecedor FROM calc")).toString(), QStringLiteral("XYZ"));
    }

    // Closing drops a record being edited without a question.
    void closingDropsTheEdit()
    {
        openOnExample();
        typeText(QStringLiteral("XYZ"));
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
        } tips[] = {{"btnConsultar", "Consultar (F3)"}, {"btnInsert", "Inserir (Ins)"},
                    {"btnEdit", "Alterar (F2)"},         {"btnDelete", "Excluir (Ctrl+Del)"},
                    {"btnCancel", "Cancelar"},           {"btnPost", "Gravar (Ctrl+S)"},
                    {"btnPrint", "Imprimir (Ctrl+P)"},   {"btnList", "Listagem (Ctrl+Shift+P)"},
                    {"btnFechar", "Sair (Esc)"}};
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

    // "Consultar" opens a fresh search dialog each time; the listings open
    // their preview. Both are modal over the cost window.
    void dialogsOpenModally_data()
    {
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
            QTimer::singleShot(0, this, [&seen] {
                QWidget *modal = QApplication::activeModalWidget();
                seen << (modal ? QString::fromLatin1(modal->metaObject()->className()) : QString());
                if (modal)
                    modal->close();
            });
            typeKey(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QApplication::setActiveWindow(win.get());
            QVERIFY(QTest::qWaitForWindowActive(win.get()));
        }
        QCOMPARE(seen, QStringList({className, className}));
        QVERIFY(fx->messages.isEmpty());
        QVERIFY(win->isVisible());
        QCOMPARE(rs()->recNo(), 0);
    }
    // Without the focus, every numeric editor shows its whole figure, from
    // a cent to nine hundred million; one that fits is drawn as before.
    void numericEditorsShowWholeFigures_data()
    {
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("moneyShows");
        QTest::addColumn<QString>("decimalShows");
        QTest::newRow("2026 gold quote") << "17321.84" << "750" << "R$ 17.321,84" << "750,00";
        QTest::newRow("six-figure price") << "168000" << "25.5" << "R$ 168.000,00" << "25,50";
        QTest::newRow("largest") << "999999999.99" << "999999.99" << "R$ 999.999.999,99" << "999.999,99";
        QTest::newRow("largest negative") << "-999999999.99" << "-999999.99" << "-R$ 999.999.999,99"
                                          << "-999.999,99";
        QTest::newRow("smallest") << "0.01" << "0.01" << "R$ 0,01" << "0,01";
    }

    void numericEditorsShowWholeFigures()
    {
        QFETCH(QString, money);
        QFETCH(QString, decimal);
        QFETCH(QString, moneyShows);
        QFETCH(QString, decimalShows);
        fx->seed();
        const QStringList moneyFields = {
            QStringLiteral("CotacaoOuro"), QStringLiteral("CotacaoPrata"), QStringLiteral("CotacaoRodio"),
            QStringLiteral("PrecoPeca"), QStringLiteral("ValorAdicional"), QStringLiteral("CustoOuro"),
            QStringLiteral("CustoPrata"), QStringLiteral("CustoRodio"), QStringLiteral("VendaOuro"),
            QStringLiteral("VendaPrata"), QStringLiteral("VendaRodio")};
        const QStringList decimalFields = {QStringLiteral("Milesimo"), QStringLiteral("MaoObra"),
                                           QStringLiteral("PesoPeca"), QStringLiteral("MargemLucro")};
        QStringList values;
        for (int i = 0; i < moneyFields.size(); ++i)
            values << money;
        for (int i = 0; i < decimalFields.size(); ++i)
            values << decimal;
        fx->insertRow(QStringLiteral("Fornecedor, ") + (moneyFields + decimalFields).join(QStringLiteral(", ")),
                      QStringLiteral("'Joalheria Ouro Fino', ") + values.join(QStringLiteral(", ")));
        win = fx->openWindow();

        const char *decimalEditors[] = {"edtMilesimo", "edtMaoObra", "edtPesoPeca", "edtMargemLucro"};
        const char *names[] = {"edtCotacaoOuro", "edtCotacaoPrata", "edtCotacaoRodio", "edtMilesimo",
                               "edtMaoObra", "edtPesoPeca", "edtPrecoPeca", "edtAdicional", "edtMargemLucro",
                               "edtCustoOuro", "edtCustoPrata", "edtCustoRodio", "edtPrecoOuro",
                               "edtPrecoPrata", "edtPrecoRodio"};
        for (const char *name : names) {
            QLineEdit *e = editor(name);
            QVERIFY(!e->hasFocus());
            const bool isDecimal = std::any_of(std::begin(decimalEditors), std::end(decimalEditors),
                                               [name](const char *d) { return qstrcmp(d, name) == 0; });
            QCOMPARE(e->text(), isDecimal ? decimalShows : moneyShows);
            // The frame and its padding hold no text.
            const QImage shot = e->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRect interior = shot.rect().adjusted(3, 3, -3, -3);
            const QImage inside = shot.copy(interior);
            QRect drawn;
            for (int y = 0; y < inside.height(); ++y)
                for (int x = 0; x < inside.width(); ++x)
                    if (qGray(inside.pixel(x, y)) < 128)
                        drawn |= QRect(x, y, 1, 1);
            QVERIFY2(!drawn.isEmpty(), name);

            // The same text with room to spare, squeezed to the drawn width,
            // must look like what the editor shows.
            const QFontMetrics metrics(e->font());
            QImage wide(metrics.horizontalAdvance(e->text()) + 20, metrics.height() + 4, QImage::Format_RGB32);
            wide.fill(Qt::white);
            {
                QPainter p(&wide);
                p.setFont(e->font());
                p.setPen(Qt::black);
                p.drawText(QPointF(10, 2 + metrics.ascent()), e->text());
            }
            QRect whole;
            for (int y = 0; y < wide.height(); ++y)
                for (int x = 0; x < wide.width(); ++x)
                    if (qGray(wide.pixel(x, y)) < 128)
                        whole |= QRect(x, y, 1, 1);
            const QImage squeezed = wide.copy(whole).scaled(drawn.size(), Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation);
            const double likeness = inkLikeness(squeezed, inside.copy(drawn));
            QVERIFY2(likeness > 0.7, qPrintable(QStringLiteral("%1 \"%2\": %3 (drawn %4 px of %5)")
                                                    .arg(QLatin1String(name), e->text())
                                                    .arg(likeness).arg(drawn.width()).arg(whole.width())));
            QVERIFY2(drawn.width() <= whole.width() + 1, name);
        }
    }
    // After a refused entry, told in a real modal box, every editor without
    // the focus shows its display format again, also the one that had the
    // focus for a moment.
    void editorsAfterRefusedEntry_data()
    {
        QTest::addColumn<QString>("refusing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("nextShows");
        QTest::newRow("date that does not exist") << "edtDataCad" << "31022024" << "edtCotacaoOuro" << "R$ 100,00";
        QTest::newRow("lone minus") << "edtAdicional" << "-" << "edtMargemLucro" << "2,00";
    }

    void editorsAfterRefusedEntry()
    {
        QFETCH(QString, refusing);
        QFETCH(QString, typed);
        QFETCH(QString, next);
        QFETCH(QString, nextShows);
        openOnExample();
        MessageBox::setHook({});   // the real box, with its window activation

        enter(refusing.toLatin1().constData());
        typeText(typed);
        QString boxText;
        QTimer::singleShot(0, [&boxText] {
            const std::function<void()> answer = [&boxText, &answer] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box) {
                    QTimer::singleShot(10, answer);
                    return;
                }
                boxText = box->text();
                QTest::keyClick(box, Qt::Key_Return);
            };
            answer();
        });
        typeKey(Qt::Key_Tab);
        QTRY_VERIFY(!boxText.isEmpty());
        QTRY_VERIFY(win->focusWidget());
        QTRY_COMPARE(win->focusWidget()->objectName(), refusing);
        QTRY_COMPARE(editor(next.toLatin1().constData())->text(), nextShows);
        int compared = 0;
        for (QLineEdit *e : win->findChildren<QLineEdit *>()) {
            if (!e->objectName().startsWith(QLatin1String("edt")) || e->objectName() == refusing)
                continue;
            QVERIFY2(ExampleShows.contains(e->objectName()), qPrintable(e->objectName()));
            QCOMPARE(e->text(), ExampleShows.value(e->objectName()));
            ++compared;
        }
        QCOMPARE(compared, int(ExampleShows.size()) - 1);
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
        QCOMPARE(editor("edtFornecedor")->text(), QStringLiteral("XYZ"));   // nothing pasted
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

QTEST_MAIN(TestFrmCalc)
#include "tst_ufrmCalc.moc"
