// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/FormatSettings.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "tests/support/TestDb.h"
#include "tests/support/WriteThrough.h"
#include "ui/DataSource.h"
#include "ui/GridHeaders.h"
#include "ui/RecordGrid.h"
#include "ui/RecordGridModel.h"
#include "ui/SearchEdit.h"
#include "ui/ufrmConsultaCalc.h"
#include "widgets/MessageBox.h"

#include <QAbstractItemModelTester>
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// The record set as the cost window has it: every save and delete is
// written through at once.
struct Store {
    TestDb db;
    SqliteConnection connection;
    RecordSet rs;
    DataSource ds{&rs};

    explicit Store(const std::function<void(TestDb &)> &seed = {})
    {
        if (seed)
            seed(db);
        connection.setDatabase(db.path());
        connection.connect();
        rs.setConnection(&connection);
        writeThrough(rs);
        rs.open();
    }

    int rowOf(const QString &supplier) const
    {
        for (int i = 0; i < rs.recordCount(); ++i) {
            if (rs.recordAt(i).text(Field::Fornecedor) == supplier && !rs.recordAt(i).isNull(Field::Fornecedor))
                return i;
        }
        return -1;
    }
    QString current(Field f = Field::Fornecedor) const
    {
        return RecordGridModel::displayText(rs.current(), f, FormatSettings::global());
    }
};

// Eight records in load order; each sortable column has one null and
// an order of its own.
void seedSample(TestDb &db)
{
    const QString columns = QStringLiteral("Fornecedor, Referencia, DataCad, CotacaoOuro, VendaOuro");
    const char *rows[] = {
        "'Xavier Joias', 'PU-3', '2013-03-05', 123.45, 900",
        "'ABC Ltda', 'AN-2', '2012-01-10', 98.5, 150",
        "'Abdala Metais', 'AN-1', NULL, 1234.5, NULL",
        "NULL, 'BR-7', '2011-07-01', NULL, 400",
        "'abacaxi Ouro', NULL, '2013-03-05', 98.5, 150",
        "'Ouro Preto', 'CO-9', '2014-02-02', 310, 1200",
        "'Ouro Fino', 'AN-3', '2010-05-05', 305, 50",
        "'D''Ouro Joias', 'PI-5', '2015-06-06', 77, 300",
    };
    for (const char *row : rows)
        db.insertRow(columns, QString::fromUtf8(row));
}

// `count` records "Fornecedor 000", "Fornecedor 001", ... in that order.
void seedNumbered(TestDb &db, int count)
{
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
                           "INSERT INTO calc (Fornecedor, Referencia, CotacaoOuro) "
                           "SELECT printf('Fornecedor %03d', i), printf('R%03d', i), i FROM n")
                .arg(count));
}

QStringList texts(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *text : list)
        out << QString::fromUtf8(text);
    return out;
}

// Types like keyClicks, also characters beyond ASCII.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(widget, char(c.unicode()));
        } else {
            const auto key = Qt::Key(c.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
        }
    }
}

// The displayed values of one column, top to bottom.
QStringList columnTexts(const QAbstractItemModel *model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}

// Pixels clearly darker than the header's face within a rectangle.
int darkPixels(const QImage &image, const QRect &rect)
{
    int dark = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    }
    return dark;
}

QPoint cellCentre(RecordGrid *grid, int row, int column)
{
    return QPoint(grid->columnViewportPosition(column) + grid->columnWidth(column) / 2,
                  grid->rowViewportPosition(row) + grid->defaultRowHeight() / 2);
}

QPoint titleCentre(RecordGrid *grid, int column)
{
    QHeaderView *titles = grid->horizontalHeader();
    return QPoint(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2, titles->height() / 2);
}

constexpr int kFornecedor = 0;
constexpr int kReferencia = 1;
constexpr int kData = 2;
constexpr int kCotacaoOuro = 3;
constexpr int kVendaOuro = 15;

} // namespace

