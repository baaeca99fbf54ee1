// The kernel's own TCP send of each sample's frame on 127.0.0.1: the yardstick for reading a frame
// through to its typed event. Only the send() calls are timed, in batches; a peer thread waiting
// in poll() reads the other end, each send waking it, and the batch waits for it outside the time.

#include "bench/Benchmarks.h"
#include "bench/ComponentPair.h"
#include "bench/LoopbackSockets.h"
#include "bench/PerMessage.h"
#include "bench/Samples.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <exception>
#include <string>

namespace bench {
namespace {

// Sends per timed batch: few enough that a batch of the largest sample fits the socket buffers.
constexpr int kBatch = 32;

// The sample's bytes on the wire: its frame and the line end after it.
std::string WireBytes(const Sample& sample)
{
    // Before the pair: the receiver's event counts into it until the pair is gone.
    int64_t events = 0;
    ComponentPair pair;
    return SendOnce(pair, sample, events).frame + '\r';
}

void LoopbackSend(benchmark::State& state, const Sample* sample)
{
    try {
        const std::string bytes = WireBytes(*sample);
        LoopbackSockets sockets;
        double sendNanoseconds = 0;
        for (auto _ : state) {
            bool sent = true;
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kBatch; ++i) sent = sockets.Send(bytes) && sent;
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            state.SetIterationTime(elapsed.count());
            sendNanoseconds += elapsed.count() * 1e9;
            if (!sent || !sockets.Drain(bytes.size() * kBatch)) {
                state.SkipWithError("a loopback send failed");
                break;
            }
        }
        SetPerMessage(state, sendNanoseconds, static_cast<double>(state.iterations()) * kBatch);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

} // namespace

void RegisterLoopbackSendBenchmarks()
{
    for (const Sample& sample : Samples())
        benchmark::RegisterBenchmark(("loopback.send." + std::string(sample.trigger)).c_str(), LoopbackSend, &sample)
            ->UseManualTime();
}

} // namespace bench
