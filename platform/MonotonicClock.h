#pragma once
// The performance counter: a monotonic stamp source that tests can replace to drive time.

#include <cstdint>
#include <functional>

namespace platform {

// Counter ticks per second of the stamps returned by QueryPerformanceCounter().
int64_t QueryPerformanceFrequency();
// The current counter stamp.
int64_t QueryPerformanceCounter();

// Replaces the counter (nullptr restores the system's monotonic clock); for tests.
void SetPerformanceCounterSource(std::function<int64_t()> source);

// Milliseconds since an arbitrary fixed start, from the same counter: used where the system
// needs "now" for expiry times, so that the time of day never plays a part.
int64_t MonotonicMilliseconds();

} // namespace platform
