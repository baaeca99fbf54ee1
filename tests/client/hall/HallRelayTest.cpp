// The slave clock's relay to the hall's display clocks, heard by a listener on the hall's
// multicast groups over the loopback interface.
#include "client/hall/HallRelay.h"
#include "client/settings/RegInstUnit.h"

#include "messaging/ZMTTransport.h"
#include "platform/RegistryStore.h"

#include "tests/support/HallListener.h"
#include "tests/support/ProcessEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace clienttest {
namespace {

using Texts = std::vector<std::string>;

// Groups of the test's own, on a port of its own: nothing else on this machine hears them.
const std::string kClock1Group = "239.255.41.1";
const std::string kClock2Group = "239.255.41.2";

class HallRelayTest : public ::testing::Test {
protected:
    HallRelayTest()
    {
        settings.SlaveMode = true;
        settings.SlaveClockNumber = 1;
        relay.Network = {kClock1Group, kClock2Group, "127.0.0.1", port, 0};
    }
    void SetUp() override
    {
        if (!listener.Problem().empty())
            GTEST_SKIP() << "no multicast on the loopback interface here: " << listener.Problem();
        relay.Start();
    }
    ~HallRelayTest() override { FreeDeferredObjects(); }

    // Every entry point once, with values that tell the rows apart.
    void RelayEverything()
    {
        engine::TAuctionParameters now;
        now.BuyerDisplayType = 1;
        now.Price = 1500;
        now.MinPrice = 1500;
        relay.ClockStart(now);
        relay.ClockStep(now);
        relay.BallIndication(2, now);
        now.MinPrice = 900; // above the minimum price: no balls for the hall
        relay.BallIndication(3, now);
        now.BuyerDisplayType = 0;
        relay.Winner("B00012#Martin#extra", 1450, now);
        relay.Lot("OSTREVAN#BV#7#Vente du jour#17#Cabillaud#120");
        relay.Lot("OST#BV");
        relay.NextLots("18#Lieu|19#Sole");
        relay.GeneralMessage("Pause de 5 minutes", 1, 5);
        relay.CreditLimit("B00012", false, 2500);
        relay.CreditLimit("B00013", true, 0);
    }
    // Waits for a Price of clock 2 as a mark: whatever was sent before it has arrived by then.
    void HearMark()
    {
        selected = 2;
        engine::TAuctionParameters mark;
        mark.Price = 4242;
        relay.ClockStep(mark);
        const std::size_t heard = listener.Heard(1).size();
        ASSERT_TRUE(ProcessEventsUntil([&] { return listener.Heard(1).size() > heard; }));
        EXPECT_EQ(listener.Heard(1).back(), "PR;2;4242;");
    }

    std::unique_ptr<platform::RegistryStore> store = platform::RegistryStore::InMemory();
    client::TRegInst settings{*store, [] { return std::string("127.0.0.1"); }};
    std::unique_ptr<platform::RegistryStore> managerStore = platform::RegistryStore::InMemory();
    std::unique_ptr<protocols::TQlx2Vadori_Local> hall =
        protocols::CreateLoaded<protocols::TQlx2Vadori_Local>(managerStore.get());
    int32_t selected = 2;
    client::THallRelay relay{*hall, settings, [this] { return selected; }};
    uint16_t port = HallListener::FreePort();
    HallListener listener{{kClock1Group, kClock2Group}, port};
};

TEST_F(HallRelayTest, TheStartRegistersTheHallIdentitiesOnTheHallNetwork)
{
    EXPECT_EQ(hall->MasterNetworkId, "LOCALBUYER");
    for (const char* clock : {"2201C1", "2201C2"}) EXPECT_TRUE(hall->IsRegisteredPeer("LOCALBUYER", clock)) << clock;
    const zmt::TZMTConnectionInfo& link = *hall->Connections().ConnectionById(0);
    EXPECT_EQ(link.NetworkPort, port);
    EXPECT_EQ(link.NetworkInterface, "127.0.0.1");
    ASSERT_NE(link.Transport(), nullptr);
    ASSERT_NE(link.Transport()->Multicast(), nullptr);
    EXPECT_TRUE(link.Transport()->Multicast()->Active());
    EXPECT_EQ(link.Transport()->Multicast()->TimeToLive(), 0);
    EXPECT_TRUE(link.Transport()->Multicast()->Loopback());

    // Each login registers them again; they stay registered once.
    relay.Start();
    EXPECT_EQ(hall->NetworkInfo().Count(), 1);
    EXPECT_TRUE(hall->IsRegisteredPeer("LOCALBUYER", "2201C2"));
}

TEST_F(HallRelayTest, WithClockTwoSelectedEveryRowGoesToDisplayClockTwo)
{
    RelayEverything();

    const Texts expected = {
        "BI;2;;;T;",
        "PR;2;1500;",
        "DS;2;2;",
        "BI;2;B00012;Martin;F;",
        "PR;2;1450;",
        "AI;2;OSTREVAN;BV;7;Vente du jour;",
        "CL;2;17#Cabillaud#120;",
        "AI;2;OST;BV;;;",
        "CL;2;;",
        "NL;2;18#Lieu|19#Sole;",
        "CM;2;1;5;Pause de 5 minutes;",
        "CLU;B00012;2500;T;;",
        "CLU;B00013;0;F;;",
    };
    ASSERT_TRUE(ProcessEventsUntil([&] { return listener.Heard(1).size() >= expected.size(); }));
    ProcessEventsUntil([] { return false; }, 50);
    EXPECT_EQ(listener.Heard(1), expected);
    EXPECT_TRUE(listener.Heard(0).empty());
}

// The slave's own clock number is the hall's own clock: it hears nothing; a clock without a
// display clock (none selected, or clock 3) gets nothing, and neither does anyone outside slave
// mode.
TEST_F(HallRelayTest, NothingIsRelayedForTheSlavesOwnClockNorWithoutADisplayClock)
{
    struct Case {
        int32_t clock;
        bool slave;
    };
    std::size_t marks = 0;
    for (const Case c : {Case{1, true}, Case{0, true}, Case{3, true}, Case{2, false}}) {
        SCOPED_TRACE(std::to_string(c.clock) + (c.slave ? " slave" : " not slave"));
        selected = c.clock;
        settings.SlaveMode = c.slave;
        RelayEverything();
        settings.SlaveMode = true;
        HearMark();
        EXPECT_EQ(listener.HeardInAll(), ++marks);
    }
    EXPECT_TRUE(listener.Heard(0).empty());
}

} // namespace
} // namespace clienttest
