// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the calculation (runs on every keystroke in an input editor) and
// of the cost window's store start-up on a large existing database.
#include "bench/BenchData.h"
#include "costing/Calculation.h"
#include "store/CalcSchema.h"
#include "store/RecordSet.h"
#include "store/SqliteConnection.h"
#include "store/StoreStartup.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRecords = 100000;

// A data folder holding a calc.db of kRecords everyday records, made once
// per run.
const QString &largeDataFolder()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        const QString f = dir.path() + QStringLiteral("/tavrelun/");
        QDir().mkpath(f);
        BenchData::createDatabase(f + QStringLiteral("calc.db"), kRecords);
        return f;
    }();
    return folder;
}

void BM_CalculateCostsAndPrices(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("calc.db"));
    CalcSchema::createSeedDatabase(QFile::encodeName(path).constData());
    SqliteConnection connection;
    connection.setDatabase(path);
    connection.connect();
    RecordSet rs;
    rs.setConnection(&connection);
    rs.open();
    rs.insert();
    rs.setFloat(Field::CotacaoOuro, 118.35);
    rs.setFloat(Field::CotacaoPrata, 2.21);
    rs.setFloat(Field::CotacaoRodio, 250.4);
    rs.setFloat(Field::Milesimo, 750);
    rs.setFloat(Field::MaoObra, 50);
    rs.setFloat(Field::PesoPeca, 17.02);
    rs.setFloat(Field::PrecoPeca, 76.38);
    rs.setFloat(Field::ValorAdicional, 5.1);
    rs.setFloat(Field::MargemLucro, 2.2);
    for (auto _ : state) {
        CalculateCostsAndPrices(rs);
        benchmark::DoNotOptimize(rs.asFloat(Field::VendaRodio));
    }
}
BENCHMARK(BM_CalculateCostsAndPrices);

// The cost window's whole start-up: folder and file checks, connect, load.
void BM_StoreStartup100k(benchmark::State &state)
{
    const QString &folder = largeDataFolder();
    for (auto _ : state) {
        auto connection = std::make_unique<SqliteConnection>();
        auto rs = std::make_unique<RecordSet>();
        runStoreStartup(*connection, *rs, folder);
        benchmark::DoNotOptimize(rs->recordCount());
        state.PauseTiming();
        if (rs->recordCount() != kRecords)
            state.SkipWithError("start-up did not load every record");
        rs.reset();
        connection.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_StoreStartup100k)->Unit(benchmark::kMillisecond);

// Reference for the figure above: connect and open alone, on the same file.
void BM_ConnectAndOpen100k(benchmark::State &state)
{
    const QString path = largeDataFolder() + QStringLiteral("calc.db");
    for (auto _ : state) {
        auto connection = std::make_unique<SqliteConnection>();
        auto rs = std::make_unique<RecordSet>();
        connection->setDatabase(path);
        connection->connect();
        rs->setConnection(connection.get());
        rs->open();
        benchmark::DoNotOptimize(rs->recordCount());
        state.PauseTiming();
        rs.reset();
        connection.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ConnectAndOpen100k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
