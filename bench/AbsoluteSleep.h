#pragma once
// A bare thread's sleep to an absolute deadline, as exact as the kernel sleeps.

#include <sys/prctl.h>
#include <time.h>

#include <chrono>

namespace bench {

// The least timer slack (1 ns; 0 would restore the default) for the calling thread: the kernel then
// wakes it as exactly as the step timer's alarm, which takes no slack at all.
inline void UseLeastTimerSlack() { prctl(PR_SET_TIMERSLACK, 1UL); }

// clock_nanosleep with TIMER_ABSTIME: steady_clock is CLOCK_MONOTONIC, so its time points are the
// sleep's deadlines.
inline void SleepUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    const timespec until{static_cast<time_t>(since / 1000000000), static_cast<long>(since % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {}
}

} // namespace bench
