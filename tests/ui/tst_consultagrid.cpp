// SPDX-License-Identifier: GPL-3.0-or-later
// The search dialog's grid moves the record set: keys, wheel, clicks, Enter
// and Esc, and how a pending edit ends when the cursor moves.

#include "tests/ui/ConsultaDialogTest.h"

// Each test builds its own Store, usually moves it, and opens the dialog over it with OPEN_DIALOG;
// message box texts are gathered in m_messages so a test can require that none appeared.
class TestConsultaGrid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Cleared before each test function and each data row, so the emptiness checks concern only
    // that run.
    void init() { m_messages.clear(); }

    void gridKeysMoveTheRecordSet_data();
    void gridKeysMoveTheRecordSet();
    void wheelMovesOneRecordPerNotchWhileFocused();
    void clicksMoveAndDoubleClicksClose();
    void enterClosesWithOkAndEscNeverCloses_data();
    void enterClosesWithOkAndEscNeverCloses();
    void closingKeepsTheRecordTheCursorWasLeftOn();

    void pendingEditEndsByTheRecordSetsRule_data();
    void pendingEditEndsByTheRecordSetsRule();
    void unchangedNewRecordIsDroppedWhenTheGridLosesFocus();

private:
    QStringList m_messages;
};

void TestConsultaGrid::initTestCase()
{
    FormatSettings::setGlobal(FormatSettings::brazilian());
    // Every message box is answered with 0 at once, so none blocks the test; only its text is
    // kept.
    MessageBox::setHook([this](const MessageRequest &request) {
        m_messages << request.text;
        return 0;
    });
}

// ---------------------------------------------------------- keys and mouse

void TestConsultaGrid::gridKeysMoveTheRecordSet_data()
{
    // start is the record current before the key, and expect names a rule that the test turns into
    // a record number against the grid's real page size.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("expect"); // next, prev, first, last, pageDown, pageUp, top, bottom, same

    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    QTest::newRow("Down") << int(Qt::Key_Down) << none << 150 << "next";
    QTest::newRow("Right") << int(Qt::Key_Right) << none << 150 << "next";
    QTest::newRow("Up") << int(Qt::Key_Up) << none << 150 << "prev";
    QTest::newRow("Left") << int(Qt::Key_Left) << none << 150 << "prev";
    // With 300 seeded records the last index is 299, so Down there must neither move nor append a
    // record.
    QTest::newRow("Down at the last adds nothing") << int(Qt::Key_Down) << none << 299 << "same";
    QTest::newRow("Up at the first") << int(Qt::Key_Up) << none << 0 << "same";
    QTest::newRow("Home") << int(Qt::Key_Home) << none << 150 << "first";
    QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << ctrl << 150 << "first";
    QTest::newRow("End") << int(Qt::Key_End) << none << 150 << "last";
    QTest::newRow("Ctrl+End") << int(Qt::Key_End) << ctrl << 150 << "last";
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << none << 150 << "pageDown";
    QTest::newRow("Page Down near the end") << int(Qt::Key_PageDown) << none << 295 << "pageDown";
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << none << 150 << "pageUp";
    QTest::newRow("Page Up near the start") << int(Qt::Key_PageUp) << none << 3 << "pageUp";
    QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << ctrl << 150 << "top";
    QTest::newRow("Ctrl+Page Up") << int(Qt::Key_PageUp) << ctrl << 150 << "top";
    QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << ctrl << 150 << "bottom";
    QTest::newRow("Ctrl+Page Down") << int(Qt::Key_PageDown) << ctrl << 150 << "bottom";
    // These keys edit, delete or type elsewhere; here they must leave the record, the count and
    // the Browse state as they were.
    QTest::newRow("Insert") << int(Qt::Key_Insert) << none << 150 << "same";
    QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << ctrl << 150 << "same";
    QTest::newRow("F2") << int(Qt::Key_F2) << none << 150 << "same";
    QTest::newRow("typing") << int(Qt::Key_X) << none << 150 << "same";
}

