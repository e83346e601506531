// SPDX-License-Identifier: GPL-3.0-or-later
// The real cost window, offscreen, on a calc.db of 100,000 (or 1,000,000)
// records whose daily copy is due: how long the event loop is kept from
// turning while the copy runs behind the shown window. A 1 ms precise timer
// ticks for the whole copy; the longest gap between two ticks is the longest
// turn the user could have waited for (a keystroke, a repaint). The same
// meter then runs as long again with nothing to do: on a loaded machine the
// scheduler alone makes gaps, and those are not the copy's.
// Goal: no turn over 16 ms. TURN_TRACE=1 prints every gap over 8 ms.
#include "bench/BenchData.h"
#include "format/FormatSettings.h"
#include "store/DailyBackup.h"
#include "store/StoreStartup.h"
#include "ui/BackupStatus.h"
#include "ui/ufrmCalc.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace {

// A data folder per size, made once: XDG_DATA_HOME points the program at it.
struct DataHome {
    QTemporaryDir home;
    QString folder;
    DataHome(int records, int digits)
    {
        folder = home.path() + QStringLiteral("/tavrelun/");
        QDir().mkpath(folder);
        BenchData::createDatabase(folder + QStringLiteral("calc.db"), records, 42,
                                  digits == 17 ? BenchData::Digits::Seventeen : BenchData::Digits::Fifteen);
    }
};

DataHome &dataHome(int records, int digits = 15)
{
    static std::map<std::pair<int, int>, std::unique_ptr<DataHome>> homes;
    auto &home = homes[{records, digits}];
    if (!home)
        home = std::make_unique<DataHome>(records, digits);
    qputenv("XDG_DATA_HOME", QFile::encodeName(home->home.path()));
    return *home;
}

// The event-loop thread's own processor time: a gap in wall time may be the
// scheduler's (the machine is shared), a gap in this is the program's.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Gaps between the ticks of a 1 ms timer, in milliseconds: wall time and the
// thread's processor time.
class TurnMeter final {
public:
    TurnMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_gaps.clear();
        m_cpuGaps.clear();
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = threadCpuNs();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longest() const { return m_gaps.empty() ? 0.0 : *std::max_element(m_gaps.begin(), m_gaps.end()); }
    double longestCpu() const
    {
        return m_cpuGaps.empty() ? 0.0 : *std::max_element(m_cpuGaps.begin(), m_cpuGaps.end());
    }
    int over(double ms) const
    {
        return int(std::count_if(m_gaps.begin(), m_gaps.end(), [ms](double g) { return g > ms; }));
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    std::vector<double> m_gaps;
    std::vector<double> m_cpuGaps;

    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        m_gaps.push_back(double(now - m_last) / 1e6);
        m_cpuGaps.push_back(double(cpu - m_lastCpu) / 1e6);
        if (qEnvironmentVariableIsSet("TURN_TRACE") && m_gaps.back() > 8)
            qWarning("gap %.1f ms (%.1f ms processor) ending at %.1f ms", m_gaps.back(), m_cpuGaps.back(),
                     double(now) / 1e6);
        m_last = now;
        m_lastCpu = cpu;
    }
};

// Opens the cost window with today's copy due, shows it, and keeps the event
// loop turning until the copy has finished; only the turns after the window
// was shown are measured (the opening itself is one long turn of its own).
void BM_DailyCopyLongestTurnInCostWindow(benchmark::State &state)
{
    const int records = int(state.range(0));
    DataHome &home = dataHome(records);
    double longest = 0, longestCpu = 0, copyMs = 0, idleLongest = 0;
    int slowTurns = 0, idleSlowTurns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(Backup::folder(home.folder)).removeRecursively();
        state.ResumeTiming();
        TurnMeter meter;
        auto window = std::make_unique<TfrmCalc>();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            state.SkipWithError("the cost window was not shown");
        BackupStatus *status = window->findChild<BackupStatus *>();
        if (!status || !status->backup() || !status->backup()->running()) {
            state.SkipWithError("no copy was running after the window was shown");
            break;
        }
        QElapsedTimer copyClock;
        copyClock.start();
        meter.start();
        while (status->backup()->running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        copyMs = double(copyClock.nsecsElapsed()) / 1e6;
        meter.stop();
        longest = std::max(longest, meter.longest());
        longestCpu = std::max(longestCpu, meter.longestCpu());
        slowTurns += meter.over(16.0);
        // The same time again with nothing running: what the loaded machine
        // alone does to the gaps.
        state.PauseTiming();
        meter.start();
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < qint64(copyMs))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        meter.stop();
        idleLongest = std::max(idleLongest, meter.longest());
        idleSlowTurns += meter.over(16.0);
        state.ResumeTiming();
        const bool made = QFileInfo::exists(status->backup()->todaysCopy()) && status->isHidden();
        window.reset();
        if (!made) {
            state.SkipWithError("today's copy was not made");
            break;
        }
    }
    state.counters["longest_turn_ms"] = longest;
    state.counters["longest_turn_cpu_ms"] = longestCpu;
    state.counters["turns_over_16ms"] = double(slowTurns) / double(state.iterations());
    state.counters["copy_ms"] = copyMs;
    state.counters["idle_longest_turn_ms"] = idleLongest;
    state.counters["idle_turns_over_16ms"] = double(idleSlowTurns) / double(state.iterations());
}

// The peak of the program's resident memory since the last reset, in MB.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double peakMemoryMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Click to window shown: the cost window made (store start-up, every record
// loaded, the grid and editors set up), shown and exposed, against the typed
// C step through the same file (BenchData::stepThroughCalc), the two taken
// in turn. Today's copy is made first, so that none runs while measuring.
// Also the program's peak resident memory while the window opens and shows
// (VmHWM, reset before each opening). Arguments: records, digits stored.
// Goals: opening ≤ 1.4 × the step at 100,000 records, ≤ 2 s at 1,000,000;
// peak ≤ 250 MB at 1,000,000.
void BM_CostWindowOpening(benchmark::State &state)
{
    const int records = int(state.range(0));
    DataHome &home = dataHome(records, int(state.range(1)));
    const QString file = home.folder + QStringLiteral("calc.db");
    {
        auto window = std::make_unique<TfrmCalc>();
        window->show();
        BackupStatus *status = window->findChild<BackupStatus *>();
        while (status && status->backup() && status->backup()->running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    std::vector<double> opening, step, peak;
    for (auto _ : state) {
        state.PauseTiming();
        QElapsedTimer clock;
        clock.start();
        BenchData::stepThroughCalc(file);
        step.push_back(double(clock.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
        resetPeakMemory();
        state.ResumeTiming();
        clock.start();
        auto window = std::make_unique<TfrmCalc>();
        window->show();
        const bool shown = QTest::qWaitForWindowExposed(window.get());
        opening.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        peak.push_back(peakMemoryMB());
        if (!shown)
            state.SkipWithError("the cost window was not shown");
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["open_ms"] = median(opening);
    state.counters["step_ms"] = median(step);
    state.counters["ratio"] = median(step) > 0 ? median(opening) / median(step) : 0;
    state.counters["peak_MB"] = *std::max_element(peak.begin(), peak.end());
}

} // namespace

BENCHMARK(BM_CostWindowOpening)->Args({100000, 15})->Args({100000, 17})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CostWindowOpening)->Args({1000000, 15})->Args({1000000, 17})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_DailyCopyLongestTurnInCostWindow)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DailyCopyLongestTurnInCostWindow)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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
