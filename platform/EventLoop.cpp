#include "platform/EventLoop.h"

#include "platform/MonotonicClock.h"

#include <QCoreApplication>
#include <QTimer>

namespace platform {
namespace {

// A waiting pass sleeps until an event arrives; this tick bounds the sleep so that the clock is
// read again even when nothing happens.
constexpr int kWakeIntervalMs = 10;

int64_t ElapsedMs(int64_t start) { return (QueryPerformanceCounter() - start) / (QueryPerformanceFrequency() / 1000); }

} // namespace

void ProcessPendingEvents() { QCoreApplication::processEvents(); }

void ProcessEventsWhile(const std::function<bool()>& busy, int ms)
{
    const int64_t start = QueryPerformanceCounter();
    QTimer wake;
    wake.start(kWakeIntervalMs);
    while (busy() && ElapsedMs(start) < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace platform
