#include "platform/ZMTTimer.h"
#include "tests/support/ProcessEvents.h"

#include <gtest/gtest.h>

using platform::ZMTTimer;

// A timer at 0 ms stays silent, where a bare Qt timer would fire on every pass of the loop; a
// positive interval ticks, and going back to 0 silences a running timer again.
TEST(ZMTTimer, AnIntervalOfZeroNeverFires)
{
    ZMTTimer silent;
    int silentTicks = 0;
    silent.OnTimer = [&] { ++silentTicks; };
    silent.SetInterval(0);
    silent.Start();

    ZMTTimer running;
    int runningTicks = 0;
    running.OnTimer = [&] { ++runningTicks; };
    running.SetInterval(2);
    running.Start();

    ASSERT_TRUE(ProcessEventsUntil([&] { return runningTicks >= 5; }));
    EXPECT_EQ(silentTicks, 0);
    EXPECT_TRUE(silent.Enabled()) << "the timer counts as running, it just never fires";

    running.SetInterval(0);
    const int before = runningTicks;
    silent.SetInterval(2); // the other timer now marks the passing time
    ASSERT_TRUE(ProcessEventsUntil([&] { return silentTicks >= 5; }));
    EXPECT_EQ(runningTicks, before);
}
