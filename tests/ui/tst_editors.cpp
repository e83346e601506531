// SPDX-License-Identifier: GPL-3.0-or-later
// The bound editors on their own: a record set over a real database file,
// the data link, and an editor with a neighbour to move the focus to.
#include "format/FormatSettings.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "tests/support/TestDb.h"
#include "ui/CalendarPopup.h"
#include "ui/DataSource.h"
#include "ui/DateEdit.h"
#include "ui/NumberEdit.h"
#include "ui/TextLineEdit.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// Tests the bound editors NumberEdit, TextLineEdit and DateEdit one at a time, each over a
// RecordSet opened on a TestDb file through a SqliteConnection and linked by a DataSource. Bench
// builds that chain in member order (database, connection, record set, data source) and then lays
// the editor out in a host window above a neighbour line edit that holds the focus. A Backtab or
// Tab therefore moves the focus into or out of the editor as a user would. The tests type, paste,
// press keys or click, then read both the editor's text and the record set's state and values to
// see when a change is passed on.
struct Bench {
    TestDb db;
    SqliteConnection connection;
    RecordSet rs;
    // Declared after rs because members are built in declaration order, so rs exists before ds
    // gets its address.
    DataSource ds{&rs};
    QWidget host;
    QLineEdit *neighbour = nullptr;
    QList<MessageRequest> messages;

    // With no columns the table stays empty; otherwise one row is inserted, its values written as
    // SQL literals such as 'ABC', 1 or NULL.
    explicit Bench(const QString &columns = QString(), const QString &values = QString())
    {
        if (!columns.isEmpty())
            db.insertRow(columns, values);
        // The row must be in the file before rs.open() reads it.
        connection.setDatabase(db.path());
        connection.connect();
        rs.setConnection(&connection);
        rs.open();
        // The layout is parented to host, which owns it; place() adds widgets through
        // host.layout().
        new QVBoxLayout(&host);
        MessageBox::setHook([this](const MessageRequest &r) {
            messages.append(r);
            return 0;
        });
    }
    // The hook captures this, so it is cleared before the bench is destroyed and no later box
    // calls into a dead bench.
    ~Bench() { MessageBox::setHook({}); }

    // Adds editor, then the neighbour below it, shows and activates host and leaves the focus on
    // the neighbour; editor is returned so a call can wrap new.
    template <class Editor>
    Editor *place(Editor *editor)
    {
        host.layout()->addWidget(editor);
        // Created after the editor, the neighbour follows it in tab order, so Shift+Tab from the
        // neighbour reaches the editor.
        neighbour = new QLineEdit(&host);
        neighbour->setObjectName(QStringLiteral("neighbour"));
        host.layout()->addWidget(neighbour);
        host.show();
        // Focus and key events need the active window; if activation fails the run only warns, and
        // the test's own focus checks fail instead.
        QApplication::setActiveWindow(&host);
        if (!QTest::qWaitForWindowActive(&host))
            qWarning("host window not active");
        // Each test starts with the focus outside the editor, so the editor shows its unfocused
        // form first.
        neighbour->setFocus();
        return editor;
    }
};

} // namespace

class TestEditors : public QObject {
    Q_OBJECT

private slots:
    // Every expected text below assumes these settings: comma decimals, dot thousands and R$ for
    // money.
    void initTestCase() { FormatSettings::setGlobal(FormatSettings::brazilian()); }

