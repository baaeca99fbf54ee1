/*
 * Implements the timer clock on steady_clock and hands out one shared instance, built on first use
 * and kept until the program ends.
 */
#include "engine/TimerClock.h"

namespace engine {
namespace {

class TSteadyTimerClock final : public TTimerClock {
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
    void WaitUntil(std::condition_variable& Wake, std::unique_lock<std::mutex>& Lock, TimePoint Deadline) override
    {
        Wake.wait_until(Lock, Deadline);
    }
};

} // namespace

TTimerClock& SteadyTimerClock()
{
    static TSteadyTimerClock clock;
    return clock;
}

} // namespace engine
