// The manager's picture of the system: look-ups, recording peers, joins and leaves, duplicate list.
#include "messaging/ZMTTopology.h"

#include "messaging/ZMTConnections.h"
#include "messaging/ZMTTransport.h"
#include "messaging/ZMT_Messagemanager.h"
#include "platform/MonotonicClock.h"
#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace zmt;

namespace {

// ---- Look-ups ----

// Every collection holds a near miss (same letters, other case) before the item a look-up wants.
struct Picture {
    TZMTAppTypeInfoCollection types;
    TZMTNetworkInfoCollection nodes{nullptr};
    TZMTLocationCollection locations;
    TZMTConnectionServerSettingsCollection serverSettings;
    // Both pointers refer to the second entry of their collection, index 1, which is the one the
    // exact look-ups expect. They point into this object's own collections.
    TZMTapptypeInfo* type = nullptr;
    TZMTNetworkInfo* node = nullptr;

    Picture()
    {
        types.Add()->Name = "vengine";
        type = types.Add();
        type->Name = "VEngine";
        type->ActivateTheseConnections.Add()->connectionName = "unicastgeneral";
        type->ActivateTheseConnections.Add()->connectionName = "UnicastGeneral";
        type->MessageRouting.Add()->MessageGroup = "omhoogdraaigroup";
        type->MessageRouting.Add()->MessageGroup = "OmhoogDraaiGroup";

        nodes.Add()->Networkid = "own1";
        node = nodes.Add();
        node->Networkid = "OWN1";
        node->OtherApplicationLocations.Add()->ApplicationType = "vengine";
        node->OtherApplicationLocations.Add()->ApplicationType = "VEngine";
        Peer("", "10.0.0.1", "VEngine");
        Peer("peer", "10.0.0.1", "VEngine");
        Peer("PEER", "10.0.0.2", "GEngine");
        Peer("PEER", "10.0.0.3", "VEngine");

        // Location look-ups ignore case, so both entries match each spelling and the first one
        // wins. Even "GW-REMOTE", written exactly like the entry at index 1, is expected at index
        // 0.
        locations.Add()->LastNetworkid = "gw-remote";
        locations.Add()->LastNetworkid = "GW-REMOTE";
        serverSettings.Add()->ApplicationType = "vengine";
        serverSettings.Add()->ApplicationType = "VEngine";
    }

