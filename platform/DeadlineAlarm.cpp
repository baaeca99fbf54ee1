#include "platform/DeadlineAlarm.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

// A time of zero would disarm the timer: a deadline at or before the clock's epoch has come anyway.
timespec Timespec(std::chrono::steady_clock::time_point Deadline)
{
    const auto since =
        std::max<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(Deadline.time_since_epoch()).count(), 1);
    return {static_cast<time_t>(since / 1'000'000'000), static_cast<long>(since % 1'000'000'000)};
}

} // namespace

// steady_clock is CLOCK_MONOTONIC, so its time points are the timer's absolute times.
DeadlineAlarm::DeadlineAlarm() : descriptor_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (descriptor_ < 0) return;
    notifier_ = new QSocketNotifier(descriptor_, QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, [this] { Ring(); });
}

DeadlineAlarm::~DeadlineAlarm()
{
    OnRing = nullptr;
    if (notifier_ != nullptr) notifier_->setEnabled(false);
    DisposeQObject(notifier_, guard_.Busy());
    if (descriptor_ >= 0) ::close(descriptor_);
}

void DeadlineAlarm::Set(std::chrono::steady_clock::time_point Deadline)
{
    if (descriptor_ < 0) return;
    const itimerspec once{{}, Timespec(Deadline)};
    timerfd_settime(descriptor_, TFD_TIMER_ABSTIME, &once, nullptr);
}

void DeadlineAlarm::Cancel()
{
    if (descriptor_ < 0) return;
    const itimerspec off{};
    timerfd_settime(descriptor_, 0, &off, nullptr);
}

void DeadlineAlarm::Ring()
{
    // Setting or cancelling the timer clears what it had counted: a notice that was already on its
    // way for an earlier deadline then reads nothing, and rings nothing.
    uint64_t expired = 0;
    if (::read(descriptor_, &expired, sizeof expired) != sizeof expired || !OnRing) return;
    const CallbackGuard::Scope scope = guard_.Enter();
    const auto handler = OnRing;
    handler();
}

} // namespace platform
