/*
 * Drives a keypad receiver over a serial line and checks the records of key presses made from its
 * text. Commands wait in a queue in TRc6 and go out singly, each ">" prompt from the receiver
 * releasing the next. The marks "," "." ":" and ";" coming back each count a step, and the press
 * lines go to TRc6Presses, which updates the record of each keypad and names the winners per clock
 * step. Port 0 gives a driver without a line, for checks of queue and values; Rc6LineTest puts a
 * simulated receiver on a pseudo terminal. Text moves only while events are processed, so the line
 * tests wait for a result before checking it.
 */
#include "client/hall/unRc6.h"

#include "tests/support/KeypadReceiverDouble.h"
#include "tests/support/ProcessEvents.h"
#include "tests/support/RecordingMessageBoxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace clienttest {
namespace {

using client::TKeypadRecord;
using client::TRc6;
using client::TRc6Presses;
using Strings = std::vector<std::string>;

constexpr int kPort = 31;
// A new driver queues these by itself, in this order; the line tests add its size to the number of
// commands they expect.
const Strings kOpening = {"SPEED=23", "COMBINE", "S"};

// Waits a little while that nothing happens in.
void Idle(int ms)
{
    // The condition stays false, so the wait lasts its full time while events go on being
    // processed.
    ProcessEventsUntil([] { return false; }, ms);
}

TEST(Rc6Test, OnPortZeroTheOpeningCommandsOnlyQueue)
{
    RecordingMessageBoxes boxes;
    TRc6 rc6(0);
    EXPECT_EQ(Strings(rc6.Queue().begin(), rc6.Queue().end()), kOpening);
    EXPECT_EQ(rc6.Speed(), 23);
    EXPECT_EQ(rc6.ClockSpeed(), 230);
    EXPECT_FALSE(rc6.Running());

    EXPECT_TRUE(rc6.SendRc6("POWER=", "3"));
    EXPECT_EQ(rc6.Queue().back(), "POWER=3");
    // Nothing has been sent on port 0, so there is no last command, although the queue holds four.
    EXPECT_EQ(rc6.LastCommand(), "");
    EXPECT_TRUE(boxes.shown.empty());

    // Nothing ever drains them, so only the newest are kept.
    for (int i = 0; i < 300; ++i) rc6.SendRc6("L=", std::to_string(i));
    // Three opening commands, POWER=3 and 300 more make 304. The size stays at the bound and L=299
    // is at the back, so it is the oldest that are dropped.
    EXPECT_EQ(rc6.Queue().size(), TRc6::kMaxQueuedCommands);
    EXPECT_EQ(rc6.Queue().back(), "L=299");
}

// A receiver on the line, with the driver's errors recorded.
class Rc6LineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!receiver.Ready()) GTEST_SKIP() << "this machine offers no pseudo terminals";
    }

    // The handler is set after construction, so errors raised by the constructor itself are not
    // recorded. It writes to the fixture, which outlives the driver because the tests hold the
    // driver in a local variable.
    std::unique_ptr<TRc6> Open()
    {
        auto rc6 = std::make_unique<TRc6>(kPort);
        rc6->OnError = [this](int code, const std::string& text) { errors.emplace_back(code, text); };
        return rc6;
    }
    bool CommandsArrived(std::size_t count)
    {
        return ProcessEventsUntil([&] { return receiver.commands.size() >= count; });
    }
    // Sends text and waits until the driver has taken all of it; Done tells it has.
    bool Feed(const std::string& text, const std::function<bool()>& done)
    {
        receiver.Send(text);
        return ProcessEventsUntil(done);
    }
    // A started driver on clock 1, its commands answered.
    std::unique_ptr<TRc6> Started()
    {
        auto rc6 = Open();
        // The clock must be set before Start, which otherwise reports error 1 and does not run.
        rc6->SetClock(1);
        rc6->Start();
        EXPECT_TRUE(CommandsArrived(kOpening.size() + 3)); // "CLOCK=1", "L=0", "R"
        EXPECT_TRUE(rc6->Running());
        return rc6;
    }

    KeypadReceiverDouble receiver{kPort};
    std::vector<std::pair<int, std::string>> errors;
};