    // Appends directly instead of going through SetApplicationData, which would update the
    // existing entry for a repeated id. The picture needs two entries named "PEER" to tell the
    // look-up by id from the one by id and type.
    void Peer(const std::string& id, const std::string& ip, const std::string& appType)
    {
        TZMTApplicationDataInfo* peer = node->ApplicationData.Add();
        peer->NetworkID = id;
        peer->IpAddress = ip;
        peer->ApplicationType = appType;
    }
};

// One row of the look-up table. The result is an index rather than a pointer, so a failure shows
// which entry was taken: 0 usually means that the near miss was accepted.
struct LookupCase {
    const char* what;
    std::function<int(const Picture&)> indexFound; // -1: nothing found
    int expected;
};

TEST(TopologyLookups, CompareAsEachCollectionRequires)
{
    const Picture p;
    const auto data = [&p](const TZMTApplicationDataInfo* d) { return p.node->ApplicationData.IndexOf(d); };
    const auto location = [&p](const char* id) { return p.locations.IndexOf(p.locations.LocationByNetworkId(id)); };
    const LookupCase cases[] = {
        {"app type exact", [](auto& q) { return q.types.IndexOf(q.types.AppTypeByName("VEngine")); }, 1},
        {"app type other case", [](auto& q) { return q.types.IndexOf(q.types.AppTypeByName("VENGINE")); }, -1},
        {"active connection exact",
         [](auto& q) {
             auto& c = q.type->ActivateTheseConnections;
             return c.IndexOf(c.ActiveConnectionByName("UnicastGeneral"));
         },
         1},
        {"active connection other case",
         [](auto& q) {
             auto& c = q.type->ActivateTheseConnections;
             return c.IndexOf(c.ActiveConnectionByName("UNICASTGENERAL"));
         },
         -1},
        {"routing exact",
         [](auto& q) {
             return q.type->MessageRouting.IndexOf(q.type->MessageRouting.RoutingByGroup("OmhoogDraaiGroup"));
         },
         1},
        {"routing other case",
         [](auto& q) {
             return q.type->MessageRouting.IndexOf(q.type->MessageRouting.RoutingByGroup("OMHOOGDRAAIGROUP"));
         },
         -1},
        {"node exact", [](auto& q) { return q.nodes.IndexOf(q.nodes.NetworkInfoById("OWN1")); }, 1},
        {"node other case", [](auto& q) { return q.nodes.IndexOf(q.nodes.NetworkInfoById("Own1")); }, -1},
        {"node index exact", [](auto& q) { return q.nodes.IndexOfNetworkId("OWN1"); }, 1},
        {"node index other case", [](auto& q) { return q.nodes.IndexOfNetworkId("Own1"); }, -1},
        {"peer type exact",
         [](auto& q) {
             auto& l = q.node->OtherApplicationLocations;
             return l.IndexOf(l.AppTypeNetworkInfoByType("VEngine"));
         },
         1},
        {"peer ids of type exact",
         [](auto& q) {
             auto& l = q.node->OtherApplicationLocations;
             return l.NetworkIdsOfType("VEngine") == &l.GetItem(1)->Networkid ? 1 : -1;
         },
         1},
        {"peer ids of type other case",
         [](auto& q) { return q.node->OtherApplicationLocations.NetworkIdsOfType("VENGINE") ? 1 : -1; }, -1},
        {"data by empty id skips the entry without id",
         [&](auto& q) { return data(q.node->ApplicationData.ApplicationDataById("")); }, -1},
        {"data by id exact", [&](auto& q) { return data(q.node->ApplicationData.ApplicationDataById("PEER")); }, 2},
        {"data by id other case", [&](auto& q) { return data(q.node->ApplicationData.ApplicationDataById("Peer")); },
         -1},
        {"data by id and type",
         [&](auto& q) { return data(q.node->ApplicationData.ApplicationDataByIdAndType("PEER", "VEngine")); }, 3},
        {"data by id and type, type in other case",
         [&](auto& q) { return data(q.node->ApplicationData.ApplicationDataByIdAndType("PEER", "vengine")); }, -1},
        {"data by address needs an id",
         [&](auto& q) { return data(q.node->ApplicationData.ApplicationDataByIp("10.0.0.1")); }, 1},
        {"data by address without id",
         [&](auto& q) { return data(q.node->ApplicationData.ApplicationDataByIpWithoutId("10.0.0.1")); }, 0},
        {"data by address without id, all named",
         [&](auto& q) { return data(q.node->ApplicationData.ApplicationDataByIpWithoutId("10.0.0.2")); }, -1},
        {"location in mixed case", [&](auto&) { return location("Gw-Remote"); }, 0},
        {"location in upper case", [&](auto&) { return location("GW-REMOTE"); }, 0},
        {"location unknown", [&](auto&) { return location("GW"); }, -1},
        {"server settings exact",
         [](auto& q) { return q.serverSettings.IndexOf(q.serverSettings.ServerSettingsByType("VEngine")); }, 1},
        {"server settings other case",
         [](auto& q) { return q.serverSettings.IndexOf(q.serverSettings.ServerSettingsByType("VENGINE")); }, -1},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.indexFound(p), c.expected);
    }
}

// ---- Recording peers ----