// Opens the dialog as the cost window does, shown and active.
#define OPEN_DIALOG(dlg, store)                                     \
    auto dlg = std::make_unique<TfrmConsultaCalc>(&(store).ds);     \
    dlg->show();                                                    \
    dlg->activateWindow();                                          \
    QVERIFY(QTest::qWaitForWindowActive(dlg.get()))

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

    void titleClickSortsWithNullsFirst_data();
    void titleClickSortsWithNullsFirst();
    void secondClickOnTheSameTitleChangesNothing();
    void movedColumnSortsByItself();
    void columnSizesAndPlacesOutliveASort();
    void orderOutlivesTheDialogButTheSearchFieldDoesNot();
    void sortFailureIsShownAndKeepsTheSearchField();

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
    void emptyRecordSet();

    void modelStaysConsistentThroughEveryChange();

private:
    QStringList m_messages;
};

void TestFrmConsultaCalc::initTestCase()
{
    FormatSettings::setGlobal(FormatSettings::brazilian());
    MessageBox::setHook([this](const MessageRequest &request) {
        m_messages << request.text;
        return 0;
    });
}


// ---------------------------------------------------------------- the look

void TestFrmConsultaCalc::opensAsLaidOut()
{
    Store store([](TestDb &db) { seedNumbered(db, 300); });
    store.rs.moveTo(250);
    OPEN_DIALOG(dlg, store);

    QCOMPARE(dlg->windowTitle(), QStringLiteral("Consulta"));
    QCOMPARE(dlg->size(), QSize(594, 372));
    QCOMPARE(dlg->minimumSize(), dlg->maximumSize());
    QVERIFY(!(dlg->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(dlg->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(dlg->font().family(), QStringLiteral("Verdana"));
    QCOMPARE(dlg->font().pixelSize(), 11);
    const QPoint offCentre = dlg->frameGeometry().center() - dlg->screen()->availableGeometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 2, qPrintable(QStringLiteral("off centre by %1").arg(offCentre.manhattanLength())));

    auto *ok = dlg->findChild<QPushButton *>(QStringLiteral("btnOk"));
    auto *grid = dlg->findChild<RecordGrid *>(QStringLiteral("DBGrid1"));
    auto *box = dlg->findChild<SearchEdit *>(QStringLiteral("JvDBSearchEdit1"));
    QVERIFY(ok && grid && box);
    QCOMPARE(ok->geometry(), QRect(464, 328, 122, 36));
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());
    QVERIFY(ok->isFlat());
    QCOMPARE(ok->iconSize(), QSize(32, 32));
    QVERIFY(!ok->icon().pixmap(32, 32).toImage().isNull());
    QCOMPARE(grid->geometry(), QRect(8, 40, 578, 282));
    QCOMPARE(box->geometry(), QRect(8, 13, 578, 21));
    QCOMPARE(grid->horizontalHeader()->font().pixelSize(), 11);

    // OK focused, searching suppliers, the current record shown and in view.
    QCOMPARE(QApplication::focusWidget(), ok);
    QCOMPARE(box->searchField(), QStringLiteral("Fornecedor"));
    QCOMPARE(box->text(), QStringLiteral("Fornecedor 250"));
    QCOMPARE(grid->currentIndex().row(), 250);
    const int y = grid->rowViewportPosition(250);
    QVERIFY(y >= 0 && y + grid->defaultRowHeight() <= grid->viewport()->height());
}

void TestFrmConsultaCalc::tabOrderCyclesOkGridBox()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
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
    const int widths[] = {300, 120, 100, 100, 100, 100, 100, 100, 100, 100, 100, 120, 120, 120, 120, 120, 120, 120};
    const QAbstractItemModel *model = dlg->DBGrid1->model();
    QCOMPARE(model->columnCount(), 18);
    for (int column = 0; column < 18; ++column) {
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), titles[column]);
        QCOMPARE(dlg->DBGrid1->columnWidth(column), widths[column]);
        // Every field but Id, in record order.
        QCOMPARE(RecordGridModel::fieldAt(column), fieldAt(column + 1));
        QVERIFY(!(model->index(0, column).flags() & Qt::ItemIsEditable));
    }
    QVERIFY(dlg->DBGrid1->horizontalHeader()->sectionsMovable());
    // The title under the mouse is highlighted.
    auto *header = qobject_cast<TitleHeader *>(dlg->DBGrid1->horizontalHeader());
    QVERIFY(header);
    const QPoint over = titleCentre(dlg->DBGrid1, kData);
    QMouseEvent move(QEvent::MouseMove, over, header->viewport()->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QCOMPARE(header->hoveredSection(), kData);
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

    QTest::newRow("text as stored") << "ABC Ltda" << kFornecedor << "ABC Ltda" << false;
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
    RecordGridModel model(&store.rs);
    const QModelIndex index = model.index(store.rowOf(supplier), column);
    QCOMPARE(index.data().toString(), text);
    const auto alignment = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    QCOMPARE(bool(alignment & Qt::AlignRight), rightAligned);
}

