// SPDX-License-Identifier: GPL-3.0-or-later
// The search dialog as laid out: its controls, columns, formats and the row
// indicator; its grid model checked through every change.

#include "tests/ui/ConsultaDialogTest.h"

// Qt Test runs the slots in the order they are declared. init empties m_messages before each test,
// so a check on it only sees the message boxes raised by that test.
class TestFrmConsultaCalc : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { m_messages.clear(); }

    void opensAsLaidOut();
    void tabOrderCyclesOkGridBox();
    void columnsHaveTheirTitlesWidthsAndFormats();
    void valuesShowByTheDialogsRules_data();
    void valuesShowByTheDialogsRules();
    void indicatorMarksTheCurrentRowAndItsState();
    void rowIsHighlightedOnlyWhileTheGridHasTheFocus();

    void emptyRecordSet();

    void modelStaysConsistentThroughEveryChange();

private:
    // Holds the text of every message box the dialogs ask for. The hook installed in initTestCase
    // fills it.
    QStringList m_messages;
};

void TestFrmConsultaCalc::initTestCase()
{
    // Brazilian formats are set before any dialog or model is built. Numbers then show with a
    // decimal comma (1234,5) and dates as 05/03/2013, which is what the rows of
    // valuesShowByTheDialogsRules_data expect.
    FormatSettings::setGlobal(FormatSettings::brazilian());
    // The hook records each box's text and answers 0 at once, so no box waits for a click.
    MessageBox::setHook([this](const MessageRequest &request) {
        m_messages << request.text;
        return 0;
    });
}

// ---------------------------------------------------------------- the look

void TestFrmConsultaCalc::opensAsLaidOut()
{
    // With 300 suppliers and the cursor on row 250, the current record starts far below the first
    // screenful. The visibility check at the end of this test therefore proves the grid scrolled
    // to it.
    Store store([](TestDb &db) { seedNumbered(db, 300); });
    store.rs.moveTo(250);
    OPEN_DIALOG(dlg, store);

    QCOMPARE(dlg->windowTitle(), QStringLiteral("Consulta"));
    QCOMPARE(dlg->size(), QSize(594, 372));
    // Equal minimum and maximum sizes keep the dialog from being resized.
    QCOMPARE(dlg->minimumSize(), dlg->maximumSize());
    QVERIFY(!(dlg->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(dlg->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(dlg->font().family(), QStringLiteral("Verdana"));
    QCOMPARE(dlg->font().pixelSize(), 11);
    // The Manhattan distance between the frame centre and the screen centre may be at most 2
    // pixels. Odd frame or screen sizes can leave a pixel of rounding on each axis.
    const QPoint offCentre = dlg->frameGeometry().center() - dlg->screen()->availableGeometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 2, qPrintable(QStringLiteral("off centre by %1").arg(offCentre.manhattanLength())));

    auto *ok = dlg->findChild<QPushButton *>(QStringLiteral("btnOk"));
    auto *grid = dlg->findChild<RecordGrid *>(QStringLiteral("DBGrid1"));
    auto *box = dlg->findChild<SearchEdit *>(QStringLiteral("JvDBSearchEdit1"));
    // findChild returns null when no child has that name. Checking all three here stops the lines
    // below from using a null pointer.
    QVERIFY(ok && grid && box);
    QCOMPARE(ok->geometry(), QRect(464, 328, 122, 36));
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());
    QVERIFY(ok->isFlat());
    QCOMPARE(ok->iconSize(), QSize(32, 32));
    // Rendering a non-null 32x32 pixmap proves an icon is actually set, not just an icon size.
    QVERIFY(!ok->icon().pixmap(32, 32).toImage().isNull());
    QCOMPARE(grid->geometry(), QRect(8, 40, 578, 282));
    QCOMPARE(box->geometry(), QRect(8, 13, 578, 21));
    QCOMPARE(grid->horizontalHeader()->font().pixelSize(), 11);

    // OK focused, searching suppliers, the current record shown and in view.
    QCOMPARE(QApplication::focusWidget(), ok);
    QCOMPARE(box->searchField(), QStringLiteral("Fornecedor"));
    QCOMPARE(box->text(), QStringLiteral("Fornecedor 250"));
    QCOMPARE(grid->currentIndex().row(), 250);
    // rowViewportPosition is negative for a row above the visible area. The row must start at or
    // below the top and end within the viewport height, so it is wholly in view.
    const int y = grid->rowViewportPosition(250);
    QVERIFY(y >= 0 && y + grid->defaultRowHeight() <= grid->viewport()->height());
}

void TestFrmConsultaCalc::tabOrderCyclesOkGridBox()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    // btnOk is repeated at the end so one array serves both loops. Tab goes OK, grid, box, then
    // wraps back to OK. Backtab walks from the last entry back to the first.
    QWidget *order[] = {dlg->btnOk, dlg->DBGrid1, dlg->JvDBSearchEdit1, dlg->btnOk};
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(order[i], Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[i + 1]);
    }
    for (int i = 3; i > 0; --i) {
        QTest::keyClick(order[i], Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), order[i - 1]);
    }
}