    // What a numeric editor shows without and with the focus.
    void numberDisplay_data()
    {
        // stored goes into the table as SQL, so NULL is no value and decimals use a dot; unfocused
        // is the formatted display and focused the plain text for editing.
        QTest::addColumn<bool>("money");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("unfocused");
        QTest::addColumn<QString>("focused");

        QTest::newRow("money") << true << "1234.56"
                               << "R$ 1.234,56"
                               << "1234,56";
        QTest::newRow("negative money") << true << "-1234.56"
                                        << "-R$ 1.234,56"
                                        << "-1234,56";
        QTest::newRow("zero money") << true << "0"
                                    << "R$ 0,00"
                                    << "0";
        QTest::newRow("money without value") << true << "NULL"
                                             << ""
                                             << "";
        // 16.825 shows as R$ 16,83 but the focused text keeps 16,825, so only the display rounds.
        QTest::newRow("money rounds only on display") << true << "16.825"
                                                      << "R$ 16,83"
                                                      << "16,825";
        QTest::newRow("decimal") << false << "1234.5"
                                 << "1.234,50"
                                 << "1234,5";
        QTest::newRow("negative decimal") << false << "-0.5"
                                          << "-0,50"
                                          << "-0,5";
        QTest::newRow("decimal without value") << false << "NULL"
                                               << ""
                                               << "";
        // Focused text keeps fifteen significant digits: sixteen digits ending in 56 become
        // 0,123456789012346, rounded up in the last place.
        QTest::newRow("fifteen digits at most") << false << "0.1234567890123456"
                                                << "0,12"
                                                << "0,123456789012346";
    }

