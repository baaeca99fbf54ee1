#pragma once
// The periodic timer that drives the engine's price steps. The system's timer rings the event loop
// of the thread that made the timer, the GUI thread, at absolute deadlines (start + k x period, so
// it never drifts), and OnTimer runs there; no thread of the timer's own has to wake the loop.
//
// One tick per period, in order: a busy event loop receives the ticks it fell behind on late and
// in a row, never merged, each telling through CurrentTick() how late it is. A tick that has come
// due when the timer is disabled, or in an earlier run, is not delivered.

#include "engine/TimerClock.h"

#include "platform/CallbackGuard.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

// Kept for the owner to set; nothing reads it, as the timer runs no thread of its own.
enum TThreadPriority : uint8_t { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TCairnTimer {
public:
    // One delivered tick: its number in the run (the first is 1), the deadline it was due at,
    // and how long after that deadline it reached OnTimer.
    struct TTick {
        int64_t Number = 0;
        TTimerClock::TimePoint Deadline{};
        std::chrono::nanoseconds Lateness{};
    };

    // Stopped, Delay 100, Resolution 10. Clock is the time the timer runs on.
    explicit TCairnTimer(TTimerClock& Clock = SteadyTimerClock());
    // Stops the timer; the ticks due are dropped. May run inside OnTimer.
    ~TCairnTimer();
    TCairnTimer(const TCairnTimer&) = delete;
    TCairnTimer& operator=(const TCairnTimer&) = delete;

    bool Enabled() const { return enabled_; }
    // True starts a run with the current Delay, its first tick Delay ms from now; false stops it.
    // Setting the current value changes nothing, so enabling a running timer does not restart it.
    void SetEnabled(bool Value);
    // Starts a new run counted from Start rather than from now (a later Start counts as now):
    // its first tick is Delay after Start, and one already due comes at once.
    void StartFrom(TTimerClock::TimePoint Start);
    // The time on the timer's clock.
    TTimerClock::TimePoint Now() const { return clock_.Now(); }
    // The period in ms, and so the time to the first tick. A change takes effect at the next
    // start. A period of 0 or less gives no ticks at all.
    int64_t Delay() const { return delay_; }
    void SetDelay(int64_t Value) { delay_ = Value; }
    // Stored only: the deadlines are exact to the system's timer, whatever is asked.
    uint32_t Resolution() const { return resolution_; }
    void SetResolution(uint32_t Value) { resolution_ = Value; }
    TThreadPriority TimerPriority() const { return priority_; }
    void SetTimerPriority(TThreadPriority Value) { priority_ = Value; }

    // Raised once per tick with the timer as sender, only when set and while enabled. The
    // handler may disable or free the timer.
    std::function<void(TCairnTimer& Sender)> OnTimer;
    // The tick being delivered, during OnTimer; the last one delivered afterwards.
    const TTick& CurrentTick() const { return tick_; }

private:
    void Change(bool Value, TTimerClock::TimePoint Start);
    TTimerClock::TimePoint Due() const { return start_ + next_ * period_; }
    void Ring();
    void Deliver(int64_t Number, TTimerClock::TimePoint Deadline);

    TTimerClock& clock_;
    bool enabled_ = false;
    int64_t delay_ = 100;
    uint32_t resolution_ = 10;
    TThreadPriority priority_ = tpNormal;
    TTick tick_;
    // The run that ticks: tick k is due at start_ + k x period_, and next_ is the first one not
    // delivered yet.
    bool ticking_ = false;
    TTimerClock::TimePoint start_{};
    std::chrono::nanoseconds period_{};
    int64_t next_ = 1;
    std::unique_ptr<TTimerClock::TAlarm> alarm_;
    platform::CallbackGuard guard_;
};

} // namespace engine
