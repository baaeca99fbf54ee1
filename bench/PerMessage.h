#pragma once
// The per-message counters every benchmark reports: time, allocations and rate on one core.

#include "bench/AllocationCounter.h"
#include "bench/InstructionCounter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace bench {

// Sets "ns_per_msg", "msgs_per_s" and, when counted, "allocs_per_msg".
inline void SetPerMessage(benchmark::State& state, double nanoseconds, double messages, double allocations = -1)
{
    if (messages <= 0 || nanoseconds <= 0) return;
    state.counters["ns_per_msg"] = nanoseconds / messages;
    state.counters["msgs_per_s"] = messages * 1e9 / nanoseconds;
    if (allocations >= 0) state.counters["allocs_per_msg"] = allocations / messages;
}

// Time, allocations and, where the processor's counter can be read, instructions from its
// creation, which comes right before a benchmark's loop, to Report, right after it; one message
// per iteration.
class LoopMeasure {
public:
    LoopMeasure() : allocations_(AllocationCount()), start_(std::chrono::steady_clock::now()) {}

    void Report(benchmark::State& state) const
    {
        const auto elapsed = std::chrono::steady_clock::now() - start_;
        const uint64_t allocations = AllocationCount() - allocations_;
        SetPerMessage(state, static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()),
                      static_cast<double>(state.iterations()), static_cast<double>(allocations));
        if (const std::optional<uint64_t> instructions = instructions_.Read(); instructions && state.iterations() > 0)
            state.counters["instr_per_msg"] =
                static_cast<double>(*instructions) / static_cast<double>(state.iterations());
    }

private:
    InstructionCounter instructions_;
    uint64_t allocations_;
    std::chrono::steady_clock::time_point start_;
};

} // namespace bench