TEST(TopologyPeers, RecordingAgainUpdatesAndAnEmptyTypeKeepsTheFirst)
{
    TZMTNetworkInfoCollection nodes(nullptr);
    TZMTNetworkInfo* node = nodes.Add();
    node->Networkid = "OWN1";
    // The first call creates the entry and the second finds it again by the id "DORX", overwriting
    // address, group and both numbers. The empty type in the second call leaves "VEngine" in
    // place. The third names a node that does not exist and must not add a peer to OWN1.
    nodes.SetApplicationData("OWN1", "VEngine", "DORX", "10.0.0.1", "239.1.1.1", 7, 3);
    nodes.SetApplicationData("OWN1", "", "DORX", "10.0.0.2", "239.1.1.2", 8, 4);
    nodes.SetApplicationData("NOBODY", "VEngine", "DORX", "10.0.0.9", "", 9, 9);

    // Asserted rather than expected, because GetItem(0) below is dereferenced.
    ASSERT_EQ(node->ApplicationData.Count(), 1);
    const TZMTApplicationDataInfo& peer = *node->ApplicationData.GetItem(0);
    EXPECT_EQ(peer.ApplicationType, "VEngine");
    EXPECT_EQ(peer.IpAddress, "10.0.0.2");
    EXPECT_EQ(peer.MultiCastAddress, "239.1.1.2");
    EXPECT_EQ(peer.ID, 8);
    EXPECT_EQ(peer.LocationId, 4);
}

