// The clock data module's clock events and engine callbacks, as the clock screen shows them in
// the program's main window.
#include "tests/client/ProgramFixture.h"

#include "client/screen/KlokSchermLogic.h"

#include <QAction>

namespace clienttest {
namespace {

class ClockEventsTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        Made();
        LogInToClock();
    }
    client::TfrmKloklogic& Logic() { return *program->Logic; }
};

// A lot runs down on the screen, the press goes out at once and the won lot shows the buyer.
TEST_F(ClockEventsTest, ALotRunsDownAndIsWon)
{
    SendAndWait(gateway, LotMessage(), [&] { return Display().Values().LotNumber == 4711; });
    SendAndWait(gateway, ClockStatus{}.Text(), [&] { return Module().CycleRunning; });
    EXPECT_TRUE(Module().EngineEventsOn);
    EXPECT_EQ(Display().Values().Direction, 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Logic().LastPrice > 0 && Logic().LastPrice < 1000; }));

    Space(true);
    ASSERT_TRUE(ProcessEventsUntil([&] {
        const auto presses = gateway.Messages("ODB");
        return std::any_of(presses.begin(), presses.end(), [](const std::string& t) { return Field(t, 4) == "1"; });
    }));
    SendAndWait(gateway, "ODW;" + kGatewayId + ";KVA;4711;BUYER7;1042;950;1;",
                [&] { return Display().Values().Buyer == "1042"; });
    Space(false);

    EXPECT_TRUE(Display().Values().OwnBuyerHighlight);
    EXPECT_EQ(Display().Values().Direction, 0);
    EXPECT_EQ(Logic().LastPrice, 950);
    ClockStatus stopped;
    stopped.mode = 1;
    SendAndWait(gateway, stopped.Text(), [&] { return !Module().CycleRunning; });
}

TEST_F(ClockEventsTest, MessagesReachTheScreenAsTheirKindSays)
{
    struct Case {
        HousePeer* from;
        std::string text;
        std::function<bool()> shown;
    };
    const Case cases[] = {
        // A pause shows whichever clock it names.
        {&server, "PAM;3;Pause de midi;", [&] { return Display().Values().Message == "Pause de midi"; }},
        {&gateway, LotMessage(), [&] { return Display().Values().LotNumber == 4711; }},
        // Fewer than two characters leave no lot: the display is cleared.
        {&gateway, "ODL;" + kGatewayId + ";KVA;4711;x;", [&] { return Display().Values().LotNumber == 0; }},
        {&gateway, "ODBS;" + kGatewayId + ";KVA;1;1042;", [&] { return Logic().Screen()->Blocked; }},
        {&gateway, "ODBS;" + kGatewayId + ";KVA;0;1042;", [&] { return !Logic().Screen()->Blocked; }},
        // Kind 998 is handed to the screen, which shows only kind 1.
        {&gateway, "OGM;" + kGatewayId + ";KVA;quit;0;998;",
         [&] { return Module().Engine->GeneralMessageText() == "quit"; }},
        {&gateway, "OGM;" + kGatewayId + ";KVA;Fin de vente;0;1;",
         [&] { return Display().Values().Message == "Fin de vente"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SendAndWait(*c.from, c.text, c.shown);
        EXPECT_EQ(Screen().GetClockId(), 1);
    }
    EXPECT_EQ(ClockChanges().size(), 1u) << Errors();

    // The leave order, the word in any case.
    SendAndWait(gateway, "OGM;" + kGatewayId + ";KVA;please quit now;0;999;",
                [&] { return Screen().GetClockId() == 0; });
    ASSERT_TRUE(ProcessEventsUntil([&] { return ClockChanges().size() == 2; }));
    EXPECT_EQ(ClockChanges().back(), "KW;BUYER7;1;0;F;");
}

// A closed clock is marked unavailable and its next offer highlights its button; the screen is
// touched only when the closed clock is the one it shows.
TEST_F(ClockEventsTest, ClosingAndOffersMarkTheClocks)
{
    SendAndWait(server, ClockAnnouncement(2, kSecondGatewayId, "127.0.0.3"),
                [&] { return Module().Values.ClockAvailable[2]; });
    // Every login sets the marks: the first offer highlights.
    SendAndWait(server, "AO;1;V;S;10;20;", [&] { return Main().ClockButtonImages[1] == 41; });
    SendAndWait(server, "AO;1;V;S;10;20;", [&] { return Main().ClockButtonImages[1] == 1; });
    SendAndWait(gateway, LotMessage(), [&] { return Display().Values().LotNumber == 4711; });

    SendAndWait(server, "LV;2;1700;", [&] { return !Module().Values.ClockAvailable[2]; });
    EXPECT_TRUE(Module().Values.NewOfferMark[2]);
    EXPECT_EQ(Screen().GetClockId(), 1);
    EXPECT_EQ(Display().Values().LotNumber, 4711);
    // A clock above 3 changes nothing.
    server.Send("LV;7;1700;", "BUYER7");

    SendAndWait(server, "LV;1;1700;", [&] { return !Module().Values.ClockAvailable[1]; });
    EXPECT_TRUE(Module().Values.NewOfferMark[1]);
    EXPECT_EQ(Main().ClockButtonImages[1], 1);
    SendAndWait(server, "AO;1;V;S;10;20;", [&] { return Main().ClockButtonImages[1] == 41; });
    // With no clock left the idle pass leaves the screen empty.
    Main().AppIdle();
    EXPECT_EQ(Screen().GetClockId(), 0);
    EXPECT_FALSE(Main().mnuKlok[1]->isVisible());
}

// The gateway's group is taken only from the shown clock's gateway, the clock messages only from
// the server or that gateway; the others are dropped with an error line.
TEST_F(ClockEventsTest, ClockMessagesActOnlyFromTheirPeers)
{
    struct Case {
        HousePeer* from;
        std::string text;
        bool taken;
        std::function<bool()> acted;
    };
    ClockStatus fromServer;
    fromServer.sender = "DORX01";
    const Case cases[] = {
        {&server, fromServer.Text(), false, [&] { return Module().CycleRunning; }},
        {&server, LotMessage("DORX01"), false, [&] { return Display().Values().LotNumber == 4711; }},
        {&gateway, "PC;1;1230;5;", true, [&] { return Logic().LastPrice == 1230; }},
        {&gateway, "PAM;1;Pause;", true, [&] { return Display().Values().Message == "Pause"; }},
        {&server, "PC;1;1240;5;", true, [&] { return Logic().LastPrice == 1240; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::size_t before = errors.size();
        c.from->Send(c.text, "BUYER7");
        if (c.taken) {
            EXPECT_TRUE(ProcessEventsUntil(c.acted)) << Errors();
        } else {
            ASSERT_TRUE(ProcessEventsUntil([&] { return errors.size() > before; }));
            EXPECT_NE(errors.back().find("is not from the peer that may send it"), std::string::npos) << errors.back();
            EXPECT_FALSE(c.acted());
        }
    }
}

} // namespace
} // namespace clienttest
