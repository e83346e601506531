// SPDX-License-Identifier: GPL-3.0-or-later
// The search dialog's search box: completing as the user types, by the kind
// of the field searched, in the current order, and where the match is shown.

#include "tests/ui/ConsultaDialogTest.h"

// Each test builds its own Store and dialog and drives the search box, checking the current
// record, the box text, its selection and the caret; message box texts are gathered so a test can
// require that none appeared.
class TestConsultaSearch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { m_messages.clear(); }

    void typingCompletesAndSelectsTheRest();
    void backspaceWidensTheSelectionThenDeletes();
    void searchByFieldKind_data();
    void searchByFieldKind();
    void pastedTextIsSearchedWhole();
    void firstMatchInTheCurrentOrderWins();
    void searchFollowsTheClickedColumn();
    void matchedRowIsScrolledToTheMiddle();
    void endShowsWholeRowsWithTheLastAtTheBottom_data();
    void endShowsWholeRowsWithTheLastAtTheBottom();
    void okShowsAFocusMark();

private:
    QStringList m_messages;
};

void TestConsultaSearch::initTestCase()
{
    // The number and date rows are written for these settings: comma decimals, day before month.
    FormatSettings::setGlobal(FormatSettings::brazilian());
    MessageBox::setHook([this](const MessageRequest &request) {
        m_messages << request.text;
        return 0;
    });
}

// ---------------------------------------------------------- the search box

void TestConsultaSearch::typingCompletesAndSelectsTheRest()
{
    Store store(seedSample);
    store.rs.moveTo(store.rowOf(QStringLiteral("Ouro Fino")));
    OPEN_DIALOG(dlg, store);
    SearchEdit *box = dlg->JvDBSearchEdit1;
    // Without the focus the box shows the current record's value in the searched field.
    QCOMPARE(box->text(), QStringLiteral("Ouro Fino"));

    // The click empties the box but leaves the record where it was.
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->text().isEmpty());
    QCOMPARE(store.current(), QStringLiteral("Ouro Fino"));

    QTest::keyClicks(box, QStringLiteral("ab"));
    QCOMPARE(store.current(), QStringLiteral("ABC Ltda"));
    QCOMPARE(box->text(), QStringLiteral("ABC Ltda"));
    // The match is shown whole, with the part not typed selected and the caret after the two typed
    // characters.
    QCOMPARE(box->selectedText(), QStringLiteral("C Ltda"));
    QCOMPARE(box->cursorPosition(), 2);
    QCOMPARE(dlg->DBGrid1->currentIndex().row(), store.rs.recNo());

    // "d" replaces the completed part: "ABd" is searched.
    QTest::keyClick(box, 'd');
    QCOMPARE(store.current(), QStringLiteral("Abdala Metais"));
    QCOMPARE(box->text(), QStringLiteral("Abdala Metais"));
    QCOMPARE(box->selectedText(), QStringLiteral("ala Metais"));
    QCOMPARE(box->cursorPosition(), 3);
}

// Starts from "abd" matching Abdala Metais with "ala Metais" selected and the caret at 3.
void TestConsultaSearch::backspaceWidensTheSelectionThenDeletes()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    SearchEdit *box = dlg->JvDBSearchEdit1;
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClicks(box, QStringLiteral("abd"));
    QCOMPARE(store.current(), QStringLiteral("Abdala Metais"));

    // The completed part goes together with the last typed character.
    QTest::keyClick(box, Qt::Key_Backspace);
    // The search is now "AB", which finds ABC Ltda again and completes it.
    QCOMPARE(store.current(), QStringLiteral("ABC Ltda"));
    QCOMPARE(box->text(), QStringLiteral("ABC Ltda"));
    QCOMPARE(box->selectedText(), QStringLiteral("C Ltda"));

    // With "C Ltda" selected, this press widens the selection by one character and keeps both the
    // text and the record.
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QStringLiteral("ABC Ltda"));
    QCOMPARE(box->selectedText(), QStringLiteral("BC Ltda"));

    // The whole text goes, and an empty box leaves the record unchanged.
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QString());
    QCOMPARE(store.current(), QStringLiteral("ABC Ltda"));

    // Without a selection it is a plain Backspace.
    QTest::keyClicks(box, QStringLiteral("ouro px"));
    QCOMPARE(box->text(), QStringLiteral("Ouro Px"));
    QCOMPARE(store.current(), QStringLiteral("Ouro Preto"));
    // Removing the "x" leaves "Ouro P", which matches Ouro Preto again and completes it.
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QStringLiteral("Ouro Preto"));
    QCOMPARE(box->selectedText(), QStringLiteral("reto"));
}