void TestFrmConsultaCalc::indicatorMarksTheCurrentRowAndItsState()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    const QAbstractItemModel *model = dlg->DBGrid1->model();
    auto indicator = [&](int row) {
        return model->headerData(row, Qt::Vertical, RecordGridModel::IndicatorRole).toInt();
    };
    store.rs.moveTo(2);
    QCOMPARE(indicator(2), int(RecordGridModel::CurrentIndicator));
    QCOMPARE(indicator(0), int(RecordGridModel::NoIndicator));
    store.rs.edit();
    QCOMPARE(indicator(2), int(RecordGridModel::EditIndicator));
    store.rs.cancel();
    store.rs.insert();
    QCOMPARE(indicator(2), int(RecordGridModel::InsertIndicator));
    QCOMPARE(indicator(3), int(RecordGridModel::NoIndicator));
    store.rs.cancel();
    QCOMPARE(indicator(2), int(RecordGridModel::CurrentIndicator));
    QCOMPARE(dlg->DBGrid1->currentIndex().row(), 2);

    // The mark is drawn in the current row's indicator cell and nowhere else,
    // also while the columns are scrolled sideways.
    dlg->DBGrid1->horizontalScrollBar()->setValue(dlg->DBGrid1->horizontalScrollBar()->maximum());
    QHeaderView *rows = dlg->DBGrid1->verticalHeader();
    const QImage image = rows->grab().toImage();
    auto cell = [&](int row) {
        return QRect(1, rows->sectionViewportPosition(row) + 2, rows->width() - 2, rows->sectionSize(row) - 4);
    };
    QVERIFY(darkPixels(image, cell(2)) > 4);
    QCOMPARE(darkPixels(image, cell(1)), 0);
    QCOMPARE(darkPixels(image, cell(3)), 0);
}

void TestFrmConsultaCalc::rowIsHighlightedOnlyWhileTheGridHasTheFocus()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    QItemSelectionModel *selection = dlg->DBGrid1->selectionModel();
    QVERIFY(!selection->hasSelection());
    QTest::keyClick(dlg->btnOk, Qt::Key_Tab);
    QVERIFY(selection->isRowSelected(0, QModelIndex()));
    QTest::keyClick(dlg->DBGrid1, Qt::Key_Down);
    QVERIFY(selection->isRowSelected(1, QModelIndex()));
    QCOMPARE(selection->selectedRows().size(), 1);
    dlg->btnOk->setFocus(Qt::TabFocusReason);
    QVERIFY(!selection->hasSelection());
}

// ---------------------------------------------------------- the search box

void TestFrmConsultaCalc::typingCompletesAndSelectsTheRest()
{
    Store store(seedSample);
    store.rs.moveTo(store.rowOf(QStringLiteral("Ouro Fino")));
    OPEN_DIALOG(dlg, store);
    SearchEdit *box = dlg->JvDBSearchEdit1;
    QCOMPARE(box->text(), QStringLiteral("Ouro Fino"));

    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->text().isEmpty());
    QCOMPARE(store.current(), QStringLiteral("Ouro Fino"));

    QTest::keyClicks(box, QStringLiteral("ab"));
    QCOMPARE(store.current(), QStringLiteral("ABC Ltda"));
    QCOMPARE(box->text(), QStringLiteral("ABC Ltda"));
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

void TestFrmConsultaCalc::backspaceWidensTheSelectionThenDeletes()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    SearchEdit *box = dlg->JvDBSearchEdit1;
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClicks(box, QStringLiteral("abd"));
    QCOMPARE(store.current(), QStringLiteral("Abdala Metais"));

    // The completed part goes together with the last typed character.
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(store.current(), QStringLiteral("ABC Ltda"));
    QCOMPARE(box->text(), QStringLiteral("ABC Ltda"));
    QCOMPARE(box->selectedText(), QStringLiteral("C Ltda"));

    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QStringLiteral("ABC Ltda"));
    QCOMPARE(box->selectedText(), QStringLiteral("BC Ltda"));

    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QString());
    QCOMPARE(store.current(), QStringLiteral("ABC Ltda"));

    // Without a selection it is a plain Backspace.
    QTest::keyClicks(box, QStringLiteral("ouro px"));
    QCOMPARE(box->text(), QStringLiteral("Ouro Px"));
    QCOMPARE(store.current(), QStringLiteral("Ouro Preto"));
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QStringLiteral("Ouro Preto"));
    QCOMPARE(box->selectedText(), QStringLiteral("reto"));
}

