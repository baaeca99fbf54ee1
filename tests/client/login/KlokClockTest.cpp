// The clock announcements, the own buyer data, clock zero, the re-login request, and which peer
// each message is taken from.
#include "tests/client/KlokFixture.h"

#include "tests/support/ClosedPort.h"

namespace clienttest {
namespace {

class KlokClockTest : public KlokFixture {
protected:
    KlokClockTest() { server.Script().Set("LI", {LoginAnswer(1), ClockAnnouncement(1)}); }

    void LogInToClockOne()
    {
        LogInAndWait([&] { return !gateway.Admitted.empty() && Screen().GetClockId() == 1; });
    }
    bool GatewayRegistered(const std::string& Id) { return module->QLX2Ovu1->IsRegisteredPeer("BUYER7", Id); }
    std::vector<std::string> ClockChanges() const { return server.Messages("KW"); }
};

TEST_F(KlokClockTest, AnAnnouncedClockOpensItsGatewayLink)
{
    LogInToClockOne();

    const zmt::TZMTConnectionInfo* link = Connection(2);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Name, "GatewayCon");
    EXPECT_EQ(link->NetworkAddress, "127.0.0.2");
    EXPECT_EQ(link->NetworkPort, gateway.ListeningPort());
    EXPECT_TRUE(GatewayRegistered(kGatewayId));
    EXPECT_EQ(module->Engine->GatewayClusterID, kGatewayId);
    EXPECT_TRUE(module->Values.ClockAvailable[1]);
    EXPECT_EQ(module->ClockCluster[1], kGatewayId);
    EXPECT_EQ(module->FirstClockCluster[1], kGatewayId);
    EXPECT_EQ(names, (std::vector<std::string>{"1 Ostrevan 1"}));
    // Once the gateway confirms the link of the shown clock, its lot is asked for; the line check
    // goes over the link too.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !gateway.Messages("ODL").empty(); })) << Errors();
    EXPECT_NE(gateway.Messages("ODL")[0].find(";-1;"), std::string::npos) << gateway.Messages("ODL")[0];
    module->QLX2Ovu1->SendLineCheck(kGatewayId, "BUYER7", "1042", 12);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !gateway.Messages("LC").empty(); }));
    EXPECT_TRUE(errors.empty()) << Errors();
}

// The gateway is registered before its link opens, so that nothing it sends while the link is
// being made is taken for a stranger's: a link that cannot be made reports it while it opens.
TEST_F(KlokClockTest, TheGatewayIsRegisteredBeforeItsLinkOpens)
{
    client::TKlokIntervals intervals = module->Intervals();
    intervals.GatewayPort = ClosedTcpPort();
    module->SetIntervals(intervals);
    std::optional<bool> registeredWhileOpening;
    module->QLX2Ovu1->OnErrorlog = [&](zmt::TZMTDataDirection, const std::string&, int32_t, const std::string& Text) {
        if (Text.find("Can't connect to GatewayCon") != std::string::npos)
            registeredWhileOpening = GatewayRegistered(kGatewayId);
    };

    LogInAndWait([&] { return registeredWhileOpening.has_value(); });

    EXPECT_TRUE(*registeredWhileOpening);
}

TEST_F(KlokClockTest, AnUnselectedClockIsOnlyRecorded)
{
    server.Script().Set("LI", {LoginAnswer(1), ClockAnnouncement(1), ClockAnnouncement(2, "2201GE08", "127.0.0.3")});

    LogInAndWait([&] { return names.size() == 2 && !gateway.Admitted.empty(); });

    EXPECT_EQ(Screen().GetClockId(), 1);
    EXPECT_TRUE(module->Values.ClockAvailable[2]);
    EXPECT_EQ(module->ClockCluster[2], "2201GE08");
    EXPECT_EQ(module->GatewayAddress[2], "127.0.0.3");
    EXPECT_EQ(Connection(2)->NetworkAddress, "127.0.0.2");
    EXPECT_FALSE(GatewayRegistered("2201GE08"));
    EXPECT_EQ(module->Engine->GatewayClusterID, kGatewayId);
}

