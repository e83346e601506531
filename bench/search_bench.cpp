// SPDX-License-Identifier: GPL-3.0-or-later
// The search dialog at 100,000 records, offscreen. Each figure includes the
// repaint that follows (one pass of the event loop), as the user sees it.
// Goals: ready to show < 200 ms, one keystroke's search < 5 ms, a title click
// sorting by Fornecedor < 150 ms, and a page turn costing the same at the end
// of the list as at its start.
#include "bench/BenchData.h"
#include "format/FormatSettings.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "ui/DataSource.h"
#include "ui/RecordGrid.h"
#include "ui/RecordGridModel.h"
#include "ui/SearchEdit.h"
#include "ui/ufrmConsultaCalc.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRecords = 100000;

// The cost window's side of things: the record set over the file, as
// TfrmCalc wires it.
struct CostWindowStore : BenchData::LoadedStore {
    DataSource ds{&rs};

    CostWindowStore()
        : LoadedStore(kRecords) {}

    // Load order, cursor in the middle: each benchmark starts alike.
    void reset(int row = kRecords / 2)
    {
        rs.setIndexFieldNames(QString());
        rs.moveTo(row);
    }
};

CostWindowStore &store()
{
    static CostWindowStore s;
    return s;
}

void settle()
{
    QApplication::processEvents();
}

std::unique_ptr<TfrmConsultaCalc> shownDialog()
{
    auto dialog = std::make_unique<TfrmConsultaCalc>(&store().ds);
    dialog->show();
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog.get()))
        qWarning("the dialog did not become active");
    settle();
    return dialog;
}

void BM_DialogReadyToShow(benchmark::State &state)
{
    store().reset();
    for (auto _ : state) {
        auto *dialog = new TfrmConsultaCalc(&store().ds);
        dialog->show();
        settle(); // laid out and painted
        state.PauseTiming();
        delete dialog;
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DialogReadyToShow)->Unit(benchmark::kMillisecond);

// One typed character in the search box, with the locate it starts and the
// repaint. 'z' begins no supplier, so the whole list is scanned; 'g' finds
// a record early and completes the box.
void BM_SearchKeystroke(benchmark::State &state)
{
    store().reset();
    const char key = state.range(0) == 0 ? 'z' : 'g';
    auto dialog = shownDialog();
    SearchEdit *box = dialog->JvDBSearchEdit1;
    QTest::mouseClick(box, Qt::LeftButton);
    for (auto _ : state) {
        QTest::keyClick(box, key);
        settle();
        state.PauseTiming();
        box->setText(QString());
        store().rs.moveTo(kRecords / 2);
        settle();
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) == 0 ? "no match: whole list scanned" : "match, completed");
}
BENCHMARK(BM_SearchKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A real click on the title "Fornecedor" while the list is in another order.
void BM_TitleClickSortFornecedor(benchmark::State &state)
{
    store().reset();
    auto dialog = shownDialog();
    QHeaderView *titles = dialog->DBGrid1->horizontalHeader();
    const QPoint title(titles->sectionViewportPosition(0) + 40, titles->height() / 2);
    for (auto _ : state) {
        state.PauseTiming();
        store().rs.setIndexFieldNames(QStringLiteral("CotacaoOuro"));
        settle();
        state.ResumeTiming();
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, title);
        settle();
    }
    if (store().rs.indexFieldNames() != QLatin1String("Fornecedor"))
        state.SkipWithError("the click did not sort");
}
BENCHMARK(BM_TitleClickSortFornecedor)->Unit(benchmark::kMillisecond);

// A title click on every column of the grid, from load order, with the
// grid's reset and repaint. Titles that lie beyond the offscreen window's
// width are clicked through the header's signal, as its mouse handler does.
// Goal: < 50 ms for every column.
void BM_TitleClickSort(benchmark::State &state)
{
    const int column = int(state.range(0));
    store().reset();
    auto dialog = shownDialog();
    QHeaderView *titles = dialog->DBGrid1->horizontalHeader();
    const int x = titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2;
    const bool visible = x > 0 && x < titles->viewport()->width();
    const QString field = fieldName(RecordGridModel::fieldAt(column));
    for (auto _ : state) {
        state.PauseTiming();
        store().rs.setIndexFieldNames(QString());
        settle();
        state.ResumeTiming();
        if (visible)
            QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, QPoint(x, titles->height() / 2));
        else
            emit titles->sectionClicked(column);
        settle();
    }
    if (store().rs.indexFieldNames() != field)
        state.SkipWithError("the click did not sort");
    state.SetLabel(field.toStdString());
}
BENCHMARK(BM_TitleClickSort)->DenseRange(0, RecordGridModel::Columns - 1)->Unit(benchmark::kMillisecond);

// The record set's own sort, without the dialog: what the title click adds
// over it is the grid's reset and repaint.
void BM_RecordSetSortFornecedor(benchmark::State &state)
{
    store().reset();
    for (auto _ : state) {
        state.PauseTiming();
        store().rs.setIndexFieldNames(QStringLiteral("CotacaoOuro"));
        state.ResumeTiming();
        store().rs.setIndexFieldNames(QStringLiteral("Fornecedor"));
    }
}
BENCHMARK(BM_RecordSetSortFornecedor)->Unit(benchmark::kMillisecond);

// Page Down then Page Up in the grid, near the start or near the end.
void BM_PageDownUp(benchmark::State &state)
{
    const int start = int(state.range(0));
    store().reset(start);
    auto dialog = shownDialog();
    RecordGrid *grid = dialog->DBGrid1;
    QTest::keyClick(dialog->btnOk, Qt::Key_Tab);
    for (auto _ : state) {
        QTest::keyClick(grid, Qt::Key_PageDown);
        settle();
        QTest::keyClick(grid, Qt::Key_PageUp);
        settle();
    }
    if (store().rs.recNo() != start)
        state.SkipWithError("the cursor did not come back");
    state.SetLabel(start < kRecords / 2 ? "near the start" : "near the end");
}
BENCHMARK(BM_PageDownUp)->Arg(100)->Arg(kRecords - 200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FormatSettings::setGlobal(FormatSettings::brazilian());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
