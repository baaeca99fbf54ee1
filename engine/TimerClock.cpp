#include "engine/TimerClock.h"

#include "platform/DeadlineAlarm.h"

#include <utility>

namespace engine {
namespace {

class TSteadyAlarm final : public TTimerClock::TAlarm {
public:
    explicit TSteadyAlarm(std::function<void()> Ring) { alarm_.OnRing = std::move(Ring); }
    void Set(TTimerClock::TimePoint Deadline) override { alarm_.Set(Deadline); }
    void Cancel() override { alarm_.Cancel(); }

private:
    platform::DeadlineAlarm alarm_;
};

class TSteadyTimerClock final : public TTimerClock {
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
    std::unique_ptr<TAlarm> NewAlarm(std::function<void()> Ring) override
    {
        return std::make_unique<TSteadyAlarm>(std::move(Ring));
    }
};

} // namespace

TTimerClock& SteadyTimerClock()
{
    static TSteadyTimerClock clock;
    return clock;
}

} // namespace engine