void TestFrmConsultaCalc::searchByFieldKind_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("current");   // the current record's value in the column afterwards
    QTest::addColumn<QString>("box");

    // The search starts on "Ouro Fino" (305; 05/05/2010).
    QTest::newRow("text, any case") << kFornecedor << "ouro p" << "Ouro Preto" << "Ouro Preto";
    QTest::newRow("text, accents count") << kFornecedor << "abácaxi" << "ABC Ltda" << "ABácaxi";
    QTest::newRow("text, * is literal") << kFornecedor << "*" << "Ouro Fino" << "*";
    QTest::newRow("text, quote is literal") << kFornecedor << "d'o" << "D'Ouro Joias" << "D'Ouro Joias";
    QTest::newRow("text longer than every value")
        << kFornecedor << "abdala metais ltda" << "Abdala Metais" << "Abdala Metais ltda";
    QTest::newRow("number, exact value") << kCotacaoOuro << "123,45" << "123,45" << "123,45";
    QTest::newRow("number, trailing zero") << kCotacaoOuro << "1234,50" << "1234,5" << "1234,5";
    QTest::newRow("number, first digits only") << kCotacaoOuro << "12" << "305" << "12";
    QTest::newRow("number, other separator") << kCotacaoOuro << "123.45" << "305" << "123.45";
    QTest::newRow("date") << kData << "05/03/2013" << "05/03/2013" << "05/03/2013";
    QTest::newRow("no such date") << kData << "31/02/2013" << "05/05/2010" << "31/02/2013";
}

void TestFrmConsultaCalc::searchByFieldKind()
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
    const int caret = int(std::min(typed.size(), box.size()));
    QCOMPARE(dlg->JvDBSearchEdit1->cursorPosition(), caret);
    QCOMPARE(dlg->JvDBSearchEdit1->selectedText(), box.mid(caret));
    QVERIFY(m_messages.isEmpty());
}

void TestFrmConsultaCalc::pastedTextIsSearchedWhole()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("ouro f"));
    if (clipboard->text() != QStringLiteral("ouro f"))
        QSKIP("no clipboard on this platform");

    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    SearchEdit *box = dlg->JvDBSearchEdit1;
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(store.current(), QStringLiteral("Ouro Fino"));
    QCOMPARE(box->text(), QStringLiteral("Ouro Fino"));
    QCOMPARE(box->selectedText(), QStringLiteral("ino"));

    clipboard->setText(QStringLiteral("Ouro Preto Joalheria"));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(store.current(), QStringLiteral("Ouro Fino"));
    QCOMPARE(box->text(), QStringLiteral("Ouro Preto Joalheria"));
}

void TestFrmConsultaCalc::firstMatchInTheCurrentOrderWins()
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

void TestFrmConsultaCalc::searchFollowsTheClickedColumn()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    SearchEdit *box = dlg->JvDBSearchEdit1;
    QTest::mouseClick(dlg->DBGrid1->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      titleCentre(dlg->DBGrid1, kReferencia));
    QCOMPARE(box->searchField(), QStringLiteral("Referencia"));
    QCOMPARE(box->text(), QStringLiteral("PU-3"));   // Xavier Joias is still current

    QTest::mouseClick(box, Qt::LeftButton);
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

void TestFrmConsultaCalc::matchedRowIsScrolledToTheMiddle()
{
    Store store([](TestDb &db) { seedNumbered(db, 300); });
    OPEN_DIALOG(dlg, store);
    RecordGrid *grid = dlg->DBGrid1;
    const int visible = grid->visibleRowCount();
    QVERIFY(visible > 5);

    QTest::mouseClick(dlg->JvDBSearchEdit1, Qt::LeftButton);
    QTest::keyClicks(dlg->JvDBSearchEdit1, QStringLiteral("fornecedor 2"));
    QCOMPARE(store.rs.recNo(), 200);
    QCOMPARE(grid->topRow(), 200 - (visible - 1) / 2);

    // Near the end the records do not allow the middle.
    QTest::keyClicks(dlg->JvDBSearchEdit1, QStringLiteral("99"));
    QCOMPARE(store.rs.recNo(), 299);
    QCOMPARE(grid->topRow(), 300 - visible);
}

