// Own network ids and their peers: registering, opening what the type activates, forgetting.
#include "tests/protocols/ComponentFixture.h"

#include "messaging/ZMTTransport.h"
#include "platform/UdpPort.h"

using namespace protocols;
using namespace protocolstest;
using namespace zmt;

namespace {

// A UDP port that nothing holds right now.
uint16_t FreeUdpPort()
{
    // The number is read while the probe still holds it, and the probe is closed before the return
    // so that the connection under test can open the same port.
    platform::UdpPort probe;
    probe.SetActive(true);
    const uint16_t port = probe.LocalPort();
    probe.SetActive(false);
    return port;
}

// Both accessors look the connection up again at each call, so they follow the component that
// clock points to at that moment, also after FreshClock. The names must exist, because the result
// is dereferenced directly.
class NetworkIdsTest : public ComponentFixture {
protected:
    TZMTConnectionInfo& Unicast() { return *clock->Connections().ConnectionByName("UnicastGeneral"); }
    TZMTConnectionInfo& Multicast() { return *clock->Connections().ConnectionByName("MulticastGeneral"); }
};

TEST_F(NetworkIdsTest, OwnIdGetsItsTypeAndAnEntryPerApplicationType)
{
    // This reference is read again after the second registration, so the later checks also need
    // the node to stay the same object.
    const TZMTNetworkInfo& node = *clock->NetworkInfo().NetworkInfoById(kBuyer);
    EXPECT_EQ(node.Applicationtype, "InternetBuyer");
    ASSERT_EQ(node.OtherApplicationLocations.Count(), 9);
    for (int t = 0; t < 9; ++t) {
        const TZMTAppTypeNetworkInfo& entry = *node.OtherApplicationLocations.GetItem(t);
        EXPECT_EQ(entry.ApplicationType, clock->AppTypeName(t));
        EXPECT_TRUE(entry.Networkid.empty());
    }
    // Registering again keeps the one node and appends the entries once more.
    clock->AddNetworkId(kBuyer, atClock);
    EXPECT_EQ(clock->NetworkInfo().Count(), 1);
    EXPECT_EQ(node.Applicationtype, "Clock");
    // Nine entries from the first registration plus nine from the second; only the type name is
    // replaced.
    EXPECT_EQ(node.OtherApplicationLocations.Count(), 18);

    // Indexes 0 to 8 name a type, so 9 is the first one past the table. The id is still
    // registered, with an empty type name.
    clock->AddNetworkId("NOTYPE", static_cast<TApplicationTypeIndex>(9));
    EXPECT_EQ(clock->NetworkInfo().NetworkInfoById("NOTYPE")->Applicationtype, "");
}

TEST_F(NetworkIdsTest, OpensWhatTheTypeActivatesAndHasAPort)
{
    struct Case {
        const char* what;
        TApplicationTypeIndex type;
        bool unicastHasPort;
        bool unicastOpened;
    };
    const Case cases[] = {
        {"buyer", atInternetBuyer, true, true},
        {"buyer, port 0", atInternetBuyer, false, false},
        {"type outside the table", static_cast<TApplicationTypeIndex>(9), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshClock();
        // The id must be registered anew below, because AddNetworkId is the step that opens
        // connections and it needs the port to be set by then.
        clock->RemoveAllNetworkIds();
        if (c.unicastHasPort) Unicast().NetworkPort = FreeUdpPort();
        clock->MasterNetworkId = "OWN";
        clock->AddNetworkId("OWN", c.type);
        // A connection that was never opened may have no transport at all, so a null link counts
        // as not opened, just like an inactive one.
        const platform::DatagramLink* udp = Unicast().Transport() ? Unicast().Transport()->Udp() : nullptr;
        EXPECT_EQ(udp && udp->Active(), c.unicastOpened);
        // The buyer's type does not activate the multicast connection.
        EXPECT_EQ(Multicast().Transport(), nullptr);
    }
}

TEST_F(NetworkIdsTest, RemovingTheIdsClosesTheConnections)
{
    clock->RemoveAllNetworkIds();
    Unicast().NetworkPort = FreeUdpPort();
    clock->AddNetworkId(kBuyer, atInternetBuyer);
    ASSERT_TRUE(Unicast().Transport()->Udp()->Active());
    clock->RemoveAllNetworkIds();
    EXPECT_EQ(clock->NetworkInfo().Count(), 0);
    // The transport outlives the closing and only its UDP link becomes inactive, which is why it
    // can still be dereferenced here.
    EXPECT_FALSE(Unicast().Transport()->Udp()->Active());
    clock->RemoveAllNetworkIds();
    EXPECT_EQ(clock->NetworkInfo().Count(), 0);
}

TEST_F(NetworkIdsTest, PeersAreRecordedUnderTheirTypeName)
{
    clock->SetApplicationData(kBuyer, atGEngine, "2201GE01", "10.0.0.2", "239.1.1.1", 3, 4);
    const TZMTApplicationDataInfo* gateway =
        clock->NetworkInfo().NetworkInfoById(kBuyer)->ApplicationData.ApplicationDataById("2201GE01");
    ASSERT_NE(gateway, nullptr);
    EXPECT_EQ(gateway->ApplicationType, "GEngine");
    EXPECT_EQ(gateway->IpAddress, "10.0.0.2");
    EXPECT_EQ(gateway->MultiCastAddress, "239.1.1.1");
    EXPECT_EQ(gateway->ID + gateway->LocationId, 7);
    // A type outside the table passes the empty name on, which keeps the type recorded before.
    clock->SetApplicationData(kBuyer, static_cast<TApplicationTypeIndex>(200), "2201GE01", "10.0.0.5", "", 0, 0);
    // The second call updates the existing record in place: the pointer taken earlier shows the
    // new address beside the old type.
    EXPECT_EQ(gateway->ApplicationType, "GEngine");
    EXPECT_EQ(gateway->IpAddress, "10.0.0.5");

    // A first argument of 0 lists the peer under its type and 1 takes it off again; the list
    // itself stays, so the pointer remains usable.
    clock->SetPresence(0, kBuyer, atGEngine, "2201GE01");
    const auto* listed =
        clock->NetworkInfo().NetworkInfoById(kBuyer)->OtherApplicationLocations.NetworkIdsOfType("GEngine");
    EXPECT_EQ(*listed, std::vector<std::string>{"2201GE01"});
    clock->SetPresence(1, kBuyer, atGEngine, "2201GE01");
    EXPECT_TRUE(listed->empty());
}

} // namespace