void TestFrmConsultaCalc::columnsHaveTheirTitlesWidthsAndFormats()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    const QStringList titles = {
        QStringLiteral("Fornecedor"), QStringLiteral("Referência"), QStringLiteral("Data"),
        QStringLiteral("Cotação Ouro"), QStringLiteral("Cotação Prata"), QStringLiteral("Cotação Rodio"),
        QStringLiteral("Milésimo"), QStringLiteral("Mão de Obra"), QStringLiteral("Peso da Peça"),
        QStringLiteral("Preço da Peça"), QStringLiteral("Valor Adicional"), QStringLiteral("Margem de Lucro"),
        QStringLiteral("Custo Ouro"), QStringLiteral("Custo Prata"), QStringLiteral("Custo Rodio"),
        QStringLiteral("Preço Venda Ouro"), QStringLiteral("Preço Venda Prata"), QStringLiteral("Preço Venda Rodio")};
    // Each width matches the title at the same index. The supplier column is 300 pixels;
    // Referência and the seven columns from Margem de Lucro onward are 120; the nine between them
    // are 100. That gives 18 entries, the column count checked next.
    const int widths[] = {300, 120, 100, 100, 100, 100, 100, 100, 100, 100, 100, 120, 120, 120, 120, 120, 120, 120};
    const QAbstractItemModel *model = dlg->DBGrid1->model();
    QCOMPARE(model->columnCount(), 18);
    for (int column = 0; column < 18; ++column) {
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), titles[column]);
        QCOMPARE(dlg->DBGrid1->columnWidth(column), widths[column]);
        // Every field but Id, in record order.
        QCOMPARE(RecordGridModel::fieldAt(column), fieldAt(column + 1));
        // No cell in the first row may carry the editable flag, so the grid only displays data.
        QVERIFY(!(model->index(0, column).flags() & Qt::ItemIsEditable));
    }
    QVERIFY(dlg->DBGrid1->horizontalHeader()->sectionsMovable());
    // The title under the mouse is highlighted.
    auto *header = qobject_cast<TitleHeader *>(dlg->DBGrid1->horizontalHeader());
    QVERIFY(header);
    // A synthetic mouse move, sent to the header viewport at the centre of the Data title, must
    // set hoveredSection to that column.
    const QPoint over = titleCentre(dlg->DBGrid1, kData);
    QMouseEvent move(QEvent::MouseMove, over, header->viewport()->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QCOMPARE(header->hoveredSection(), kData);
    // The grid draws cell lines and selects whole rows.
    QVERIFY(dlg->DBGrid1->showGrid());
    QCOMPARE(dlg->DBGrid1->selectionBehavior(), QAbstractItemView::SelectRows);
    // The columns together are much wider than the grid: it scrolls sideways.
    QVERIFY(dlg->DBGrid1->horizontalScrollBar()->maximum() > 0);
}

void TestFrmConsultaCalc::valuesShowByTheDialogsRules_data()
{
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rightAligned");

    // Numbers are right-aligned; text and dates are not. A null value shows as an empty string in
    // a text, date or number column alike.
    QTest::newRow("text as stored") << "ABC Ltda" << kFornecedor << "ABC Ltda" << false;
    // 1234,5 shows a general number without padded decimals. The next row's 310 shows with no
    // decimal part at all.
    QTest::newRow("general number") << "Abdala Metais" << kCotacaoOuro << "1234,5" << true;
    QTest::newRow("whole number") << "Ouro Preto" << kCotacaoOuro << "310" << true;
    QTest::newRow("short date") << "Xavier Joias" << kData << "05/03/2013" << false;
    QTest::newRow("null date") << "Abdala Metais" << kData << "" << false;
    QTest::newRow("null number") << "Abdala Metais" << kVendaOuro << "" << true;
    QTest::newRow("null text") << "abacaxi Ouro" << kReferencia << "" << false;
}

