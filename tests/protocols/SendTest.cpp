// The typed send methods: the route walk, the values they write, and the hall's sender rule.
#include "tests/protocols/ComponentFixture.h"

using namespace protocols;
using namespace protocolstest;
using namespace zmt;

namespace {

// Calls the typed send methods and checks the copies that would go out, each held in sent with its
// connection id and message. A copy needs an own node with the sender's id, a route of that node's
// type for the message group, and a destination registered under the type the route names. The
// tests take these away one at a time, add routes, or remove the own node during a send. The hall
// tests repeat the idea on the other component, where the own node's type decides whether it may
// send at all.
class SendTest : public ComponentFixture {
protected:
    std::vector<std::string> Destinations() const
    {
        std::vector<std::string> ids;
        for (const SentCopy& copy : sent) ids.push_back(copy.message.ClientNetworkId);
        return ids;
    }

    // The parts belong to the component and keep their value after a send, so this shows whether a
    // send got as far as writing them.
    std::string PartValue(const char* trigger, const char* part)
    {
        return clock->MessageGroups().MessageByTrigger(trigger)->PartByName(part)->Value;
    }
};

TEST_F(SendTest, OneCopyAlongTheRouteOfARegisteredPeer)
{
    clock->SendRemoteBuyerLogin(kServer, false, "BUYER1", 2001, "se;cret", true, false, true, "1.2.3.4");
    ASSERT_EQ(sent.size(), 1u);
    const TZMTMessageStruc& m = sent[0].message;
    EXPECT_EQ(sent[0].connectionId, 1);
    EXPECT_EQ(m.SenderNetworkId, kBuyer);
    EXPECT_EQ(m.ClientNetworkId, kServer);
    EXPECT_EQ(m.MessageName, "LI");
    // Every value ends with a semicolon, the last one too, and Booleans travel as T or F. The
    // semicolon inside the password goes out as the bytes 0x10 0xC9. The literal is split there
    // because a hex escape takes in every hex digit that follows it, and the c of cret is one.
    EXPECT_EQ(m.Data, "F;BUYER1;2001;se\x10\xC9"
                      "cret;T;F;T;1.2.3.4;");
}

// Whatever is missing, nothing goes out and nothing is said; the parts keep their values.
TEST_F(SendTest, NothingWithoutOwnNodeRouteOrPeerOfTheRouteType)
{
    struct Case {
        const char* what;
        std::function<void(TQLX2VaDoRi&)> setUp;
        std::string destination;
    };
    const Case cases[] = {
        {"peer of another type", [](TQLX2VaDoRi&) {}, "2201GE01"},
        {"peer of a type without route", [](TQLX2VaDoRi&) {}, "CLOCK1"},
        {"unregistered destination", [](TQLX2VaDoRi&) {}, "NOBODY"},
        {"ALL without an entry of that id", [](TQLX2VaDoRi&) {}, "ALL"},
        {"destination in other case", [](TQLX2VaDoRi&) {}, "dorx01"},
        {"no MasterNetworkId", [](TQLX2VaDoRi& c) { c.MasterNetworkId.clear(); }, kServer},
        {"MasterNetworkId not an own id", [](TQLX2VaDoRi& c) { c.MasterNetworkId = "OTHER"; }, kServer},
        {"own type without entry for the group",
         [](TQLX2VaDoRi& c) { c.ApplicationTypes().AppTypeByName("InternetBuyer")->MessageRouting.Delete(0); },
         kServer},
        {"own type unknown", [](TQLX2VaDoRi& c) { c.NetworkInfo().GetItem(0)->Applicationtype = "Nobody"; }, kServer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new component for each case, so that neither a changed configuration nor a written
        // part carries over to the next.
        FreshClock();
        clock->SetApplicationData(kBuyer, atGEngine, "2201GE01", "10.0.0.2", "", 0, 0);
        clock->SetApplicationData(kBuyer, atClock, "CLOCK1", "10.0.0.3", "", 0, 0);
        c.setUp(*clock);
        clock->SendClockChange(c.destination, "BUYER1", 1, 2, true);
        EXPECT_TRUE(sent.empty());
        EXPECT_TRUE(errors.empty());
        // A send that got through would have left a clock number here.
        EXPECT_EQ(PartValue("KW", "ClockIdTo"), "");
    }
}

// Routes are served in order, each its own copy; a route whose connection is missing is passed
// over. The server is registered under two types here, both with a route for the group.
TEST_F(SendTest, EveryMatchingRouteSendsItsOwnCopy)
{
    TZMTSEndRouteCollection& routes = clock->ApplicationTypes()
                                          .AppTypeByName("InternetBuyer")
                                          ->MessageRouting.RoutingByGroup("CheckAliveMessage")
                                          ->SendRoutes;
    const auto add = [&](const char* type, const char* connection) {
        TZMTSEndRouteInfo& r = *routes.Add();
        r.ApplicationType = type;
        r.ConnectionName = connection;
    };
    // These come after the route already configured, which gives the copy on connection 1. Nowhere
    // names no connection and is passed over. The GEngine route matches the second registration
    // made below, and its lower-case name still finds MulticastGeneral, which is connection 0. The
    // Clock route finds no peer of that type with the server's id. That leaves 1, then 0.
    add("VEngine", "Nowhere");
    add("GEngine", "multicastgeneral");
    add("Clock", "MulticastGeneral");
    TZMTApplicationDataInfo& second = *clock->NetworkInfo().NetworkInfoById(kBuyer)->ApplicationData.Add();
    second.NetworkID = kServer;
    second.ApplicationType = "GEngine";

    clock->SendCheckAlive(kServer, "BUYER1");
    std::vector<int32_t> connections;
    for (const SentCopy& copy : sent) connections.push_back(copy.connectionId);
    EXPECT_EQ(connections, (std::vector<int32_t>{1, 0}));
    for (const SentCopy& copy : sent) EXPECT_EQ(copy.message.Data, "BUYER1;");
    EXPECT_EQ(Destinations(), (std::vector<std::string>{kServer, kServer}));
}

TEST_F(SendTest, MessagesWithoutPartsCarryNoData)
{
    clock->SetApplicationData(kBuyer, atGEngine, "2201GE01", "10.0.0.2", "", 0, 0);
    // The own type needs an entry for this group before the message can go out; without one the
    // send would be dropped silently and the empty data would prove nothing.
    TZMTMessageRoutingInfo& entry = *clock->ApplicationTypes().AppTypeByName("InternetBuyer")->MessageRouting.Add();
    entry.MessageGroup = "GEToRemoteBuyerMessages";
    TZMTSEndRouteInfo& route = *entry.SendRoutes.Add();
    route.ApplicationType = "GEngine";
    route.ConnectionName = "UnicastGeneral";
    clock->SendOutOfSync("2201GE01");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message.MessageName, "OS");
    EXPECT_EQ(sent[0].message.Data, "");
}

// A handler that logs off while a send is under way: the remaining routes find no own node.
TEST_F(SendTest, OwnNodeGoneMidSendEndsTheWalk)
{
    TZMTSEndRouteInfo& second = *clock->ApplicationTypes()
                                     .AppTypeByName("InternetBuyer")
                                     ->MessageRouting.RoutingByGroup("CheckAliveMessage")
                                     ->SendRoutes.Add();
    second.ApplicationType = "VEngine";
    second.ConnectionName = "MulticastGeneral";
    // Records the copy before it removes the own ids, while SendCheckAlive is still walking the
    // routes. The second route would otherwise match too and make it two copies.
    clock->OnBeforeDataOut = [this](int32_t id, TZMTMessageStruc message, std::string&) {
        sent.push_back({id, std::move(message)});
        clock->RemoveAllNetworkIds();
    };
    clock->SendCheckAlive(kServer, "BUYER1");
    EXPECT_EQ(sent.size(), 1u);
}

class HallSendTest : public ComponentFixture {
protected:
    HallSendTest()
    {
        // The own node and both displays have the same type, hatClock; the displays are registered
        // as peers of the own node.
        hall->MasterNetworkId = "LOCALBUYER";
        hall->AddNetworkId("LOCALBUYER", hatClock);
        for (const char* display : {"2201C1", "2201C2"})
            hall->SetApplicationData("LOCALBUYER", hatClock, display, "", "", 0, 0);
    }
};

TEST_F(HallSendTest, SendsToRegisteredDisplayClocksOnly)
{
    hall->SendPrice("2201C1", 1, 1250);
    hall->SendPrice("2201C9", 1, 1250);
    hall->SendLimitUpdate("2201C2", "B1", 12.5, true, "");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message.MessageName, "PR");
    EXPECT_EQ(sent[0].message.Data, "1;1250;");
    EXPECT_EQ(sent[0].connectionId, 0);
    EXPECT_EQ(sent[1].message.MessageName, "CLU");
    EXPECT_EQ(sent[1].message.Data.substr(0, 3), "B1;");
    // The limit is read back as a number from the part, which still holds what was last sent, so
    // the test does not depend on how 12.5 is written as text.
    EXPECT_DOUBLE_EQ(hall->MessageGroups().MessageByTrigger("CLU")->PartByName("FreeCreditLimit")->GetAsFloat(), 12.5);
}

