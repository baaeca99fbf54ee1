#include "engine/cairntimer.h"

#include <algorithm>
#include <limits>

namespace engine {
namespace {

// Periods beyond what the system's 32-bit millisecond timers take are held to that.
constexpr int64_t LongestDelay = std::numeric_limits<uint32_t>::max();

} // namespace

TCairnTimer::TCairnTimer(TTimerClock& Clock) : clock_(Clock), alarm_(Clock.NewAlarm([this] { Ring(); })) {}

TCairnTimer::~TCairnTimer()
{
    enabled_ = false;
    ticking_ = false;
    OnTimer = nullptr;
}

void TCairnTimer::SetEnabled(bool Value)
{
    if (Value != enabled_) Change(Value, clock_.Now());
}

void TCairnTimer::StartFrom(TTimerClock::TimePoint Start) { Change(true, std::min(Start, clock_.Now())); }

// Every start and stop begins a new run: what an earlier one had come due is not delivered.
void TCairnTimer::Change(bool Value, TTimerClock::TimePoint Start)
{
    enabled_ = Value;
    ticking_ = Value && delay_ > 0;
    start_ = Start;
    period_ = std::chrono::milliseconds(std::min(delay_, LongestDelay));
    next_ = 1;
    if (ticking_)
        alarm_->Set(Due());
    else
        alarm_->Cancel();
}

// Delivers the ticks due when the alarm rang, one by one; one that comes due while their handlers
// run waits for the loop's next pass, so that a slow handler does not keep the loop from its other
// events.
void TCairnTimer::Ring()
{
    const platform::CallbackGuard::Scope scope = guard_.Enter();
    const TTimerClock::TimePoint now = clock_.Now();
    while (ticking_ && Due() <= now) {
        const TTimerClock::TimePoint deadline = Due();
        Deliver(next_++, deadline);
        if (!scope.Alive()) return;
    }
    if (ticking_) alarm_->Set(Due());
}

void TCairnTimer::Deliver(int64_t Number, TTimerClock::TimePoint Deadline)
{
    tick_ = {Number, Deadline, clock_.Now() - Deadline};
    if (!OnTimer) return;
    // The handler may free the timer or replace OnTimer: it runs from a copy, and nothing of the
    // timer is touched afterwards.
    const auto handler = OnTimer;
    handler(*this);
}

} // namespace engine
