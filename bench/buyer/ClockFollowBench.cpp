// What a buyer's clock does against the house's, in one run against the whole simulated house:
//
// - The local clock against the central clock: the house's gateway steps a lot at 100 ms and at
//   20 ms, the buyer's local clock follows it with the clock offset of its line checks. The
//   house's clock takes its first step as it starts the lot, the buyer's one clock speed after
//   the start reaches it: the buyer's step to a price lands on the house's next step. The phase
//   error of each local step against that step of the house, p50 and p99 of its size over 1 000
//   steps, against a bare thread's wake lateness to the same period in the same run (sleeping as
//   exactly as the kernel lets a thread sleep); and the lag behind the house's step of the same
//   step key beyond that one clock speed. The clock offset and the house's stamps are whole milliseconds, so the
//   phase error carries a bias of up to about a millisecond, which the line states beside the
//   spread around it. Target: p99 phase error at most the bare thread's p99 plus 1 ms; no house
//   step missed or doubled in the buyer's steps.
// - Memory: the resident size logged in with one clock, and its growth over 10 000 steps and
//   200 lots after the first lot. Target: under 1 MiB.
//
// - Start to first price: from the program's start to the first price it shows of a running lot,
//   against the house's own start to its first step, printed.
//
// Optional arguments: the steps per phase run (1000) and the lots of the memory run (200).

#include "bench/buyer/BuyerRig.h"

#include "bench/AbsoluteSleep.h"
#include "bench/SampleFigures.h"
#include "tests/support/ProcessEvents.h"

#include <QApplication>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Chains a step hook behind the one already bound (the clock screen's).
void OnStep(engine::TOmhoogDraaiEngine& Engine, const std::function<void(const engine::TOmhoogDraaiEngine&)>& Step)
{
    Engine.OnInternalKlokStap = [bound = Engine.OnInternalKlokStap, Step](engine::TOmhoogDraaiEngine& Sender) {
        Step(Sender);
        if (bound) bound(Sender);
    };
}

std::vector<double> BareThreadLateness(std::chrono::milliseconds Period, int Ticks)
{
    std::vector<double> lateness;
    bench::UseLeastTimerSlack();
    const Clock::time_point start = Clock::now();
    for (int k = 1; k <= Ticks; ++k) {
        bench::SleepUntil(start + k * Period);
        lateness.push_back(Us(Clock::now() - (start + k * Period)));
    }
    return lateness;
}

struct PhaseRun {
    std::vector<double> errorUs;
    std::vector<double> lagUs;
    int missed = 0;
    int doubled = 0;
};

// One lot of Steps steps at Period; the buyer's steps matched to the house's by key.
PhaseRun MeasurePhase(std::chrono::milliseconds Period, int Steps)
{
    // The pause before the first lot leaves the time to log in: the first lot is measured whole.
    bench::BuyerRig rig(OneClockLots(static_cast<int>(Period.count()), Steps, 1500));
    // The house's steps in their order, and the buyer's by key.
    std::vector<std::pair<std::string, Clock::time_point>> house;
    std::map<std::string, std::vector<Clock::time_point>> buyer;
    OnStep(rig.GatewayEngine(), [&](const engine::TOmhoogDraaiEngine& e) {
        house.emplace_back(e.AuctionParameters().MsgIdentification, Clock::now());
    });
    OnStep(rig.BuyerEngine(), [&](const engine::TOmhoogDraaiEngine& e) {
        buyer[e.AuctionParameters().MsgIdentification].push_back(Clock::now());
    });
    PhaseRun run;
    if (!rig.LogIn() || !house.empty()) {
        std::fprintf(stderr, "buyer_bench: no login before the first lot\n%s", rig.houseErrors.str().c_str());
        return run;
    }
    ProcessEventsUntil([&] { return !rig.HouseLines().empty(); }, static_cast<int>(Period.count()) * Steps + 10000);
    for (std::size_t i = 0; i < house.size(); ++i) {
        const auto found = buyer.find(house[i].first);
        if (found == buyer.end()) {
            ++run.missed;
            continue;
        }
        if (found->second.size() > 1) ++run.doubled;
        run.lagUs.push_back(Us(found->second.front() - house[i].second));
        if (i + 1 < house.size()) run.errorUs.push_back(Us(found->second.front() - house[i + 1].second));
    }
    return run;
}

// From the program's start (its module and windows made) to the first price of a running lot that
// its screen shows, and from the same moment to the house's own first step; the house starts
// its lots with the login. A buyer that comes in while a lot runs follows the lot from its next
// start.
void MeasureStart()
{
    const Clock::time_point start = Clock::now();
    bench::BuyerRig rig(OneClockLots(20, 50, 10));
    Clock::time_point houseFirst = start, buyerFirst = start;
    OnStep(rig.GatewayEngine(), [&](const engine::TOmhoogDraaiEngine&) {
        if (houseFirst == start) houseFirst = Clock::now();
    });
    engine::TOmhoogDraaiEngine& buyer = rig.BuyerEngine();
    buyer.OnPriceChange = [&rig, &buyer, &buyerFirst, start,
                           bound = buyer.OnPriceChange](const std::string& Auction, int32_t Price, int32_t Decimals) {
        if (bound) bound(Auction, Price, Decimals);
        const bool running = buyer.AuctionParameters().Mode == engine::ksRunning;
        if (buyerFirst == start && running && rig.Screen().GetPrice() != 0) buyerFirst = Clock::now();
    };
    const bool shown = rig.LogIn() && ProcessEventsUntil([&] { return buyerFirst != start; }, 10000);
    std::printf("figure start_to_first_price program_ms=%s house_first_step_ms=%s shown=%s\n",
                bench::Format(Us(buyerFirst - start) / 1000).c_str(),
                bench::Format(Us(houseFirst - start) / 1000).c_str(), shown ? "yes" : "no");
}