TEST(TopologyPeers, EntriesPerPeerAndPerAnonymousAddress)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> recordings; // peer id, address
        int entries;
    };
    const Case cases[] = {
        {"one peer moves", {{"P1", "a"}, {"P1", "b"}}, 1},
        {"two peers share an address", {{"P1", "a"}, {"P2", "a"}}, 2},
        {"an anonymous sender repeats", {{"", "a"}, {"", "a"}, {"", "a"}}, 1},
        {"two anonymous addresses", {{"", "a"}, {"", "b"}}, 2},
        {"a named entry is not taken for an anonymous one", {{"P1", "a"}, {"", "a"}}, 2},
        {"an anonymous entry is not taken for a named one", {{"", "a"}, {"P1", "a"}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TZMTNetworkInfoCollection nodes(nullptr);
        TZMTNetworkInfo* node = nodes.Add();
        node->Networkid = "OWN1";
        for (const auto& [id, address] : c.recordings)
            nodes.SetApplicationData("OWN1", "VEngine", id, address, "", 0, 0);
        EXPECT_EQ(node->ApplicationData.Count(), c.entries);
    }
}

TEST(TopologyPeers, SerialsByConnectionIdAreSafeForAnyId)
{
    TZMTApplicationDataInfo peer;
    // A connection id that has had no serial recorded reads as 0, and so does a negative one.
    EXPECT_EQ(peer.LastSerial(-1), 0);
    EXPECT_EQ(peer.LastSerial(100000), 0);
    peer.SetLastSerial(100000, 5);
    // Written between the two writes to id 100000 to show that a small id and a large one do not
    // disturb each other, and that a later write replaces the earlier value: 5 becomes 7 while id
    // 2 keeps 6.
    peer.SetLastSerial(2, 6);
    peer.SetLastSerial(100000, 7);
    EXPECT_EQ(peer.LastSerial(100000), 7);
    EXPECT_EQ(peer.LastSerial(2), 6);
    peer.ResetSerials();
    EXPECT_EQ(peer.LastSerial(100000), 0);
    EXPECT_EQ(peer.LastSerial(2), 0);
}

// ---- Presence ----

// Records the group commands a connection's transport is given; optionally refuses them.
class RecordingTransport : public TZMTTransport {
public:
    // Keeps a reference to the caller's list, so the commands can still be read after the
    // connection has dropped the transport. Several transports installed in one test append to the
    // same list.
    RecordingTransport(std::vector<std::string>& commands, bool refuse) : commands_(commands), refuse_(refuse) {}
    void SetMulticastGroup(const std::string& GroupCommand) override
    {
        // Throws before the command is recorded, so the list holds only the group changes that
        // were accepted.
        if (refuse_) throw EZMTException("no such interface");
        commands_.push_back(GroupCommand);
    }

private:
    std::vector<std::string>& commands_;
    bool refuse_;
};

// An own node "OWN1" of type "InternetBuyer" whose type activates one connection for peers of
// type "VEngine".
class Presence : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager.LeaveWaitMs = 0;
        manager.OnProcesseddataLog = [this](TZMTDataDirection, const std::string&, int32_t, const std::string& text) {
            logLines.push_back(text);
        };
        node = manager.NetworkInfo().Add();
        node->Networkid = "OWN1";
        node->Applicationtype = "InternetBuyer";
        peersOfType = node->OtherApplicationLocations.Add();
        peersOfType->ApplicationType = "VEngine";
        // Completes the chain that a join or leave has to follow: own node, its application type,
        // the active connection listed there for the peer's type, and finally the connection of
        // that name. If a link is missing, no connection is touched.
        TZMTapptypeInfo* ownType = manager.ApplicationTypes().Add();
        ownType->Name = "InternetBuyer";
        TZMTActiveconnectionInfo* active = ownType->ActivateTheseConnections.Add();
        active->connectionName = "general"; // connections are found ignoring case
        active->ApplicationType = "VEngine";
    }

    // Makes the new connection the one that the other helpers work on. The id is the zero-based
    // position, so the first connection gets 0, also after the collection has been cleared. Tests
    // that clear it call this straight afterwards, so that the pointer does not keep referring to
    // a removed connection.
    TZMTConnectionInfo& AddConnection(TZMTConnectiontype type, int32_t port = 0)
    {
        connection = manager.Connections().Add();
        connection->SetConnectionID(manager.Connections().Count() - 1);
        connection->Name = "General";
        connection->ConnectionType = type;
        connection->NetworkPort = port;
        return *connection;
    }

    // Needs AddConnection first, since it works on the current connection, which is null until
    // then. The connection takes ownership of the transport.
    void InstallTransport(bool refuse = false)
    {
        connection->SetTransport(std::make_unique<RecordingTransport>(groupCommands, refuse));
    }

    // Only records the peer's data; it does not join. Join and Leave need this entry to exist. The
    // final 5 is the location id, which a join copies to the peer list of the type.
    void Peer(const std::string& id, const std::string& ip, const std::string& group)
    {
        manager.NetworkInfo().SetApplicationData("OWN1", "VEngine", id, ip, group, 0, 5);
    }

    // The first argument of SetPresence selects the change: 0 is a join and 1 is a leave.
    void Join(const std::string& id) { manager.NetworkInfo().SetPresence(0, "OWN1", "VEngine", id); }
    void Leave(const std::string& id) { manager.NetworkInfo().SetPresence(1, "OWN1", "VEngine", id); }

    // Dereferences the result unchecked, so the peer must have been recorded before.
    TZMTApplicationDataInfo& PeerData(const std::string& id) { return *node->ApplicationData.ApplicationDataById(id); }
    // Null until a join has created the client entry for OWN1. The entry outlasts the last leave,
    // with its list of joined hosts empty.
    TZMTClientConnectionInfo* OwnClient() const { return connection->ClientConnections.ClientByNetworkId("OWN1"); }
    // Gives 0 both for a host that is absent and for one whose count is 0. Tests that have to
    // prove the removal look at RemoteHosts.Count() instead.
    int32_t HostCount(const std::string& id) const
    {
        const TZMTRemoteHostInfo* host = connection->RemoteHosts.RemoteHostByNetworkId(id);
        return host ? host->JoinCount : 0;
    }

    // Declared before the manager, which receives the raw pointer. Members are destroyed in
    // reverse order, so the registry outlives the manager.
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    TZMTMessageManager manager{registry.get()};
    TZMTNetworkInfo* node = nullptr;
    TZMTAppTypeNetworkInfo* peersOfType = nullptr;
    TZMTConnectionInfo* connection = nullptr;
    std::vector<std::string> groupCommands;
    std::vector<std::string> logLines;
};

TEST_F(Presence, PeerListOfTheTypeFollowsJoinsAndLeaves)
{
    Peer("DORX", "10.0.0.1", "");
    Join("DORX");
    // The second join must not list the peer twice, and the single leave below already removes it.
    // This differs from JoinCount on a connection, where two joins need two leaves. No connection
    // exists here, so the list is kept independently of one.
    Join("DORX");
    EXPECT_EQ(peersOfType->Networkid, std::vector<std::string>{"DORX"});
    EXPECT_EQ(peersOfType->LocationId, 5);
    Leave("DORX");
    EXPECT_TRUE(peersOfType->Networkid.empty());
}

