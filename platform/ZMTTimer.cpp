#include "platform/ZMTTimer.h"

namespace platform {

ZMTTimer::ZMTTimer()
{
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (OnTimer) OnTimer();
    });
}

ZMTTimer::~ZMTTimer() { timer_.stop(); }

void ZMTTimer::SetInterval(int ms)
{
    interval_ = ms;
    Apply();
}

void ZMTTimer::SetEnabled(bool on)
{
    enabled_ = on;
    Apply();
}

void ZMTTimer::Apply()
{
    // A Qt timer at 0 ms fires on every pass of the event loop; this one stays silent instead.
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
    else
        timer_.stop();
}

} // namespace platform
