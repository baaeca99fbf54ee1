#pragma once
// A timer of the GUI thread with the behaviour the system expects: an interval of 0 never fires.

#include <QObject>
#include <QTimer>
#include <functional>

namespace platform {

class ZMTTimer {
public:
    ZMTTimer();
    ~ZMTTimer();
    ZMTTimer(const ZMTTimer&) = delete;
    ZMTTimer& operator=(const ZMTTimer&) = delete;

    int Interval() const { return interval_; }
    // Changing the interval of a running timer restarts its count.
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    void Start() { SetEnabled(true); }
    void Stop() { SetEnabled(false); }

    // Called on every tick, only when set.
    std::function<void()> OnTimer;

private:
    void Apply();

    QTimer timer_;
    int interval_ = 1000;
    bool enabled_ = false;
};

} // namespace platform