void TestFrmConsultaCalc::valuesShowByTheDialogsRules()
{
    QFETCH(QString, supplier);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, rightAligned);

    Store store(seedSample);
    // The model is built directly on the record set, with no dialog, so only its display and
    // alignment rules are exercised.
    RecordGridModel model(&store.rs);
    const QModelIndex index = model.index(store.rowOf(supplier), column);
    QCOMPARE(index.data().toString(), text);
    // Only the AlignRight bit is compared, so any vertical alignment flags in the role's value do
    // not matter.
    const auto alignment = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    QCOMPARE(bool(alignment & Qt::AlignRight), rightAligned);
}

void TestFrmConsultaCalc::indicatorMarksTheCurrentRowAndItsState()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    const QAbstractItemModel *model = dlg->DBGrid1->model();
    // Reads a row's mark through IndicatorRole of the vertical header data, as the row header
    // would.
    auto indicator = [&](int row) {
        return model->headerData(row, Qt::Vertical, RecordGridModel::IndicatorRole).toInt();
    };
    store.rs.moveTo(2);
    QCOMPARE(indicator(2), int(RecordGridModel::CurrentIndicator));
    QCOMPARE(indicator(0), int(RecordGridModel::NoIndicator));
    store.rs.edit();
    QCOMPARE(indicator(2), int(RecordGridModel::EditIndicator));
    store.rs.cancel();
    // insert puts the new row at the current position, row 2, and that row gets the insert mark.
    // Row 3 carries no mark. cancel then removes the new row, and row 2 is current again.
    store.rs.insert();
    QCOMPARE(indicator(2), int(RecordGridModel::InsertIndicator));
    QCOMPARE(indicator(3), int(RecordGridModel::NoIndicator));
    store.rs.cancel();
    QCOMPARE(indicator(2), int(RecordGridModel::CurrentIndicator));
    // The view's current index follows the record set back to row 2 after the cancel.
    QCOMPARE(dlg->DBGrid1->currentIndex().row(), 2);

    // The mark is drawn in the current row's indicator cell and nowhere else,
    // also while the columns are scrolled sideways.
    dlg->DBGrid1->horizontalScrollBar()->setValue(dlg->DBGrid1->horizontalScrollBar()->maximum());
    QHeaderView *rows = dlg->DBGrid1->verticalHeader();
    const QImage image = rows->grab().toImage();
    auto cell = [&](int row) {
        // Each cell rectangle is inset 1 pixel on the sides and 2 pixels at the top and bottom.
        // That keeps the header's own section borders out of the dark-pixel count.
        return QRect(1, rows->sectionViewportPosition(row) + 2, rows->width() - 2, rows->sectionSize(row) - 4);
    };
    // More than four dark pixels means a mark was drawn in row 2. The neighbouring rows 1 and 3
    // must have none.
    QVERIFY(darkPixels(image, cell(2)) > 4);
    QCOMPARE(darkPixels(image, cell(1)), 0);
    QCOMPARE(darkPixels(image, cell(3)), 0);
}

void TestFrmConsultaCalc::rowIsHighlightedOnlyWhileTheGridHasTheFocus()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    QItemSelectionModel *selection = dlg->DBGrid1->selectionModel();
    // Before the grid has the focus, nothing is selected even though a current row exists.
    QVERIFY(!selection->hasSelection());
    // Tab from OK gives the grid the focus, which selects current row 0. Down then moves both the
    // current row and the single selected row to 1.
    QTest::keyClick(dlg->btnOk, Qt::Key_Tab);
    QVERIFY(selection->isRowSelected(0, QModelIndex()));
    QTest::keyClick(dlg->DBGrid1, Qt::Key_Down);
    QVERIFY(selection->isRowSelected(1, QModelIndex()));
    QCOMPARE(selection->selectedRows().size(), 1);
    // Moving the focus back to OK clears the selection entirely.
    dlg->btnOk->setFocus(Qt::TabFocusReason);
    QVERIFY(!selection->hasSelection());
}

