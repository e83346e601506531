// SPDX-License-Identifier: GPL-3.0-or-later
// The search dialog's sort: a click on a column title, nulls first, and what
// outlives a sort or the dialog.

#include "tests/ui/ConsultaDialogTest.h"

// Opens the search dialog over a Store built from seedSample and checks what a click on a column
// title does: how the rows are reordered, where records without a value go, which search field the
// search box then uses, and what survives the sort or the closing of the dialog. initTestCase sets
// Brazilian formatting, so dates read dd/MM/yyyy and decimals use a comma. It also sends every
// message box text into m_messages, which init empties before each test. Each test builds its own
// Store and dialog, acts through DBGrid1TitleClick or real mouse events on the header, then
// compares the grid model, indexFieldNames and the search box.
class TestConsultaSort : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { m_messages.clear(); }

    void titleClickSortsWithNullsFirst_data();
    void titleClickSortsWithNullsFirst();
    void secondClickOnTheSameTitleChangesNothing();
    void movedColumnSortsByItself();
    void columnSizesAndPlacesOutliveASort();
    void orderOutlivesTheDialogButTheSearchFieldDoesNot();
    void sortFailureIsShownAndKeepsTheSearchField();

private:
    QStringList m_messages;
};

void TestConsultaSort::initTestCase()
{
    FormatSettings::setGlobal(FormatSettings::brazilian());
    // The hook answers 0 to every box so no box waits for a user; the lambda captures this, so it
    // relies on the test object living for the whole run, as the one made by QTEST_MAIN does.
    MessageBox::setHook([this](const MessageRequest &request) {
        m_messages << request.text;
        return 0;
    });
}

// ------------------------------------------------------------------ sorting

void TestConsultaSort::titleClickSortsWithNullsFirst_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("texts");

    // Each row lists the column's texts from top to bottom after the click, the empty one being
    // the record without a value; abacaxi before ABC and ABC before Abdala show that case is
    // ignored.
    QTest::newRow("text") << kFornecedor
                          << texts({"", "abacaxi Ouro", "ABC Ltda", "Abdala Metais", "D'Ouro Joias",
                                    "Ouro Fino", "Ouro Preto", "Xavier Joias"});
    QTest::newRow("other text") << kReferencia
                                << texts({"", "AN-1", "AN-2", "AN-3", "BR-7", "CO-9", "PI-5", "PU-3"});
    // Dates sort as dates, not as text: as text 01/07/2011 would come before 05/05/2010.
    QTest::newRow("date") << kData
                          << texts({"", "05/05/2010", "01/07/2011", "10/01/2012", "05/03/2013", "05/03/2013",
                                    "02/02/2014", "06/06/2015"});
    // Numbers sort by value: as text 77 would come after 310.
    QTest::newRow("number") << kCotacaoOuro
                            << texts({"", "77", "98,5", "98,5", "123,45", "305", "310", "1234,5"});
    QTest::newRow("derived number") << kVendaOuro
                                    << texts({"", "50", "150", "150", "300", "400", "900", "1200"});
}

void TestConsultaSort::titleClickSortsWithNullsFirst()
{
    QFETCH(int, column);
    QFETCH(QStringList, texts);

    Store store(seedSample);
    // Making Ouro Preto current first lets the test check that the same record stays current after
    // its row moves.
    store.rs.moveTo(store.rowOf(QStringLiteral("Ouro Preto")));
    OPEN_DIALOG(dlg, store);
    dlg->DBGrid1TitleClick(column);

    const Field field = RecordGridModel::fieldAt(column);
    QCOMPARE(columnTexts(dlg->DBGrid1->model(), column), texts);
    QCOMPARE(store.rs.indexFieldNames(), fieldName(field));
    // The current record is kept, and the box shows its value of the new search field.
    QCOMPARE(store.current(), QStringLiteral("Ouro Preto"));
    // The grid's current row must follow the record set's new position, or the selection would
    // show another record.
    QCOMPARE(dlg->DBGrid1->currentIndex().row(), store.rs.recNo());
    QCOMPARE(dlg->JvDBSearchEdit1->searchField(), fieldName(field));
    // The search box switches to the new field and shows the same record's value of it.
    QCOMPARE(dlg->JvDBSearchEdit1->text(), store.current(field));
}

