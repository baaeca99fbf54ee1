#pragma once
// Runs the event loop until a condition holds: for tests of parts that work through events.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <functional>

// Frees the objects handed to the event loop for freeing; a loop of processEvents never does.
inline void FreeDeferredObjects() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// True once done() holds; false when timeoutMs passed first. The time-out only keeps a broken
// test from hanging; no test measures with it.
inline bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(5);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        FreeDeferredObjects();
    }
    FreeDeferredObjects();
    return true;
}