// The expected record is worked out from the grid's visible rows and top row read before the key:
// with start 150, top 140 and 20 visible rows, Page Down expects 170, Ctrl+Up expects 140 and
// Ctrl+Down expects 159.
void TestConsultaGrid::gridKeysMoveTheRecordSet()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, start);
    QFETCH(QString, expect);

    Store store([](TestDb &db) { seedNumbered(db, 300); });
    store.rs.moveTo(start);
    OPEN_DIALOG(dlg, store);
    RecordGrid *grid = dlg->DBGrid1;
    // Tab from the OK button moves the focus into the grid; the keys below only act on a focused
    // grid.
    QTest::keyClick(dlg->btnOk, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), grid);

    const int page = grid->visibleRowCount();
    const int top = grid->topRow();
    const int last = 299;
    int expected = start;
    if (expect == QLatin1String("next"))
        expected = std::min(start + 1, last);
    else if (expect == QLatin1String("prev"))
        expected = std::max(start - 1, 0);
    else if (expect == QLatin1String("first"))
        expected = 0;
    else if (expect == QLatin1String("last"))
        expected = last;
    else if (expect == QLatin1String("pageDown"))
        expected = std::min(start + page, last);
    else if (expect == QLatin1String("pageUp"))
        expected = std::max(start - page, 0);
    else if (expect == QLatin1String("top"))
        expected = top;
    else if (expect == QLatin1String("bottom"))
        expected = top + page - 1;

    QTest::keyClick(grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(store.rs.recNo(), expected);
    // The count and Browse state show that no key inserted, deleted or left an edit open.
    QCOMPARE(store.rs.recordCount(), 300);
    QCOMPARE(store.rs.state(), DataSetState::Browse);
    QVERIFY(dlg->isVisible());
    QCOMPARE(grid->currentIndex().row(), expected);
    // Whatever the key, the new current row must end up inside the visible page.
    QVERIFY(expected >= grid->topRow() && expected < grid->topRow() + page);
    // A whole page turn keeps the cursor where it was on the screen.
    if (expect.startsWith(QLatin1String("page")) && std::abs(expected - start) == page)
        QCOMPARE(expected - grid->topRow(), start - top);
}

// Each 120-unit notch moves one record, and a negative delta moves forward: -120 goes from 100 to
// 101, -360 is three notches to 104, and +120 goes back to 103.
void TestConsultaGrid::wheelMovesOneRecordPerNotchWhileFocused()
{
    Store store([](TestDb &db) { seedNumbered(db, 300); });
    store.rs.moveTo(100);
    OPEN_DIALOG(dlg, store);
    RecordGrid *grid = dlg->DBGrid1;
    // The event is sent straight to the viewport at its centre with no pixel delta, so only the
    // angle delta counts.
    auto wheel = [&](int delta) {
        const QPoint at = grid->viewport()->rect().center();
        QWheelEvent event(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &event);
    };
    QTest::keyClick(dlg->btnOk, Qt::Key_Tab);
    wheel(-120);
    QCOMPARE(store.rs.recNo(), 101);
    wheel(-360);
    QCOMPARE(store.rs.recNo(), 104);
    wheel(120);
    QCOMPARE(store.rs.recNo(), 103);

    // Once the OK button has the focus, the wheel leaves the record at 103.
    dlg->btnOk->setFocus(Qt::TabFocusReason);
    wheel(-120);
    QCOMPARE(store.rs.recNo(), 103);
}

// A cell click selects that record and focuses the grid, a row indicator click selects its row,
// and clicks on the corner or below the last row move nothing; a double-click on a cell selects it
// and accepts the dialog.
void TestConsultaGrid::clicksMoveAndDoubleClicksClose()
{
    Store store(seedSample);
    {
        OPEN_DIALOG(dlg, store);
        RecordGrid *grid = dlg->DBGrid1;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 3, kReferencia));
        QCOMPARE(store.rs.recNo(), 3);
        QCOMPARE(QApplication::focusWidget(), grid);
        // The indicator cell of a row.
        QTest::mouseClick(grid->verticalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(4, grid->rowViewportPosition(5) + 4));
        QCOMPARE(store.rs.recNo(), 5);
        // The corner above the indicator column.
        for (QAbstractButton *corner : grid->findChildren<QAbstractButton *>())
            QTest::mouseClick(corner, Qt::LeftButton);
        QCOMPARE(store.rs.recNo(), 5);
        // Below the last row.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(50, grid->viewport()->height() - 3));
        QCOMPARE(store.rs.recNo(), 5);
        QVERIFY(dlg->isVisible());

        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 2, kFornecedor));
        QCOMPARE(store.rs.recNo(), 2);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
    }
    {
        // A double-click on a title sorts by it (its first click) and closes.
        OPEN_DIALOG(dlg, store);
        QTest::mouseDClick(dlg->DBGrid1->horizontalHeader()->viewport(), Qt::LeftButton, {},
                           titleCentre(dlg->DBGrid1, kData));
        // The first click of the double-click sorts by the date column, so the index becomes
        // DataCad.
        QCOMPARE(store.rs.indexFieldNames(), QStringLiteral("DataCad"));
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
    }
}