// A second announcement of the shown clock opens its link anew, except for the slave clock.
TEST_F(KlokClockTest, ASecondAnnouncementOfTheShownClockOpensItsLinkAnew)
{
    LogInToClockOne();

    server.Send(ClockAnnouncement(1), "BUYER7");

    ASSERT_TRUE(ProcessEventsUntil([&] { return gateway.Admitted.size() == 2; })) << Errors();
    EXPECT_TRUE(GatewayRegistered(kGatewayId));
    EXPECT_TRUE(ClockChanges().empty());
    // The shown clock's lot is asked for again.
    EXPECT_TRUE(ProcessEventsUntil([&] { return gateway.Messages("ODL").size() >= 2; })) << Errors();
}

TEST_F(KlokClockTest, TheSlaveClocksSecondAnnouncementKeepsItsLink)
{
    settings.SlaveMode = true;
    settings.SlaveClusterId = kGatewayId;
    LogInToClockOne();
    const zmt::TZMTConnectionInfo* link = Connection(2);

    server.Send(ClockAnnouncement(1), "BUYER7");
    ASSERT_TRUE(ProcessEventsUntil([&] { return names.size() == 2; }));

    EXPECT_EQ(Connection(2), link);
    EXPECT_FALSE(ProcessEventsUntil([&] { return gateway.Admitted.size() > 1; }, 200));
    // It told the server that it follows the clock when none was shown yet, and only then.
    EXPECT_EQ(ClockChanges(), (std::vector<std::string>{"KW;BUYER7;0;0;F;", "KW;BUYER7;0;1;F;"}));
}

TEST_F(KlokClockTest, TheSlaveClockTakesOnlyItsOwnClock)
{
    settings.SlaveMode = true;
    settings.SlaveClusterId = "2201GE99";

    ASSERT_TRUE(LogIn());
    ProcessEventsUntil([] { return false; }, 100);

    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(module->Values.ClockAvailable[1]);
    EXPECT_EQ(Connection(2), nullptr);
}

TEST_F(KlokClockTest, TheOwnBuyerDataIsTakenForTheIdTypedAtLogin)
{
    struct Case {
        std::string clusterId;
        int clock;
        bool taken;
    };
    const Case cases[] = {
        {" buyer7  ", 1, true}, {"buyer7", 2, true}, {"BUYER7", 1, false}, {"buyer8", 1, false}, {"buyer7", 4, false},
    };
    LogInToClockOne();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clusterId + " " + std::to_string(c.clock));
        module->Values.ClockBuyers.fill({});
        module->Engine->SetKoperID("");
        module->Engine->SetBuyerBlocked(false);
        server.Send("LE;" + c.clusterId + ";" + std::to_string(c.clock) + ";1042;F;DUPONT;", "BUYER7");
        server.Send("AC;BUYER7;", "BUYER7");
        ASSERT_TRUE(ProcessEventsUntil([&] { return module->CheckAliveState == 2; }));
        module->CheckAliveState = 0;

        const client::ClockBuyer& buyer = module->Values.ClockBuyers[client::TClockValues::Index(c.clock)];
        EXPECT_EQ(buyer.BuyerId, c.taken ? "1042" : "");
        EXPECT_EQ(buyer.BuyerText, c.taken ? "1042#DUPONT" : "");
        EXPECT_EQ(buyer.Blocked, c.taken);
        // The shown clock's buyer is the one the presses name.
        if (c.clock == 1) {
            EXPECT_EQ(module->Engine->KoperID(), c.taken ? "1042#DUPONT" : "");
        }
        EXPECT_EQ(module->Engine->BuyerBlocked(), c.taken);
    }
}

TEST_F(KlokClockTest, ClockZeroLeavesTheShownClock)
{
    LogInToClockOne();

    server.Send("GTZ;1;", "BUYER7");
    ASSERT_TRUE(ProcessEventsUntil([&] { return !ClockChanges().empty(); })) << Errors();

    EXPECT_EQ(ClockChanges(), (std::vector<std::string>{"KW;BUYER7;1;0;T;"}));
    EXPECT_EQ(module->QLX2Ovu1->Connections().ConnectionByName("GatewayCon"), nullptr);
    EXPECT_FALSE(module->Values.ClockAvailable[1]);
    EXPECT_FALSE(module->EngineEventsOn);
    EXPECT_TRUE(module->LoggedIn);
}