TEST_F(Presence, LeaveResetsSerialBookkeepingEvenWhenThePeerIsNotListed)
{
    Peer("DORX", "10.0.0.1", "");
    // The order matters: the first round joins and leaves, and the second leaves again without a
    // join, when the peer is no longer listed. Its data entry survives the first leave, so
    // PeerData still finds it and both kinds of serial records can be filled again.
    for (bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "listed" : "not listed");
        if (listed) Join("DORX");
        TZMTApplicationDataInfo& peer = PeerData("DORX");
        peer.SetLastSerial(3, 40);
        TZMTMessageStruc received;
        received.GlobalSerialnumber = 40;
        peer.lastGlobalSerialnumbers.AddReceivedSerial(received);
        Leave("DORX");
        EXPECT_EQ(peer.LastSerial(3), 0);
        EXPECT_EQ(peer.lastGlobalSerialnumbers.Count(), 0);
    }
}

// Two peers share one group or one address; they may leave in either order, and the last leave
// must take the group (or the hosts) away so that a later join starts afresh.
struct SharedCase {
    TZMTConnectiontype type;
    bool firstJoinerLeavesFirst;
};

class SharedAddress : public Presence, public ::testing::WithParamInterface<SharedCase> {};

TEST_P(SharedAddress, JoinsOnceAndLeavesWithTheLastPeer)
{
    const bool multicast = GetParam().type == TZMTConnectiontype::ctMultiCast;
    AddConnection(GetParam().type);
    InstallTransport();
    Peer("A", "127.0.0.1", "239.1.1.1");
    Peer("B", "127.0.0.1", "239.1.1.1");
    const std::vector<std::string> joined =
        multicast ? std::vector<std::string>{"+239.1.1.1"} : std::vector<std::string>{};

    Join("A");
    Join("B");
    EXPECT_EQ(groupCommands, joined);
    ASSERT_NE(OwnClient(), nullptr);
    EXPECT_EQ(OwnClient()->JoinedRemoteHosts.Count(), 2);
    EXPECT_EQ(HostCount("A"), 1);
    EXPECT_EQ(HostCount("B"), 1);

    Leave(GetParam().firstJoinerLeavesFirst ? "A" : "B");
    EXPECT_EQ(groupCommands, joined);
    EXPECT_EQ(connection->RemoteHosts.Count(), 1);
    Leave(GetParam().firstJoinerLeavesFirst ? "B" : "A");
    EXPECT_EQ(connection->RemoteHosts.Count(), 0);
    EXPECT_EQ(OwnClient()->JoinedRemoteHosts.Count(), 0);
    if (multicast) {
        EXPECT_EQ(groupCommands, (std::vector<std::string>{"+239.1.1.1", "-239.1.1.1"}));
        EXPECT_EQ(logLines, (std::vector<std::string>{"General Joined 239.1.1.1", "General LEFT 239.1.1.1"}));
    }

    Join("B");
    if (multicast) {
        EXPECT_EQ(groupCommands.back(), "+239.1.1.1");
    }
    EXPECT_EQ(HostCount("B"), 1);
}

INSTANTIATE_TEST_SUITE_P(Orders, SharedAddress,
                         ::testing::Values(SharedCase{TZMTConnectiontype::ctMultiCast, true},
                                           SharedCase{TZMTConnectiontype::ctMultiCast, false},
                                           SharedCase{TZMTConnectiontype::ctUDPUnicast, true},
                                           SharedCase{TZMTConnectiontype::ctUDPUnicast, false}),
                         [](const ::testing::TestParamInfo<SharedCase>& param) {
                             return std::string(param.param.type == TZMTConnectiontype::ctMultiCast ? "Multicast"
                                                                                                    : "Unicast") +
                                    (param.param.firstJoinerLeavesFirst ? "FirstJoinerLeavesFirst"
                                                                        : "LastJoinerLeavesFirst");
                         });