// focus is the object name of the widget given the focus, and enterKey lets the keypad Enter be
// checked next to Return.
void TestConsultaGrid::enterClosesWithOkAndEscNeverCloses_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("enterKey");
    QTest::newRow("OK") << "btnOk" << int(Qt::Key_Return);
    QTest::newRow("grid") << "DBGrid1" << int(Qt::Key_Return);
    QTest::newRow("grid, keypad Enter") << "DBGrid1" << int(Qt::Key_Enter);
    QTest::newRow("search box") << "JvDBSearchEdit1" << int(Qt::Key_Return);
}

// Esc goes first and must leave the dialog open; Enter from the same widget must then accept it.
void TestConsultaGrid::enterClosesWithOkAndEscNeverCloses()
{
    QFETCH(QString, focus);
    QFETCH(int, enterKey);

    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    auto *target = dlg->findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(dlg->isVisible());
    QTest::keyClick(target, Qt::Key(enterKey));
    QVERIFY(!dlg->isVisible());
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
}

void TestConsultaGrid::closingKeepsTheRecordTheCursorWasLeftOn()
{
    Store store(seedSample);
    // As the cost window opens it: a fresh dialog, modal, destroyed after.
    auto *dialog = new TfrmConsultaCalc(&store.ds);
    QTimer::singleShot(0, dialog, [dialog] {
        dialog->DBGrid1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dialog->DBGrid1, Qt::Key_End);
        dialog->close(); // the close box
    });
    dialog->exec();
    delete dialog;
    // The record reached by End is still current after the dialog is gone; in the sample's order
    // it is D'Ouro Joias.
    QCOMPARE(store.current(), QStringLiteral("D'Ouro Joias"));
}

// ------------------------------------------------------------ pending edits

namespace {
// Ways to end the pending edit, passed as int in the data rows.
enum PendingAction { KeyDown,
                     ClickRow,
                     Search,
                     TitleClickSameColumn,
                     EscInGrid };
}

// saved tells whether "Zebra Ltda" must reach the database, and current is the supplier of the
// current record afterwards.
void TestConsultaGrid::pendingEditEndsByTheRecordSetsRule_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("current");

    QTest::newRow("move in the grid") << int(KeyDown) << true << "Zebra Ltda";
    // The saved record moves to its place in the order; the click still
    // lands on the record the user pointed at.
    QTest::newRow("click on another row") << int(ClickRow) << true << "Ouro Fino";
    QTest::newRow("search finding nothing") << int(Search) << true << "Zebra Ltda";
    QTest::newRow("click on the title sorted by") << int(TitleClickSameColumn) << true << "Zebra Ltda";
    // Esc cancels the edit, so the database keeps the old name and the same record stays current.
    QTest::newRow("Esc in the grid") << int(EscInGrid) << false << "ABC Ltda";
}

