#pragma once
// A clock for the step timer that moves only when the test moves it, so the timer runs in
// simulated time: Advance makes every alarm whose deadline has come ring on the event loop's next
// pass, as the system's timer does.

#include "engine/TimerClock.h"
#include "platform/CallbackGuard.h"
#include "platform/MonotonicClock.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace enginetest {

class FakeTimerClock final : public engine::TTimerClock {
public:
    TimePoint Now() const override { return now_; }

    std::unique_ptr<TAlarm> NewAlarm(std::function<void()> Ring) override
    {
        return std::make_unique<Alarm>(*this, std::move(Ring));
    }

    void Advance(std::chrono::nanoseconds By)
    {
        now_ += By;
        for (Alarm* alarm : alarms_) alarm->RingIfDue();
    }

    // The earliest deadline an alarm is set to; TimePoint::max() when none is.
    TimePoint NextDeadline() const
    {
        TimePoint next = TimePoint::max();
        for (const Alarm* alarm : alarms_)
            if (alarm->set) next = std::min(next, alarm->deadline);
        return next;
    }

    // Moves time on by By, one alarm's deadline after the other: after each move the ticks that
    // fell due are delivered, then AfterEach runs.
    void RunFor(std::chrono::nanoseconds By, const std::function<void()>& AfterEach = {})
    {
        const TimePoint until = Now() + By;
        while (Now() < until) {
            Advance(std::min(NextDeadline(), until) - Now());
            QCoreApplication::sendPostedEvents();
            if (AfterEach) AfterEach();
        }
    }

    // How often an alarm was set: a timer that spins sets it without end.
    int Sets() const { return sets_; }

private:
    // Rings through the event loop, as the system's alarm does; what it posted goes with it.
    struct Alarm final : TAlarm {
        Alarm(FakeTimerClock& Clock_, std::function<void()> Ring_) : clock(Clock_), ring(std::move(Ring_))
        {
            clock.alarms_.push_back(this);
        }
        ~Alarm() override
        {
            std::erase(clock.alarms_, this);
            platform::DisposeQObject(context, guard.Busy());
        }
        Alarm(const Alarm&) = delete;
        Alarm& operator=(const Alarm&) = delete;

        void Set(TimePoint Deadline) override
        {
            ++clock.sets_;
            deadline = Deadline;
            set = true;
            posted = false;
            RingIfDue();
        }
        void Cancel() override { set = false; }

        void RingIfDue()
        {
            if (!set || posted || deadline > clock.now_) return;
            posted = true;
            QMetaObject::invokeMethod(
                context,
                [this] {
                    if (!set || !posted) return;
                    set = false;
                    const platform::CallbackGuard::Scope scope = guard.Enter();
                    const auto handler = ring;
                    handler();
                },
                Qt::QueuedConnection);
        }

        FakeTimerClock& clock;
        const std::function<void()> ring;
        QObject* context = new QObject;
        platform::CallbackGuard guard;
        TimePoint deadline{};
        bool set = false;
        bool posted = false;
    };

    TimePoint now_ = TimePoint(std::chrono::hours(1));
    std::vector<Alarm*> alarms_;
    int sets_ = 0;
};

// The performance counter reads the clock in nanoseconds from here on; nullptr restores it.
inline void CountOn(const FakeTimerClock* Clock)
{
    if (!Clock) return platform::SetPerformanceCounterSource(nullptr);
    platform::SetPerformanceCounterSource([Clock] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock->Now().time_since_epoch()).count();
    });
}

} // namespace enginetest