TEST_F(Presence, MulticastJoinRecordsTheOwnNodeAndThePeer)
{
    AddConnection(TZMTConnectiontype::ctMultiCast);
    InstallTransport();
    Peer("A", "127.0.0.1", "239.1.1.1");
    Join("A");
    Join("A");

    const TZMTClientConnectionInfo* client = OwnClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->ClientConnectionID, 1);
    const TZMTRemoteHostInfo* host = connection->RemoteHosts.RemoteHostByNetworkId("A");
    ASSERT_NE(host, nullptr);
    // For multicast the host entry holds the group address, not the peer's own 127.0.0.1. For a
    // unicast connection it holds the peer's address.
    EXPECT_EQ(host->RemoteHostAddress, "239.1.1.1");
    EXPECT_EQ(host->JoinCount, 2);
    EXPECT_EQ(client->JoinedRemoteHosts.GetItem(0)->RemoteHostAddress, "239.1.1.1");
    EXPECT_EQ(groupCommands, std::vector<std::string>{"+239.1.1.1"});

    // Two joins brought the count to 2. The first leave lowers it to 1 and leaves the group alone;
    // the second brings it to 0 and sends the leave command.
    Leave("A");
    EXPECT_EQ(HostCount("A"), 1);
    EXPECT_EQ(groupCommands.size(), 1u);
    Leave("A");
    EXPECT_EQ(groupCommands.back(), "-239.1.1.1");
}

TEST_F(Presence, RefusedGroupChangeKeepsTheBookkeeping)
{
    AddConnection(TZMTConnectiontype::ctMultiCast);
    // Each group command now throws EZMTException. The exception must not escape from Join or
    // Leave, as that would end the test.
    InstallTransport(true);
    Peer("A", "127.0.0.1", "239.1.1.1");
    Join("A");
    // The peer counts as joined although the group was refused, so that the later leave finds a
    // host to remove.
    EXPECT_EQ(HostCount("A"), 1);
    EXPECT_EQ(peersOfType->Networkid, std::vector<std::string>{"A"});
    Leave("A");
    EXPECT_EQ(connection->RemoteHosts.Count(), 0);
    // Joined and LEFT lines are written only for group changes that succeeded.
    EXPECT_TRUE(logLines.empty());
}

TEST_F(Presence, UnicastPeerThatIsAnOwnNodeIsRecorded)
{
    // Makes the peer's id that of a node in the manager's own list as well. It must be recorded
    // like any other peer.
    manager.NetworkInfo().Add()->Networkid = "OWN2";
    AddConnection(TZMTConnectiontype::ctTCPClient);
    manager.NetworkInfo().SetApplicationData("OWN1", "VEngine", "OWN2", "127.0.0.1", "", 0, 0);
    Join("OWN2");

    const TZMTRemoteHostInfo* host = connection->RemoteHosts.RemoteHostByNetworkId("OWN2");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->RemoteHostAddress, "127.0.0.1");
    EXPECT_EQ(host->JoinCount, 1);
    // JoinCount counts the presence of the peer, whereas IsJoined stays false: no transport was
    // installed, and with port 0 the join does not open one.
    EXPECT_FALSE(host->IsJoined);
    ASSERT_NE(OwnClient(), nullptr);
    EXPECT_NE(OwnClient()->JoinedRemoteHosts.RemoteHostByNetworkId("OWN2"), nullptr);
}

TEST_F(Presence, JoinOpensTheConnectionOnlyWithAPort)
{
    struct Case {
        int32_t port;
        uint8_t leave;
        bool opened;
    };
    // Port 0 never opens, a join with a port does, and a leave with the same port does not. No
    // transport is installed beforehand, so a transport found afterwards was created by
    // SetPresence.
    for (const Case c : {Case{0, 0, false}, Case{48650, 0, true}, Case{48650, 1, false}}) {
        // The conversion to int is needed because a uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << "port " << c.port << " leave " << int{c.leave});
        manager.Connections().Clear();
        AddConnection(TZMTConnectiontype::ctMultiCast, c.port);
        Peer("A", "127.0.0.1", "239.1.1.1");
        manager.NetworkInfo().SetPresence(c.leave, "OWN1", "VEngine", "A");
        EXPECT_EQ(connection->Transport() != nullptr, c.opened);
    }
}