void TestConsultaSearch::searchByFieldKind_data()
{
    // column picks the searched field, current is the current record's value in that column
    // afterwards, and box is the expected box text.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("current"); // the current record's value in the column afterwards
    QTest::addColumn<QString>("box");

    // The search starts on "Ouro Fino" (305; 05/05/2010).
    QTest::newRow("text, any case") << kFornecedor << "ouro p"
                                    << "Ouro Preto"
                                    << "Ouro Preto";
    // "ab" still matches ABC Ltda but "abá" matches nothing, so the record stays and the rest of
    // the typed text is kept.
    QTest::newRow("text, accents count") << kFornecedor << "abácaxi"
                                         << "ABC Ltda"
                                         << "ABácaxi";
    QTest::newRow("text, * is literal") << kFornecedor << "*"
                                        << "Ouro Fino"
                                        << "*";
    QTest::newRow("text, quote is literal") << kFornecedor << "d'o"
                                            << "D'Ouro Joias"
                                            << "D'Ouro Joias";
    QTest::newRow("text longer than every value")
        << kFornecedor << "abdala metais ltda"
        << "Abdala Metais"
        << "Abdala Metais ltda";
    QTest::newRow("number, exact value") << kCotacaoOuro << "123,45"
                                         << "123,45"
                                         << "123,45";
    QTest::newRow("number, trailing zero") << kCotacaoOuro << "1234,50"
                                           << "1234,5"
                                           << "1234,5";
    // "12" does not move the record off Ouro Fino's 305, so a number is matched as a whole value,
    // not by its first digits.
    QTest::newRow("number, first digits only") << kCotacaoOuro << "12"
                                               << "305"
                                               << "12";
    // A dot is not read as the decimal point under these settings, so nothing is found.
    QTest::newRow("number, other separator") << kCotacaoOuro << "123.45"
                                             << "305"
                                             << "123.45";
    QTest::newRow("date") << kData << "05/03/2013"
                          << "05/03/2013"
                          << "05/03/2013";
    QTest::newRow("no such date") << kData << "31/02/2013"
                                  << "05/05/2010"
                                  << "31/02/2013";
}

// Any column other than supplier is selected with a title click first, which also makes it the
// search field.
void TestConsultaSearch::searchByFieldKind()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, current);
    QFETCH(QString, box);

    Store store(seedSample);
    store.rs.moveTo(store.rowOf(QStringLiteral("Ouro Fino")));
    OPEN_DIALOG(dlg, store);
    const Field field = RecordGridModel::fieldAt(column);
    if (column != kFornecedor)
        dlg->DBGrid1TitleClick(column);
    QCOMPARE(dlg->JvDBSearchEdit1->searchField(), fieldName(field));

    QTest::mouseClick(dlg->JvDBSearchEdit1, Qt::LeftButton);
    typeText(dlg->JvDBSearchEdit1, typed);
    QCOMPARE(store.current(field), current);
    QCOMPARE(dlg->JvDBSearchEdit1->text(), box);
    // The caret sits after the typed text, or at the end when the box is shorter: "ouro p" (6) in
    // "Ouro Preto" puts it at 6 with "reto" selected, and "1234,50" (7) in "1234,5" (6) puts it at
    // 6 with nothing selected.
    const int caret = int(std::min(typed.size(), box.size()));
    QCOMPARE(dlg->JvDBSearchEdit1->cursorPosition(), caret);
    QCOMPARE(dlg->JvDBSearchEdit1->selectedText(), box.mid(caret));
    QVERIFY(m_messages.isEmpty());
}

void TestConsultaSearch::pastedTextIsSearchedWhole()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("ouro f"));
    // Skipped where the clipboard did not keep the text.
    if (clipboard->text() != QStringLiteral("ouro f"))
        QSKIP("no clipboard on this platform");

    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    SearchEdit *box = dlg->JvDBSearchEdit1;
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(store.current(), QStringLiteral("Ouro Fino"));
    QCOMPARE(box->text(), QStringLiteral("Ouro Fino"));
    // The pasted text is searched as one, completing to Ouro Fino with "ino" selected.
    QCOMPARE(box->selectedText(), QStringLiteral("ino"));

    clipboard->setText(QStringLiteral("Ouro Preto Joalheria"));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // Pasting over the whole text something that matches nothing keeps the record and shows the
    // pasted text as it was.
    QCOMPARE(store.current(), QStringLiteral("Ouro Fino"));
    QCOMPARE(box->text(), QStringLiteral("Ouro Preto Joalheria"));
}

// In the initial order "ouro" first hits Ouro Preto; after sorting by supplier, Ouro Fino comes
// first.
void TestConsultaSearch::firstMatchInTheCurrentOrderWins()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    QTest::mouseClick(dlg->JvDBSearchEdit1, Qt::LeftButton);
    QTest::keyClicks(dlg->JvDBSearchEdit1, QStringLiteral("ouro"));
    QCOMPARE(store.current(), QStringLiteral("Ouro Preto"));

    // A real click on the title sorts by supplier; now the other one comes first.
    QTest::mouseClick(dlg->DBGrid1->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      titleCentre(dlg->DBGrid1, kFornecedor));
    QCOMPARE(store.rs.indexFieldNames(), QStringLiteral("Fornecedor"));
    QTest::mouseClick(dlg->JvDBSearchEdit1, Qt::LeftButton);
    QTest::keyClicks(dlg->JvDBSearchEdit1, QStringLiteral("ouro"));
    QCOMPARE(store.current(), QStringLiteral("Ouro Fino"));
}

