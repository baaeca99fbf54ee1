/*
 * Gives nanosecond stamps from the steady clock or from a replacement source, which the
 * millisecond clock then follows too.
 */
#include "platform/MonotonicClock.h"

#include <chrono>

namespace platform {
namespace {

std::function<int64_t()>& Source()
{
    static std::function<int64_t()> source;
    return source;
}

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int64_t QueryPerformanceFrequency() { return 1'000'000'000; }

int64_t QueryPerformanceCounter() { return Source() ? Source()() : SteadyNanoseconds(); }

void SetPerformanceCounterSource(std::function<int64_t()> source) { Source() = std::move(source); }

// The divisor is 1,000,000 ticks per millisecond, so a stamp of 2,500,000 gives 2.
int64_t MonotonicMilliseconds() { return QueryPerformanceCounter() / (QueryPerformanceFrequency() / 1000); }

} // namespace platform
