#include "platform/DeadlineAlarm.h"
#include "tests/support/ProcessEvents.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::DeadlineAlarm;

// Runs the event loop for a while, so that a ring that should not come has its chance to.
void RunLoopFor(Clock::duration For)
{
    const Clock::time_point until = Clock::now() + For;
    ProcessEventsUntil([&] { return Clock::now() >= until; });
}

// The last deadline set is the one that counts; it rings once, never before its time.
TEST(DeadlineAlarm, RingsOnceOnTheLoopAtTheLastDeadlineSet)
{
    DeadlineAlarm alarm;
    std::vector<Clock::time_point> rings;
    alarm.OnRing = [&] { rings.push_back(Clock::now()); };
    alarm.Set(Clock::now() + 1h);
    const Clock::time_point deadline = Clock::now() + 20ms;
    alarm.Set(deadline);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !rings.empty(); }));
    EXPECT_GE(rings[0], deadline);
    RunLoopFor(30ms);
    EXPECT_EQ(rings.size(), 1u);
}

// A deadline already passed, even the clock's very start, rings on the loop's next pass and not
// inside Set; a Set or Cancel before that pass takes the ring back.
TEST(DeadlineAlarm, APassedDeadlineRingsOnTheNextPassUnlessSetOrCancelledFirst)
{
    DeadlineAlarm alarm;
    int rings = 0;
    alarm.OnRing = [&] { ++rings; };
    for (const Clock::time_point passed : {Clock::now() - 1s, Clock::time_point{}}) {
        const int before = rings;
        alarm.Set(passed);
        EXPECT_EQ(rings, before);
        ASSERT_TRUE(ProcessEventsUntil([&] { return rings == before + 1; }));
    }

    alarm.Set(Clock::now() - 1s);
    alarm.Cancel();
    RunLoopFor(20ms);
    alarm.Set(Clock::now() - 1s);
    alarm.Set(Clock::now() + 1h);
    RunLoopFor(20ms);
    EXPECT_EQ(rings, 2);
}

TEST(DeadlineAlarm, AnAlarmFreedFromItsOwnRingRingsNoMore)
{
    auto alarm = std::make_unique<DeadlineAlarm>();
    int rings = 0;
    alarm->OnRing = [&] {
        ++rings;
        alarm.reset();
    };
    alarm->Set(Clock::now());
    ASSERT_TRUE(ProcessEventsUntil([&] { return alarm == nullptr; }));
    RunLoopFor(10ms);
    EXPECT_EQ(rings, 1);
}

} // namespace