void TestFrmConsultaCalc::endShowsWholeRowsWithTheLastAtTheBottom_data()
{
    QTest::addColumn<bool>("bySearch");
    QTest::newRow("End in the grid") << false;
    QTest::newRow("search landing on the last record") << true;
}

void TestFrmConsultaCalc::endShowsWholeRowsWithTheLastAtTheBottom()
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
    QApplication::processEvents();
    const int rowHeight = grid->defaultRowHeight();
    // The top row begins at the top edge: no half row there.
    QCOMPARE(grid->rowViewportPosition(grid->topRow()), 0);
    // The last record is the last whole row in view.
    const int last = grid->rowViewportPosition(299);
    QVERIFY2(last >= 0 && last + rowHeight <= grid->viewport()->height(),
             qPrintable(QStringLiteral("last row at %1, view %2").arg(last).arg(grid->viewport()->height())));
    QVERIFY(last + 2 * rowHeight > grid->viewport()->height());
}

void TestFrmConsultaCalc::okShowsAFocusMark()
{
    Store store([](TestDb &db) { seedNumbered(db, 3); });
    OPEN_DIALOG(dlg, store);
    auto *ok = dlg->findChild<QPushButton *>(QStringLiteral("btnOk"));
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

// ------------------------------------------------------------------ sorting

void TestFrmConsultaCalc::titleClickSortsWithNullsFirst_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("text") << kFornecedor
                          << texts({"", "abacaxi Ouro", "ABC Ltda", "Abdala Metais", "D'Ouro Joias",
                                         "Ouro Fino", "Ouro Preto", "Xavier Joias"});
    QTest::newRow("other text") << kReferencia
                                << texts({"", "AN-1", "AN-2", "AN-3", "BR-7", "CO-9", "PI-5", "PU-3"});
    QTest::newRow("date") << kData
                          << texts({"", "05/05/2010", "01/07/2011", "10/01/2012", "05/03/2013", "05/03/2013",
                                         "02/02/2014", "06/06/2015"});
    QTest::newRow("number") << kCotacaoOuro
                            << texts({"", "77", "98,5", "98,5", "123,45", "305", "310", "1234,5"});
    QTest::newRow("derived number") << kVendaOuro
                                    << texts({"", "50", "150", "150", "300", "400", "900", "1200"});
}

void TestFrmConsultaCalc::titleClickSortsWithNullsFirst()
{
    QFETCH(int, column);
    QFETCH(QStringList, texts);

    Store store(seedSample);
    store.rs.moveTo(store.rowOf(QStringLiteral("Ouro Preto")));
    OPEN_DIALOG(dlg, store);
    dlg->DBGrid1TitleClick(column);

    const Field field = RecordGridModel::fieldAt(column);
    QCOMPARE(columnTexts(dlg->DBGrid1->model(), column), texts);
    QCOMPARE(store.rs.indexFieldNames(), fieldName(field));
    // The current record is kept, and the box shows its value of the new search field.
    QCOMPARE(store.current(), QStringLiteral("Ouro Preto"));
    QCOMPARE(dlg->DBGrid1->currentIndex().row(), store.rs.recNo());
    QCOMPARE(dlg->JvDBSearchEdit1->searchField(), fieldName(field));
    QCOMPARE(dlg->JvDBSearchEdit1->text(), store.current(field));
}

void TestFrmConsultaCalc::secondClickOnTheSameTitleChangesNothing()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    QWidget *titles = dlg->DBGrid1->horizontalHeader()->viewport();
    QTest::mouseClick(titles, Qt::LeftButton, {}, titleCentre(dlg->DBGrid1, kData));
    const QStringList once = columnTexts(dlg->DBGrid1->model(), kFornecedor);
    QTest::mouseClick(titles, Qt::LeftButton, {}, titleCentre(dlg->DBGrid1, kData));
    QCOMPARE(columnTexts(dlg->DBGrid1->model(), kFornecedor), once);
    QCOMPARE(store.rs.indexFieldNames(), QStringLiteral("DataCad"));
    QVERIFY(dlg->isVisible());
}

