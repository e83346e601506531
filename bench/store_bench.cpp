// SPDX-License-Identifier: GPL-3.0-or-later
// Record set figures at 100,000 records. Read every figure against
// BM_BaselineStep, which only steps through "select * from calc" with the C
// API reading each column by its type.
#include "bench/BenchData.h"
#include "format/FormatSettings.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "tests/support/WriteThrough.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fstream>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kRecords = 100000;

// One file per size and kind of digits, made the first time it is asked for.
const QString &databasePath(int records = kRecords, int digits = 15)
{
    static QTemporaryDir dir;
    static std::map<std::pair<int, int>, QString> paths;
    QString &path = paths[{records, digits}];
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("calc-%1-%2.db").arg(records).arg(digits));
        BenchData::createDatabase(path, records, 42,
                                  digits == 17 ? BenchData::Digits::Seventeen : BenchData::Digits::Fifteen);
    }
    return path;
}

struct OpenSet {
    SqliteConnection connection;
    RecordSet rs;
    explicit OpenSet(const QString &path = databasePath())
    {
        connection.setDatabase(path);
        connection.connect();
        rs.setConnection(&connection);
        writeThrough(rs);
        rs.open();
    }
};

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Arguments of the load figures: records, and the digits the numbers carry
// (15 as the program writes them, 17 as other programs do).
void loadArguments(benchmark::internal::Benchmark *b)
{
    b->Args({kRecords, 15})->Args({kRecords, 17})->Args({1000000, 17});
}

void BM_BaselineStep(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(databasePath(int(state.range(0)), int(state.range(1))).toUtf8().constData(), &db,
                    SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : state)
        BenchData::stepThroughCalc(db);
    sqlite3_close(db);
}
BENCHMARK(BM_BaselineStep)->Apply(loadArguments)->Unit(benchmark::kMillisecond);

void BM_Open(benchmark::State &state)
{
    const QString &path = databasePath(int(state.range(0)), int(state.range(1)));
    long memory = 0;
    for (auto _ : state) {
        const long before = residentBytes();
        OpenSet s(path);
        memory = residentBytes() - before;
        benchmark::DoNotOptimize(s.rs.recordCount());
        state.PauseTiming();
        s.rs.close();
        state.ResumeTiming();
    }
    state.counters["loaded_MB"] = double(memory) / (1024.0 * 1024.0);
}
BENCHMARK(BM_Open)->Apply(loadArguments)->Unit(benchmark::kMillisecond);

void sortBy(benchmark::State &state, const char *field)
{
    OpenSet s;
    s.rs.moveTo(kRecords / 2);
    for (auto _ : state) {
        state.PauseTiming();
        s.rs.setIndexFieldNames(QString());
        state.ResumeTiming();
        s.rs.setIndexFieldNames(QString::fromLatin1(field));
    }
}

void BM_SortFornecedor(benchmark::State &state) { sortBy(state, "Fornecedor"); }
BENCHMARK(BM_SortFornecedor)->Unit(benchmark::kMillisecond);

void BM_SortReferencia(benchmark::State &state) { sortBy(state, "Referencia"); }
BENCHMARK(BM_SortReferencia)->Unit(benchmark::kMillisecond);

void BM_SortCustoOuro(benchmark::State &state) { sortBy(state, "CustoOuro"); }
BENCHMARK(BM_SortCustoOuro)->Unit(benchmark::kMillisecond);

// A search that finds nothing scans the whole list: in load order (0), and
// after a title click sorted the list by Referencia (1), when the records
// are visited out of the order they lie in memory.
void BM_LocateNoMatch(benchmark::State &state)
{
    OpenSet s;
    if (state.range(0) == 1)
        s.rs.setIndexFieldNames(QStringLiteral("Referencia"));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.rs.locate(QStringLiteral("Fornecedor"), QStringLiteral("Nenhum fornecedor")));
    state.SetLabel(state.range(0) == 1 ? "sorted by Referencia" : "load order");
}
BENCHMARK(BM_LocateNoMatch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PostWithWriteThrough(benchmark::State &state)
{
    OpenSet s;
    s.rs.moveTo(kRecords / 2);
    double weight = 1;
    for (auto _ : state) {
        s.rs.edit();
        s.rs.setFloat(Field::PesoPeca, weight += 0.25);
        s.rs.post();
    }
    if (s.rs.pendingCount() != 0)
        state.SkipWithError("write-through failed");
}
BENCHMARK(BM_PostWithWriteThrough)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    FormatSettings::setGlobal(FormatSettings::brazilian());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
