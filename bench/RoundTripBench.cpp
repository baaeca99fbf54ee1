// The round trip of "CheckAlive" from the buyer's component to the server's and of the
// "CheckAliveAnswer" that the server's typed event sends back, against ping-pongs of the same
// frame bytes: Qt sockets between two ends of the same event loop; plain sockets on that loop,
// each watched by a read notifier (the loop's own floor); plain sockets on that one thread, in a
// poll() loop and with blocking reads; and plain blocking sockets between two threads on one CPU.
// All run pinned to that CPU and take turns in rotation, so that all see the same machine at the
// same time; the figures are the median and the 99th percentile.

#include "bench/AllocationCounter.h"
#include "bench/Benchmarks.h"
#include "bench/ComponentPair.h"
#include "bench/NotifierPingPong.h"
#include "bench/OneThreadPingPong.h"
#include "bench/PlainPingPong.h"
#include "bench/RawPingPong.h"
#include "bench/SampleFigures.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace bench {
namespace {

using protocols::TQLX2VaDoRi;

const std::string kCluster = "KVA00123";
constexpr int kWarmUpRoundTrips = 500;
constexpr int kRoundTrips = 20000;
constexpr int kAnswerWaitMs = 2000;
// Lets a wait notice a lost answer; long enough to fall on very few of the timed round trips.
constexpr int kWakeMs = 250;

// Microseconds from start() until done() holds; negative when no answer came in time.
template <class Start, class Done>
double TimeRoundTrip(Start start, Done done)
{
    const QDeadlineTimer deadline(kAnswerWaitMs);
    const auto begin = std::chrono::steady_clock::now();
    start();
    while (!done()) {
        if (deadline.hasExpired()) return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
}

// The components' round trip: the server answers from its typed event, as a server does.
class StackRoundTrip {
public:
    explicit StackRoundTrip(ComponentPair& pair) : pair_(pair)
    {
        TQLX2VaDoRi& server = pair.Server();
        server.OnCheckAlive = [&server](const std::string& sender, const std::string&, const std::string& cluster) {
            server.SendCheckAliveAnswer(sender, cluster);
        };
        pair.Buyer().OnCheckAliveAnswer = [this](const auto&...) { answered_ = true; };
    }
    ~StackRoundTrip()
    {
        pair_.Server().OnCheckAlive = nullptr;
        pair_.Buyer().OnCheckAliveAnswer = nullptr;
    }
    StackRoundTrip(const StackRoundTrip&) = delete;
    StackRoundTrip& operator=(const StackRoundTrip&) = delete;

    void Start()
    {
        answered_ = false;
        pair_.Buyer().SendCheckAlive(kServerId, kCluster);
    }
    bool Answered() const { return answered_; }

    // One round trip that records the bytes each side put on the wire: request, then answer.
    std::pair<std::string, std::string> CaptureWireBytes()
    {
        std::pair<std::string, std::string> bytes;
        pair_.Buyer().OnBeforeDataOut = [&bytes](int32_t, const zmt::TZMTMessageStruc&, std::string& frame) {
            bytes.first = frame + '\r';
        };
        pair_.Server().OnBeforeDataOut = [&bytes](int32_t, const zmt::TZMTMessageStruc&, std::string& frame) {
            bytes.second = frame + '\r';
        };
        const double time = TimeRoundTrip([this] { Start(); }, [this] { return Answered(); });
        pair_.Buyer().OnBeforeDataOut = nullptr;
        pair_.Server().OnBeforeDataOut = nullptr;
        if (time < 0 || bytes.first.empty() || bytes.second.empty())
            throw std::runtime_error("the components' round trip did not come back");
        return bytes;
    }

private:
    ComponentPair& pair_;
    bool answered_ = false;
};

struct Turns {
    // Allocations during the stack's round trips, both sides, from port to port.
    uint64_t stackAllocations = 0;
    std::vector<double> stack;
    std::vector<double> raw;
    std::vector<double> notifier;
    std::vector<double> plain;
    std::vector<double> poll;
    std::vector<double> blocking;
};

// The baselines, each measured on the thread that runs the stack's event loop.
struct Baselines {
    RawPingPong& raw;
    NotifierPingPong& notifier;
    PlainPingPong& plain;
    OneThreadPingPong& oneThread;
};

template <class RoundTrip>
double TimeBlocking(RoundTrip roundTrip)
{
    const auto begin = std::chrono::steady_clock::now();
    if (!roundTrip()) return -1;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
}

constexpr int kKinds = 6;

// One round trip of each, the order rotating with the turn; false when an answer was lost.
bool TakeTurn(StackRoundTrip& stack, const Baselines& base, int turn, Turns* record)
{
    double times[kKinds] = {};
    for (int i = 0; i < kKinds; ++i) {
        switch ((turn + i) % kKinds) {
        case 0: {
            const uint64_t before = AllocationCount();
            times[0] = TimeRoundTrip([&] { stack.Start(); }, [&] { return stack.Answered(); });
            if (record) record->stackAllocations += AllocationCount() - before;
            break;
        }
        case 1: times[1] = TimeRoundTrip([&] { base.raw.Ping(); }, [&] { return base.raw.Answered(); }); break;
        case 2: times[2] = TimeBlocking([&] { return base.plain.RoundTrip(); }); break;
        case 3: times[3] = TimeBlocking([&] { return base.oneThread.PollRoundTrip(); }); break;
        case 4: times[4] = TimeBlocking([&] { return base.oneThread.BlockingRoundTrip(); }); break;
        case 5:
            times[5] = TimeRoundTrip([&] { base.notifier.Ping(); }, [&] { return base.notifier.Answered(); });
            break;
        }
    }
    if (std::any_of(std::begin(times), std::end(times), [](double time) { return time < 0; })) return false;
    if (record) {
        record->stack.push_back(times[0]);
        record->raw.push_back(times[1]);
        record->plain.push_back(times[2]);
        record->poll.push_back(times[3]);
        record->blocking.push_back(times[4]);
        record->notifier.push_back(times[5]);
    }
    return true;
}

void RoundTrip(benchmark::State& state)
{
    try {
        ComponentPair pair;
        StackRoundTrip stack(pair);
        const auto [request, answer] = stack.CaptureWireBytes();
        RawPingPong raw(request, answer);
        NotifierPingPong notifier(request, answer);
        // Pins this thread, and so the stack's event loop and every baseline, to its CPU.
        PlainPingPong plain(request, answer);
        OneThreadPingPong oneThread(request, answer);
        const Baselines base{raw, notifier, plain, oneThread};
        QTimer wake;
        wake.start(kWakeMs);
        for (int i = 0; i < kWarmUpRoundTrips; ++i)
            if (!TakeTurn(stack, base, i, nullptr)) {
                state.SkipWithError("an answer did not come back");
                return;
            }
        Turns turns;
        turns.stack.reserve(static_cast<std::size_t>(state.max_iterations));
        turns.raw.reserve(static_cast<std::size_t>(state.max_iterations));
        for (std::vector<double>* times : {&turns.notifier, &turns.plain, &turns.poll, &turns.blocking})
            times->reserve(static_cast<std::size_t>(state.max_iterations));
        int turn = 0;
        for (auto _ : state) {
            if (!TakeTurn(stack, base, turn++, &turns)) {
                state.SkipWithError("an answer did not come back");
                break;
            }
        }
        state.counters["stack_p50_us"] = bench::Percentile(turns.stack, 0.50);
        state.counters["stack_p99_us"] = bench::Percentile(turns.stack, 0.99);
        state.counters["raw_p50_us"] = bench::Percentile(turns.raw, 0.50);
        state.counters["raw_p99_us"] = bench::Percentile(turns.raw, 0.99);
        // Two messages a round trip, one on each side.
        if (!turns.stack.empty())
            state.counters["stack_allocs_per_msg"] =
                static_cast<double>(turns.stackAllocations) / static_cast<double>(2 * turns.stack.size());
        state.counters["notifier_p50_us"] = bench::Percentile(turns.notifier, 0.50);
        state.counters["notifier_p99_us"] = bench::Percentile(turns.notifier, 0.99);
        state.counters["plain_p50_us"] = bench::Percentile(turns.plain, 0.50);
        state.counters["plain_p99_us"] = bench::Percentile(turns.plain, 0.99);
        state.counters["poll_p50_us"] = bench::Percentile(turns.poll, 0.50);
        state.counters["poll_p99_us"] = bench::Percentile(turns.poll, 0.99);
        state.counters["blocking_p50_us"] = bench::Percentile(turns.blocking, 0.50);
        state.counters["blocking_p99_us"] = bench::Percentile(turns.blocking, 0.99);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

} // namespace

void RegisterRoundTripBenchmark()
{
    benchmark::RegisterBenchmark("rtt", RoundTrip)->Iterations(kRoundTrips)->Unit(benchmark::kMicrosecond);
}

} // namespace bench