void TestFrmConsultaCalc::movedColumnSortsByItself()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    QHeaderView *titles = dlg->DBGrid1->horizontalHeader();
    // Drag "Referência" by its title onto "Fornecedor".
    const QPoint from = titleCentre(dlg->DBGrid1, kReferencia);
    const QPoint to = titleCentre(dlg->DBGrid1, kFornecedor) - QPoint(100, 0);
    QTest::mousePress(titles->viewport(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(titles->viewport(), from + (to - from) * step / 10);
    QTest::mouseRelease(titles->viewport(), Qt::LeftButton, {}, to);

    QCOMPARE(titles->visualIndex(kReferencia), 0);
    QCOMPARE(store.rs.indexFieldNames(), QStringLiteral("Referencia"));
    QCOMPARE(dlg->JvDBSearchEdit1->searchField(), QStringLiteral("Referencia"));
}

void TestFrmConsultaCalc::columnSizesAndPlacesOutliveASort()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    QHeaderView *titles = dlg->DBGrid1->horizontalHeader();
    titles->resizeSection(kReferencia, 210);
    titles->moveSection(titles->visualIndex(kData), 0);
    dlg->DBGrid1TitleClick(kCotacaoOuro);
    QCOMPARE(store.rs.indexFieldNames(), QStringLiteral("CotacaoOuro"));
    QCOMPARE(titles->sectionSize(kReferencia), 210);
    QCOMPARE(titles->visualIndex(kData), 0);
}

void TestFrmConsultaCalc::orderOutlivesTheDialogButTheSearchFieldDoesNot()
{
    Store store(seedSample);
    const QStringList sorted = texts({"", "50", "150", "150", "300", "400", "900", "1200"});
    {
        OPEN_DIALOG(dlg, store);
        dlg->DBGrid1TitleClick(kVendaOuro);
        QCOMPARE(dlg->JvDBSearchEdit1->searchField(), QStringLiteral("VendaOuro"));
        QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
    }
    QCOMPARE(store.rs.indexFieldNames(), QStringLiteral("VendaOuro"));

    OPEN_DIALOG(again, store);
    QCOMPARE(columnTexts(again->DBGrid1->model(), kVendaOuro), sorted);
    QCOMPARE(again->JvDBSearchEdit1->searchField(), QStringLiteral("Fornecedor"));
    QCOMPARE(again->JvDBSearchEdit1->text(), store.current());
}

void TestFrmConsultaCalc::sortFailureIsShownAndKeepsTheSearchField()
{
    Store store(seedSample);
    OPEN_DIALOG(dlg, store);
    store.rs.close();
    dlg->DBGrid1TitleClick(kReferencia);
    QCOMPARE(m_messages, QStringList{QStringLiteral("Cannot perform this operation on a closed dataset.")});
    QCOMPARE(dlg->JvDBSearchEdit1->searchField(), QStringLiteral("Fornecedor"));
    QVERIFY(dlg->isVisible());
}

// ---------------------------------------------------------- keys and mouse

void TestFrmConsultaCalc::gridKeysMoveTheRecordSet_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("expect");   // next, prev, first, last, pageDown, pageUp, top, bottom, same

    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    QTest::newRow("Down") << int(Qt::Key_Down) << none << 150 << "next";
    QTest::newRow("Right") << int(Qt::Key_Right) << none << 150 << "next";
    QTest::newRow("Up") << int(Qt::Key_Up) << none << 150 << "prev";
    QTest::newRow("Left") << int(Qt::Key_Left) << none << 150 << "prev";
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
    QTest::newRow("Insert") << int(Qt::Key_Insert) << none << 150 << "same";
    QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << ctrl << 150 << "same";
    QTest::newRow("F2") << int(Qt::Key_F2) << none << 150 << "same";
    QTest::newRow("typing") << int(Qt::Key_X) << none << 150 << "same";
}

