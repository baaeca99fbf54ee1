#include "tests/engine/FakeTimerClock.h"
#include "tests/support/ProcessEvents.h"

#include "engine/cairntimer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace enginetest {
namespace {

using namespace std::chrono_literals;
using engine::TCairnTimer;

// A timer on the simulated clock, every delivered tick recorded.
class CairnTimerTest : public ::testing::Test {
protected:
    CairnTimerTest()
    {
        timer.OnTimer = [this](TCairnTimer& sender) {
            EXPECT_EQ(&sender, &timer);
            // CurrentTick() is read inside the handler, so each record belongs to the delivery in
            // progress.
            ticks.push_back(sender.CurrentTick());
        };
    }

    // Moves the clock on and lets the event loop deliver what came due.
    void Run(std::chrono::milliseconds By)
    {
        Post(By);
        QCoreApplication::sendPostedEvents();
    }
    // The same without delivering: the alarm has rung, but the event loop has not run yet.
    void Post(std::chrono::milliseconds By) { clock.Advance(By); }

    std::vector<int64_t> Numbers() const
    {
        std::vector<int64_t> numbers;
        for (const TCairnTimer::TTick& tick : ticks) numbers.push_back(tick.Number);
        return numbers;
    }

    // Members are built in this order and destroyed in reverse, so the clock exists before the
    // timer made from it and outlives it.
    FakeTimerClock clock;
    TCairnTimer timer{clock};
    std::vector<TCairnTimer::TTick> ticks;
};

TEST_F(CairnTimerTest, FirstTickComesDelayAfterTheStartThenEveryDelay)
{
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.Delay(), 100);
    EXPECT_EQ(timer.Resolution(), 10u);
    const auto start = clock.Now();
    timer.SetEnabled(true);
    Run(99ms);
    EXPECT_TRUE(ticks.empty());
    Run(1ms);
    Run(100ms);
    ASSERT_EQ(Numbers(), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(ticks[0].Deadline, start + 100ms);
    EXPECT_EQ(ticks[1].Deadline, start + 200ms);
    EXPECT_EQ(ticks[1].Lateness, 0ms);
}

// However late the loop wakes, the deadlines stay start + k x period.
TEST_F(CairnTimerTest, TicksThatFellBehindComeOneByOneInOrderEachWithItsLateness)
{
    const auto start = clock.Now();
    timer.SetEnabled(true);
    // Tick 1, due at 100 ms, is delivered here 30 ms late, which is why the loop below starts at
    // the second tick.
    Run(130ms);
    // The clock now stands at 550 ms with ticks 2 to 5 due at 200, 300, 400 and 500 ms; their
    // lateness is 350, 250, 150 and 50 ms.
    Run(420ms);
    ASSERT_EQ(Numbers(), (std::vector<int64_t>{1, 2, 3, 4, 5}));
    for (int k = 1; k < 5; ++k) {
        EXPECT_EQ(ticks[k].Deadline, start + (k + 1) * 100ms);
        EXPECT_EQ(ticks[k].Lateness, 550ms - (k + 1) * 100ms);
    }
    // At 600 ms tick 6 is exactly on time: the earlier lateness has not shifted the schedule.
    Run(50ms);
    EXPECT_EQ(ticks.back().Number, 6);
    EXPECT_EQ(ticks.back().Lateness, 0ms);
}

// A handler slower than the period leaves the loop its other events: a tick that came due while
// the handlers ran waits until the loop has been round once more.
TEST_F(CairnTimerTest, TicksDueWhileTheHandlerRunsWaitForTheLoopsNextRound)
{
    std::vector<size_t> ticksSeenByTheLoop;
    timer.OnTimer = [&](TCairnTimer& sender) {
        ticks.push_back(sender.CurrentTick());
        clock.Advance(150ms);
        QMetaObject::invokeMethod(
            qApp, [&] { ticksSeenByTheLoop.push_back(ticks.size()); }, Qt::QueuedConnection);
        if (ticks.size() == 3) sender.SetEnabled(false);
    };
    timer.SetEnabled(true);
    Run(100ms);
    ASSERT_TRUE(ProcessEventsUntil([&] { return ticksSeenByTheLoop.size() == 3; }));
    EXPECT_EQ(ticksSeenByTheLoop, (std::vector<size_t>{1, 2, 3}));
    EXPECT_EQ(ticks[2].Lateness, 2 * 150ms - 200ms);
}

// A run counted from a moment already past keeps that moment's phase; one from a later moment
// starts now. Either way it is a new run, even on a running timer.
TEST_F(CairnTimerTest, ARunStartedFromAnEarlierMomentKeepsItsPhase)
{
    const auto earlier = clock.Now();
    clock.Advance(30ms);
    timer.StartFrom(earlier);
    // 30 ms of the first period had passed at the start, so 70 ms remain: nothing after 69, the
    // tick after one more.
    Run(69ms);
    EXPECT_TRUE(ticks.empty());
    Run(1ms);
    ASSERT_EQ(Numbers(), (std::vector<int64_t>{1}));
    EXPECT_EQ(ticks[0].Deadline, earlier + 100ms);

    const auto now = clock.Now();
    // Taken literally, this start would put the first tick 600 ms from now; it comes after 100,
    // and its number is 1 again because the run is new.
    timer.StartFrom(now + 500ms);
    EXPECT_TRUE(timer.Enabled());
    Run(100ms);
    ASSERT_EQ(Numbers(), (std::vector<int64_t>{1, 1}));
    EXPECT_EQ(ticks[1].Deadline, now + 100ms);
}

TEST_F(CairnTimerTest, ATickQueuedWhenTheTimerIsDisabledIsNotDeliveredNotEvenInTheNextRun)
{
    timer.SetEnabled(true);
    // Three ticks, due at 100, 200 and 300 ms, are left waiting in the event loop.
    Post(300ms);
    timer.SetEnabled(false);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(ticks.empty());

    timer.SetEnabled(true);
    Post(300ms);
    // The old run's ticks are still queued when the timer is enabled again, so being enabled at
    // delivery is not enough to let a tick through: it must also belong to the current run.
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    Run(99ms);
    EXPECT_TRUE(ticks.empty());
    Run(1ms);
    EXPECT_EQ(Numbers(), (std::vector<int64_t>{1}));
}

TEST_F(CairnTimerTest, EnablingAnEnabledTimerChangesNothing)
{
    const auto start = clock.Now();
    timer.SetEnabled(true);
    Run(60ms);
    // A restart here, at 60 ms, would move the first tick from 100 to 160 ms.
    timer.SetEnabled(true);
    Run(40ms);
    ASSERT_EQ(Numbers(), (std::vector<int64_t>{1}));
    EXPECT_EQ(ticks[0].Deadline, start + 100ms);
}

TEST_F(CairnTimerTest, ANewDelayAppliesFromTheNextStart)
{
    timer.SetEnabled(true);
    // The run in progress keeps its period of 100 ms: nothing at 30, one tick at 100. Only the
    // restart below ticks at 30 and 60 ms.
    timer.SetDelay(30);
    Run(30ms);
    EXPECT_TRUE(ticks.empty());
    Run(70ms);
    EXPECT_EQ(ticks.size(), 1u);
    timer.SetEnabled(false);
    const auto restart = clock.Now();
    timer.SetEnabled(true);
    Run(30ms);
    Run(30ms);
    ASSERT_EQ(Numbers(), (std::vector<int64_t>{1, 1, 2}));
    EXPECT_EQ(ticks[2].Deadline, restart + 60ms);
}

TEST_F(CairnTimerTest, APeriodOfZeroOrLessGivesNoTicksAndNeverSpins)
{
    for (const int64_t delay : {0, -5}) {
        timer.SetDelay(delay);
        timer.SetEnabled(true);
        EXPECT_TRUE(timer.Enabled());
        Run(1000ms);
        timer.SetEnabled(false);
    }
    EXPECT_TRUE(ticks.empty());
    EXPECT_EQ(clock.Sets(), 0);
}

// The engine stops or frees its timer from inside a step; the queued ticks go with it.
TEST_F(CairnTimerTest, AHandlerThatStopsOrFreesTheTimerGetsNoFurtherTick)
{
    for (const bool free : {false, true}) {
        auto owned = std::make_unique<TCairnTimer>(clock);
        int calls = 0;
        owned->OnTimer = [&](TCairnTimer& sender) {
            ++calls;
            // Freeing destroys the timer during its own callback, so the handler touches nothing
            // afterwards, not even sender.
            if (free)
                owned.reset();
            else
                sender.SetEnabled(false);
        };
        owned->SetEnabled(true);
        // Three ticks are queued before the first is delivered, so the handler has two more to
        // hold back.
        Post(350ms);
        QCoreApplication::sendPostedEvents();
        FreeDeferredObjects();
        EXPECT_EQ(calls, 1) << free;
        EXPECT_EQ(owned == nullptr, free);
    }
}

TEST(CairnTimer, TicksForRealOnTheThreadThatMadeTheTimer)
{
    TCairnTimer timer;
    timer.SetDelay(15);
    std::vector<TCairnTimer::TTick> ticks;
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    const std::thread::id thread = std::this_thread::get_id();
    timer.OnTimer = [&](TCairnTimer& sender) {
        EXPECT_EQ(std::this_thread::get_id(), thread);
        arrivals.push_back(std::chrono::steady_clock::now());
        ticks.push_back(sender.CurrentTick());
        // Stopping inside the fourth tick keeps the count at exactly 4, which the wait below tests
        // for equality.
        if (ticks.size() == 4) sender.SetEnabled(false);
    };
    // The moment the run starts cannot be read directly, so it is enclosed between two readings;
    // each deadline must lie within the same bounds moved on by its due time, 15 ms for the first
    // and 60 for the fourth.
    const auto before = std::chrono::steady_clock::now();
    timer.SetEnabled(true);
    const auto after = std::chrono::steady_clock::now();
    ASSERT_TRUE(ProcessEventsUntil([&] { return ticks.size() == 4; }));
    for (size_t k = 0; k < ticks.size(); ++k) {
        const auto due = (k + 1) * 15ms;
        EXPECT_EQ(ticks[k].Number, static_cast<int64_t>(k + 1));
        EXPECT_GE(ticks[k].Deadline, before + due);
        EXPECT_LE(ticks[k].Deadline, after + due);
        // Never early, and the lateness it tells is what the loop saw.
        EXPECT_GE(arrivals[k], ticks[k].Deadline);
        EXPECT_GE(ticks[k].Lateness, 0ns);
        // The arrival is stamped in the handler, after the lateness was determined, so it gives an
        // upper bound rather than an equal value.
        EXPECT_LE(ticks[k].Lateness, arrivals[k] - ticks[k].Deadline);
    }
    EXPECT_FALSE(timer.Enabled());
}

} // namespace
} // namespace enginetest