// The re-login request (and clock zero -1) logs out, then asks for the login again once the
// message's handler has returned.
TEST_F(KlokClockTest, TheReloginRequestLogsOutAndAsksAgain)
{
    CancelStartupDialogs();
    for (const char* request : {"VLR;10.0.0.1;198.51.100.1;", "GTZ;-1;"}) {
        SCOPED_TRACE(request);
        LogInToClockOne();
        server.Log.clear();
        CancelledDialogs = 0;

        server.Send(request, "BUYER7");
        ASSERT_TRUE(ProcessEventsUntil([&] { return CancelledDialogs == 1; })) << Errors();

        EXPECT_FALSE(module->LoggedIn);
        EXPECT_EQ(server.Messages("LU"), (std::vector<std::string>{"LU;BUYER7;T;1;"}));
        names.clear();
    }
}

// Server messages act only from the server, the gateway's only from the shown clock's gateway;
// anything else is dropped with an error line.
TEST_F(KlokClockTest, MessagesActOnlyFromThePeerThatMaySendThem)
{
    server.Script().Set("LI", {LoginAnswer(1), ClockAnnouncement(1), "LE;buyer7;1;1042;T;DUPONT;"});
    LogInAndWait([&] { return !gateway.Admitted.empty() && module->Values.ClockBuyers[1].BuyerId == "1042"; });
    // Only an answer may measure the line now: the login's own line check is answered first.
    module->StopKeepAlive();
    ASSERT_TRUE(ProcessEventsUntil([&] { return module->Values.Latency >= 0 && !gateway.Messages("OLC").empty(); }));
    ProcessEventsUntil([] { return false; }, 100);
    module->Values.Latency = -7;

    struct Case {
        HousePeer* from;
        std::string text;
        bool taken;
        std::function<bool()> acted;
    };
    const std::function<bool()> loggedOut = [&] { return !module->LoggedIn; };
    const std::function<bool()> measured = [&] { return module->Values.Latency != -7; };
    const std::function<bool()> outOfSync = [&] { return module->Values.SyncLost; };
    const std::function<bool()> leftClock = [&] { return Screen().GetClockId() == 0; };
    const Case cases[] = {
        {&gateway, "LO;BUYER7;", false, loggedOut},
        {&gateway, LoginAnswer(4), false, loggedOut},
        {&gateway, "GTZ;1;", false, [&] { return !ClockChanges().empty(); }},
        {&server, "LCA;BUYER7;1042;5;", false, measured},
        {&server, "OS;", false, outOfSync},
        {&server, "OGM;" + kGatewayId + ";KVA;QUIT;0;999;", false, leftClock},
        {&gateway, "OS;", true, outOfSync},
        {&gateway, "LCA;BUYER7;1042;5;", true, measured},
        {&gateway, "OGM;" + kGatewayId + ";KVA;please quit;0;999;", true, leftClock},
        {&server, "LO;BUYER7;", true, loggedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.from == &server ? "server " : "gateway ") + c.text);
        const std::size_t errorsBefore = errors.size();

        c.from->Send(c.text, "BUYER7");

        if (c.taken) {
            EXPECT_TRUE(ProcessEventsUntil(c.acted)) << Errors();
        } else {
            ASSERT_TRUE(ProcessEventsUntil([&] { return errors.size() > errorsBefore; }));
            EXPECT_NE(errors.back().find("is not from the peer that may send it"), std::string::npos) << errors.back();
            EXPECT_FALSE(c.acted());
        }
    }
    EXPECT_EQ(ClockChanges(), (std::vector<std::string>{"KW;BUYER7;1;0;F;"}));
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{
                  "The Application is outof sync with the central system, you are being disconnected, please try "
                  "again later.",
                  "You are being disconnected by HLVD please try again later."}));
}

} // namespace
} // namespace clienttest
