#pragma once
// The periodic timer that drives the engine's price steps. Its own thread sleeps to absolute
// deadlines (start + k x period, so it never drifts) and does nothing but post the tick to the
// Qt event loop; OnTimer then runs on the thread that made the timer, the GUI thread.
//
// One tick per period, in order: a busy event loop receives the ticks it fell behind on late and
// in a row, never merged, each telling through CurrentTick() how late it is. A tick still queued
// when the timer is disabled, or from an earlier run, is not delivered.

#include "engine/TimerClock.h"

#include "platform/CallbackGuard.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

namespace engine {

// Kept for the owner to set; the timer's thread does not change its priority.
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
    // Stops the timer; queued ticks are dropped. May run inside OnTimer.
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
    // Stored only: the deadlines are exact to the system's sleep, whatever is asked.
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
    struct TRun {
        uint64_t Generation = 0;
        bool Running = false;
        TTimerClock::TimePoint Start{};
        std::chrono::nanoseconds Period{};
    };
    class TReceiver;

    void Change(bool Value, TTimerClock::TimePoint Start);
    void StartThread();
    void ThreadLoop();
    void PostTick(uint64_t Generation, int64_t Number, TTimerClock::TimePoint Deadline) const;
    void Deliver(uint64_t Generation, int64_t Number, TTimerClock::TimePoint Deadline);

    TTimerClock& clock_;
    bool enabled_ = false;
    int64_t delay_ = 100;
    uint32_t resolution_ = 10;
    TThreadPriority priority_ = tpNormal;
    TTick tick_;
    // The run that ticks are delivered for; ticks of any other are stale. GUI thread only.
    uint64_t generation_ = 0;

    // Shared with the thread.
    std::mutex mutex_;
    std::condition_variable wake_;
    TRun run_;
    bool quit_ = false;
    std::thread thread_;

    // The event loop's end of the posted ticks; outlives the timer when freed from a tick.
    TReceiver* receiver_;
    platform::CallbackGuard guard_;
};

} // namespace engine