TEST_F(Rc6LineTest, CommandsGoOutOneAtATimeOnThePromptOrAfterATimeOut)
{
    receiver.answerPrompt = false;
    auto rc6 = Open();
    // The new time counts for the command already waiting, so the test need not sit through the
    // default.
    rc6->SetCommandTimeout(20);
    ASSERT_TRUE(CommandsArrived(1));
    // Five milliseconds are less than the time-out of 20, so only the first command may have gone
    // out.
    Idle(5);
    EXPECT_EQ(receiver.commands, Strings{"SPEED=23"});

    // Without a prompt the command times out; it is not repeated and the queue waits.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, (std::vector<std::pair<int, std::string>>{{9, "Command timeout Rc6"}}));
    // Two more time-out periods pass without a repeated command or a second one.
    Idle(40);
    EXPECT_EQ(receiver.commands.size(), 1u);

    // The next send takes the oldest queued command; the prompts then drain the queue.
    receiver.answerPrompt = true;
    EXPECT_TRUE(rc6->SendRc6("POWER=", "5"));
    // POWER=5 joined the end of the queue, so COMBINE and S go out before it and it arrives as the
    // fourth command.
    ASSERT_TRUE(CommandsArrived(4));
    EXPECT_EQ(receiver.commands, (Strings{"SPEED=23", "COMBINE", "S", "POWER=5"}));
    EXPECT_TRUE(rc6->Queue().empty());

    // A prompt with nothing queued switches the timer off: no time-out follows.
    receiver.Send(">");
    // Three time-out periods, long enough for a timer still running to report a second error.
    Idle(60);
    EXPECT_EQ(receiver.commands.size(), 4u);
    EXPECT_EQ(errors.size(), 1u);
}

TEST(Rc6Test, APortThatCannotOpenShowsAMessageBox)
{
    constexpr int kMissing = 77;
    // Port 77 is led to a device that does not exist. The driver lives in the inner block so that
    // it is gone before the entry is cleared again.
    platform::SetSerialDeviceForPort(kMissing, "/nonexistent/tty-keypad");
    RecordingMessageBoxes boxes;
    {
        TRc6 rc6(kMissing);
        // Three commands were queued but only the first was tried, hence a single box.
        ASSERT_EQ(boxes.Texts(), Strings{"TRc6.SendRc6: serial port 77 cannot be opened"});
        int timeouts = 0;
        rc6.OnError = [&](int code, const std::string&) { timeouts += code == TRc6::CommandTimeout; };
        rc6.SetCommandTimeout(1);
        ASSERT_TRUE(ProcessEventsUntil([&] { return timeouts == 1; }));
        // After the time-out the next send tries the port again, which gives the second box.
        EXPECT_FALSE(rc6.SendRc6("R", ""));
        EXPECT_EQ(boxes.shown.size(), 2u);
    }
    platform::SetSerialDeviceForPort(kMissing, "");
}

