#pragma once
// A clock for the step timer that moves only when the test moves it, so the timer's thread runs
// in simulated time: Advance wakes every thread whose deadline has come, and Settle waits until
// those threads have posted what was due and sleep again.

#include "engine/TimerClock.h"
#include "platform/MonotonicClock.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace enginetest {

class FakeTimerClock final : public engine::TTimerClock {
public:
    TimePoint Now() const override
    {
        const std::lock_guard lock(mutex_);
        return now_;
    }

    void WaitUntil(std::condition_variable& Wake, std::unique_lock<std::mutex>& Lock, TimePoint Deadline) override
    {
        {
            const std::lock_guard lock(mutex_);
            ++waits_;
            if (now_ >= Deadline) return;
            sleepers_.push_back({&Wake, Lock.mutex(), Deadline, advances_});
        }
        Wake.wait(Lock);
        const std::lock_guard lock(mutex_);
        std::erase_if(sleepers_, [&](const Sleeper& s) { return s.wake == &Wake; });
    }

    // Every waiting thread is woken under its own mutex, so none misses the new time.
    void Advance(std::chrono::nanoseconds By)
    {
        std::vector<Sleeper> sleepers;
        {
            const std::lock_guard lock(mutex_);
            now_ += By;
            ++advances_;
            sleepers = sleepers_;
        }
        for (const Sleeper& s : sleepers) {
            const std::lock_guard lock(*s.mutex);
            s.wake->notify_all();
        }
    }

    // Until exactly Count threads sleep towards a deadline still to come. Only sleeps begun since
    // the last Advance count: an older one may belong to a run that its timer has since replaced.
    void Settle(int Count) const
    {
        for (int i = 0; i < 50'000; ++i) {
            {
                const std::lock_guard lock(mutex_);
                const auto ahead = std::count_if(sleepers_.begin(), sleepers_.end(), [&](const Sleeper& s) {
                    return s.since == advances_ && s.deadline > now_;
                });
                if (ahead == Count) return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ADD_FAILURE() << "the timer threads did not settle";
    }

    void RunChanged(const std::condition_variable& Wake, bool Running) override
    {
        const std::lock_guard lock(mutex_);
        if (Running)
            running_.push_back(&Wake);
        else
            std::erase(running_, &Wake);
    }

    // Until every timer whose run ticks sleeps, since the last Advance, towards a deadline still
    // to come; answers the earliest of those deadlines (TimePoint::max() when no timer runs).
    // A thread of a stopped run that has not woken yet is not waited for.
    TimePoint SettleRuns() const
    {
        for (int i = 0; i < 50'000; ++i) {
            {
                const std::lock_guard lock(mutex_);
                TimePoint next = TimePoint::max();
                bool settled = true;
                for (const std::condition_variable* wake : running_) {
                    const auto asleep = std::find_if(sleepers_.begin(), sleepers_.end(), [&](const Sleeper& s) {
                        return s.wake == wake && s.since == advances_ && s.deadline > now_;
                    });
                    settled = settled && asleep != sleepers_.end();
                    if (asleep != sleepers_.end()) next = std::min(next, asleep->deadline);
                }
                if (settled) return next;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ADD_FAILURE() << "the running timers did not settle";
        return TimePoint::max();
    }

    // Moves time on by By, one running timer's deadline after the other: after each move the
    // ticks that fell due are delivered, then AfterEach runs.
    void RunFor(std::chrono::nanoseconds By, const std::function<void()>& AfterEach = {})
    {
        const TimePoint until = Now() + By;
        while (Now() < until) {
            Advance(std::min(SettleRuns(), until) - Now());
            SettleRuns();
            QCoreApplication::sendPostedEvents();
            if (AfterEach) AfterEach();
        }
    }

    // How often a thread asked to wait: a thread that spins asks without end.
    int Waits() const
    {
        const std::lock_guard lock(mutex_);
        return waits_;
    }

private:
    struct Sleeper {
        std::condition_variable* wake;
        std::mutex* mutex;
        TimePoint deadline;
        int since;
    };

    mutable std::mutex mutex_;
    TimePoint now_ = TimePoint(std::chrono::hours(1));
    std::vector<Sleeper> sleepers_;
    std::vector<const std::condition_variable*> running_;
    int waits_ = 0;
    int advances_ = 0;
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
