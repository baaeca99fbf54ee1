#pragma once
// An alarm on the calling thread's event loop at an absolute time of the monotonic clock. The
// kernel's own timer makes the loop's descriptor ready at the deadline, so no thread of ours has
// to wake the loop: the wake is as exact as a thread's sleep to that time, with no hop between
// threads added to it.

#include "platform/CallbackGuard.h"

#include <chrono>
#include <functional>

class QSocketNotifier;

namespace platform {

class DeadlineAlarm {
public:
    DeadlineAlarm();
    // May run inside OnRing.
    ~DeadlineAlarm();
    DeadlineAlarm(const DeadlineAlarm&) = delete;
    DeadlineAlarm& operator=(const DeadlineAlarm&) = delete;

    // Replaces any earlier deadline. One already passed rings on the loop's next pass, never
    // inside Set. When the system gives no timer, the alarm never rings.
    void Set(std::chrono::steady_clock::time_point Deadline);
    void Cancel();

    // Called from the event loop once per Set whose deadline has come; may free the alarm.
    std::function<void()> OnRing;

private:
    void Ring();

    int descriptor_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    CallbackGuard guard_;
};

} // namespace platform
