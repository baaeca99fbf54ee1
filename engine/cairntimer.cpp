#include "engine/cairntimer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <limits>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace engine {
namespace {

// Periods beyond what the system's 32-bit millisecond timers take are held to that.
constexpr int64_t LongestDelay = std::numeric_limits<uint32_t>::max();

QEvent::Type TickEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

struct TTickEvent final : QEvent {
    TTickEvent(uint64_t Generation_, int64_t Number_, TTimerClock::TimePoint Deadline_)
            : QEvent(TickEventType()), Generation(Generation_), Number(Number_), Deadline(Deadline_)
    {
    }
    uint64_t Generation;
    int64_t Number;
    TTimerClock::TimePoint Deadline;
};

} // namespace

// Lives on the timer's thread of creation, so the event loop delivers the ticks there. Qt drops
// the events still queued for it when it is freed.
class TCairnTimer::TReceiver final : public QObject {
public:
    explicit TReceiver(TCairnTimer* Timer) : timer(Timer) {}
    TCairnTimer* timer;

    bool event(QEvent* Event) override
    {
        if (Event->type() != TickEventType()) return QObject::event(Event);
        const auto* tick = static_cast<const TTickEvent*>(Event);
        if (timer != nullptr) timer->Deliver(tick->Generation, tick->Number, tick->Deadline);
        return true;
    }
};

TCairnTimer::TCairnTimer(TTimerClock& Clock) : clock_(Clock), receiver_(new TReceiver(this)) {}

TCairnTimer::~TCairnTimer()
{
    enabled_ = false;
    OnTimer = nullptr;
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
        if (run_.Running) clock_.RunChanged(wake_, false);
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    receiver_->timer = nullptr;
    platform::DisposeQObject(receiver_, guard_.Busy());
}

void TCairnTimer::SetEnabled(bool Value)
{
    if (Value != enabled_) Change(Value, clock_.Now());
}

void TCairnTimer::StartFrom(TTimerClock::TimePoint Start) { Change(true, std::min(Start, clock_.Now())); }

void TCairnTimer::Change(bool Value, TTimerClock::TimePoint Start)
{
    enabled_ = Value;
    // Every start and stop begins a new run: what an earlier one still has queued is stale.
    ++generation_;
    const bool ticks = Value && delay_ > 0;
    {
        const std::lock_guard lock(mutex_);
        if (run_.Running != ticks) clock_.RunChanged(wake_, ticks);
        run_.Generation = generation_;
        run_.Running = ticks;
        run_.Start = Start;
        run_.Period = std::chrono::milliseconds(std::min(delay_, LongestDelay));
    }
    if (ticks && !thread_.joinable()) StartThread();
    wake_.notify_all();
}

void TCairnTimer::StartThread()
{
    thread_ = std::thread([this] {
#ifdef __linux__
        // The kernel may otherwise defer a wake by its default slack of 50 us to batch it.
        prctl(PR_SET_TIMERSLACK, 1UL);
#endif
        ThreadLoop();
    });
}

void TCairnTimer::ThreadLoop()
{
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (!run_.Running) {
            wake_.wait(lock);
            continue;
        }
        const TRun run = run_;
        const auto current = [&] { return !quit_ && run_.Generation == run.Generation; };
        // Deadlines from the start, never from the last wake, so that late wakes do not add up;
        // deadlines already passed are posted at once, one tick each.
        for (int64_t number = 1; current(); ++number) {
            const TTimerClock::TimePoint deadline = run.Start + number * run.Period;
            while (current() && clock_.Now() < deadline) clock_.WaitUntil(wake_, lock, deadline);
            if (!current()) break;
            lock.unlock();
            PostTick(run.Generation, number, deadline);
            lock.lock();
        }
    }
}

void TCairnTimer::PostTick(uint64_t Generation, int64_t Number, TTimerClock::TimePoint Deadline) const
{
    QCoreApplication::postEvent(receiver_, new TTickEvent(Generation, Number, Deadline));
}

void TCairnTimer::Deliver(uint64_t Generation, int64_t Number, TTimerClock::TimePoint Deadline)
{
    if (!enabled_ || Generation != generation_) return;
    tick_ = {Number, Deadline, clock_.Now() - Deadline};
    if (!OnTimer) return;
    // The handler may free the timer or replace OnTimer: it runs from a copy, and nothing of the
    // timer is touched afterwards.
    const platform::CallbackGuard::Scope scope = guard_.Enter();
    const auto handler = OnTimer;
    handler(*this);
}

} // namespace engine