TEST_F(Presence, ChangesNothingWithoutOwnNodePeerTypeOrMatchingEntry)
{
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // Each case breaks one condition for finding a connection, while the remaining set-up would
    // let peer A join. Ids of own nodes are compared exactly, so "own1" does not find OWN1.
    const Case cases[] = {
        {"unknown own node", [this] { manager.NetworkInfo().SetPresence(0, "OWN9", "VEngine", "A"); }},
        {"own node id in other case", [this] { manager.NetworkInfo().SetPresence(0, "own1", "VEngine", "A"); }},
        {"unknown peer", [this] { Join("B"); }},
        {"peer type not activated", [this] { manager.NetworkInfo().SetPresence(0, "OWN1", "GEngine", "A"); }},
        {"own type unknown",
         [this] {
             node->Applicationtype = "Clock";
             Join("A");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.Connections().Clear();
        // Undoes the change made by the last case, so that the cases do not depend on their order.
        node->Applicationtype = "InternetBuyer";
        AddConnection(TZMTConnectiontype::ctMultiCast);
        InstallTransport();
        Peer("A", "127.0.0.1", "239.1.1.1");
        c.change();
        EXPECT_EQ(connection->ClientConnections.Count(), 0);
        EXPECT_EQ(connection->RemoteHosts.Count(), 0);
        // The list is not cleared between cases, so it also shows that no earlier case sent a
        // command.
        EXPECT_TRUE(groupCommands.empty());
    }
}

TEST_F(Presence, LeaveOfANodeWithoutClientEntryChangesNothing)
{
    TZMTNetworkInfo* other = manager.NetworkInfo().Add();
    other->Networkid = "OWN2";
    other->Applicationtype = "InternetBuyer";
    AddConnection(TZMTConnectiontype::ctMultiCast);
    InstallTransport();
    Peer("A", "127.0.0.1", "239.1.1.1");
    // Records A for OWN2 too, so that the leave below is not ignored merely because OWN2 does not
    // know the peer.
    manager.NetworkInfo().SetApplicationData("OWN2", "VEngine", "A", "127.0.0.1", "239.1.1.1", 0, 0);
    Join("A");
    // OWN2 has no client entry on the connection: its leave must not take OWN1's group away.
    manager.NetworkInfo().SetPresence(1, "OWN2", "VEngine", "A");
    EXPECT_EQ(HostCount("A"), 1);
    EXPECT_EQ(groupCommands, std::vector<std::string>{"+239.1.1.1"});
}

// ---- Duplicate list ----

class DuplicateList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Replaces the clock with nowMs, so tests can let time pass without waiting. The counter
        // is in nanoseconds, hence the factor of 1,000,000.
        platform::SetPerformanceCounterSource([this] { return nowMs * 1'000'000; });
    }
    // The source captures this fixture, so it has to be removed before the fixture is destroyed.
    void TearDown() override { platform::SetPerformanceCounterSource(nullptr); }

    static TZMTMessageStruc Message(int32_t global, int32_t messageSerial = 0)
    {
        TZMTMessageStruc m;
        m.GlobalSerialnumber = global;
        m.MessageSerialnumber = messageSerial;
        return m;
    }

    int64_t nowMs = 5'000'000;
    TZmtglobalserialnumberlist list;
};

TEST_F(DuplicateList, KeepsTheNewestFifty)
{
    // The 51st serial pushes out the oldest: 1 is forgotten, while 2 to 51 remain, which makes 50.
    for (int32_t serial = 1; serial <= 51; ++serial) list.AddReceivedSerial(Message(serial));
    EXPECT_FALSE(list.IsDuplicateSerial(Message(1)));
    EXPECT_EQ(list.Count(), 50);
    EXPECT_TRUE(list.IsDuplicateSerial(Message(2)));
    EXPECT_TRUE(list.IsDuplicateSerial(Message(51)));
}