TEST(Rc6Test, SettersCheckTheirValuesBeforeSending)
{
    struct Case {
        const char* name;
        std::function<void(TRc6&)> set;
        std::string command; // empty: nothing queued
        int error;
        std::string errorText;
    };
    const std::string speedText = "Speed wrong (8..25) or clockSpeed is not a multiple of this speed ";
    const std::string clockSpeedText = "Clockspeed wrong (30..500) or clockSpeed is not a multiple of the RC6 speed ";
    // The speed must divide the clock speed, which starts at 230: 10 does, 24 leaves 14. The clock
    // speed must be a multiple of the speed, which starts at 23: 460 is 20 times 23, 231 leaves 1,
    // and 529 is 23 times 23 but above 500. An accepted clock speed queues no command.
    const Case cases[] = {
        {"clock 2", [](TRc6& r) { r.SetClock(2); }, "CLOCK=2", 0, ""},
        {"clock 3", [](TRc6& r) { r.SetClock(3); }, "", 3, "Clock wrong (1..2)"},
        {"power 10", [](TRc6& r) { r.SetPower(10); }, "POWER=10", 0, ""},
        {"power 11", [](TRc6& r) { r.SetPower(11); }, "", 4, "Power wrong (0..10)"},
        {"rc6 power 0", [](TRc6& r) { r.SetRc6Power(0); }, "RC6POWER=0", 0, ""},
        {"rc6 power 11", [](TRc6& r) { r.SetRc6Power(11); }, "", 5, "Rc6 Power wrong (0..10)"},
        {"max error 9", [](TRc6& r) { r.SetMaxError(9); }, "MAXERROR=9", 0, ""},
        {"max error 0", [](TRc6& r) { r.SetMaxError(0); }, "", 6, "MaxError wrong (0..9)"},
        {"max error 10", [](TRc6& r) { r.SetMaxError(10); }, "", 6, "MaxError wrong (0..9)"},
        {"speed 10", [](TRc6& r) { r.SetSpeed(10); }, "SPEED=10", 0, ""},
        {"speed 24, no divisor of 230", [](TRc6& r) { r.SetSpeed(24); }, "", 7, speedText},
        {"speed 7", [](TRc6& r) { r.SetSpeed(7); }, "", 7, speedText},
        {"speed 26", [](TRc6& r) { r.SetSpeed(26); }, "", 7, speedText},
        {"clock speed 460", [](TRc6& r) { r.SetClockSpeed(460); }, "", 0, ""},
        {"clock speed 231", [](TRc6& r) { r.SetClockSpeed(231); }, "", 8, clockSpeedText},
        {"clock speed 10", [](TRc6& r) { r.SetClockSpeed(10); }, "", 8, clockSpeedText},
        {"clock speed 529", [](TRc6& r) { r.SetClockSpeed(529); }, "", 8, clockSpeedText},
        {"led on", [](TRc6& r) { r.SetLed(true); }, "L=1", 0, ""},
        {"led off", [](TRc6& r) { r.SetLed(false); }, "L=0", 0, ""},
        {"combine", [](TRc6& r) { r.Combine(); }, "COMBINE", 0, ""},
    };
    for (const Case& c : cases) {
        // Each case gets a new driver, so the speeds of one case do not decide the next.
        TRc6 rc6(0);
        std::vector<std::pair<int, std::string>> errors;
        rc6.OnError = [&](int code, const std::string& text) { errors.emplace_back(code, text); };
        const std::size_t queued = rc6.Queue().size();
        c.set(rc6);
        if (c.command.empty()) {
            EXPECT_EQ(rc6.Queue().size(), queued) << c.name;
        } else {
            ASSERT_EQ(rc6.Queue().size(), queued + 1) << c.name;
            // On port 0 nothing leaves the queue, so a new command is found at its back.
            EXPECT_EQ(rc6.Queue().back(), c.command) << c.name;
        }
        if (c.error == 0)
            EXPECT_TRUE(errors.empty()) << c.name;
        else
            EXPECT_EQ(errors, (std::vector<std::pair<int, std::string>>{{c.error, c.errorText}})) << c.name;
    }
    // What a refused value leaves behind.
    TRc6 rc6(0);
    rc6.SetClock(1);
    rc6.SetClock(5);
    // A refused clock leaves 0, which is no clock, and does not bring the earlier 1 back. The same
    // goes for the maximum error below.
    EXPECT_EQ(rc6.Clock(), 0);
    rc6.SetMaxError(3);
    rc6.SetMaxError(12);
    EXPECT_EQ(rc6.MaxError(), 0);
    rc6.SetSpeed(24);
    // 500 is within the range but leaves 17 when divided by 23. Refused speeds, unlike a refused
    // clock, keep the earlier value.
    rc6.SetClockSpeed(500);
    EXPECT_EQ(rc6.Speed(), 23);
    EXPECT_EQ(rc6.ClockSpeed(), 230);
}

TEST(Rc6Test, StartNeedsAClockAndStopNeedsARun)
{
    TRc6 rc6(0);
    std::vector<int> errors;
    std::vector<int> counts;
    rc6.OnError = [&](int code, const std::string&) { errors.push_back(code); };
    rc6.OnEntryCount = [&](int count) { counts.push_back(count); };
    rc6.Start();
    rc6.Stop();
    // Start without a clock gives error 1 and Stop without a run gives error 2. Both still report
    // an entry count of 0.
    EXPECT_EQ(errors, (std::vector<int>{1, 2}));
    EXPECT_EQ(counts, (std::vector<int>{0, 0}));
    EXPECT_FALSE(rc6.Running());

    // On port 0 the commands queue, and the run starts all the same.
    rc6.SetClock(2);
    rc6.Start();
    EXPECT_TRUE(rc6.Running());
    rc6.Stop();
    EXPECT_FALSE(rc6.Running());
    // Start queues L=0 and R, and Stop queues S.
    EXPECT_EQ(Strings(rc6.Queue().end() - 4, rc6.Queue().end()), (Strings{"CLOCK=2", "L=0", "R", "S"}));
}

