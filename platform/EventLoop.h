#pragma once
// Waits that keep the event loop running, as every wait of the system does.

#include <functional>

namespace platform {

// Handles the events that are waiting now, without waiting for more.
void ProcessPendingEvents();

// Handles events, waiting for them, while busy() holds and fewer than ms milliseconds have passed
// on the performance counter (MonotonicClock.h). Socket events, timers and other handlers run
// inside the wait; busy() is asked again after each pass.
void ProcessEventsWhile(const std::function<bool()>& busy, int ms);

} // namespace platform