void TestConsultaSort::secondClickOnTheSameTitleChangesNothing()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    // Mouse events for a QHeaderView go to its viewport, not to the header widget itself.
    QWidget *titles = dlg->DBGrid1->horizontalHeader()->viewport();
    QTest::mouseClick(titles, Qt::LeftButton, {}, titleCentre(dlg->DBGrid1, kData));
    const QStringList once = columnTexts(dlg->DBGrid1->model(), kFornecedor);
    // A second click on the same title must not reverse the order or change the index.
    QTest::mouseClick(titles, Qt::LeftButton, {}, titleCentre(dlg->DBGrid1, kData));
    QCOMPARE(columnTexts(dlg->DBGrid1->model(), kFornecedor), once);
    QCOMPARE(store.rs.indexFieldNames(), QStringLiteral("DataCad"));
    QVERIFY(dlg->isVisible());
}

void TestConsultaSort::movedColumnSortsByItself()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    QHeaderView *titles = dlg->DBGrid1->horizontalHeader();
    // Drag "Referência" by its title onto "Fornecedor".
    const QPoint from = titleCentre(dlg->DBGrid1, kReferencia);
    // Dropping 100 pixels left of Fornecedor's title centre puts Referencia at the first visual
    // place.
    const QPoint to = titleCentre(dlg->DBGrid1, kFornecedor) - QPoint(100, 0);
    QTest::mousePress(titles->viewport(), Qt::LeftButton, {}, from);
    // Moving in ten steps makes the header see a drag rather than a single jump.
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(titles->viewport(), from + (to - from) * step / 10);
    QTest::mouseRelease(titles->viewport(), Qt::LeftButton, {}, to);

    // The sort and the search field name Referencia, the field of the dragged logical column, not
    // of whatever used to sit at visual place 0.
    QCOMPARE(titles->visualIndex(kReferencia), 0);
    QCOMPARE(store.rs.indexFieldNames(), QStringLiteral("Referencia"));
    QCOMPARE(dlg->JvDBSearchEdit1->searchField(), QStringLiteral("Referencia"));
}

void TestConsultaSort::columnSizesAndPlacesOutliveASort()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    QHeaderView *titles = dlg->DBGrid1->horizontalHeader();
    // A width and a moved section set before the sort show whether a sort resets the header.
    titles->resizeSection(kReferencia, 210);
    titles->moveSection(titles->visualIndex(kData), 0);
    dlg->DBGrid1TitleClick(kCotacaoOuro);
    QCOMPARE(store.rs.indexFieldNames(), QStringLiteral("CotacaoOuro"));
    // Size and visual place are read by logical index; both must outlive the model being
    // reordered.
    QCOMPARE(titles->sectionSize(kReferencia), 210);
    QCOMPARE(titles->visualIndex(kData), 0);
}

void TestConsultaSort::orderOutlivesTheDialogButTheSearchFieldDoesNot()
{
    Store store(seedSample);
    // The VendaOuro texts in ascending order, the record without a value first.
    const QStringList sorted = texts({"", "50", "150", "150", "300", "400", "900", "1200"});
    {
        // The braces end the first dialog before the second opens, so whatever is kept must live
        // in the store.
        OPEN_DIALOG(dlg, store);
        dlg->DBGrid1TitleClick(kVendaOuro);
        QCOMPARE(dlg->JvDBSearchEdit1->searchField(), QStringLiteral("VendaOuro"));
        QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
    }
    // The sort stays on the store's record set after the dialog is gone.
    QCOMPARE(store.rs.indexFieldNames(), QStringLiteral("VendaOuro"));

    OPEN_DIALOG(again, store);
    QCOMPARE(columnTexts(again->DBGrid1->model(), kVendaOuro), sorted);
    // A new dialog starts its search field at Fornecedor again, with the current record's text,
    // while the rows keep the VendaOuro order.
    QCOMPARE(again->JvDBSearchEdit1->searchField(), QStringLiteral("Fornecedor"));
    QCOMPARE(again->JvDBSearchEdit1->text(), store.current());
}

void TestConsultaSort::sortFailureIsShownAndKeepsTheSearchField()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    // Closing the record set under the open dialog makes the next sort fail.
    store.rs.close();
    dlg->DBGrid1TitleClick(kReferencia);
    // The failure reaches the user as exactly one box carrying the data set's message.
    QCOMPARE(m_messages, QStringList{QStringLiteral("Cannot perform this operation on a closed dataset.")});
    QCOMPARE(dlg->JvDBSearchEdit1->searchField(), QStringLiteral("Fornecedor"));
    QVERIFY(dlg->isVisible());
}

QTEST_MAIN(TestConsultaSort)
#include "tst_consultasort.moc"