TEST_F(HallSendTest, ClockmessageSendsFromTheIdItIsGiven)
{
    // No own node has this id, so SendPrice, which sends from MasterNetworkId, gives no copy.
    // SendClockmessage takes its sender as the first argument: LOCALBUYER is an own id and sends,
    // STRANGER is not. One copy remains of three calls.
    hall->MasterNetworkId = "SOMEONE";
    hall->SendClockmessage("LOCALBUYER", "2201C1", 1, 2, 3, "Pause");
    hall->SendClockmessage("STRANGER", "2201C1", 1, 2, 3, "Pause");
    hall->SendPrice("2201C1", 1, 1250);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message.SenderNetworkId, "LOCALBUYER");
    EXPECT_EQ(sent[0].message.Data, "1;2;3;Pause;");
}

TEST_F(HallSendTest, LocalBuyerTypeSendsNothing)
{
    // Peers are kept with their own node, so the display is registered again after the node is
    // replaced. MasterNetworkId is still LOCALBUYER, which leaves the node's type as the reason
    // that nothing is sent.
    hall->RemoveAllNetworkIds();
    hall->AddNetworkId("LOCALBUYER", hatLocalBuyer);
    hall->SetApplicationData("LOCALBUYER", hatClock, "2201C1", "", "", 0, 0);
    hall->SendPrice("2201C1", 1, 1250);
    hall->SendClockmessage("LOCALBUYER", "2201C1", 1, 2, 3, "Pause");
    EXPECT_TRUE(sent.empty());
}

} // namespace
