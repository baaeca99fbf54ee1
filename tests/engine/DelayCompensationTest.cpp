#include "engine/DelayCompensation.h"
#include "platform/MonotonicClock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace enginetest {
namespace {

using engine::TDelayCompensation;

// The offset on a counter that the test drives, with the error log recorded.
class DelayCompensationTest : public ::testing::Test {
protected:
    DelayCompensationTest()
    {
        // The source captures this fixture, so the destructor has to take it out again before
        // counter_ goes away.
        platform::SetPerformanceCounterSource([this] { return counter_; });
        compensation.OnErrorLog = [this](const std::string& text) { log.push_back(text); };
    }
    ~DelayCompensationTest() override { platform::SetPerformanceCounterSource(nullptr); }

    void SetCounter(int64_t counts) { counter_ = counts; }
    // Multiplies by the counts per millisecond; at the nanosecond counts used below, 1 ms is
    // 1,000,000 counts.
    void SetNowMs(int64_t ms) { counter_ = ms * (platform::QueryPerformanceFrequency() / 1000); }

    // One line check that took RoundTrip ms and that the gateway answered with its clock at
    // ServerTime; the own clock reads 10 s when the answer comes.
    void Sample(int64_t RoundTrip, int64_t ServerTime)
    {
        SetNowMs(10'000);
        // The offset that follows is ServerTime - 10,000 + RoundTrip / 2, since the answer spent
        // about half the round trip on its way back.
        compensation.AddSample(10'000 - RoundTrip, ServerTime);
    }

    // A gateway-clock stamp that lies Elapsed ms in the gateway's past.
    int64_t StampAgo(int64_t Elapsed) const { return compensation.NowMs() + compensation.Offset() - Elapsed; }

    TDelayCompensation compensation;
    std::vector<std::string> log;

private:
    int64_t counter_ = 0;
};

TEST_F(DelayCompensationTest, TheOwnClockIsTheCounterInRoundedMilliseconds)
{
    struct Case {
        int64_t counts; // nanoseconds
        int64_t ms;
    };
    const Case cases[] = {
        {0, 0},         {1'499'999, 1}, {1'500'000, 2}, // halves go to the even neighbour
        {2'500'000, 2}, {2'500'001, 3}, {17'280'000'000'000'123, 17'280'000'000}, // 200 days, exact to the millisecond
    };
    for (const Case& c : cases) {
        SetCounter(c.counts);
        EXPECT_EQ(compensation.NowMs(), c.ms) << c.counts;
    }
}

TEST_F(DelayCompensationTest, HalfRoundTripTruncatesTowardZero)
{
    // Half of 7 is 3 and half of -7 is -3; an arithmetic shift would give -4 for the second.
    EXPECT_EQ(TDelayCompensation::HalfRoundTrip(100, 107), 3);
    EXPECT_EQ(TDelayCompensation::HalfRoundTrip(107, 100), -3);
    // The difference is 2^64 - 1, too large for int64_t, yet its half, rounded down, just fits.
    EXPECT_EQ(TDelayCompensation::HalfRoundTrip(INT64_MIN, INT64_MAX), INT64_MAX);
}

TEST_F(DelayCompensationTest, TheOffsetComesFromTheFirstOfTheQuickestSamples)
{
    EXPECT_FALSE(compensation.Valid());
    EXPECT_EQ(compensation.MinHalfRoundTrip(), 99999);
    Sample(80, 50'000);
    EXPECT_EQ(compensation.Offset(), 40'040);
    Sample(60, 60'000); // half round trip 30: taken
    Sample(60, 70'000); // 30 again: not taken
    Sample(70, 80'000); // 35: not taken
    EXPECT_TRUE(compensation.Valid());
    EXPECT_EQ(compensation.Offset(), 60'000 - 10'000 + 30);
    EXPECT_EQ(compensation.MinHalfRoundTrip(), 30);
    EXPECT_EQ(compensation.LastHalfRoundTrip(), 35);
    EXPECT_TRUE(log.empty());
}

TEST_F(DelayCompensationTest, AResetForgetsTheEstimateAndTakesNoHalfRoundTripOf99999)
{
    Sample(60, 60'000);
    compensation.ResetCompensation();
    EXPECT_FALSE(compensation.Valid());
    EXPECT_EQ(compensation.Offset(), 0);
    EXPECT_EQ(compensation.MinHalfRoundTrip(), 99999);
    // The reset clears the estimate but keeps the last measurement.
    EXPECT_EQ(compensation.LastHalfRoundTrip(), 30);
    // A later clock keeps the request stamp positive: 300,000 - 199,998 is 100,002.
    SetNowMs(300'000);
    // A sample must be below the minimum to be taken, and 99999 is not below its starting value;
    // it is still recorded as the last one. 99998 is the slowest that counts.
    compensation.AddSample(300'000 - 2 * 99999, 1'000'000);
    EXPECT_FALSE(compensation.Valid());
    EXPECT_EQ(compensation.LastHalfRoundTrip(), 99999);
    compensation.AddSample(300'000 - 2 * 99998, 1'000'000);
    EXPECT_TRUE(compensation.Valid());
}

// Missing stamps, stamps that are no numbers and a request from the future change nothing.
TEST_F(DelayCompensationTest, ALineCheckAnswerWithBadStampsIsNoSample)
{
    struct Case {
        const char* request;
        const char* response;
    };
    const Case cases[] = {
        {"", "50000"},      {"9990", ""},
        {"0", "50000"},     {"9990", "0"},
        {"abc", "50000"},   {"9990", "5e4"},
        {" 9990", "50000"}, {"9990x", "50000"},
        {"10001", "50000"}, // sent after it came back: a negative round trip
        {"-5", "50000"},    {"99999999999999999999", "50000"},
    };
    Sample(60, 60'000);
    for (const Case& c : cases) {
        log.clear();
        SetNowMs(10'000);
        EXPECT_FALSE(compensation.AddLineCheckAnswer(c.request, c.response)) << c.request << " " << c.response;
        EXPECT_EQ(compensation.Offset(), 50'030) << c.request << " " << c.response;
        EXPECT_EQ(compensation.MinHalfRoundTrip(), 30) << c.request << " " << c.response;
        EXPECT_EQ(compensation.LastHalfRoundTrip(), 30) << c.request << " " << c.response;
        EXPECT_EQ(log.size(), 1u) << c.request << " " << c.response;
    }
    EXPECT_TRUE(compensation.AddLineCheckAnswer("9990", "70000"));
    EXPECT_EQ(compensation.Offset(), 70'000 - 10'000 + 5);
}

TEST_F(DelayCompensationTest, CatchUpCountsTheMissedStepsAndTheDelayToTheNext)
{
    struct Case {
        int32_t period;
        int64_t elapsed;
        bool result;
        int32_t steps;
        int32_t delay;
    };
    const Case cases[] = {
        {400, 1000, true, 2, 200}, {400, 1197, true, 3, 400}, // 3 ms left: that is the next step
        {400, 1195, true, 2, 5}, // 5 ms left stay the delay
        {400, 800, true, 2, 400},  {400, 390, true, 0, 10},   {400, 0, false, 0, 400},
        {400, -30, false, 0, 400}, {0, 1000, false, 0, 0},    {-5, 1000, false, 0, -5},
    };
    Sample(20, 123'456);
    for (const Case& c : cases) {
        int32_t steps = -1;
        int32_t delay = -1;
        EXPECT_EQ(compensation.CatchUp(c.period, steps, delay, StampAgo(c.elapsed), 1'000'000, 1), c.result)
            << c.period << " / " << c.elapsed;
        EXPECT_EQ(steps, c.steps) << c.period << " / " << c.elapsed;
        EXPECT_EQ(delay, c.delay) << c.period << " / " << c.elapsed;
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(DelayCompensationTest, NoCatchUpWithoutEstimateOrStamp)
{
    int32_t steps = -1;
    int32_t delay = -1;
    SetNowMs(10'000);
    // The stamp is usable, but without a sample there is no offset to read it with; the outputs
    // fall back to no steps and a full period.
    EXPECT_FALSE(compensation.CatchUp(400, steps, delay, 5'000, 1'000'000, 1));
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(delay, 400);
    Sample(20, 123'456);
    // Now the estimate exists, and the zero stamp alone prevents the catch-up.
    EXPECT_FALSE(compensation.CatchUp(400, steps, delay, 0, 1'000'000, 1));
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(delay, 400);
}

TEST_F(DelayCompensationTest, ALotHasAtMostTheStepsItsPriceTakesToFallToZero)
{
    struct Case {
        int32_t price;
        int32_t stepSize;
        int32_t steps;
    };
    const Case cases[] = {
        {1000, 10, 100}, {1005, 10, 101}, {1000, 0, 1000},           {1000, -10, 1000},
        {0, 10, 0},      {-50, 10, 0},    {INT32_MAX, 1, INT32_MAX}, {5, 10, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDelayCompensation::MaxCatchUpSteps(c.price, c.stepSize), c.steps) << c.price << " / " << c.stepSize;
}

// A stamp from another clock, or one from days ago, would run thousands of steps at once.
TEST_F(DelayCompensationTest, AStaleOrForeignStampIsCutToTheStepsOfTheLot)
{
    Sample(20, 123'456);
    // At 100 ms a step, a day would be 864,000 steps. INT64_MIN would overflow a plain
    // subtraction, and stamp 1 lies 123,465 ms before the gateway's present 123,466, or 1,234
    // steps. All three end at 1000 / 10 = 100.
    for (const int64_t stamp : {StampAgo(86'400'000), int64_t{INT64_MIN}, int64_t{1}}) {
        log.clear();
        int32_t steps = -1;
        int32_t delay = -1;
        EXPECT_TRUE(compensation.CatchUp(100, steps, delay, stamp, 1000, 10)) << stamp;
        EXPECT_EQ(steps, 100) << stamp;
        // Even after a cut the delay stays within the usual range, from the 5 ms threshold to one
        // period.
        EXPECT_GE(delay, 5) << stamp;
        EXPECT_LE(delay, 100) << stamp;
        ASSERT_EQ(log.size(), 1u) << stamp;
        EXPECT_NE(log[0].find("cut to 100"), std::string::npos) << log[0];
    }
    int32_t steps = -1;
    int32_t delay = -1;
    // 10,050 ms is exactly 100 steps and 50 ms over: the limit is reached but not passed, so the
    // true remainder is kept.
    EXPECT_TRUE(compensation.CatchUp(100, steps, delay, StampAgo(10'050), 1000, 10));
    EXPECT_EQ(steps, 100);
    EXPECT_EQ(delay, 50);
}

} // namespace
} // namespace enginetest
