/*
 * Exercises TZMT_48DI without a receiver, with a receiver whose commands are still queued, and
 * with a receiver talking to a double on a pseudo terminal. A text listing pressed desks, given to
 * WinnersText or sent over the line, becomes two captions, a desk count and a buying desk, and
 * OnKoop reports the desk that buys. The mode decides how that desk is chosen. The table test
 * replaces Draw, so choices among several desks are fixed.
 */
#include "client/hall/ZMT_Rc6.h"

#include "client/settings/RegInstUnit.h"
#include "platform/RegistryStore.h"

#include "tests/support/KeypadReceiverDouble.h"
#include "tests/support/ProcessEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace clienttest {
namespace {

using client::TZMT_48DI;
using Strings = std::vector<std::string>;

constexpr int kPort = 32;
// The commands that construction in slave mode queues, in this order. The line test expects the
// same list from the port and counts later commands from its size.
const Strings kCreation = {"SPEED=23",    "COMBINE",    "S",        "CLOCK=1", "POWER=10",
                           "RC6POWER=10", "MAXERROR=1", "SPEED=10", "COMBINE"};

TEST(KeypadTest, OutsideSlaveModeThereIsNoReceiver)
{
    TZMT_48DI keypad(false);
    EXPECT_EQ(keypad.Receiver(), nullptr);
    keypad.SetEnabled(true);
    EXPECT_FALSE(keypad.Enabled());

    EXPECT_EQ(keypad.ActieveBanken, std::string(240, '0'));
    EXPECT_FALSE(keypad.InSimulation());
    EXPECT_EQ(keypad.BuyingDesk(), -1);
    keypad.AantalKnoppen = 17;
    EXPECT_EQ(keypad.Banks(), 3);
}

TEST(KeypadTest, SlaveModeComesFromTheSettings)
{
    const auto store = platform::RegistryStore::InMemory();
    client::TRegInst settings(*store, [] { return std::string("127.0.0.1"); });
    // The default constructor reads slave mode from the global RegInst, so the global has to point
    // at the local settings here. The checks that follow are EXPECTs, which carry on after a
    // failure, so the old pointer is put back before settings is destroyed.
    client::TRegInst* const previous = std::exchange(client::RegInst, &settings);
    EXPECT_EQ(TZMT_48DI().Receiver(), nullptr);
    settings.SlaveMode = true;
    EXPECT_NE(TZMT_48DI().Receiver(), nullptr);
    client::RegInst = previous;
}

TEST(KeypadTest, SlaveModeConfiguresItsReceiverOnPortZero)
{
    TZMT_48DI keypad(true);
    const client::TRc6* receiver = keypad.Receiver();
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(Strings(receiver->Queue().begin(), receiver->Queue().end()), kCreation);
    // The clock speed 10 was refused: 230 / 10 gives 23 receiver steps to a clock step.
    EXPECT_EQ(receiver->Speed(), 10);
    EXPECT_EQ(receiver->ClockSpeed(), 230);
    EXPECT_EQ(receiver->Clock(), 1);
    EXPECT_EQ(receiver->MaxError(), 1);
    EXPECT_TRUE(receiver->NoPressLed());
}

TEST(KeypadTest, WinnersTextsChooseTheBuyingDeskByMode)
{
    struct Case {
        const char* name;
        int mode;
        Strings texts;
        std::vector<int> draws; // indices the draw hands out, in order
        std::vector<int> koop;
        int buyingDesk;
        int aantalGedrukt;
        int lastRandomDesk;
    };
    // In "mode 2, nobody after several", ":4/8" draws index 1 and buys 8; the "." that follows
    // draws index 0 and buys 4 from the earlier desks, while LastRandomDesk stays 8. In the last
    // case the second draw lands on the listed 0, which counts as no desk, so 5, the last random
    // desk, buys again. With no earlier desks, mode 2 reports -1 without drawing.
    const Case cases[] = {
        {"mode 0 chooses nothing", 0, {":3/5\r\n"}, {}, {}, 3, 2, 0},
        {"mode 1, one desk", 1, {":7\r\n"}, {}, {7}, 7, 1, 0},
        // The first listed desk has become the buying desk already.
        {"mode 1, several desks", 1, {":3/5/9\r\n"}, {2}, {9}, 3, 3, 0},
        {"mode 1, nobody", 1, {"."}, {}, {}, -1, 0, 0},
        {"mode 2, nobody ever", 2, {"."}, {}, {-1}, -1, 0, 0},
        {"mode 2, one desk", 2, {":6\r\n"}, {}, {6}, 6, 1, 0},
        {"mode 2, several desks", 2, {":3/5/9\r\n"}, {1}, {5}, 5, 3, 5},
        {"mode 2, nobody after several", 2, {":4/8\r\n", "."}, {1, 0}, {8, 4}, 4, 0, 8},
        {"mode 2, the drawn desk is none", 2, {":0/5\r\n", "."}, {1, 0}, {5, 5}, 5, 0, 5},
    };
    for (const Case& c : cases) {
        // Earlier desks and the last random desk carry over from text to text, so each case needs
        // its own keypad.
        TZMT_48DI keypad(false);
        std::vector<int> koop;
        keypad.OnKoop = [&](TZMT_48DI* sender, int desk) {
            EXPECT_EQ(sender, &keypad);
            koop.push_back(desk);
        };
        std::size_t drawn = 0;
        // A draw beyond the listed ones makes at() throw, and the count compared at the end of the
        // loop catches a draw that never came.
        keypad.Draw = [&](int) { return c.draws.at(drawn++); };
        keypad.SetMode(c.mode);
        for (const std::string& text : c.texts) keypad.WinnersText(text);
        EXPECT_EQ(koop, c.koop) << c.name;
        EXPECT_EQ(keypad.BuyingDesk(), c.buyingDesk) << c.name;
        EXPECT_EQ(keypad.AantalGedrukt(), c.aantalGedrukt) << c.name;
        EXPECT_EQ(keypad.LastRandomDesk(), c.lastRandomDesk) << c.name;
        EXPECT_EQ(drawn, c.draws.size()) << c.name;
    }
}

TEST(KeypadTest, TheCaptionShowsTheTextThenTheCountAndModeOneStartsAfresh)
{
    TZMT_48DI keypad(false);
    Strings captions;
    keypad.OnCaption = [&](const std::string& caption) { captions.push_back(caption); };
    keypad.SetMode(2);
    keypad.WinnersText(":3/5\r\n");
    keypad.WinnersText(".");
    // The text is shown raw, line ending included, and "." gives a count of 0. It empties the
    // pressed desks but keeps 3 and 5 as the previous ones, which mode 2 can still draw from.
    EXPECT_EQ(captions, (Strings{":3/5\r\n", "2", ".", "0"}));
    EXPECT_TRUE(keypad.PressedDesks().empty());
    EXPECT_EQ(keypad.PreviousDesks(), (std::vector<int>{3, 5}));

    keypad.SetMode(1);
    EXPECT_EQ(keypad.Mode(), 1);
    EXPECT_TRUE(keypad.PreviousDesks().empty());
    EXPECT_EQ(keypad.BuyingDesk(), -1);
    EXPECT_EQ(keypad.LastRandomDesk(), 0);
    EXPECT_EQ(keypad.AantalGedrukt(), 0);

    // At most 512 desks are kept from one text.
    std::string many = ":1";
    for (int desk = 2; desk <= 600; ++desk) many += "/" + std::to_string(desk);
    keypad.WinnersText(many + "\r\n");
    EXPECT_EQ(keypad.AantalGedrukt(), 512);
    // Desk numbers equal their positions in the text, so a last desk of 512 shows that the first
    // 512 were kept and the tail dropped.
    EXPECT_EQ(keypad.PressedDesks().back(), 512);
}

TEST(KeypadTest, AHallPressOnTheLineBuysAtTheNextClockStep)
{
    KeypadReceiverDouble line(kPort);
    if (!line.Ready()) GTEST_SKIP() << "this machine offers no pseudo terminals";
    TZMT_48DI keypad(true);
    std::vector<int> koop;
    keypad.OnKoop = [&](TZMT_48DI*, int desk) { koop.push_back(desk); };
    Strings captions;
    keypad.OnCaption = [&](const std::string& caption) { captions.push_back(caption); };

    keypad.Receiver()->SetComNumber(kPort);
    ASSERT_TRUE(ProcessEventsUntil([&] { return line.commands.size() == kCreation.size(); }));
    EXPECT_EQ(line.commands, kCreation);

    keypad.SetMode(1);
    keypad.SetEnabled(true);
    EXPECT_TRUE(keypad.Enabled());
    EXPECT_TRUE(keypad.Receiver()->Running());
    // Enabling shows the same captions as a text in which nobody pressed.
    EXPECT_EQ(captions, (Strings{".", "0"}));
    keypad.SetEnabled(true); // unchanged: nothing is sent
    ASSERT_TRUE(ProcessEventsUntil([&] { return line.commands.size() == kCreation.size() + 3; }));
    EXPECT_EQ(Strings(line.commands.end() - 3, line.commands.end()), (Strings{"CLOCK=2", "L=0", "R"}));

    line.Send(":012+\r" + std::string(22, ','));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !koop.empty(); }));
    EXPECT_EQ(koop, std::vector<int>{12});
    EXPECT_EQ(keypad.BuyingDesk(), 12);
    EXPECT_EQ(keypad.AantalGedrukt(), 1);
    EXPECT_EQ(captions.back(), "1");

    keypad.SetEnabled(false);
    EXPECT_FALSE(keypad.Receiver()->Running());
    // The creation commands hold an "S" too, but "R" was the last one after enabling, so an "S" at
    // the end comes from disabling.
    ASSERT_TRUE(ProcessEventsUntil([&] { return line.commands.back() == "S"; }));
}

} // namespace
} // namespace clienttest
