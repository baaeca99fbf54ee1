// Step timing: the step timer's ticks as the GUI thread receives them, against a bare thread that
// sleeps to the same absolute deadlines in the same run (clock_nanosleep with TIMER_ABSTIME and
// the least timer slack), with a Qt precise timer and a thread that wakes another beside them.
// Prints one "figure" line per clock and period and the "target" lines: the GUI thread's p99
// lateness at most the bare thread's plus 100 us, a drift under 1 ms after the last tick, and no
// tick merged or lost. Optional argument: the ticks per period (1000).

#include "bench/AbsoluteSleep.h"
#include "bench/SampleFigures.h"
#include "engine/cairntimer.h"

#include <QCoreApplication>
#include <QTimer>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using bench::Format;

// Where the schedule stands after the last tick: the median lateness of the last ticks, so that
// one late wake does not count as drift.
constexpr size_t DriftTicks = 10;

// How late each tick of one clock came, and what its count says.
struct Series {
    std::vector<double> latenessUs;
    // Ticks that never came, or came merged into another.
    int missed = 0;

    double Percentile(double p) const { return bench::Percentile(latenessUs, p); }
    double DriftUs() const
    {
        const size_t last = std::min(DriftTicks, latenessUs.size());
        return bench::Percentile({latenessUs.end() - static_cast<std::ptrdiff_t>(last), latenessUs.end()}, 0.5);
    }
};

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Deadline k of a clock started at Start is Start + k x Period.
void Record(Series& series, Clock::time_point Start, std::chrono::milliseconds Period, int Number,
            Clock::time_point Arrival)
{
    series.latenessUs.push_back(Us(Arrival - (Start + Number * Period)));
}

void BareThread(Series& series, Clock::time_point Start, std::chrono::milliseconds Period, int Ticks)
{
    bench::UseLeastTimerSlack();
    for (int k = 1; k <= Ticks; ++k) {
        bench::SleepUntil(Start + k * Period);
        Record(series, Start, Period, k, Clock::now());
    }
}

// The same sleeps, each waking a second thread that waits in poll() on an eventfd, as a timer
// thread posting to the GUI thread would: what one hop between two threads costs without Qt.
void RelayedThread(Series& series, Clock::time_point Start, std::chrono::milliseconds Period, int Ticks)
{
    const int wake = eventfd(0, EFD_CLOEXEC);
    std::thread sleeper([&] {
        bench::UseLeastTimerSlack();
        for (int k = 1; k <= Ticks; ++k) {
            bench::SleepUntil(Start + k * Period);
            const uint64_t one = 1;
            if (write(wake, &one, sizeof one) != sizeof one) return;
        }
    });
    for (int k = 1; k <= Ticks; ++k) {
        pollfd end{wake, POLLIN, 0};
        uint64_t count = 0;
        if (poll(&end, 1, -1) != 1 || read(wake, &count, sizeof count) != sizeof count) break;
        Record(series, Start, Period, k, Clock::now());
        series.missed += static_cast<int>(count) - 1;
        k += static_cast<int>(count) - 1;
    }
    sleeper.join();
    close(wake);
}

// The step timer ticks by its own numbers; a Qt timer's k-th call stands for its k-th period, so
// what it skips shows as drift.
void Measure(std::chrono::milliseconds Period, int Ticks, Series& gui, Series& bare, Series& relayed, Series& qt)
{
    engine::TCairnTimer timer;
    timer.SetDelay(Period.count());
    int64_t expected = 1;
    timer.OnTimer = [&](engine::TCairnTimer& sender) {
        const Clock::time_point arrival = Clock::now();
        const engine::TCairnTimer::TTick& tick = sender.CurrentTick();
        gui.missed += static_cast<int>(tick.Number - expected);
        expected = tick.Number + 1;
        gui.latenessUs.push_back(Us(arrival - tick.Deadline));
        if (tick.Number >= Ticks) sender.SetEnabled(false);
    };

    QTimer precise;
    precise.setTimerType(Qt::PreciseTimer);
    precise.setInterval(static_cast<int>(Period.count()));
    int qtTicks = 0;
    Clock::time_point qtStart;
    QObject::connect(&precise, &QTimer::timeout, [&] {
        Record(qt, qtStart, Period, ++qtTicks, Clock::now());
        if (qtTicks >= Ticks) precise.stop();
    });

    const Clock::time_point start = Clock::now();
    timer.SetEnabled(true);
    std::thread thread(BareThread, std::ref(bare), start, Period, Ticks);
    std::thread relay(RelayedThread, std::ref(relayed), start, Period, Ticks);
    // Half a period apart, so that the two clocks of the GUI thread do not wait on each other.
    QTimer::singleShot(Period / 2, Qt::PreciseTimer, [&] {
        qtStart = Clock::now();
        precise.start();
    });
    while (timer.Enabled() || precise.isActive() || qtTicks == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    thread.join();
    relay.join();
    gui.missed += static_cast<int>(Ticks + 1 - expected);
}

void PrintSeries(const std::string& name, const Series& series)
{
    std::printf("figure %s p50_us=%s p99_us=%s drift_us=%s ticks=%zu missed=%d\n", name.c_str(),
                Format(series.Percentile(0.50)).c_str(), Format(series.Percentile(0.99)).c_str(),
                Format(series.DriftUs()).c_str(), series.latenessUs.size(), series.missed);
}

void PrintTarget(const std::string& name, const char* kind, double value, double limit)
{
    std::printf("target %s %s=%s limit=%s holds=%s\n", name.c_str(), kind, Format(value).c_str(), Format(limit).c_str(),
                value <= limit ? "yes" : "no");
}

void Report(std::chrono::milliseconds Period, const Series& gui, const Series& bare, const Series& relayed,
            const Series& qt)
{
    const std::string name = "steptiming." + std::to_string(Period.count()) + "ms";
    PrintSeries(name + ".gui", gui);
    PrintSeries(name + ".abstime", bare);
    PrintSeries(name + ".abstime_relayed", relayed);
    PrintSeries(name + ".qtimer", qt);
    // Ratios of a lateness near zero say little, so the floor keeps them finite.
    const double bare50 = std::max(bare.Percentile(0.50), 1.0);
    const double bare99 = std::max(bare.Percentile(0.99), 1.0);
    std::printf("figure %s.ratio p50=%s p99=%s\n", name.c_str(), Format(gui.Percentile(0.50) / bare50).c_str(),
                Format(gui.Percentile(0.99) / bare99).c_str());
    PrintTarget(name + ".p99_over_abstime_us", "value", gui.Percentile(0.99) - bare.Percentile(0.99), 100);
    PrintTarget(name + ".drift_ms", "value", std::fabs(gui.DriftUs()) / 1000, 1);
    PrintTarget(name + ".missed", "value", gui.missed, 0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    for (const std::chrono::milliseconds period : {100ms, 20ms}) {
        Series gui;
        Series bare;
        Series relayed;
        Series qt;
        Measure(period, ticks, gui, bare, relayed, qt);
        Report(period, gui, bare, relayed, qt);
        std::fflush(stdout);
    }
    return 0;
}
