#pragma once
// A bare thread's sleep to an absolute deadline, as precise as the step timer's thread sleeps.

#include <sys/prctl.h>
#include <time.h>

#include <chrono>

namespace bench {

// The timer slack that the step timer's thread sets, for the calling thread.
inline void UseStepTimerSlack() { prctl(PR_SET_TIMERSLACK, 1UL); }

// clock_nanosleep with TIMER_ABSTIME: steady_clock is CLOCK_MONOTONIC, so its time points are the
// sleep's deadlines.
inline void SleepUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    const timespec until{static_cast<time_t>(since / 1000000000), static_cast<long>(since % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {}
}

} // namespace bench