std::size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int steps = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
    const int lots = argc > 2 ? std::max(2, std::atoi(argv[2])) : 200;
    QApplication app(argc, argv);
    MeasureStart();

    for (const int periodMs : {100, 20}) {
        const std::chrono::milliseconds period(periodMs);
        std::vector<double> bare;
        std::thread thread([&] { bare = BareThreadLateness(period, steps); });
        const PhaseRun run = MeasurePhase(period, steps);
        thread.join();
        std::vector<double> absolute;
        for (double e : run.errorUs) absolute.push_back(std::fabs(e));
        const double error99 = bench::Percentile(absolute, 0.99);
        const double bare99 = bench::Percentile(bare, 0.99);
        // The bias is the median error; the spread is each error's distance from it.
        const double bias = bench::Percentile(run.errorUs, 0.5);
        std::vector<double> spread;
        for (double e : run.errorUs) spread.push_back(std::fabs(e - bias));
        const std::string name = "clock_follow." + std::to_string(periodMs) + "ms";
        std::printf("figure %s phase_p50_us=%s phase_p99_us=%s abs_p50_us=%s abs_p99_us=%s spread_p99_us=%s "
                    "offset_rounding_us=1000 lag_over_step_p50_us=%s steps=%zu missed=%d doubled=%d\n",
                    name.c_str(), bench::Format(bias).c_str(),
                    bench::Format(bench::Percentile(run.errorUs, 0.99)).c_str(),
                    bench::Format(bench::Percentile(absolute, 0.5)).c_str(), bench::Format(error99).c_str(),
                    bench::Format(bench::Percentile(spread, 0.99)).c_str(),
                    bench::Format(bench::Percentile(run.lagUs, 0.5) - Us(period)).c_str(), run.lagUs.size(), run.missed,
                    run.doubled);
        std::printf("figure %s.bare_thread p50_us=%s p99_us=%s\n", name.c_str(),
                    bench::Format(bench::Percentile(bare, 0.5)).c_str(), bench::Format(bare99).c_str());
        std::printf("target %s.p99_over_bare_us value=%s limit=1000 holds=%s\n", name.c_str(),
                    bench::Format(error99 - bare99).c_str(),
                    !run.errorUs.empty() && error99 - bare99 <= 1000 ? "yes" : "no");
        std::printf("target %s.steps_missed_or_doubled value=%d limit=0 holds=%s\n", name.c_str(),
                    run.missed + run.doubled, !run.errorUs.empty() && run.missed + run.doubled == 0 ? "yes" : "no");
    }

    // 200 lots of 50 steps of the house at 5 ms (the last of the 51 prices is the wait at the
    // minimum): 10 000 steps.
    bench::BuyerRig rig(OneClockLots(5, 51, 10));
    if (!rig.LogIn()) {
        std::fprintf(stderr, "buyer_bench: the login did not succeed\n");
        return 1;
    }
    const std::size_t loggedIn = ResidentBytes();
    const auto lotsDecided = [&] {
        std::size_t count = 0;
        for (std::size_t at = rig.HouseLines().find("winner"); at != std::string::npos;
             at = rig.HouseLines().find("winner", at + 1))
            ++count;
        return static_cast<int>(count);
    };
    // The house's steps, and the buyer's (which go on at the minimum price while the house waits).
    int houseSteps = 0, buyerSteps = 0;
    OnStep(rig.GatewayEngine(), [&](const engine::TOmhoogDraaiEngine&) { ++houseSteps; });
    OnStep(rig.BuyerEngine(), [&](const engine::TOmhoogDraaiEngine&) { ++buyerSteps; });
    ProcessEventsUntil([&] { return lotsDecided() >= 1; }, 10000);
    const std::size_t afterFirst = ResidentBytes();
    houseSteps = buyerSteps = 0;
    ProcessEventsUntil([&] { return lotsDecided() >= lots + 1; }, lots * 1000);
    const std::size_t after = ResidentBytes();
    const double growthKiB = (static_cast<double>(after) - static_cast<double>(afterFirst)) / 1024;
    std::printf("figure buyer_memory logged_in_kib=%zu after_first_lot_kib=%zu after_kib=%zu lots=%d house_steps=%d "
                "buyer_steps=%d\n",
                loggedIn / 1024, afterFirst / 1024, after / 1024, lotsDecided() - 1, houseSteps, buyerSteps);
    std::printf("target buyer_memory.growth_kib value=%s limit=1024 holds=%s\n", bench::Format(growthKiB).c_str(),
                growthKiB < 1024 && lotsDecided() > lots ? "yes" : "no");
    return 0;
}
