#pragma once
// The time that the step timer reads and rings on. The system's monotonic clock in the program;
// tests put a clock of their own in its place to run the timer in simulated time.

#include <chrono>
#include <functional>
#include <memory>

namespace engine {

class TTimerClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // An alarm on the event loop of the thread that made it, at a time on its clock.
    class TAlarm {
    public:
        virtual ~TAlarm() = default;
        // Replaces any earlier deadline. One that has already come rings on the loop's next pass,
        // never inside Set.
        virtual void Set(TimePoint Deadline) = 0;
        virtual void Cancel() = 0;
    };

    virtual ~TTimerClock() = default;
    virtual TimePoint Now() const = 0;
    // Ring runs on the event loop, at most once for each Set, once its deadline has come on this
    // clock; it may free the alarm.
    virtual std::unique_ptr<TAlarm> NewAlarm(std::function<void()> Ring) = 0;
};

// The system's monotonic clock, shared by every timer that is given no other.
TTimerClock& SteadyTimerClock();

} // namespace engine
