#pragma once
// The time that the step timer's thread reads and sleeps on. The system's monotonic clock in the
// program; tests put a clock of their own in its place to run the timer in simulated time.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace engine {

class TTimerClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~TTimerClock() = default;
    virtual TimePoint Now() const = 0;
    // Waits on Wake, whose mutex Lock holds, until Deadline has come on this clock or Wake is
    // notified; may return early, so the caller checks its condition again.
    virtual void WaitUntil(std::condition_variable& Wake, std::unique_lock<std::mutex>& Lock, TimePoint Deadline) = 0;
    // Told, under Lock's mutex, when the timer that waits on Wake starts or ends a run that
    // ticks: a clock that tests drive learns which timers it has to wait for.
    virtual void RunChanged(const std::condition_variable& /*Wake*/, bool /*Running*/) {}
};

// The system's monotonic clock, shared by every timer that is given no other.
TTimerClock& SteadyTimerClock();

} // namespace engine
