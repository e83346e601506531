// SPDX-License-Identifier: GPL-3.0-or-later
// Today's copy of calc.db at 100,000 records: what it adds to the opening of
// the cost window when made at once, and what one turn of the event loop
// costs when it is made in steps after the window is shown.
#include "bench/BenchData.h"
#include "store/BackupCopy.h"
#include "store/BackupRestore.h"
#include "store/DailyBackup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr int kRecords = 100000;

struct DataFolder {
    QTemporaryDir dir;
    QString folder;
    DataFolder()
    {
        folder = dir.path() + QStringLiteral("/tavrelun/");
        QDir().mkpath(folder);
        BenchData::createDatabase(folder + QStringLiteral("calc.db"), kRecords);
    }
};

DataFolder &data()
{
    static DataFolder d;
    return d;
}

void removeCopies()
{
    QDir(Backup::folder(data().folder)).removeRecursively();
}

// The whole daily copy made at once: copy, integrity_check, rename, prune.
void BM_DailyCopyAtOnce100k(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        removeCopies();
        state.ResumeTiming();
        DailyBackup backup(data().folder, QDate(2026, 3, 5));
        const QString problem = backup.runNow();
        if (!problem.isEmpty())
            state.SkipWithError(problem.toUtf8().constData());
    }
    state.counters["MB"] = double(QFileInfo(data().folder + QStringLiteral("calc.db")).size()) / 1e6;
}

// Only the integrity_check of a finished copy.
void BM_IntegrityCheck100k(benchmark::State &state)
{
    const QString path = data().folder + QStringLiteral("calc.db");
    for (auto _ : state) {
        const QString problem = checkCalcDatabase(path);
        if (!problem.isEmpty())
            state.SkipWithError(problem.toUtf8().constData());
    }
}

// The longest the event loop waits while the copy runs in steps: one step of
// the given number of pages.
void BM_CopyStep(benchmark::State &state)
{
    const int pages = int(state.range(0));
    removeCopies();
    QDir().mkpath(Backup::folder(data().folder));
    const QString source = data().folder + QStringLiteral("calc.db");
    const QString target = Backup::folder(data().folder) + QStringLiteral("bench.db");
    auto copy = std::make_unique<BackupCopy>(source, target);
    for (auto _ : state) {
        if (copy->step(pages) != BackupCopy::Status::Running) {
            state.PauseTiming();
            QFile::remove(target);
            copy = std::make_unique<BackupCopy>(source, target);
            state.ResumeTiming();
        }
    }
    copy.reset();
    QFile::remove(target);
}

// The copy as the cost window makes it, 512 pages per turn of the event
// loop, its check apart (on a thread of its own in the window): the longest
// turn, the last one (the copy's commit and close) and the check.
void BM_SteppedCopyLongestTurn100k(benchmark::State &state)
{
    const QString source = data().folder + QStringLiteral("calc.db");
    QDir().mkpath(Backup::folder(data().folder));
    const QString target = Backup::folder(data().folder) + QStringLiteral("bench.db");
    double longest = 0, last = 0, check = 0;
    int turns = 0, longestAt = 0;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point from) {
        return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
    };
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
        BackupCopy copy(source, target);
        copy.setCheckApart(true);
        turns = 0;
        for (;;) {
            const auto start = Clock::now();
            const BackupCopy::Status status = copy.step(512);
            const double turn = ms(start);
            ++turns;
            if (turn > longest) {
                longest = turn;
                longestAt = turns;
            }
            if (status != BackupCopy::Status::Running) {
                last = turn;
                break;
            }
        }
        const auto start = Clock::now();
        const QString problem = BackupCopy::checkApart(copy.temporaryPath(), copy.vfsName());
        check = ms(start);
        if (copy.conclude(problem) != BackupCopy::Status::Done)
            state.SkipWithError("the copy was not made");
    }
    QFile::remove(target);
    state.counters["longest_turn_ms"] = longest;
    state.counters["longest_turn_no"] = longestAt;
    state.counters["last_turn_ms"] = last;
    state.counters["check_ms"] = check;
    state.counters["turns"] = turns;
}

// What the restore dialog reads of one copy to list it.
void BM_InspectCopy100k(benchmark::State &state)
{
    const QString path = data().folder + QStringLiteral("calc.db");
    for (auto _ : state) {
        const CopyInfo info = Backup::inspect(path);
        benchmark::DoNotOptimize(info.records);
    }
}

} // namespace

BENCHMARK(BM_DailyCopyAtOnce100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_IntegrityCheck100k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyStep)->Arg(256)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SteppedCopyLongestTurn100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_InspectCopy100k)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