TEST_F(Rc6LineTest, PressLinesFillTheKeypadRecords)
{
    auto rc6 = Started();
    rc6->SetMaxError(2);
    std::vector<int> counts;
    rc6->OnEntryCount = [&](int count) { counts.push_back(count); };
    Strings lines;
    rc6->OnLine = [&](const std::string& line) { lines.push_back(line); };

    ASSERT_TRUE(Feed(",,,:012+/013-045\r", [&] { return !counts.empty() && counts.back() == 2; }));
    // Three commas and the colon make four steps, so the entries of this line belong to step 4.
    EXPECT_EQ(rc6->StepCount(), 4);
    // A mark is passed on as soon as it arrives, and the press line once more as a whole when its
    // "\r" comes. That is why the colon is seen twice.
    EXPECT_EQ(lines, (Strings{",", ",", ",", ":", ":012+/013-045"}));
    EXPECT_EQ(rc6->EntryCount(), 2);

    const TKeypadRecord& pressed = rc6->Keypad(12);
    EXPECT_EQ(pressed.Kind, '+');
    EXPECT_EQ(pressed.PressStep, 4);
    // A press without digits after the sign has the value -1, and its step is noted as the release
    // step as well.
    EXPECT_EQ(pressed.PressValue, -1);
    EXPECT_EQ(pressed.ReleaseStep, 4);
    EXPECT_EQ(pressed.ReleaseValue, -1);
    EXPECT_TRUE(pressed.FirstSeen && pressed.LastSeen);
    // A release without its press: pressed from step 1 with value 0.
    const TKeypadRecord& released = rc6->Keypad(13);
    EXPECT_EQ(released.PressStep, 1);
    EXPECT_EQ(released.PressValue, 0);
    EXPECT_EQ(released.ReleaseStep, 4);
    EXPECT_EQ(released.ReleaseValue, 45);

    // The LED goes on after a press line unless told otherwise.
    ASSERT_TRUE(CommandsArrived(kOpening.size() + 5)); // "MAXERROR=2", "L=1"
    EXPECT_EQ(receiver.commands.back(), "L=1");

    // Errors up to the threshold count as a release; the B mark and the errors survive a start.
    ASSERT_TRUE(Feed(";014*/014*/015B/000+001\r", [&] { return rc6->Keypad(15).BMark; }));
    // The semicolon is step 5. Two errors on keypad 14 meet the maximum error of 2 set above,
    // which gives it a release at step 5 with value 0.
    EXPECT_EQ(rc6->Keypad(14).ErrorCount, 2);
    EXPECT_EQ(rc6->Keypad(14).ReleaseStep, 5);
    EXPECT_EQ(rc6->Keypad(14).ReleaseValue, 0);
    // The count is that of the latest line, four entries, and not a sum with the two before.
    EXPECT_EQ(rc6->EntryCount(), 4);

    rc6->Start();
    // A step of -1 means that nothing is recorded. Start clears presses and releases this way.
    EXPECT_EQ(rc6->Keypad(12).PressStep, -1);
    EXPECT_FALSE(rc6->Keypad(12).FirstSeen);
    EXPECT_EQ(rc6->Keypad(14).ReleaseStep, -1);
    EXPECT_EQ(rc6->Keypad(14).ErrorCount, 2);
    EXPECT_TRUE(rc6->Keypad(15).BMark);
    EXPECT_EQ(rc6->EntryCount(), 0);
}

