#include "tools/auction_house/HouseTime.h"

#include "platform/MonotonicClock.h"

#include <algorithm>

namespace auction_house {

THouseTime::THouseTime(bool Manual) : manual_(Manual), start_(platform::MonotonicMilliseconds())
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { RunDue(); });
}

int64_t THouseTime::Now() const { return manual_ ? manualNow_ : platform::MonotonicMilliseconds() - start_; }

void THouseTime::At(int64_t When, std::function<void()> Fn)
{
    due_.emplace(When, std::move(Fn));
    Arm();
}

void THouseTime::Advance(int64_t Ms)
{
    if (!manual_) return;
    manualNow_ += std::max<int64_t>(Ms, 0);
    RunDue();
}

void THouseTime::RunDue()
{
    // One at a time: a callback may add or come due others.
    while (!due_.empty() && due_.begin()->first <= Now()) {
        const std::function<void()> fn = std::move(due_.begin()->second);
        due_.erase(due_.begin());
        fn();
    }
    Arm();
}

// The wall clock wakes for the next callback; the manual clock only for those already due.
void THouseTime::Arm()
{
    if (due_.empty()) return timer_.stop();
    const int64_t wait = due_.begin()->first - Now();
    if (manual_ && wait > 0) return timer_.stop();
    timer_.start(static_cast<int>(std::clamp<int64_t>(wait, 0, 1 << 30)));
}

} // namespace auction_house