void TestFrmConsultaCalc::gridKeysMoveTheRecordSet()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, start);
    QFETCH(QString, expect);

    Store store([](TestDb &db) { seedNumbered(db, 300); });
    store.rs.moveTo(start);
    OPEN_DIALOG(dlg, store);
    RecordGrid *grid = dlg->DBGrid1;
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
    QCOMPARE(store.rs.recordCount(), 300);
    QCOMPARE(store.rs.state(), DataSetState::Browse);
    QVERIFY(dlg->isVisible());
    QCOMPARE(grid->currentIndex().row(), expected);
    QVERIFY(expected >= grid->topRow() && expected < grid->topRow() + page);
    // A whole page turn keeps the cursor where it was on the screen.
    if (expect.startsWith(QLatin1String("page")) && std::abs(expected - start) == page)
        QCOMPARE(expected - grid->topRow(), start - top);
}

void TestFrmConsultaCalc::wheelMovesOneRecordPerNotchWhileFocused()
{
    Store store([](TestDb &db) { seedNumbered(db, 300); });
    store.rs.moveTo(100);
    OPEN_DIALOG(dlg, store);
    RecordGrid *grid = dlg->DBGrid1;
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

    dlg->btnOk->setFocus(Qt::TabFocusReason);
    wheel(-120);
    QCOMPARE(store.rs.recNo(), 103);
}

void TestFrmConsultaCalc::clicksMoveAndDoubleClicksClose()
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
        QCOMPARE(store.rs.indexFieldNames(), QStringLiteral("DataCad"));
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
    }
}

void TestFrmConsultaCalc::enterClosesWithOkAndEscNeverCloses_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("enterKey");
    QTest::newRow("OK") << "btnOk" << int(Qt::Key_Return);
    QTest::newRow("grid") << "DBGrid1" << int(Qt::Key_Return);
    QTest::newRow("grid, keypad Enter") << "DBGrid1" << int(Qt::Key_Enter);
    QTest::newRow("search box") << "JvDBSearchEdit1" << int(Qt::Key_Return);
}

void TestFrmConsultaCalc::enterClosesWithOkAndEscNeverCloses()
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

void TestFrmConsultaCalc::closingKeepsTheRecordTheCursorWasLeftOn()
{
    Store store(seedSample);
    // As the cost window opens it: a fresh dialog, modal, destroyed after.
    auto *dialog = new TfrmConsultaCalc(&store.ds);
    QTimer::singleShot(0, dialog, [dialog] {
        dialog->DBGrid1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dialog->DBGrid1, Qt::Key_End);
        dialog->close();   // the close box
    });
    dialog->exec();
    delete dialog;
    QCOMPARE(store.current(), QStringLiteral("D'Ouro Joias"));
}

// ------------------------------------------------------------ pending edits

namespace {
enum PendingAction { KeyDown, ClickRow, Search, TitleClickSameColumn, EscInGrid };
}

void TestFrmConsultaCalc::pendingEditEndsByTheRecordSetsRule_data()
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
    QTest::newRow("Esc in the grid") << int(EscInGrid) << false << "ABC Ltda";
}

void TestFrmConsultaCalc::pendingEditEndsByTheRecordSetsRule()
{
    QFETCH(int, action);
    QFETCH(bool, saved);
    QFETCH(QString, current);

    Store store(seedSample);
    store.rs.setIndexFieldNames(QStringLiteral("Fornecedor"));
    const int ouroFino = store.rowOf(QStringLiteral("Ouro Fino"));
    store.rs.moveTo(store.rowOf(QStringLiteral("ABC Ltda")));
    const qint32 id = store.rs.current().id();
    store.rs.edit();
    store.rs.setString(Field::Fornecedor, QStringLiteral("Zebra Ltda"));

    OPEN_DIALOG(dlg, store);
    RecordGrid *grid = dlg->DBGrid1;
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
        dlg->DBGrid1TitleClick(kFornecedor);
        break;
    case EscInGrid:
        QTest::keyClick(dlg->btnOk, Qt::Key_Tab);
        QTest::keyClick(grid, Qt::Key_Escape);
        break;
    }

    QCOMPARE(store.rs.state(), DataSetState::Browse);
    QCOMPARE(store.db.scalar(QStringLiteral("SELECT Fornecedor FROM calc WHERE Id = %1").arg(id)).toString(),
             saved ? QStringLiteral("Zebra Ltda") : QStringLiteral("ABC Ltda"));
    QCOMPARE(store.current(), current);
    QCOMPARE(grid->currentIndex().row(), store.rs.recNo());
    QStringList suppliers;
    for (int i = 0; i < store.rs.recordCount(); ++i)
        suppliers << RecordGridModel::displayText(store.rs.recordAt(i), Field::Fornecedor, FormatSettings::global());
    QCOMPARE(columnTexts(grid->model(), kFornecedor), suppliers);
    QVERIFY(dlg->isVisible());
    QVERIFY(m_messages.isEmpty());
}