TEST_F(Rc6LineTest, WinnersComeAtEveryClockStepAndOnceAtStart)
{
    auto rc6 = Open();
    rc6->SetSpeed(10); // 230 / 10: 23 receiver steps to a clock step
    std::vector<std::pair<int, std::string>> winners;
    // The step count is stored with each text, so the test sees when the winners were asked for as
    // well as what was answered.
    rc6->SetWinnersHook([&](const std::string& text) { winners.emplace_back(rc6->StepCount(), text); });
    std::vector<int> clockSteps;
    rc6->OnClockStep = [&](int step) { clockSteps.push_back(step); };
    rc6->SetClock(1);
    rc6->Start();
    // The first call comes from within Start, before any event is processed.
    ASSERT_EQ(winners.size(), 1u);

    // Pressed at step 1; released (with a value) at step 24.
    receiver.Send(":012+\r" + std::string(22, ',') + ":012-005\r");
    // One colon, 22 commas and a second colon make 24 steps; with 45 dots that is 69, or three
    // clock steps of 23.
    ASSERT_TRUE(Feed(std::string(45, '.'), [&] { return rc6->StepCount() == 69; }));
    // At step 23 keypad 12, pressed at step 1, is the winner. It is released at step 24, so steps
    // 46 and 69 give only ".".
    const std::vector<std::pair<int, std::string>> expected = {{0, "."}, {23, ":12\r\n"}, {46, "."}, {69, "."}};
    EXPECT_EQ(winners, expected);
    EXPECT_EQ(clockSteps, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(rc6->Cycle(), 3);
}

TEST(Rc6PressesTest, TheEarliestPressWinsOnlyInTheCycleAfterItsStep)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> lines; // step count, line
        int cycle;
        std::string winners;
    };
    // With speed 10 and clock speed 23 factors a clock step is 23 steps long here, so step 5 lies
    // in clock step 0 and step 30 in clock step 1. The earliest press stands alone only in the
    // cycle after its own: step 5 wins in cycle 1, and from cycle 2 on the keypads still pressed
    // are listed together. Keypad 20, whose press carries a value, counts as released and drops
    // out of that list.
    const Case cases[] = {
        {"no presses", {}, 1, "."},
        {"pressed keypads listed", {{30, ":012+"}, {40, ":013+"}}, 3, ":12/13\r\n"},
        {"the earliest in its next cycle", {{30, ":012+"}, {5, ":013+"}}, 1, ":13\r\n"},
        {"the earliest later on", {{30, ":012+"}, {5, ":013+"}}, 2, ":12/13\r\n"},
        // 30 - 25 / 10 = step 28, of clock step 1; its value makes it the earliest.
        {"a value moves the press back", {{29, ":021+"}, {30, ":020+025"}}, 2, ":20\r\n"},
        {"released keypads are not listed", {{29, ":021+"}, {30, ":020+025"}}, 3, ":21\r\n"},
        {"released keypads only", {{30, ":020+025"}}, 3, "."},
    };
    for (const Case& c : cases) {
        TRc6Presses presses;
        // All lines of a case go into one set of records, so later lines build on earlier ones.
        for (const auto& [step, line] : c.lines) ASSERT_EQ(presses.Parse(line, step, 1, {}).BadEntries, 0) << c.name;
        EXPECT_EQ(presses.Winners(10, 23, c.cycle), c.winners) << c.name;
    }
}

TEST(Rc6PressesTest, AMalformedEntryChangesNoKeypadAndTheOthersCount)
{
    // Each between a press of keypad 12 and a release of keypad 14.
    const char* bad[] = {
        "12+045", // two-digit keypad
        "012+04", // two-digit value
        "012x045", // unknown kind
        "01", // cut off
        "0a2+045", // no number
        "013-0457", // one digit too many
        " 13-045",
    };
    for (const char* entry : bad) {
        const std::string line = ":012+/" + std::string(entry) + "/014-005";
        TRc6Presses presses;
        const TRc6Presses::TParseResult result = presses.Parse(line, 7, 1, {});
        // The malformed entry still counts among the three, and its position is counted from 1.
        EXPECT_EQ(result.EntryCount, 3) << line;
        EXPECT_EQ(result.BadEntries, 1) << line;
        EXPECT_EQ(result.FirstBadEntry, 2) << line;
        EXPECT_EQ(presses.Keypad(12).Kind, '+') << line;
        EXPECT_EQ(presses.Keypad(12).PressStep, 7) << line;
        // Some of the bad entries name keypad 12 themselves. The value must still be the -1 of the
        // good press, so no part of a bad entry was taken over.
        EXPECT_EQ(presses.Keypad(12).PressValue, -1) << line;
        // Two of the bad entries would be a release of keypad 13 if they were read leniently.
        EXPECT_FALSE(presses.Keypad(13).LastSeen) << line;
        EXPECT_EQ(presses.Keypad(14).Kind, '-') << line;
        EXPECT_EQ(presses.Keypad(14).ReleaseValue, 5) << line;
    }
    TRc6Presses presses;
    const TRc6Presses::TParseResult result = presses.Parse(":0x1/012+/zz", 7, 1, {});
    // Bad entries at both ends are counted, the first of them is reported, and the press between
    // them is recorded all the same.
    EXPECT_EQ(result.BadEntries, 2);
    EXPECT_EQ(result.FirstBadEntry, 1);
    EXPECT_EQ(presses.Keypad(12).PressStep, 7);

    // Either mark may begin a line, the digits after the kind may be absent, a closing slash adds
    // no malformed entry, and B and * are kinds too.
    const char* good[] = {":012+", ";012+045", ":012+/", ":012B/000-001", ":012*"};
    for (const char* line : good) {
        TRc6Presses wellFormed;
        EXPECT_EQ(wellFormed.Parse(line, 7, 2, {}).BadEntries, 0) << line;
        EXPECT_TRUE(wellFormed.Keypad(12).LastSeen) << line;
    }
}