// Sets up an edit already pending before the dialog opens: sorted by supplier, on ABC Ltda,
// renamed to Zebra Ltda; the Id lets the database row be read back wherever the saved record
// moves.
void TestConsultaGrid::pendingEditEndsByTheRecordSetsRule()
{
    QFETCH(int, action);
    QFETCH(bool, saved);
    QFETCH(QString, current);

    Store store(seedSample);
    store.rs.setIndexFieldNames(QStringLiteral("Fornecedor"));
    // Taken before the edit, so the ClickRow case clicks the row Ouro Fino held at that moment.
    const int ouroFino = store.rowOf(QStringLiteral("Ouro Fino"));
    store.rs.moveTo(store.rowOf(QStringLiteral("ABC Ltda")));
    const qint32 id = store.rs.current().id();
    store.rs.edit();
    store.rs.setString(Field::Fornecedor, QStringLiteral("Zebra Ltda"));

    OPEN_DIALOG(dlg, store);
    RecordGrid *grid = dlg->DBGrid1;
    // Reports any inconsistent model signal raised while the edit ends as a test failure.
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(grid->model()->headerData(store.rs.recNo(), Qt::Vertical, RecordGridModel::IndicatorRole).toInt(),
             int(RecordGridModel::EditIndicator));

    switch (action) {
    case KeyDown:
        QTest::keyClick(dlg->btnOk, Qt::Key_Tab);
        QTest::keyClick(grid, Qt::Key_Down);
        break;
    case ClickRow:
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, ouroFino, kFornecedor));
        break;
    case Search:
        QTest::mouseClick(dlg->JvDBSearchEdit1, Qt::LeftButton);
        QTest::keyClicks(dlg->JvDBSearchEdit1, QStringLiteral("qqq"));
        break;
    case TitleClickSameColumn:
        // The slot is called directly with the column already sorted by, so the order does not
        // change.
        dlg->DBGrid1TitleClick(kFornecedor);
        break;
    case EscInGrid:
        QTest::keyClick(dlg->btnOk, Qt::Key_Tab);
        QTest::keyClick(grid, Qt::Key_Escape);
        break;
    }

    // Every action ends the edit, either saving or cancelling.
    QCOMPARE(store.rs.state(), DataSetState::Browse);
    QCOMPARE(store.db.scalar(QStringLiteral("SELECT Fornecedor FROM calc WHERE Id = %1").arg(id)).toString(),
             saved ? QStringLiteral("Zebra Ltda") : QStringLiteral("ABC Ltda"));
    QCOMPARE(store.current(), current);
    QCOMPARE(grid->currentIndex().row(), store.rs.recNo());
    // The expected column is built from the record set in its present order with the global
    // formats, so the grid must show the saved record at its new place.
    QStringList suppliers;
    for (int i = 0; i < store.rs.recordCount(); ++i)
        suppliers << RecordGridModel::displayText(store.rs.recordAt(i), Field::Fornecedor, FormatSettings::global());
    QCOMPARE(columnTexts(grid->model(), kFornecedor), suppliers);
    QVERIFY(dlg->isVisible());
    QVERIFY(m_messages.isEmpty());
}

void TestConsultaGrid::unchangedNewRecordIsDroppedWhenTheGridLosesFocus()
{
    // Inserting at 3 adds a ninth row to the eight sample records, marked as a new record at row
    // 3.
    Store store(seedSample);
    store.rs.moveTo(3);
    store.rs.insert();
    OPEN_DIALOG(dlg, store);
    RecordGrid *grid = dlg->DBGrid1;
    QCOMPARE(grid->model()->rowCount(), 9);
    QCOMPARE(grid->model()->headerData(3, Qt::Vertical, RecordGridModel::IndicatorRole).toInt(),
             int(RecordGridModel::InsertIndicator));

    grid->setFocus(Qt::TabFocusReason);
    // Focus entering and leaving the grid with nothing typed drops the new record: back to 8 rows,
    // Browse, and record 3 current.
    dlg->btnOk->setFocus(Qt::TabFocusReason);
    QCOMPARE(store.rs.state(), DataSetState::Browse);
    QCOMPARE(grid->model()->rowCount(), 8);
    QCOMPARE(store.rs.recNo(), 3);

    // A new record with changes stays when the grid loses the focus; Esc drops it.
    store.rs.insert();
    store.rs.setString(Field::Fornecedor, QStringLiteral("Nova"));
    grid->setFocus(Qt::TabFocusReason);
    dlg->btnOk->setFocus(Qt::TabFocusReason);
    QCOMPARE(store.rs.state(), DataSetState::Insert);
    grid->setFocus(Qt::TabFocusReason);
    // Esc cancels the changed new record, so neither the grid nor the database gains a row.
    QTest::keyClick(grid, Qt::Key_Escape);
    QCOMPARE(store.rs.state(), DataSetState::Browse);
    QCOMPARE(grid->model()->rowCount(), 8);
    QCOMPARE(store.db.rowCount(), 8);
}

QTEST_MAIN(TestConsultaGrid)
#include "tst_consultagrid.moc"