void TestFrmConsultaCalc::unchangedNewRecordIsDroppedWhenTheGridLosesFocus()
{
    Store store(seedSample);
    store.rs.moveTo(3);
    store.rs.insert();
    OPEN_DIALOG(dlg, store);
    RecordGrid *grid = dlg->DBGrid1;
    QCOMPARE(grid->model()->rowCount(), 9);
    QCOMPARE(grid->model()->headerData(3, Qt::Vertical, RecordGridModel::IndicatorRole).toInt(),
             int(RecordGridModel::InsertIndicator));

    grid->setFocus(Qt::TabFocusReason);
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
    QTest::keyClick(grid, Qt::Key_Escape);
    QCOMPARE(store.rs.state(), DataSetState::Browse);
    QCOMPARE(grid->model()->rowCount(), 8);
    QCOMPARE(store.db.rowCount(), 8);
}

void TestFrmConsultaCalc::emptyRecordSet()
{
    Store store;
    {
        OPEN_DIALOG(dlg, store);
        RecordGrid *grid = dlg->DBGrid1;
        QCOMPARE(grid->model()->rowCount(), 0);
        QCOMPARE(dlg->JvDBSearchEdit1->text(), QString());

        QTest::keyClick(dlg->btnOk, Qt::Key_Tab);
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_Escape})
            QTest::keyClick(grid, key);
        QTest::mouseClick(dlg->JvDBSearchEdit1, Qt::LeftButton);
        QTest::keyClicks(dlg->JvDBSearchEdit1, QStringLiteral("abc"));
        QCOMPARE(dlg->JvDBSearchEdit1->text(), QStringLiteral("abc"));
        QCOMPARE(store.rs.recNo(), -1);

        dlg->DBGrid1TitleClick(kReferencia);
        QCOMPARE(dlg->JvDBSearchEdit1->searchField(), QStringLiteral("Referencia"));
        QCOMPARE(store.rs.recordCount(), 0);
        QVERIFY(m_messages.isEmpty());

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
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    RecordSet &rs = store.rs;
    auto same = [&] {
        if (model.rowCount() != rs.recordCount())
            return false;
        for (int row = 0; row < rs.recordCount(); ++row) {
            for (int column : {kFornecedor, kCotacaoOuro}) {
                const QString shown = model.index(row, column).data().toString();
                if (shown != RecordGridModel::displayText(rs.recordAt(row), RecordGridModel::fieldAt(column),
                                                          FormatSettings::global()))
                    return false;
            }
        }
        return true;
    };

    rs.moveTo(2);
    rs.insert();
    QVERIFY(same());
    rs.setString(Field::Fornecedor, QStringLiteral("Novo"));
    QVERIFY(same());
    rs.post();
    QVERIFY(same());
    rs.setIndexFieldNames(QStringLiteral("Fornecedor"));
    QVERIFY(same());
    rs.insert();
    rs.setString(Field::Fornecedor, QStringLiteral("Zz"));
    rs.post();   // moves down to its place
    QVERIFY(same());
    rs.moveTo(store.rowOf(QStringLiteral("Novo")));
    rs.edit();
    rs.setString(Field::Fornecedor, QStringLiteral("Aaa"));
    rs.setFloat(Field::CotacaoOuro, 1.5);
    rs.moveTo(0);   // saved on the move, moving up to its place
    QVERIFY(same());
    rs.deleteRecord();
    QVERIFY(same());
    rs.last();
    rs.deleteRecord();
    QVERIFY(same());
    rs.insert();
    rs.cancel();
    QVERIFY(same());
    rs.setIndexFieldNames(QStringLiteral("CotacaoOuro"));
    QVERIFY(same());
    rs.close();
    QCOMPARE(model.rowCount(), 0);
    rs.open();
    QVERIFY(same());
    QCOMPARE(model.rowCount(), 8);
}

QTEST_MAIN(TestFrmConsultaCalc)
#include "tst_frmConsultaCalc.moc"