TEST_F(Rc6LineTest, TheReceiversTextIsBoundedAndItsGarbageDropped)
{
    auto rc6 = Started();
    // Goes up once for each press line that was evaluated, which later shows that the overlong
    // line was not.
    int counted = 0;
    rc6->OnEntryCount = [&](int) { ++counted; };

    // A malformed entry is reported once for its line and skipped; the line's press counts.
    ASSERT_TRUE(Feed(":012+/01/0x5\r", [&] { return counted == 1; }));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().first, TRc6::PressEntriesMalformed);
    EXPECT_EQ(errors.front().second, "Press line: 2 of 3 entries malformed and skipped, the first is entry 2");
    // The colon is the first mark since the start, so the press has step 1.
    EXPECT_EQ(rc6->Keypad(12).PressStep, 1);
    EXPECT_EQ(rc6->EntryCount(), 3);

    // A receiver that never ends its line: what it sends is kept up to the bound, reported once.
    const std::size_t flood = 4 * TRc6::kMaxLineLength;
    std::size_t longest = 0;
    rc6->OnLine = [&](const std::string& line) { longest = std::max(longest, line.size()); };
    // In pieces, so the pseudo terminal's own buffer never fills.
    receiver.Send(":");
    for (std::size_t sent = 0; sent < flood; sent += 1024) {
        receiver.Send(std::string(1024, '7'));
        Idle(1);
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return errors.size() == 2; }));
    // Leaves time for the rest of the flood to be read before the errors are counted.
    Idle(20);
    EXPECT_EQ(errors.back().first, TRc6::LineTooLong);
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_LE(rc6->LineBuffer().size(), TRc6::kMaxLineLength);

    // The next line is read as usual; the dropped one reaches nobody.
    ASSERT_TRUE(Feed("\r:013+\r", [&] { return rc6->Keypad(13).PressStep >= 0; }));
    // The good line ":013+" has five characters, so a piece of the flood handed to OnLine would
    // stand out by its length.
    EXPECT_LE(longest, 6u);
    // One for the first line and one for ":013+"; the dropped line adds none.
    EXPECT_EQ(counted, 2);
    EXPECT_EQ(errors.size(), 2u);
}

TEST_F(Rc6LineTest, AHandlerMayFreeTheDriverWhileItReads)
{
    auto rc6 = Started();
    int winners = 0;
    rc6->OnWinners = [&](const std::string&) {
        // The reset destroys the driver in the middle of its own callback, so nothing that belongs
        // to the driver may be used after it.
        if (++winners == 2) rc6.reset();
    };
    // At 230 / 23 = 10 steps to a clock step, 100 commas hold ten clock steps. The driver is gone
    // after the second, so the other eight must bring no call.
    receiver.Send(std::string(100, ','));
    ASSERT_TRUE(ProcessEventsUntil([&] { return rc6 == nullptr; }));
    // Gives events still under way the chance to reach the driver after it has been freed.
    Idle(10);
    EXPECT_EQ(winners, 2);
}

TEST_F(Rc6LineTest, AVersionLineGoesToTheVersionNotification)
{
    auto rc6 = Open();
    std::string version;
    rc6->OnVersion = [&](const std::string& line) { version = line; };
    // The opening commands have to be out first, so that VERSION is the command being answered
    // when the text arrives.
    ASSERT_TRUE(CommandsArrived(kOpening.size()));
    rc6->SendRc6("VERSION", "");
    ASSERT_TRUE(CommandsArrived(kOpening.size() + 1));
    ASSERT_TRUE(Feed("RC6 V2\r\n", [&] { return !version.empty(); }));
    // The line is handed over without its "\r\n".
    EXPECT_EQ(version, "RC6 V2");
    // The answer has cleared the command it belonged to.
    EXPECT_EQ(rc6->LastCommand(), "");
}

} // namespace
} // namespace clienttest