TEST_F(DuplicateList, MatchesTheGlobalSerialOnly)
{
    list.AddReceivedSerial(Message(5, 1));
    // The message serial differs but the global one is the same, so this is a duplicate. In the
    // next check the message serial matches and the global one does not.
    EXPECT_TRUE(list.IsDuplicateSerial(Message(5, 2)));
    EXPECT_FALSE(list.IsDuplicateSerial(Message(6, 1)));
}

TEST_F(DuplicateList, ForgetsASerialAfterAMinute)
{
    struct Case {
        int64_t laterMs;
        bool duplicate;
    };
    // The limit is inclusive: at exactly 60,000 ms the serial is still known, and at 61,000 ms it
    // is gone.
    for (const Case c : {Case{59'000, true}, Case{60'000, true}, Case{61'000, false}}) {
        SCOPED_TRACE(c.laterMs);
        // The clock runs on from case to case, so the serials of the previous case are removed
        // first.
        list.Clear();
        list.AddReceivedSerial(Message(9));
        nowMs += 30'000;
        list.AddReceivedSerial(Message(10));
        // Brings the age of serial 9 to laterMs. For 61,000 the clock moves 30,000 and then 31,000
        // ms, so 9 has expired while 10 is only 31,000 ms old and must survive the removal of 9.
        nowMs += c.laterMs - 30'000;
        EXPECT_EQ(list.IsDuplicateSerial(Message(9)), c.duplicate);
        EXPECT_TRUE(list.IsDuplicateSerial(Message(10)));
    }
}

} // namespace

// Peers are found through indexes: they follow entries that come and go and ids and addresses
// set on an entry afterwards, and the first entry still wins.
TEST(ApplicationDataLookUp, FollowsEntriesAndTheirFieldsAndTakesTheFirstMatch)
{
    zmt::TZMTApplicationDataCollection peers;
    // The reference is used and compared after another Add, so adding an entry must not move the
    // existing ones.
    zmt::TZMTApplicationDataInfo& a = *peers.Add();
    a.NetworkID = "A";
    a.IpAddress = "10.0.0.1";
    // Looking up before b is added matters: an index that was filled here has to take in the later
    // entry as well.
    EXPECT_EQ(peers.ApplicationDataById("A"), &a);
    EXPECT_EQ(peers.ApplicationDataByIp("10.0.0.1"), &a);

    zmt::TZMTApplicationDataInfo& b = *peers.Add();
    b.NetworkID = "B";
    b.IpAddress = "10.0.0.2";
    EXPECT_EQ(peers.ApplicationDataById("B"), &b);
    EXPECT_EQ(peers.ApplicationDataByIp("10.0.0.2"), &b);

    // No notification is given here. The old address must stop matching and the new one must be
    // found all the same.
    a.IpAddress = "10.0.0.3";
    EXPECT_EQ(peers.ApplicationDataByIp("10.0.0.1"), nullptr);
    EXPECT_EQ(peers.ApplicationDataByIp("10.0.0.3"), &a);
    a.IpAddress = "10.0.0.2";
    // Both entries now have 10.0.0.2. An index entry leading to b would still be true, so nothing
    // in it reveals that the earlier entry a matches too; the call announces the change before the
    // look-up.
    peers.IdsChanged();
    EXPECT_EQ(peers.ApplicationDataByIp("10.0.0.2"), &a);
    // Look-ups by address skip entries without an id, so a drops out and b, the next match, is
    // taken.
    a.NetworkID.clear();
    EXPECT_EQ(peers.ApplicationDataByIp("10.0.0.2"), &b);
    EXPECT_EQ(peers.ApplicationDataById("A"), nullptr);
    peers.Remove(&b);
    EXPECT_EQ(peers.ApplicationDataById("B"), nullptr);
    // Entry a still has this address but no id, so with b removed nothing is found.
    EXPECT_EQ(peers.ApplicationDataByIp("10.0.0.2"), nullptr);
}