    void numberDisplay()
    {
        QFETCH(bool, money);
        QFETCH(QString, stored);
        QFETCH(QString, unfocused);
        QFETCH(QString, focused);

        Bench b(QStringLiteral("PesoPeca"), stored);
        auto *edit = b.place(new NumberEdit(&b.ds, Field::PesoPeca,
                                            money ? NumberEdit::Pattern::Money : NumberEdit::Pattern::Decimal));
        QCOMPARE(edit->text(), unfocused);
        // Shift+Backtab from the neighbour enters by keyboard, which also selects the whole text.
        QTest::keyClick(b.neighbour, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(edit->hasFocus());
        QCOMPARE(edit->text(), focused);
        QCOMPARE(edit->selectedText(), focused);
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(edit->text(), unfocused);
        // Only showing the value changes nothing.
        QCOMPARE(b.rs.state(), DataSetState::Browse);
    }

    // Enter passes a number and keeps the focus; in a text editor it passes nothing.
    void enterPasses()
    {
        Bench b(QStringLiteral("Fornecedor, PesoPeca"), QStringLiteral("'ABC', 1"));
        auto *number = b.place(new NumberEdit(&b.ds, Field::PesoPeca, NumberEdit::Pattern::Decimal));
        // The text editor is added after place() and shown by hand, since a child added to a
        // visible window is not shown by itself.
        auto *text = new TextLineEdit(&b.ds, Field::Fornecedor, &b.host);
        b.host.layout()->addWidget(text);
        text->show();

        number->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(number, QStringLiteral("7,5"));
        // Typing alone leaves the record at 1; Return is what passes 7,5 on.
        QCOMPARE(b.rs.asFloat(Field::PesoPeca), 1.0);
        QTest::keyClick(number, Qt::Key_Return);
        QCOMPARE(b.rs.asFloat(Field::PesoPeca), 7.5);
        QVERIFY(number->hasFocus());
        // The focus stays and the text keeps its edit form 7,5 rather than the unfocused 7,50.
        QCOMPARE(number->text(), QStringLiteral("7,5"));

        text->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(text, QStringLiteral("XYZ"));
        QTest::keyClick(text, Qt::Key_Return);
        // In the text editor Return writes nothing: the record keeps ABC while the editor reports
        // unsaved text, and only Tab writes XYZ.
        QCOMPARE(b.rs.asString(Field::Fornecedor), QStringLiteral("ABC"));
        QVERIFY(text->isDirty());
        QTest::keyClick(text, Qt::Key_Tab);
        QCOMPARE(b.rs.asString(Field::Fornecedor), QStringLiteral("XYZ"));
    }

    // A paste follows the typing rules: "." becomes "," and a text that
    // makes no number is refused.
    void pasteIntoNumber()
    {
        // A NULL value gives an empty editor to paste into.
        Bench b(QStringLiteral("PesoPeca"), QStringLiteral("NULL"));
        auto *number = b.place(new NumberEdit(&b.ds, Field::PesoPeca, NumberEdit::Pattern::Decimal));
        number->setFocus(Qt::TabFocusReason);
        QApplication::clipboard()->setText(QStringLiteral("12.5"));
        QTest::keyClick(number, Qt::Key_V, Qt::ControlModifier);
        // The dot of the paste becomes a comma, and the paste puts the record set in Edit.
        QCOMPARE(number->text(), QStringLiteral("12,5"));
        QCOMPARE(b.rs.state(), DataSetState::Edit);
        // With all selected, a paste that is no number is refused whole and the text stays 12,5.
        number->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("doze"));
        QTest::keyClick(number, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(number->text(), QStringLiteral("12,5"));
    }

    // Entering by keyboard selects the whole text; a click places the cursor.
    void keyboardSelectsMouseClickPlaces()
    {
        Bench b(QStringLiteral("Fornecedor"), QStringLiteral("'Joalheria'"));
        auto *text = b.place(new TextLineEdit(&b.ds, Field::Fornecedor));
        QTest::keyClick(b.neighbour, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(text->selectedText(), QStringLiteral("Joalheria"));
        // The focus goes back to the neighbour so the click is a fresh entry.
        b.neighbour->setFocus(Qt::TabFocusReason);
        // A click 4 pixels from the right edge lands past the short text, so the cursor goes to
        // its end with nothing selected.
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(text->width() - 4, text->height() / 2));
        QVERIFY(text->hasFocus());
        QVERIFY(!text->hasSelectedText());
        QCOMPARE(text->cursorPosition(), text->text().size());
    }

    // The first change on an empty list begins a new record, keeping what was typed.
    void firstChangeBeginsRecord()
    {
        // No columns: the table is empty and there is no record to edit.
        Bench b;
        auto *text = b.place(new TextLineEdit(&b.ds, Field::Referencia));
        text->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(text, QStringLiteral("R-15"));
        // The first key switches the empty set to Insert, and the typed text survives the switch.
        QCOMPARE(b.rs.state(), DataSetState::Insert);
        QCOMPARE(text->text(), QStringLiteral("R-15"));
        // Leaving by Tab writes the text into the new record.
        QTest::keyClick(text, Qt::Key_Tab);
        QCOMPARE(b.rs.asString(Field::Referencia), QStringLiteral("R-15"));
    }

    // A text editor takes at most the field's 510 characters.
    void textLength()
    {
        Bench b;
        auto *text = b.place(new TextLineEdit(&b.ds, Field::Fornecedor));
        text->setFocus(Qt::TabFocusReason);
        // 600 characters pasted at once are cut to 510.
        QApplication::clipboard()->setText(QString(600, QLatin1Char('x')));
        QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(text->text().size(), 510);
    }

    // Neither a paste nor a typed emoji or accent is cut in half at the
    // 510th unit: what does not fit whole is left out, and the field gets
    // exactly what the editor shows.
    void textLengthKeepsWholeCharacters_data()
    {
        QTest::addColumn<int>("already"); // units typed before
        QTest::addColumn<QString>("insert");
        QTest::addColumn<bool>("paste");    // pasted, or typed as one key
        QTest::addColumn<QString>("added"); // what the editor adds

        // The gem lies outside the Basic Multilingual Plane, so it takes two UTF-16 units; eAcute
        // is e plus a combining accent, two units for one visible character.
        const QString gem = QString::fromUcs4(U"\U0001F48E");
        const QString eAcute = QStringLiteral("e\u0301");
        // 509 units leave room for one, too few for the two-unit emoji, so everything from the
        // emoji on is dropped, even z, which alone would fit.
        QTest::newRow("paste: emoji across the cut") << 0 << QString(509, QLatin1Char('y')) + gem + QStringLiteral("z")
                                                     << true << QString(509, QLatin1Char('y'));
        // 508 units plus the emoji make exactly 510, so the emoji stays and only z is left out.
        QTest::newRow("paste: emoji ending at the cut") << 0 << QString(508, QLatin1Char('y')) + gem + QStringLiteral("z")
                                                        << true << QString(508, QLatin1Char('y')) + gem;
        // One x plus 508 y's make 509: the e would fit but not with its accent, so both are left
        // out.
        QTest::newRow("paste: accent across the cut") << 1 << QString(508, QLatin1Char('y')) + eAcute
                                                      << true << QString(508, QLatin1Char('y'));
        QTest::newRow("paste into a full field") << 510 << QStringLiteral("abc") << true << QString();
        // One typed key carrying two units is refused when only one unit is left.
        QTest::newRow("typed emoji, one unit left") << 509 << gem << false << QString();
        QTest::newRow("typed emoji, two units left") << 508 << gem << false << gem;
        QTest::newRow("typed emoji, room enough") << 10 << gem << false << gem;
    }

    void textLengthKeepsWholeCharacters()
    {
        QFETCH(int, already);
        QFETCH(QString, insert);
        QFETCH(bool, paste);
        QFETCH(QString, added);

        Bench b;
        auto *text = b.place(new TextLineEdit(&b.ds, Field::Fornecedor));
        text->setFocus(Qt::TabFocusReason);
        // The units already present are pasted as x's in one step; a row with 0 skips this.
        const QString before(already, QLatin1Char('x'));
        if (already > 0) {
            QApplication::clipboard()->setText(before);
            QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(text->text(), before);
        if (paste) {
            QApplication::clipboard()->setText(insert);
            QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
        } else {
            // A press and release with Key_unknown and the text deliver insert as one typed key,
            // not as a paste.
            QTest::sendKeyEvent(QTest::Press, text, Qt::Key_unknown, insert, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, text, Qt::Key_unknown, insert, Qt::NoModifier);
        }
        QCOMPARE(text->text(), before + added);
        // The limit is checked directly, so even a wrong expected text cannot hide an over-long
        // result.
        QVERIFY(text->text().size() <= MaxTextLength);
        QTest::keyClick(text, Qt::Key_Tab);
        // After Tab the record holds exactly the editor's text, with no half emoji and no letter
        // cut from its accent.
        QCOMPARE(b.rs.asString(Field::Fornecedor), before + added);
    }

    // A read-only editor refuses every change and never starts editing.
    void derivedEditorRefusesChanges()
    {
        Bench b(QStringLiteral("CustoOuro"), QStringLiteral("175"));
        auto *cost = b.place(new NumberEdit(&b.ds, Field::CustoOuro, NumberEdit::Pattern::Money));
        // A derived editor is reached by a click but not by Tab.
        cost->setDerived(true);
        QCOMPARE(cost->focusPolicy(), Qt::ClickFocus);
        QTest::mouseClick(cost, Qt::LeftButton);
        QVERIFY(cost->hasFocus());
        QTest::keyClicks(cost, QStringLiteral("9"));
        QTest::keyClick(cost, Qt::Key_Backspace);
        QTest::keyClick(cost, Qt::Key_Delete);
        // Typing, Backspace and Delete change nothing; 175 rather than R$ 175,00 is the focused
        // form of the value.
        QCOMPARE(cost->text(), QStringLiteral("175"));
        QCOMPARE(b.rs.state(), DataSetState::Browse);
        // Copying still works, so a derived value can be taken out though not changed.
        cost->selectAll();
        QTest::keyClick(cost, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("175"));
    }

    // The date editor: Alt+Down drops the calendar down; a typed separator
    // steps over the one already there.
    void dateEditorKeys()
    {
        // The date is stored as ISO text and shown dd/MM/yyyy under the Brazilian settings.
        Bench b(QStringLiteral("DataCad"), QStringLiteral("'2013-03-05'"));
        auto *date = b.place(new DateEdit(&b.ds, Field::DataCad));
        QCOMPARE(date->text(), QStringLiteral("05/03/2013"));
        date->setFocus(Qt::TabFocusReason);
        // The cursor sits just before the first slash.
        date->setCursorPosition(2);
        QTest::keyClicks(date, QStringLiteral("/"));
        // Typing / there steps over the slash already present instead of adding one, and starts no
        // edit.
        QCOMPARE(date->text(), QStringLiteral("05/03/2013"));
        QCOMPARE(date->cursorPosition(), 3);
        QCOMPARE(b.rs.state(), DataSetState::Browse);
        // Alt+Down opens the calendar, which is hidden again so it does not outlive the test.
        QTest::keyClick(date, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(date->calendarPopup() && date->calendarPopup()->isVisible());
        date->calendarPopup()->hide();
    }
};

QTEST_MAIN(TestEditors)
#include "tst_editors.moc"
