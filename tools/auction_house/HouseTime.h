#pragma once
// The time the house keeps its limits by (the pause before a failed login's answer, idle links):
// the system's monotonic clock, or, for tests, a clock that moves only when told to.

#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>

namespace auction_house {

class THouseTime {
public:
    // Manual: the time starts at 0 and moves only by Advance.
    explicit THouseTime(bool Manual = false);
    THouseTime(const THouseTime&) = delete;
    THouseTime& operator=(const THouseTime&) = delete;

    bool Manual() const { return manual_; }
    // Milliseconds since the house started (manual: since its start, as advanced).
    int64_t Now() const;
    // Calls Fn once the time has reached When: from the event loop, never from inside this call.
    void At(int64_t When, std::function<void()> Fn);
    // Manual only: moves the time on and runs what has come due.
    void Advance(int64_t Ms);

private:
    void RunDue();
    void Arm();

    bool manual_;
    int64_t manualNow_ = 0;
    int64_t start_;
    std::multimap<int64_t, std::function<void()>> due_;
    QTimer timer_;
};

} // namespace auction_house