void TestFrmConsultaCalc::emptyRecordSet()
{
    // A Store built with no seed function gives the dialog an empty record set.
    Store store;
    {
        // This first dialog lives only inside the block, so a second one can be opened on the same
        // store below.
        OPEN_DIALOG(dlg, store);
        RecordGrid *grid = dlg->DBGrid1;
        QCOMPARE(grid->model()->rowCount(), 0);
        QCOMPARE(dlg->JvDBSearchEdit1->text(), QString());

        QTest::keyClick(dlg->btnOk, Qt::Key_Tab);
        // After navigation keys on the empty grid and typing into the box, the record set must
        // still have no current record: recNo stays -1.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_Escape})
            QTest::keyClick(grid, key);
        QTest::mouseClick(dlg->JvDBSearchEdit1, Qt::LeftButton);
        QTest::keyClicks(dlg->JvDBSearchEdit1, QStringLiteral("abc"));
        QCOMPARE(dlg->JvDBSearchEdit1->text(), QStringLiteral("abc"));
        QCOMPARE(store.rs.recNo(), -1);

        // Clicking the Referência title on an empty set still switches the search field. It adds
        // no records and raises no message box.
        dlg->DBGrid1TitleClick(kReferencia);
        QCOMPARE(dlg->JvDBSearchEdit1->searchField(), QStringLiteral("Referencia"));
        QCOMPARE(store.rs.recordCount(), 0);
        QVERIFY(m_messages.isEmpty());

        // A double click on empty grid area accepts and hides the dialog. The second dialog below
        // checks the same result through the OK button.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QVERIFY(!dlg->isVisible());
    }
    OPEN_DIALOG(dlg, store);
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
}

// ------------------------------------------------------------------ model

void TestFrmConsultaCalc::modelStaysConsistentThroughEveryChange()
{
    Store store(seedSample);
    RecordGridModel model(&store.rs);
    // The tester checks the model's structure and signals after every change and fails the test
    // through QtTest on any inconsistency. This covers the steps between the same() calls too.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    RecordSet &rs = store.rs;
    // Compares the model with the record set. The row counts must match, and for each row the
    // supplier and gold-price cells must show what displayText gives for that record under the
    // global formats.
    auto same = [&] {
        if (model.rowCount() != rs.recordCount())
            return false;
        for (int row = 0; row < rs.recordCount(); ++row) {
            for (int column : {kFornecedor, kCotacaoOuro}) {
                const QString shown = model.index(row, column).data().toString();
                if (shown != RecordGridModel::displayText(rs.recordAt(row), RecordGridModel::fieldAt(column), FormatSettings::global()))
                    return false;
            }
        }
        return true;
    };

    // The insert adds an unsaved row at row 2, and the model must already show it.
    rs.moveTo(2);
    rs.insert();
    QVERIFY(same());
    rs.setString(Field::Fornecedor, QStringLiteral("Novo"));
    QVERIFY(same());
    rs.post();
    QVERIFY(same());
    // Sorting by supplier reorders the rows, and the model must show the new order.
    rs.setIndexFieldNames(QStringLiteral("Fornecedor"));
    QVERIFY(same());
    rs.insert();
    rs.setString(Field::Fornecedor, QStringLiteral("Zz"));
    rs.post(); // moves down to its place
    QVERIFY(same());
    // Novo's row is looked up again because the sort moved it.
    rs.moveTo(store.rowOf(QStringLiteral("Novo")));
    rs.edit();
    rs.setString(Field::Fornecedor, QStringLiteral("Aaa"));
    rs.setFloat(Field::CotacaoOuro, 1.5);
    rs.moveTo(0); // saved on the move, moving up to its place
    QVERIFY(same());
    // Deletes the record at row 0, then the last record, checking the model after each.
    rs.deleteRecord();
    QVERIFY(same());
    rs.last();
    rs.deleteRecord();
    QVERIFY(same());
    // An insert cancelled before posting must leave no row behind.
    rs.insert();
    rs.cancel();
    QVERIFY(same());
    rs.setIndexFieldNames(QStringLiteral("CotacaoOuro"));
    QVERIFY(same());
    // Closing the record set empties the model. After reopening, the model shows the records
    // again: eight rows.
    rs.close();
    QCOMPARE(model.rowCount(), 0);
    rs.open();
    QVERIFY(same());
    QCOMPARE(model.rowCount(), 8);
}

QTEST_MAIN(TestFrmConsultaCalc)
#include "tst_frmConsultaCalc.moc"