void TestConsultaSearch::searchFollowsTheClickedColumn()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    SearchEdit *box = dlg->JvDBSearchEdit1;
    QTest::mouseClick(dlg->DBGrid1->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      titleCentre(dlg->DBGrid1, kReferencia));
    QCOMPARE(box->searchField(), QStringLiteral("Referencia"));
    // The box already shows the current record's value in the new field.
    QCOMPARE(box->text(), QStringLiteral("PU-3")); // Xavier Joias is still current

    QTest::mouseClick(box, Qt::LeftButton);
    // "an-2" matches ABC Ltda's AN-2, and the trailing "x" matches nothing, so it is kept as
    // typed.
    QTest::keyClicks(box, QStringLiteral("an-2x"));
    QCOMPARE(store.current(), QStringLiteral("ABC Ltda"));
    QCOMPARE(box->text(), QStringLiteral("AN-2x"));
    // Leaving shows the current record's value again; without the focus
    // the box follows the current record.
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(box->text(), QStringLiteral("AN-2"));
    store.rs.next();
    QCOMPARE(box->text(), QStringLiteral("AN-3"));
}

void TestConsultaSearch::matchedRowIsScrolledToTheMiddle()
{
    Store store([](TestDb &db) { seedNumbered(db, 300); });
    OPEN_DIALOG(dlg, store);
    RecordGrid *grid = dlg->DBGrid1;
    const int visible = grid->visibleRowCount();
    QVERIFY(visible > 5);

    QTest::mouseClick(dlg->JvDBSearchEdit1, Qt::LeftButton);
    QTest::keyClicks(dlg->JvDBSearchEdit1, QStringLiteral("fornecedor 2"));
    QCOMPARE(store.rs.recNo(), 200);
    // The match is placed in the middle: with 15 visible rows the top becomes 193, leaving 7 rows
    // above record 200.
    QCOMPARE(grid->topRow(), 200 - (visible - 1) / 2);

    // Near the end the records do not allow the middle.
    QTest::keyClicks(dlg->JvDBSearchEdit1, QStringLiteral("99"));
    QCOMPARE(store.rs.recNo(), 299);
    QCOMPARE(grid->topRow(), 300 - visible);
}

void TestConsultaSearch::endShowsWholeRowsWithTheLastAtTheBottom_data()
{
    QTest::addColumn<bool>("bySearch");
    QTest::newRow("End in the grid") << false;
    QTest::newRow("search landing on the last record") << true;
}

void TestConsultaSearch::endShowsWholeRowsWithTheLastAtTheBottom()
{
    QFETCH(bool, bySearch);
    Store store([](TestDb &db) { seedNumbered(db, 300); });
    OPEN_DIALOG(dlg, store);
    RecordGrid *grid = dlg->DBGrid1;
    if (bySearch) {
        QTest::mouseClick(dlg->JvDBSearchEdit1, Qt::LeftButton);
        QTest::keyClicks(dlg->JvDBSearchEdit1, QStringLiteral("fornecedor 299"));
    } else {
        grid->setFocus(Qt::TabFocusReason);
        QTest::keyClick(grid, Qt::Key_End);
    }
    QCOMPARE(store.rs.recNo(), 299);
    // Lets queued scrolling and layout finish before rows are measured.
    QApplication::processEvents();
    const int rowHeight = grid->defaultRowHeight();
    // The top row begins at the top edge: no half row there.
    QCOMPARE(grid->rowViewportPosition(grid->topRow()), 0);
    // The last record is the last whole row in view.
    const int last = grid->rowViewportPosition(299);
    // The last record fits entirely in the viewport.
    QVERIFY2(last >= 0 && last + rowHeight <= grid->viewport()->height(),
             qPrintable(QStringLiteral("last row at %1, view %2").arg(last).arg(grid->viewport()->height())));
    // There is no room for another whole row below the last one.
    QVERIFY(last + 2 * rowHeight > grid->viewport()->height());
}

void TestConsultaSearch::okShowsAFocusMark()
{
    Store store([](TestDb &db) { seedNumbered(db, 3); });
    OPEN_DIALOG(dlg, store);
    auto *ok = dlg->findChild<QPushButton *>(QStringLiteral("btnOk"));
    // The OK button holds the focus right after opening.
    QVERIFY(ok->hasFocus());
    const QImage focusedLook = ok->grab().toImage();
    // A click in the grid takes the focus away; no keyboard involved.
    QTest::mouseClick(dlg->DBGrid1->viewport(), Qt::LeftButton, {}, cellCentre(dlg->DBGrid1, 1, 0));
    QVERIFY(!ok->hasFocus());
    const QImage plainLook = ok->grab().toImage();
    // The mark runs along the button's edges, away from icon and caption.
    const QRect edge(2, 2, ok->width() - 4, 3);
    QVERIFY(darkPixels(focusedLook, edge) > darkPixels(plainLook, edge) + 10);
}

QTEST_MAIN(TestConsultaSearch)
#include "tst_consultasearch.moc"
