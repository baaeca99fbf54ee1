/*
 * Drives the internal commands of a messaging manager, the joining of connections and the
 * check-alive tick, and checks the state and reports they leave behind. The earlier tests hand
 * ready-made command structures straight to a connection, so no bytes are framed or cut on the
 * way. The later ones run whole nodes against each other over links in memory, or against a raw
 * peer or listener on the loopback interface. The manager's handlers write into vectors of the
 * node under test that grow over its whole life, so a test either builds a fresh node for each
 * case, clears them or compares totals. Nodes joined by a link make progress only while events are
 * processed, so expectations about the far side follow a ProcessEventsUntil.
 */
#include "messaging/ZMTMessageQueue.h"
#include "messaging/ZMTTransport.h"
#include "messaging/ZMTUtil.h"
#include "messaging/ZMT_Messagemanager.h"
#include "platform/RegistryStore.h"
#include "platform/TcpClientPort.h"
#include "platform/TcpServerPort.h"
#include "platform/ZMTTimer.h"
#include "tests/support/LogLine.h"
#include "tests/support/MemoryTcpLinks.h"
#include "tests/support/ProcessEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace zmt;

namespace {

// Serves two lists: in the problem reports networkId is the peer's id, in the new-link reports it
// is "host/client", for example "OWN/PEER".
struct Problem {
    int32_t connectionId;
    std::string networkId;
    bool operator==(const Problem&) const = default;
};

const std::string kPeerAddress = "10.0.0.2";
// The server of a TCP client's link in the tests that let it connect.
const std::string kLinkServer = "127.0.0.9";
// Source port stamped on each command built here. Host entries and log lines made from a command
// therefore show 8050, which cannot be confused with the node's own default port 8001.
constexpr int32_t kPeerPort = 8050;

// An own node (by default "OWN" of type "InternetBuyer", which activates nothing) with one
// connection, number 1, that records what its manager reports.
class Receiver {
public:
    // Sets up identity, application type and handlers before the connection is added, and opens
    // nothing: a test that wants a live link opens it itself. The handlers capture this, so a
    // Receiver has to stay where it was built.
    explicit Receiver(TZMTConnectiontype type = TZMTConnectiontype::ctUDPUnicast, const std::string& ownId = "OWN",
                      int32_t port = 8001, const std::string& ownType = "InternetBuyer")
    {
        manager.LeaveWaitMs = 0;
        manager.SetProtocolstructure(TZMTProtocolstructure::psOvuce);
        manager.SetMessageDelimiter(";");
        manager.MasterNetworkId = ownId;
        // The own node must be recorded under the same id as MasterNetworkId, because RegisterPeer
        // files peers under that id and PeerData reads them back through this entry.
        own = manager.NetworkInfo().Add();
        own->Networkid = ownId;
        own->Applicationtype = ownType;
        // The type starts without connections to activate. Tests that need an activation look the
        // type up by name and add one, so the entry has to exist.
        manager.ApplicationTypes().Add()->Name = ownType;
        manager.OnErrorlog = RecordInto(errors);
        manager.OnProcesseddataLog = RecordInto(processed);
        manager.OnNewUdpunicastConnection = [this](int32_t id, const std::string& host, const std::string& client) {
            newLinks.push_back({id, host + "/" + client});
        };
        // tryAgain is the handler's answer to the manager: false gives the peer up and it is
        // marked dead, true keeps it alive and its missed checks go on counting.
        manager.OnConnectionProblem = [this](int32_t id, const std::string& peer, bool& tryAgain) {
            problems.push_back({id, peer});
            tryAgain = answerTryAgain;
        };
        // Number 1 has to agree with the ConnectionId that Command fills in.
        connection = &AddConnection(1, "General", type, port);
    }

    // Only describes the connection. Its transport stays null until the manager opens it, which
    // tests use to tell an opened connection from one that was merely configured.
    TZMTConnectionInfo& AddConnection(int32_t id, const std::string& name, TZMTConnectiontype type, int32_t port)
    {
        TZMTConnectionInfo& added = *manager.Connections().Add();
        added.SetConnectionID(id);
        added.Name = name;
        added.ConnectionType = type;
        added.NetworkPort = port;
        return added;
    }

    // Builds what the frame reader would deliver, with name, data and addressing already
    // separated. The serial numbers are left at their defaults; a test that depends on them sets
    // them itself.
    static TZMTMessageStruc Command(const std::string& name, const std::string& data,
                                    const std::string& sender = "PEER", const std::string& address = kPeerAddress,
                                    const std::string& client = "OWN")
    {
        TZMTMessageStruc command;
        command.ConnectionId = 1;
        command.MessageName = name;
        command.Data = data;
        command.SenderNetworkId = sender;
        command.ClientNetworkId = client;
        command.Address = address;
        command.Port = kPeerPort;
        return command;
    }

    // Takes the command by value because processing may write into it: an announcement fills in
    // the sender's id. A test that wants to see such a change calls ProcessInternalProtocol itself
    // with its own variable.
    void Receive(TZMTMessageStruc command) { connection->ProcessInternalProtocol(command); }
    // An announcement as the psOvuce reader hands it on: the sender is the id in the data.
    void Announce(const std::string& id, const std::string& address = kPeerAddress, const std::string& client = "OWN")
    {
        Receive(Command("_UCI", id, id, address, client));
    }

    // The type decides what the entry is worth. With a type such as "VEngine" the peer counts as
    // registered by the application; with an empty type it counts as merely recorded from traffic
    // and may not change settings.
    void RegisterPeer(const std::string& id, const std::string& address, const std::string& type = "VEngine")
    {
        manager.NetworkInfo().SetApplicationData(manager.MasterNetworkId, type, id, address, "", 0, 0);
    }

    // The far end of a TCP client's link, registered: the server whose settings the node takes.
    void RegisterLinkServer() { RegisterPeer("SRV", kPeerAddress); }

    // Puts the entry in place without any command, so no application data, client entry or log
    // line comes with it. It starts with one join, so a following announcement of the same id
    // brings the count to 2.
    TZMTRemoteHostInfo& AddHost(const std::string& id, const std::string& address)
    {
        TZMTRemoteHostInfo& host = *connection->RemoteHosts.Add();
        host.RemoteHostNetworkID = id;
        host.RemoteHostAddress = address;
        host.RemoteHostPort = kPeerPort;
        host.JoinCount = 1;
        return host;
    }

    // Returns null when there is no such entry, which tests use to check removal. It looks at
    // connection 1 only; hosts of connections made by JoinConnection are found through those
    // connections.
    TZMTRemoteHostInfo* Host(const std::string& id) const { return connection->RemoteHosts.RemoteHostByNetworkId(id); }
    TZMTApplicationDataInfo* PeerData(const std::string& id) const
    {
        return own->ApplicationData.ApplicationDataById(id);
    }

    // The first call creates the group and later calls add to it, so several definitions share
    // group 0 in the order in which they were added.
    TZMTMessagesCollectionItem& AddDefinition(const std::string& trigger)
    {
        if (manager.MessageGroups().Count() == 0) manager.MessageGroups().Add()->SetName("Group");
        TZMTMessagesCollectionItem& definition = *manager.MessageGroups().GetItem(0)->Messages.Add();
        definition.Setname(trigger);
        definition.Trigger = trigger;
        return definition;
    }

    // The lines that tell of a dropped command name it and its source address.
    bool Dropped(const std::string& command, const std::string& address = kPeerAddress) const
    {
        const std::string marker = command + " from " + address + " ignored: ";
        for (const LogLine& line : errors)
            if (line.text.find(marker) != std::string::npos && line.direction == TZMTDataDirection::ddIntern &&
                line.source == address)
                return true;
        return false;
    }
    // What the protocol itself reported (the sends of a connection never opened report too).
    bool ProtocolReported() const { return ErrorContains("ProcessInternalProtocol"); }
    // Searches all lines recorded so far, so on a node used for several steps a hit may stem from
    // an earlier step.
    bool ErrorContains(const std::string& text) const
    {
        for (const LogLine& line : errors)
            if (line.text.find(text) != std::string::npos) return true;
        return false;
    }

    // Declared before the manager, which holds a plain pointer to it: members are destroyed in
    // reverse order, so the registry outlives its user.
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    TZMTMessageManager manager{registry.get()};
    // This pointer and the next refer to entries held by the manager's collections, so they are of
    // use only as long as the manager and those entries exist.
    TZMTNetworkInfo* own = nullptr;
    TZMTConnectionInfo* connection = nullptr;
    std::vector<LogLine> errors;
    std::vector<LogLine> processed;
    std::vector<Problem> newLinks;
    std::vector<Problem> problems;
    bool answerTryAgain = false;
};

// Gives each TEST_F a new UDP unicast node. Tests that need another connection type build their
// own Receiver in a plain TEST, and these have suite names of their own because GoogleTest does
// not allow both kinds in one suite.
class InternalProtocol : public ::testing::Test {
protected:
    Receiver node;
};

} // namespace

// ---- Who a command is for ----

TEST_F(InternalProtocol, CarriedOutOnlyForTheNodesOfThisConnection)
{
    struct Case {
        const char* destination;
        bool carriedOut;
    };
    // Own nodes are compared exactly, the connection's client entries ignoring case.
    const Case cases[] = {{"ALL", true},   {"OWN", true},       {"own", false},
                          {"relay", true}, {"STRANGER", false}, {"", false}};
    // Stored in capitals while the table asks for "relay", so that case passes only if client
    // entries are compared ignoring case.
    node.connection->ClientConnections.Add()->NetworkID = "RELAY";
    TZMTRemoteHostInfo& host = node.AddHost("PEER", kPeerAddress);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        // The node is shared by all cases, so both marks are set again each time. An answer that
        // is carried out has to clear both; one for another node must leave them as they are.
        host.MissedCheckAlives = 2;
        host.IsDead = true;
        node.Receive(Receiver::Command("_CAR", "PEER", "PEER", kPeerAddress, c.destination));
        EXPECT_EQ(host.MissedCheckAlives == 0 && !host.IsDead, c.carriedOut);
    }
    // A command meant for another node is passed over quietly; it is not an error.
    EXPECT_FALSE(node.ProtocolReported());
}

TEST_F(InternalProtocol, UnknownCommandNamesDoNothing)
{
    // Names must match in full and in case: "_uci" differs only in case, "UCI" lacks the
    // underscore and "_UC" is just the beginning of a known name.
    for (const char* name : {"_XYZ", "_uci", "UCI", "_UC"}) {
        node.Receive(Receiver::Command(name, "PEER"));
        SCOPED_TRACE(name);
        EXPECT_EQ(node.connection->RemoteHosts.Count(), 0);
    }
    EXPECT_FALSE(node.ProtocolReported());
    EXPECT_TRUE(node.processed.empty());
}

// ---- Announcing and leaving ----

TEST_F(InternalProtocol, AnnouncementJoinsThePeerAndLeavingTakesItBack)
{
    // The sender is left empty on purpose. Processing has to take it from the data, and the direct
    // call in place of Receive lets the test see the id written back.
    TZMTMessageStruc announcement = Receiver::Command("_UCI", "PEER", "");
    node.connection->ProcessInternalProtocol(announcement);
    EXPECT_EQ(announcement.SenderNetworkId, "PEER");

    TZMTRemoteHostInfo* host = node.Host("PEER");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->RemoteHostAddress, kPeerAddress);
    EXPECT_EQ(host->RemoteHostPort, kPeerPort);
    EXPECT_EQ(host->JoinCount, 1);
    EXPECT_TRUE(host->IsJoined);
    // The announcement also creates a client entry for the node it was addressed to. That entry
    // carries the peer's address and lists the peer among its joined hosts, with a join count of
    // its own.
    TZMTClientConnectionInfo* entry = node.connection->ClientConnections.ClientByNetworkId("OWN");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->ClientConnectionID, 1);
    EXPECT_EQ(entry->Networkaddress, kPeerAddress);
    ASSERT_NE(entry->JoinedRemoteHosts.RemoteHostByNetworkId("PEER"), nullptr);
    ASSERT_NE(node.PeerData("PEER"), nullptr);
    EXPECT_EQ(node.PeerData("PEER")->IpAddress, kPeerAddress);
    // An announcement records the peer without a type, so announcing oneself does not make one a
    // registered peer.
    EXPECT_EQ(node.PeerData("PEER")->ApplicationType, "");
    EXPECT_EQ(node.processed, (std::vector<LogLine>{{TZMTDataDirection::ddIn, kPeerAddress, kPeerPort, "_UCI;PEER"}}));
    EXPECT_EQ(node.newLinks, (std::vector<Problem>{{1, "OWN/PEER"}}));

    // Announcing again raises both join counts to 2 and adds no second entry. Each announcement
    // needs its own leave before the peer is gone.
    node.Announce("PEER");
    EXPECT_EQ(host->JoinCount, 2);
    EXPECT_EQ(entry->JoinedRemoteHosts.RemoteHostByNetworkId("PEER")->JoinCount, 2);
    EXPECT_EQ(node.connection->ClientConnections.Count(), 1);

    // Serials other than 0 are planted so that their reset by the leave shows.
    host->GlobalSerialnumber = 5;
    node.PeerData("PEER")->SetLastSerial(1, 9);
    node.Receive(Receiver::Command("_UCO", "PEER"));
    // Comparing pointers shows that the entry itself survives the first leave: the count falls
    // from 2 to 1 and nothing is recreated.
    ASSERT_EQ(node.Host("PEER"), host);
    EXPECT_EQ(host->JoinCount, 1);
    EXPECT_EQ(host->GlobalSerialnumber, 0);
    EXPECT_EQ(node.PeerData("PEER")->LastSerial(1), 0);
    EXPECT_EQ(entry->JoinedRemoteHosts.RemoteHostByNetworkId("PEER")->JoinCount, 1);

    // The second leave brings the count from 1 to 0, which removes the host entry and, as no
    // joined host is left in it, the client entry too. The pointers host and entry must not be
    // used from here on.
    node.Receive(Receiver::Command("_UCO", "PEER"));
    EXPECT_EQ(node.Host("PEER"), nullptr);
    EXPECT_EQ(node.connection->ClientConnections.Count(), 0);
    EXPECT_EQ(node.processed.back(), (LogLine{TZMTDataDirection::ddIn, kPeerAddress, kPeerPort, "_UCO;PEER"}));
    EXPECT_FALSE(node.ProtocolReported());
}

TEST_F(InternalProtocol, LeavingOfAnUnknownSenderTakesNothingBack)
{
    // The command's sender is empty as well, so a lookup by that sender could hit this entry. It
    // has to stay, while the command is still logged as processed.
    node.AddHost("", kPeerAddress);
    node.Receive(Receiver::Command("_UCO", "X", ""));
    EXPECT_EQ(node.connection->RemoteHosts.Count(), 1);
    EXPECT_EQ(node.processed.size(), 1u);
}

TEST_F(InternalProtocol, AnnouncementStartsTheSerialsOfItsAddressAgain)
{
    // "A" shares the announcing peer's address and "B" does not. The restart goes by address, so
    // A's serial falls from 7 to 0 although PEER announced, and B keeps 9.
    node.AddHost("A", kPeerAddress).GlobalSerialnumber = 7;
    node.AddHost("B", "10.0.0.3").GlobalSerialnumber = 9;
    node.RegisterPeer("PEER", kPeerAddress);
    TZMTApplicationDataInfo& peer = *node.PeerData("PEER");
    peer.SetLastSerial(1, 40);
    // Puts one number into the record of received serials, so the test can see that the record is
    // emptied along with the last serial.
    TZMTMessageStruc received;
    received.GlobalSerialnumber = 40;
    peer.lastGlobalSerialnumbers.AddReceivedSerial(received);

    node.Announce("PEER");
    EXPECT_EQ(node.Host("A")->GlobalSerialnumber, 0);
    EXPECT_EQ(node.Host("B")->GlobalSerialnumber, 9);
    EXPECT_EQ(peer.LastSerial(1), 0);
    EXPECT_EQ(peer.lastGlobalSerialnumbers.Count(), 0);
    // An announcement of a peer that is already registered keeps the registered type; it does not
    // turn the entry into one recorded from traffic.
    EXPECT_EQ(peer.ApplicationType, "VEngine");
}

TEST(InternalProtocolTcpServer, AnnouncementFollowsThePeersNewSocket)
{
    Receiver node(TZMTConnectiontype::ctTCPServer);
    TZMTRemoteHostInfo& host = node.AddHost("PEER", kPeerAddress);
    host.RemoteHostPort = 4000;
    TZMTClientConnectionInfo& socket = *node.connection->TcpClients.Add();
    socket.Networkaddress = kPeerAddress;
    socket.NetworkPort = kPeerPort;
    socket.NetworkID = kPeerAddress + "_" + std::to_string(kPeerPort);

    node.Announce("PEER");
    EXPECT_EQ(socket.NetworkID, "PEER");
    EXPECT_EQ(host.RemoteHostPort, kPeerPort);
    // The port before the change, 4000, is kept beside the new one, 8050. The join count reads 2
    // because AddHost already set one join.
    EXPECT_EQ(host.OldRemoteHostPort, 4000);
    EXPECT_EQ(host.JoinCount, 2);
}

// ---- Announcements that are dropped, and the limits on what announcements create ----

TEST(InternalProtocolDrops, AnnouncementsThatWouldTakeOverOrOverfillAreDropped)
{
    // Each case prepares one obstacle and names the reason the log must give, so an announcement
    // dropped for a different reason fails the test.
    struct Case {
        const char* name;
        std::function<void(Receiver&)> setUp;
        std::string announced;
        std::string address;
        std::string client;
        std::string reason;
    };
    // The number in this text has to agree with the limit set in the loop below.
    const std::string tooMany = "more than 2 peers";
    const Case cases[] = {
        {"no network id", [](Receiver&) {}, "", kPeerAddress, "OWN", "names no node"},
        {"registered peer from elsewhere", [](Receiver& n) { n.RegisterPeer("NEW", "10.0.0.1"); }, "NEW", kPeerAddress,
         "OWN", "\"NEW\" is registered at another address"},
        {"remote hosts full",
         [](Receiver& n) {
             // Two peers at different addresses use up the limit of 2, so NEW at a third address
             // would need a third remote host.
             n.Announce("P1");
             n.Announce("P2", "10.0.0.3");
         },
         "NEW", "10.0.0.4", "OWN", tooMany},
        {"application data full",
         [](Receiver& n) {
             // Registering fills the application data alone. The remote hosts are still empty, so
             // the drop can only come from the limit on application data.
             n.RegisterPeer("R1", "10.0.1.1");
             n.RegisterPeer("R2", "10.0.1.2");
         },
         "NEW", kPeerAddress, "OWN", tooMany},
        {"client entries full",
         [](Receiver& n) {
             // Both places are taken by entries for other ids, while remote hosts and application
             // data are still empty.
             n.connection->ClientConnections.Add()->NetworkID = "X";
             n.connection->ClientConnections.Add()->NetworkID = "Y";
         },
         "NEW", kPeerAddress, "ALL", tooMany},
        {"joined hosts full",
         [](Receiver& n) {
             // The entry for OWN exists already, so no new client entry is needed; only the list
             // of joined hosts inside it is full.
             TZMTClientConnectionInfo& entry = *n.connection->ClientConnections.Add();
             entry.NetworkID = "OWN";
             entry.JoinedRemoteHosts.Add()->RemoteHostNetworkID = "J1";
             entry.JoinedRemoteHosts.Add()->RemoteHostNetworkID = "J2";
         },
         "NEW", kPeerAddress, "OWN", tooMany},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Receiver node;
        // Has to be set before setUp runs, because some set-ups use announcements that must pass
        // under the same limit.
        node.manager.MaxAnnouncedPeers = 2;
        c.setUp(node);
        // The counts are taken after the set-up, so the comparison shows what the announcement
        // alone did. A dropped one must not leave a half-made peer behind, such as a remote host
        // without application data.
        const int hosts = node.connection->RemoteHosts.Count();
        const int peers = node.own->ApplicationData.Count();
        const auto processed = node.processed.size();
        const auto newLinks = node.newLinks.size();
        node.Announce(c.announced, c.address, c.client);
        EXPECT_TRUE(node.Dropped("_UCI", c.address));
        EXPECT_TRUE(node.ErrorContains(c.reason));
        EXPECT_EQ(node.connection->RemoteHosts.Count(), hosts);
        EXPECT_EQ(node.own->ApplicationData.Count(), peers);
        EXPECT_EQ(node.processed.size(), processed);
        EXPECT_EQ(node.newLinks.size(), newLinks);
    }
}

TEST_F(InternalProtocol, KnownPeersStillAnnounceAtTheLimit)
{
    node.manager.MaxAnnouncedPeers = 2;
    node.Announce("P1");
    node.Announce("P2", "10.0.0.3");
    // P1 already has its entries, so nothing new is created and the limit of 2 does not stop it:
    // its join count rises to 2.
    node.Announce("P1");
    EXPECT_EQ(node.Host("P1")->JoinCount, 2);
    // SRV is registered at the very address it announces from, yet it has no remote host entry.
    // That would be the third one, so registration does not lift the limit.
    node.RegisterPeer("SRV", "10.0.0.1");
    node.Announce("SRV", "10.0.0.1");
    EXPECT_TRUE(node.Dropped("_UCI", "10.0.0.1"));
    EXPECT_EQ(node.Host("SRV"), nullptr);
}

TEST_F(InternalProtocol, LocationsAndCheckAliveAnswersAreLimitedToo)
{
    node.manager.MaxAnnouncedPeers = 2;
    node.manager.GatewaySettings().IsGateway = true;
    // The first two locations fill the limit of 2 and the third is dropped with a report. The node
    // has to be a gateway for this, as others do not record locations at all.
    for (const char* location : {"L1", "L2", "L3"})
        node.Receive(Receiver::Command("_GCI", std::string(location) + ";1"));
    EXPECT_EQ(node.manager.Locations().Count(), 2);
    EXPECT_TRUE(node.Dropped("_GCI"));

    node.AddHost("H1", "10.0.0.5");
    node.AddHost("H2", "10.0.0.6");
    // The check-alive names OWN, which has no host entry on this connection. With H1 and H2 in
    // place, an entry for it would be a third.
    node.Receive(Receiver::Command("_CA", "OWN;1000", "STRANGER"));
    EXPECT_TRUE(node.Dropped("_CA"));
    EXPECT_EQ(node.connection->RemoteHosts.Count(), 2);
}

// ---- Commands that change this node: only from a peer this node chose ----

TEST(InternalProtocolSafety, SettingsCommandsComeOnlyFromAChosenPeer)
{
    // One sender with its standing. An empty sender id means that the peer has to be found from
    // the link and the source address.
    struct Trust {
        const char* name;
        TZMTConnectiontype type;
        std::function<void(Receiver&)> setUp;
        std::string sender;
        std::string address;
        bool chosen;
        bool registered;
    };
    const auto registered = [](Receiver& n) { n.RegisterPeer("SRV", "10.0.0.1"); };
    // Sending the announcement is what counts here. A host entry alone is not enough, as the peer
    // that announced itself has one too and is still refused.
    const auto announcedTo = [](Receiver& n) {
        n.AddHost("SRV", "10.0.0.1");
        n.connection->SendUCI("SRV");
    };
    // A confirmation scans the connections, which connects the TCP client: its server is local.
    const auto registeredServer = [](Receiver& n) { n.RegisterPeer("SRV", kLinkServer); };
    // The address belongs to the case: the same announcement does not cover a command that comes
    // from 127.0.0.66.
    const auto announcedOnLink = [](Receiver& n) {
        n.connection->NetworkAddress = kLinkServer;
        n.connection->SendUCIOnConnect("OWN");
    };
    // The link names its far end; the server, registered at the same address, is not that node.
    const auto openedToGateway = [](Receiver& n) {
        // SRV and GW share one address, so the address alone cannot tell who is at the far end;
        // HostNetworkId settles it. GW is registered, so both kinds of command are allowed.
        n.RegisterPeer("SRV", kLinkServer);
        n.RegisterPeer("GW", kLinkServer, "GEngine");
        n.connection->HostNetworkId = "GW";
    };
    // The opposite of the shared-address case: the link names a node that was never registered.
    // The registered SRV at the same address must not lend it its rights, so it may change
    // settings but not configure the node.
    const auto openedToStranger = [](Receiver& n) {
        n.RegisterPeer("SRV", kLinkServer);
        n.connection->HostNetworkId = "STRANGER";
        n.connection->NetworkAddress = kLinkServer;
        n.connection->SendUCIOnConnect("OWN");
    };
    const TZMTConnectiontype udp = TZMTConnectiontype::ctUDPUnicast;
    const TZMTConnectiontype tcpClient = TZMTConnectiontype::ctTCPClient;
    // Chosen: carries out the commands that change the node's settings; registered: also those
    // that configure the node, which only a peer the application registered may give.
    const Trust trusts[] = {
        {"registered peer at its address", udp, registered, "SRV", "10.0.0.1", true, true},
        {"registered peer from elsewhere", udp, registered, "SRV", "10.0.0.66", false, false},
        {"peer recorded from traffic", udp, [](Receiver& n) { n.RegisterPeer("SRV", "10.0.0.1", ""); }, "SRV",
         "10.0.0.1", false, false},
        {"peer that announced itself", udp, [](Receiver& n) { n.Announce("SRV", "10.0.0.1"); }, "SRV", "10.0.0.1",
         false, false},
        {"peer this node announced itself to", udp, announcedTo, "SRV", "10.0.0.1", true, false},
        {"that peer from elsewhere", udp, announcedTo, "SRV", "10.0.0.66", false, false},
        {"unknown sender", udp, [](Receiver&) {}, "", "10.0.0.1", false, false},
        {"stranger on a TCP server", TZMTConnectiontype::ctTCPServer, [](Receiver&) {}, "SRV", "10.0.0.1", false,
         false},
        {"the server of a TCP client, registered", tcpClient, registeredServer, "", kLinkServer, true, true},
        {"the server a TCP client announced itself to", tcpClient, announcedOnLink, "", kLinkServer, true, false},
        {"whatever answers a TCP client", tcpClient, [](Receiver&) {}, "", kLinkServer, false, false},
        {"a TCP client's link to an unregistered host", tcpClient, registeredServer, "", "127.0.0.66", false, false},
        {"a TCP client's announcement to another host", tcpClient, announcedOnLink, "", "127.0.0.66", false, false},
        {"a TCP client opened to a registered peer at a shared address", tcpClient, openedToGateway, "", kLinkServer,
         true, true},
        {"a TCP client opened to a node never registered", tcpClient, openedToStranger, "", kLinkServer, true, false},
    };
    // carriedOut looks for the command's effect on the node, not for a log line, so a command that
    // is reported as dropped but applied all the same is caught.
    struct Command {
        const char* name;
        std::string data;
        std::function<bool(Receiver&)> carriedOut;
        bool configures = false;
    };
    // The fields of the table are written as separate literals because a \x escape takes in all
    // hexadecimal digits that follow it: "\xC9" directly followed by 3 would be read as one longer
    // escape.
    const Command commands[] = {
        {"_UCC", "7;", [](Receiver& n) { return n.connection->OwnClientConnectionId == 7; }},
        {"_CPI", "Target;9000",
         [](Receiver& n) { return n.manager.Connections().ConnectionByName("Target")->NetworkPort == 9000; }, true},
        {"_CMI",
         "Li\xC9"
         "3\xC9"
         "1\xC9"
         "2\xC9"
         "50\xC9"
         "5\xC9"
         "2\xC9"
         "700\xC9\r\n",
         [](Receiver& n) {
             // The second field of the line is the level code, and 3 stands for clSerialized. The
             // definition "Li" has to exist beforehand, since the table only changes definitions
             // the node already has.
             return n.manager.MessageGroups().MessageByTrigger("Li")->CertifiedMessagingSettings.CertificationLevel ==
                    TZMTCertificationLevel::clSerialized;
         },
         true},
        // The node sits at another location without a gateway: the join reports that.
        {"_ACI", "4;2;10.9.9.9;8100;7;NODE;F",
         [](Receiver& n) { return n.ErrorContains("Can't connect to NODE Gateway not set !"); }},
    };
    // Every command is tried with every sender, each time on a new node, because a command that
    // passes changes the node and would colour the next result.
    for (const Command& command : commands)
        for (const Trust& trust : trusts) {
            SCOPED_TRACE(std::string(command.name) + ", " + trust.name);
            Receiver node(trust.type);
            // "Target" starts at port 1 so that the change to 9000 shows. It is there for all
            // commands, as the port check reads the connection without testing for null.
            node.AddConnection(2, "Target", TZMTConnectiontype::ctTCPClient, 1);
            node.AddDefinition("Li");
            trust.setUp(node);
            node.Receive(Receiver::Command(command.name, command.data, trust.sender, trust.address));
            // For example, a peer this node announced itself to is chosen but not registered:
            // "_UCC" and "_ACI" pass, while "_CPI" and "_CMI" are dropped.
            const bool allowed = command.configures ? trust.registered : trust.chosen;
            EXPECT_EQ(command.carriedOut(node), allowed);
            // A refusal must also be reported, and a command that was allowed must not be. Silent
            // refusals fail here.
            EXPECT_EQ(node.Dropped(command.name, trust.address), !allowed);
        }
}

// ---- Confirmation and the announcement senders ----

TEST(InternalProtocolConfirm, ConfirmationSetsTheOwnAddressAndStopsTheRetry)
{
    Receiver node(TZMTConnectiontype::ctTCPClient);
    node.connection->ConnectionTimeout = 5000;
    node.connection->NetworkAddress = kLinkServer;
    // Announcing starts the retry timer with ConnectionTimeout as its interval, so the timeout has
    // to be set before.
    node.connection->SendUCI("SRV");
    ASSERT_TRUE(node.connection->RetryTimerObject().Enabled());
    EXPECT_EQ(node.connection->RetryTimerObject().Interval(), 5000);

    // The data is the number the server gave this client, then the client's address as the server
    // sees it. The address goes to the manager and the connection alike. The sender is empty and
    // nobody is registered, so the new link is reported as "OWN/".
    node.Receive(Receiver::Command("_UCC", "7;10.1.2.3", "", kLinkServer));
    EXPECT_EQ(node.connection->OwnClientConnectionId, 7);
    EXPECT_EQ(node.manager.NetworkInterface(), "10.1.2.3");
    EXPECT_EQ(node.connection->NetworkInterface, "10.1.2.3");
    EXPECT_FALSE(node.connection->RetryTimerObject().Enabled());
    EXPECT_EQ(node.newLinks, (std::vector<Problem>{{1, "OWN/"}}));

    node.Receive(Receiver::Command("_UCC", "x;10.1.2.4", "", kLinkServer));
    EXPECT_EQ(node.connection->OwnClientConnectionId, 7);
    EXPECT_EQ(node.manager.NetworkInterface(), "10.1.2.3");
    EXPECT_TRUE(node.ErrorContains("'x' is not a valid integer value Module : ZMTMessageManager!  //  Procedure : "
                                   "TZMTConnectionInfo.ProcessInternalProtocol"));
}

TEST_F(InternalProtocol, AnnouncementSendersResetSerialsAndRunTheRetryTimer)
{
    struct Case {
        const char* name;
        std::function<void(TZMTConnectionInfo&)> send;
        bool hostSerialReset;
        bool retryBefore;
        bool retryAfter;
    };
    // The three senders differ in two ways: SendUCIOnConnect leaves the host's serial alone and
    // stops the timer, SendUCI resets the serial and starts the timer, and SendUCO resets the
    // serial and leaves the timer as it was.
    const Case cases[] = {
        {"SendUCI", [](TZMTConnectionInfo& c) { c.SendUCI("SRV"); }, true, false, true},
        {"SendUCIOnConnect", [](TZMTConnectionInfo& c) { c.SendUCIOnConnect("SRV"); }, false, true, false},
        {"SendUCO, timer off", [](TZMTConnectionInfo& c) { c.SendUCO("SRV"); }, true, false, false},
        {"SendUCO, timer on", [](TZMTConnectionInfo& c) { c.SendUCO("SRV"); }, true, true, true},
    };
    TZMTRemoteHostInfo& host = node.AddHost("SRV", "10.0.0.1");
    node.RegisterPeer("SRV", "10.0.0.1");
    TZMTApplicationDataInfo& peer = *node.PeerData("SRV");
    platform::ZMTTimer& retry = node.connection->RetryTimerObject();
    node.connection->ConnectionTimeout = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Serials and timer are set anew for each case, so the cases can share one node and do not
        // depend on their order.
        host.GlobalSerialnumber = 12;
        peer.SetLastSerial(1, 30);
        retry.SetEnabled(c.retryBefore);
        c.send(*node.connection);
        EXPECT_EQ(host.GlobalSerialnumber == 0, c.hostSerialReset);
        // Unlike the host's serial, the peer's last serial on this connection is started again by
        // each of the senders.
        EXPECT_EQ(peer.LastSerial(1), 0);
        EXPECT_EQ(retry.Enabled(), c.retryAfter);
    }
    EXPECT_EQ(retry.Interval(), 5000);
}

// ---- Check-alives ----

TEST_F(InternalProtocol, CheckAliveArmsTheAnswerTimerOfTheNamedHost)
{
    struct Case {
        const char* name;
        std::string data;
        bool dead;
        bool armed;
        int interval;
        bool error;
    };
    // The timer waits three of the announced intervals: 40 gives 120. Three times the largest
    // 32-bit value does not fit an int, so the result is held at the highest int and does not wrap
    // to a negative one.
    const int highest = std::numeric_limits<int>::max();
    // An untouched answer timer keeps its first interval of 10 ms.
    const Case cases[] = {
        {"interval 40", "PEER;40", false, true, 120, false},
        {"name in other case", "peer;40", false, true, 120, false},
        {"interval 0", "PEER;0", false, false, 0, false},
        {"dead host", "PEER;40", true, false, 10, false},
        {"largest interval", "PEER;" + std::to_string(std::numeric_limits<int32_t>::max()), false, true, highest,
         false},
        {"negative interval", "PEER;-1", false, false, 10, true},
        {"interval not a number", "PEER;x", false, false, 10, true},
        {"unknown addressee", "NOBODY;40", false, false, 10, false},
    };
    // An interval of 0 is stored but arms nothing. A negative or unreadable one is reported and
    // leaves the timer at its first 10 ms, and an addressee without an entry is ignored without a
    // report.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Receiver fresh;
        TZMTRemoteHostInfo& host = fresh.AddHost("PEER", kPeerAddress);
        host.IsDead = c.dead;
        fresh.Receive(Receiver::Command("_CA", c.data));
        EXPECT_EQ(host.AnswerTimer().Enabled(), c.armed);
        EXPECT_EQ(host.AnswerTimer().Interval(), c.interval);
        EXPECT_EQ(fresh.ProtocolReported(), c.error);
    }
}

TEST_F(InternalProtocol, PeerThatStopsCheckingIsAskedAbout)
{
    TZMTRemoteHostInfo& host = node.AddHost("PEER", kPeerAddress);
    // An interval of 5 arms the timer for 15 ms. No second check arrives to restart it, so it runs
    // out once events are processed, and the default answer gives the peer up.
    node.Receive(Receiver::Command("_CA", "PEER;5"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !node.problems.empty(); }));
    EXPECT_EQ(node.problems, (std::vector<Problem>{{1, "PEER"}}));
    EXPECT_TRUE(host.IsDead);
}

TEST_F(InternalProtocol, CheckAliveTicksCountMissedAnswers)
{
    struct Case {
        bool tryAgain;
        std::vector<int32_t> missedAfterTicks;
        bool deadAtEnd;
    };
    // The problem is asked about at the fourth tick after the last answer, and only then.
    const Case cases[] = {{false, {1, 2, 3, 3, 3, 3}, true}, {true, {1, 2, 3, 4, 5, 6}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tryAgain ? "try again" : "give up");
        Receiver fresh;
        fresh.answerTryAgain = c.tryAgain;
        TZMTRemoteHostInfo& peer = fresh.AddHost("PEER", kPeerAddress);
        // Only joined hosts are checked. IDLE is left unjoined and must still show 0 missed checks
        // after all ticks.
        peer.IsJoined = true;
        TZMTRemoteHostInfo& idle = fresh.AddHost("IDLE", "10.0.0.9");
        std::vector<int32_t> missed;
        for (size_t tick = 0; tick < c.missedAfterTicks.size(); ++tick) {
            fresh.connection->CheckAliveTimer();
            missed.push_back(peer.MissedCheckAlives);
        }
        EXPECT_EQ(missed, c.missedAfterTicks);
        // One entry after six ticks: even when the answer was to try again, the ticks after the
        // fourth do not repeat the question.
        EXPECT_EQ(fresh.problems, (std::vector<Problem>{{1, "PEER"}}));
        EXPECT_EQ(peer.IsDead, c.deadAtEnd);
        EXPECT_EQ(idle.MissedCheckAlives, 0);

        // The answer names the peer in lower case and still finds it. It clears the count and the
        // dead mark, whichever way the question was answered.
        fresh.Receive(Receiver::Command("_CAR", "peer"));
        EXPECT_EQ(peer.MissedCheckAlives, 0);
        EXPECT_FALSE(peer.IsDead);
        // Counting starts from 0 again after the answer, so it takes four more ticks until the
        // second question.
        for (int tick = 0; tick < 4; ++tick) fresh.connection->CheckAliveTimer();
        EXPECT_EQ(fresh.problems.size(), 2u);
    }
}

// ---- A controller's settings ----

TEST(InternalProtocolController, PortRetargetsTheNamedConnection)
{
    struct Case {
        const char* name;
        std::string data;
        bool activated;
        int32_t portAfter;
        bool opened;
        bool error;
    };
    const Case cases[] = {
        {"no such connection", "Nosuch;9000", false, 1, false, false},
        {"name in other case, not activated", "target;9000", false, 9000, false, false},
        {"activated by the own type", "Target;9000", true, 9000, true, false},
        {"port not a number", "Target;x", true, 1, false, true},
        {"port out of range", "Target;70000", true, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Receiver node(TZMTConnectiontype::ctTCPClient);
        node.RegisterLinkServer();
        TZMTConnectionInfo& target = node.AddConnection(2, "Target", TZMTConnectiontype::ctTCPClient, 1);
        // Activation by the own application type decides whether the connection is opened after
        // its port has changed; without it only the number is stored.
        if (c.activated)
            node.manager.ApplicationTypes()
                .AppTypeByName("InternetBuyer")
                ->ActivateTheseConnections.Add()
                ->connectionName = "Target";
        // The sender is empty, so the server is recognised by the source address under which
        // RegisterLinkServer recorded it.
        node.Receive(Receiver::Command("_CPI", c.data, ""));
        EXPECT_EQ(target.NetworkPort, c.portAfter);
        // A name without a connection is ignored without a report. A port that is no number, or
        // one above 65535 such as 70000, is reported, keeps port 1 and does not open the
        // connection even though it is activated.
        EXPECT_EQ(target.Transport() != nullptr, c.opened);
        EXPECT_EQ(node.ProtocolReported(), c.error);
    }
}

TEST(InternalProtocolController, MessageSettingsAreAppliedLineByLine)
{
    Receiver node(TZMTConnectiontype::ctTCPClient);
    node.RegisterLinkServer();
    TZMTCertifiedMessagingSettings& li = node.AddDefinition("Li").CertifiedMessagingSettings;
    TZMTCertifiedMessagingSettings& ka = node.AddDefinition("Ka").CertifiedMessagingSettings;
    // Starts at the opposite of what the table says, so that clnone and the cleared flag are
    // visibly taken from the table and are not just defaults.
    li.IsCertified = true;
    li.CertificationLevel = TZMTCertificationLevel::clSerializedwithAck;
    // The last line ends in LF alone, as a table does after a TCP link has taken its CRs.
    const std::string table = std::string("Li\xC9"
                                          "1\xC9"
                                          "0\xC9"
                                          "3\xC9"
                                          "10\xC9"
                                          "4\xC9"
                                          "3\xC9"
                                          "900\xC9\r\n") +
                              "Xx\xC9"
                              "5\xC9"
                              "1\xC9"
                              "0\xC9"
                              "0\xC9"
                              "0\xC9"
                              "1\xC9"
                              "0\xC9\r\n" +
                              "Ka\xC9"
                              "5\xC9"
                              "1\xC9"
                              "9\xC9"
                              "20\xC9"
                              "6\xC9"
                              "2\xC9"
                              "300\xC9\n";
    // The fields after the trigger are level, certified flag, priority, capacity, delta, capacity
    // type and lifetime. Li's 1, 0, 3, 10, 4, 3, 900 thus means clnone, not certified, priority 3,
    // capacity 10 growing by 4, ctDeleteNew and 900. The line for Xx has no definition here and is
    // skipped, and Ka after it is still applied.
    node.Receive(Receiver::Command("_CMI", table, ""));
    EXPECT_EQ(li.CertificationLevel, TZMTCertificationLevel::clnone);
    EXPECT_FALSE(li.IsCertified);
    EXPECT_EQ(li.Priority, 3);
    EXPECT_EQ(li.QueueCapacity(), 10);
    EXPECT_EQ(li.QueueCapacityDelta, 4);
    EXPECT_EQ(li.QueueCapacityType, TZMTQueueCapacityType::ctDeleteNew);
    EXPECT_EQ(li.TTL, 900);
    EXPECT_EQ(ka.CertificationLevel, TZMTCertificationLevel::clSerializedwithAck);
    EXPECT_TRUE(ka.IsCertified);
    EXPECT_EQ(ka.QueueCapacityType, TZMTQueueCapacityType::ctDeleteLast);
    EXPECT_EQ(ka.TTL, 300);
    EXPECT_FALSE(node.ProtocolReported());
}

TEST(InternalProtocolController, BadFieldEndsTheTableAndKeepsTheLinesBefore)
{
    // Each bad line breaks one rule: a field that is no number, a level or capacity type code
    // outside its range, or a line that ends too early.
    struct Case {
        const char* name;
        std::string badLine;
    };
    const Case cases[] = {
        {"not a number", "Ka\xC9"
                         "1\xC9"
                         "0\xC9"
                         "x\xC9"
                         "1\xC9"
                         "1\xC9"
                         "1\xC9"
                         "1\xC9\r\n"},
        {"level code out of range", "Ka\xC9"
                                    "6\xC9"
                                    "0\xC9"
                                    "1\xC9"
                                    "1\xC9"
                                    "1\xC9"
                                    "1\xC9"
                                    "1\xC9\r\n"},
        {"capacity type code 0", "Ka\xC9"
                                 "1\xC9"
                                 "0\xC9"
                                 "1\xC9"
                                 "1\xC9"
                                 "1\xC9"
                                 "0\xC9"
                                 "1\xC9\r\n"},
        {"missing fields", "Ka\xC9"
                           "1\xC9\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Receiver node(TZMTConnectiontype::ctTCPClient);
        node.RegisterLinkServer();
        TZMTCertifiedMessagingSettings& li = node.AddDefinition("Li").CertifiedMessagingSettings;
        TZMTCertifiedMessagingSettings& ka = node.AddDefinition("Ka").CertifiedMessagingSettings;
        TZMTCertifiedMessagingSettings& zz = node.AddDefinition("Zz").CertifiedMessagingSettings;
        // The bad line stands between two good ones, which shows both halves of the rule: what
        // came before stays applied and what follows is not read.
        const std::string table = std::string("Li\xC9"
                                              "2\xC9"
                                              "1\xC9"
                                              "0\xC9"
                                              "5\xC9"
                                              "1\xC9"
                                              "1\xC9"
                                              "50\xC9\r\n") +
                                  c.badLine +
                                  "Zz\xC9"
                                  "2\xC9"
                                  "1\xC9"
                                  "0\xC9"
                                  "5\xC9"
                                  "1\xC9"
                                  "1\xC9"
                                  "50\xC9\r\n";
        node.Receive(Receiver::Command("_CMI", table, ""));
        EXPECT_EQ(li.TTL, 50);
        // 200 is the lifetime a definition starts with, so it marks a definition the table has not
        // reached. The good lines would have set 50.
        EXPECT_EQ(ka.TTL, 200);
        EXPECT_EQ(ka.CertificationLevel, TZMTCertificationLevel::clnone);
        EXPECT_EQ(zz.TTL, 200);
        EXPECT_TRUE(node.ProtocolReported());
    }
}

// ---- Acknowledgements and the gateway commands ----

TEST_F(InternalProtocol, AcknowledgementTakesTheNamedEntryOffTheQueue)
{
    TZMTCMsgQueueCollection& queue = node.AddDefinition("Bid").CertifiedMessagingSettings.Queue();
    // Both entries differ only in their serial, 5 and 6, so the acknowledgement has to use it to
    // pick the right one.
    for (int32_t serial : {5, 6}) {
        TZMTMessageStruc sent = Receiver::Command("Bid", "1;", "OWN");
        sent.ClientNetworkId = "PEER";
        sent.GlobalSerialnumber = serial;
        sent.MessageSerialnumber = 2;
        queue.AddMessage(sent, false);
    }
    struct Case {
        std::string data;
        int left;
    };
    // The cases run on one queue and build on each other. An unknown trigger, an id in other case
    // and an unreadable serial leave both entries; only the last one, which matches in full,
    // removes serial 5.
    const Case cases[] = {{"Nope;PEER;5;2", 2}, {"Bid;peer;5;2", 2}, {"Bid;PEER;x;2", 2}, {"Bid;PEER;5;2", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        node.Receive(Receiver::Command("_ACK", c.data));
        EXPECT_EQ(queue.Count(), c.left);
    }
    ASSERT_EQ(queue.Count(), 1);
    EXPECT_EQ(queue.GetItem(0)->queuedMessage.GlobalSerialnumber, 6);
}

TEST_F(InternalProtocol, ConfirmedGatewayConnectionLearnsItsRemoteNumber)
{
    TZMTConnectionInfo& asked = node.AddConnection(3, "Routed", TZMTConnectiontype::ctUDPUnicast, 8003);
    // The data is the number of a connection on this node, then the number the far side gave it.
    // There is no connection 9, so nothing happens and the third connection keeps its initial -1.
    node.Receive(Receiver::Command("_ACC", "9;12"));
    EXPECT_EQ(asked.RemoteConnectionId, -1);
    node.Receive(Receiver::Command("_ACC", "3;12"));
    EXPECT_EQ(asked.RemoteConnectionId, 12);
    // An unreadable number is reported and does not overwrite the 12 learned before.
    node.Receive(Receiver::Command("_ACC", "3;x"));
    EXPECT_EQ(asked.RemoteConnectionId, 12);
    EXPECT_TRUE(node.ErrorContains("'x' is not a valid integer value"));
}

TEST_F(InternalProtocol, GatewayFollowsLocationsAndWhatIsReachedThroughThem)
{
    TZMTLocationCollection& locations = node.manager.Locations();
    node.Receive(Receiver::Command("_GCI", "L1;5", "G1"));
    EXPECT_EQ(locations.Count(), 0) << "only a gateway records locations";

    TZMTGatewaySettings& gateway = node.manager.GatewaySettings();
    gateway.IsGateway = true;
    node.Receive(Receiver::Command("_GCI", "L1;5", "G1"));
    node.Receive(Receiver::Command("_GCI", "L2;6", "L1"));
    node.Receive(Receiver::Command("_GCI", "L3;7", "L1"));
    // "l1" is the same location as "L1" when case is ignored, so its entry is updated with the new
    // number and sender and the count stays at 3.
    node.Receive(Receiver::Command("_GCI", "l1;8", "G2"));
    ASSERT_EQ(locations.Count(), 3);
    const TZMTLocationInfo& first = *locations.GetItem(0);
    EXPECT_EQ(first.LastNetworkid, "l1");
    EXPECT_EQ(first.LastLocationid, 8);
    EXPECT_EQ(first.FirstNetworkid, "G2");
    EXPECT_EQ(first.FirstLocationid, 8);

    node.Receive(Receiver::Command("_GCO", "L1;8", "G2"));
    EXPECT_EQ(locations.Count(), 3) << "a location is dropped only by a gateway with a gateway connection";
    gateway.Gatewayconnectionid = 1;
    // A location that was never recorded has nothing to drop, so the list is unchanged.
    node.Receive(Receiver::Command("_GCO", "L9;1", "G2"));
    EXPECT_EQ(locations.Count(), 3);
    // L4 came from G3 and has nothing to do with L1. L2 and L3 were reported by L1, so when L1
    // goes they go with it, and of the four locations only L4 is left.
    node.Receive(Receiver::Command("_GCI", "L4;9", "G3"));
    node.Receive(Receiver::Command("_GCO", "L1;8", "G2"));
    ASSERT_EQ(locations.Count(), 1);
    EXPECT_EQ(locations.GetItem(0)->LastNetworkid, "L4");
}

TEST_F(InternalProtocol, ReportsOfOtherProgramsAreOnlyLogged)
{
    for (const char* name : {"_RSD", "_RMM", "_RMO", "_RMT", "_RSM", "_IER"}) {
        SCOPED_TRACE(name);
        // The comparison below is with the whole list, so the line of the previous name has to be
        // removed first.
        node.errors.clear();
        node.Receive(Receiver::Command(name, "disk full;3"));
        EXPECT_EQ(node.errors, (std::vector<LogLine>{{TZMTDataDirection::ddIntern, kPeerAddress, kPeerPort,
                                                      std::string(name) + ":disk full;3"}}));
    }
    EXPECT_EQ(node.connection->RemoteHosts.Count(), 0);
}

TEST(InternalProtocolRobustness, MalformedDataNeverBreaksACommand)
{
    const char* names[] = {"_UCI", "_UCC", "_UCO", "_CA",  "_CAR", "_CPI", "_CMI", "_ACK", "_ACI", "_ACC",
                           "_ACO", "_GCI", "_GCO", "_RSD", "_RMM", "_RMO", "_RMT", "_RSM", "_IER"};
    // The data covers empty fields, separators only, too few fields, numbers beyond 32 bits,
    // negative numbers and plain text. The last one is built with its length of 5, because it
    // starts with a zero byte at which a C string would end.
    const std::string data[] = {"",
                                ";",
                                ";;;;;;;;",
                                "\xC9\r\n\n\r\xC9",
                                "99999999999;99999999999;99999999999",
                                "-5;-5;-5;-5;-5;-5;-5;-5",
                                "x;y;z;w;v;u;t",
                                std::string("\0\x10\x03;\0", 5)};
    // A TCP client trusts its server, so every command is carried out as far as its data allows.
    Receiver node(TZMTConnectiontype::ctTCPClient);
    // Both gateway settings are needed so that the commands for recording and dropping locations
    // get past their first checks.
    node.manager.GatewaySettings().IsGateway = true;
    node.manager.GatewaySettings().Gatewayconnectionid = 1;
    node.AddDefinition("Li");
    // All commands run on the same node, so whatever one of them leaves behind is there for the
    // next.
    for (const char* name : names)
        for (const std::string& d : data) {
            SCOPED_TRACE(std::string(name) + " " + PrintableText(d));
            node.Receive(Receiver::Command(name, d, "PEER"));
            // The tick walks the hosts that the command may have created, so an entry left in a
            // bad state shows up right here.
            node.connection->CheckAliveTimer();
        }
    // None of the malformed commands may add or remove a connection.
    EXPECT_EQ(node.manager.Connections().Count(), 1);
}

// ---- Joining a connection ----

TEST(InternalProtocolJoin, DirectOrThroughTheGatewayWithItsResult)
{
    // Zero and MinusOne are both failures but are returned differently: a missing gateway gives 0
    // when the refusal can be logged and -1 when no handler is set.
    enum class Result { Reused, NewConnection, Zero, MinusOne };
    struct Case {
        const char* name;
        TZMTConnectiontype type;
        int32_t port;
        bool canMultiCast;
        int32_t location;
        std::string gatewayId;
        int32_t gatewayConnection;
        bool handler;
        Result result;
        std::string logged;
    };
    const TZMTConnectiontype udp = TZMTConnectiontype::ctUDPUnicast;
    const TZMTConnectiontype mc = TZMTConnectiontype::ctMultiCast;
    // The first case is reused although it names another location, because port 8001 and the type
    // match connection 1. The others ask for port 0, so no existing connection fits. Multicast
    // takes the gateway when the node cannot multicast or the location is a different one.
    const Case cases[] = {
        {"same port and type", udp, 8001, false, 7, "GW", 1, true, Result::Reused, ""},
        {"another location, gateway not set", udp, 0, false, 7, "", -1, true, Result::Zero,
         "Can't connect to NODE Gateway not set !"},
        {"the same without a handler", udp, 0, false, 7, "", -1, false, Result::MinusOne, ""},
        {"gateway not connected", udp, 0, false, 7, "GW", -1, true, Result::Zero,
         "connection to Gateway not established !"},
        {"gateway connection missing", udp, 0, false, 7, "GW", 42, true, Result::MinusOne,
         "TZMTMessageManager.JoinConnection"},
        {"unicast through the gateway", udp, 0, false, 7, "GW", 1, true, Result::NewConnection, ""},
        {"multicast without multicast here", mc, 0, false, 0, "GW", 1, true, Result::NewConnection, ""},
        {"multicast at another location", mc, 0, true, 7, "GW", 1, true, Result::NewConnection, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Receiver node;
        TZMTGatewaySettings& gateway = node.manager.GatewaySettings();
        gateway.GatewayNetworkId = c.gatewayId;
        gateway.Gatewayconnectionid = c.gatewayConnection;
        gateway.CanMultiCast = c.canMultiCast;
        // Removing the handler also means that nothing is recorded, which is why this case expects
        // no text.
        if (!c.handler) node.manager.OnErrorlog = nullptr;
        const int32_t result =
            node.manager.JoinConnection("NODE", "RELAY", "10.0.0.8", c.type, c.location, "239.1.1.1", c.port, false, 0);
        // A new connection gets 2, the next number after the node's only connection.
        const int32_t expected = c.result == Result::Reused          ? 1
                                 : c.result == Result::NewConnection ? 2
                                 : c.result == Result::Zero          ? 0
                                                                     : -1;
        EXPECT_EQ(result, expected);
        if (!c.logged.empty()) {
            EXPECT_TRUE(node.ErrorContains(c.logged));
            if (c.result == Result::Zero) {
                EXPECT_EQ(node.errors.back().source, "Internal");
            }
        }
        // A refused or reused join must not leave a new connection behind.
        if (c.result != Result::NewConnection) {
            EXPECT_EQ(node.manager.Connections().Count(), 1);
            continue;
        }
        const TZMTConnectionInfo& serving = *node.manager.Connections().ConnectionById(2);
        EXPECT_TRUE(serving.ViaGateway);
        EXPECT_EQ(serving.NetworkAddress, "239.1.1.1");
        EXPECT_EQ(serving.ConnectionType, c.type);
        EXPECT_EQ(serving.Transport(), nullptr) << "a connection through the gateway is not opened";
        // Only a unicast join is recorded on the gateway connection.
        const TZMTClientConnectionInfo* relay = node.connection->ClientConnections.ClientByNetworkId("RELAY");
        EXPECT_EQ(relay != nullptr, c.type == udp);
        EXPECT_EQ(node.Host("NODE") != nullptr, c.type == udp);
        if (relay) {
            EXPECT_EQ(relay->Networkaddress, "10.0.0.8");
        }
    }
}

TEST(InternalProtocolJoin, DirectUnicastJoinRecordsAndAnnouncesTheNode)
{
    Receiver node;
    // The location is 0 and no gateway is configured, so the node is reached directly. 250 becomes
    // the check-alive interval of the new connection.
    node.manager.JoinConnection("NODE", "RELAY", "10.0.0.8", TZMTConnectiontype::ctUDPUnicast, 0, "127.0.0.1", 0, false,
                                250);
    TZMTConnectionInfo* serving = node.manager.Connections().ConnectionById(2);
    ASSERT_NE(serving, nullptr);
    EXPECT_FALSE(serving->ViaGateway);
    EXPECT_EQ(serving->CheckaliveInterval, 250);
    EXPECT_NE(serving->Transport(), nullptr);
    TZMTRemoteHostInfo* host = serving->RemoteHosts.RemoteHostByNetworkId("NODE");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->RemoteHostAddress, "127.0.0.1");
    // The join has already sent the announcement: the host is marked as announced to, and the
    // retry timer waits for the confirmation.
    EXPECT_TRUE(host->AnnouncedTo);
    EXPECT_TRUE(serving->RetryTimerObject().Enabled());
    const TZMTClientConnectionInfo* relay = serving->ClientConnections.ClientByNetworkId("RELAY");
    ASSERT_NE(relay, nullptr);
    EXPECT_EQ(relay->Networkaddress, "10.0.0.8");
    EXPECT_EQ(relay->JoinedRemoteHosts.RemoteHostByNetworkId("NODE")->JoinCount, 1);

    // The same join again finds the connection it made before. The count stays at 2 connections
    // and only the host's join count rises.
    node.manager.JoinConnection("NODE", "RELAY", "10.0.0.8", TZMTConnectiontype::ctUDPUnicast, 0, "127.0.0.1", 0, false,
                                250);
    EXPECT_EQ(node.manager.Connections().Count(), 2);
    EXPECT_EQ(host->JoinCount, 2);
}

// ---- Between nodes: two managers over TCP links in memory; a raw peer or a plain listener over
// loopback TCP ----

namespace {

const std::string kLoopback = "127.0.0.1";

// A frame after reading: the data has its escapes removed and the check byte is dropped.
struct WireFrame {
    std::string name;
    std::string data;
    bool operator==(const WireFrame&) const = default;
};

// Folds all bytes together by exclusive or, starting at 0xFF. The end byte is part of the sum: for
// "A" and 0x03, 0xFF ^ 0x41 gives 0xBE, and 0xBE ^ 0x03 gives 0xBD.
char CheckByte(const std::string& escapedBodyWithEnd)
{
    auto sum = static_cast<unsigned char>(0xFF);
    for (char c : escapedBodyWithEnd) sum = static_cast<unsigned char>(sum ^ static_cast<unsigned char>(c));
    return static_cast<char>(sum);
}

// An internal command as a psOvuce frame on a TCP link.
std::string CommandFrame(const std::string& name, const std::string& data)
{
    // The data goes in without escaping, so callers must not pass a 0x03 or 0x10 in it.
    const std::string body = data + '\x03';
    return '\x01' + name + '\x02' + body + CheckByte(body) + '\r';
}

// Cuts the whole psOvuce frames, each followed by CR, off the front of the bytes.
std::vector<WireFrame> TakeFrames(std::string& bytes)
{
    // Works on the caller's buffer and leaves an incomplete frame in it, so that the next bytes
    // can be appended and the call repeated.
    std::vector<WireFrame> frames;
    while (!bytes.empty() && bytes[0] == '\x01') {
        const auto stx = bytes.find('\x02');
        if (stx == std::string::npos) break;
        std::string data;
        size_t i = stx + 1;
        // After 0x10 the next byte is taken as data, so 0x10 0x03 gives a 0x03 and does not end
        // the frame. If the buffer stops right after a 0x10, the read hits the string's closing
        // zero, i passes the end and the check below leaves the frame for later.
        for (; i < bytes.size() && bytes[i] != '\x03'; ++i) data += bytes[i] == '\x10' ? bytes[++i] : bytes[i];
        // i stands on the end byte; the check byte and the CR follow it. For 0x01 "A" 0x02 "x"
        // 0x03, check byte and CR, i is 4 and index 6 must exist, so fewer than 7 bytes mean
        // waiting. The value of the check byte is not tested.
        if (i + 2 >= bytes.size()) break;
        EXPECT_EQ(bytes[i + 2], '\r');
        frames.push_back({bytes.substr(1, stx - 1), data});
        bytes.erase(0, i + 3);
    }
    return frames;
}

// A peer without a manager: writes frames and keeps every frame it receives.
class RawPeer {
public:
    explicit RawPeer(uint16_t port)
    {
        // Without a line end the port passes the bytes on uncut. TakeFrames needs the CR behind
        // each frame, and a settings table has CRs inside its data.
        socket.SetLineEnd("");
        socket.OnDataIn = [this](const std::string& text, bool) {
            // TCP may deliver a frame in pieces or several at once, so bytes are collected first
            // and only whole frames are taken off.
            bytes += text;
            for (WireFrame& frame : TakeFrames(bytes)) frames.push_back(std::move(frame));
        };
        socket.RemoteHost = kLoopback;
        socket.RemotePort = port;
        socket.Connect();
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(socket.WaitConnected(5000));
    }
    void Write(const std::string& name, const std::string& data) { socket.Send(CommandFrame(name, data)); }
    // count is the total since the peer was created, as frames is never emptied here.
    bool WaitFrames(size_t count)
    {
        return ProcessEventsUntil([&] { return frames.size() >= count; });
    }

    platform::TcpClientPort socket;
    std::string bytes;
    std::vector<WireFrame> frames;
};

// A manager's TCP connections get links in memory, joined through the network.
void LinkInMemory(TZMTMessageManager& manager, MemoryNetwork& network)
{
    // The network is captured by reference and has to outlive the manager, so the tests declare it
    // before their nodes.
    manager.TransportFactory = [&network](const TZMTConnectionInfo& connection) -> std::unique_ptr<TZMTTransport> {
        if (connection.ConnectionType == TZMTConnectiontype::ctTCPServer)
            return std::make_unique<TZMTTransport>(
                std::unique_ptr<platform::TcpServerLink>(std::make_unique<MemoryTcpServer>(&network)));
        if (connection.ConnectionType == TZMTConnectiontype::ctTCPClient)
            return std::make_unique<TZMTTransport>(
                std::unique_ptr<platform::TcpClientLink>(std::make_unique<MemoryTcpClient>(&network)));
        return nullptr;
    };
}

// The server "DORX" listening on a free port of the loopback interface, or of the network in
// memory when one is given.
class Server : public Receiver {
public:
    explicit Server(MemoryNetwork* network = nullptr) : Receiver(TZMTConnectiontype::ctTCPServer, "DORX", 0, "VEngine")
    {
        connection->Name = "Server";
        connection->NetworkAddress = kLoopback;
        // The factory must be in place before the connection is opened, since the transport is
        // made through it.
        if (network) LinkInMemory(manager, *network);
        EXPECT_TRUE(manager.OpenConnection(1));
    }
    // The server asks for port 0 and gets a free one, so the number has to be read from the open
    // transport; NetworkPort still says 0.
    uint16_t Port() const { return connection->Transport()->TcpServer()->LocalPort(); }
};

// The client "BUYER1" whose connection "UnicastGeneral" is a TCP client to the server.
class Client : public Receiver {
public:
    // Leaves the connection closed. It is opened by RegisterServer or by the test itself.
    explicit Client(uint16_t serverPort, MemoryNetwork* network = nullptr)
            : Receiver(TZMTConnectiontype::ctTCPClient, "BUYER1", serverPort)
    {
        connection->Name = "UnicastGeneral";
        connection->NetworkAddress = kLoopback;
        connection->ConnectionTimeout = 5000;
        if (network) LinkInMemory(manager, *network);
    }
    // As the login registers the server: recorded under the own node and joined, which opens the
    // link (announcing on connect) and announces the client to the server once more.
    void RegisterServer()
    {
        // The activation and the server's address must be known before presence is reported,
        // because the join that follows uses both.
        TZMTActiveconnectionInfo* active =
            manager.ApplicationTypes().AppTypeByName("InternetBuyer")->ActivateTheseConnections.Add();
        active->connectionName = "UnicastGeneral";
        active->ApplicationType = "VEngine";
        RegisterPeer("DORX", kLoopback);
        manager.NetworkInfo().SetPresence(0, "BUYER1", "VEngine", "DORX");
    }
    void LeaveServer() { manager.NetworkInfo().SetPresence(1, "BUYER1", "VEngine", "DORX"); }
};

// Gives 0 while there is no entry, so a wait can poll it before the first announcement has
// arrived.
int32_t JoinCountAt(const Receiver& node, const std::string& id)
{
    const TZMTRemoteHostInfo* host = node.Host(id);
    return host ? host->JoinCount : 0;
}

} // namespace

TEST(InternalProtocolLoopback, TcpClientAnnouncesItselfOnConnect)
{
    platform::TcpServerPort listener;
    listener.LocalHost = "127.0.0.1";
    std::string received;
    // Has to happen on connecting, before data comes in, as otherwise the port would take away the
    // CR that the test compares.
    listener.OnConnected = [&](int id) { listener.SetLineEnd(id, ""); };
    listener.OnDataIn = [&](int, const std::string& text, bool) { received += text; };
    ASSERT_TRUE(listener.SetListening(true));
    Client client(listener.LocalPort());
    ASSERT_TRUE(client.manager.OpenConnection(1));
    // The literal is split after \x02 because B is a hexadecimal digit and would be read as part
    // of the escape.
    const std::string expected = "\x01_UCI\x02"
                                 "BUYER1\x03" +
                                 std::string(1, CheckByte("BUYER1\x03")) + "\r";
    // Waits for the full length, since the frame may arrive in several pieces.
    ASSERT_TRUE(ProcessEventsUntil([&] { return received.size() >= expected.size(); }));
    EXPECT_EQ(received, expected);
}

TEST(InternalProtocolLoopback, ServerConfirmsAndTheClientLearnsItsAddress)
{
    MemoryNetwork network;
    Server server(&network);
    Client client(server.Port(), &network);
    client.RegisterServer();
    // Registering announces the client twice, on connect and for the join, so the wait needs a
    // count of 2 and not just the first confirmation.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return client.manager.NetworkInterface() == kLoopback && JoinCountAt(server, "BUYER1") == 2; }));
    EXPECT_EQ(client.connection->OwnClientConnectionId, 1);
    EXPECT_FALSE(client.connection->RetryTimerObject().Enabled());
    EXPECT_FALSE(client.ProtocolReported());
    const TZMTRemoteHostInfo& buyer = *server.Host("BUYER1");
    EXPECT_TRUE(buyer.IsJoined);
    EXPECT_EQ(buyer.RemoteHostAddress, kLoopback);
    EXPECT_EQ(server.PeerData("BUYER1")->IpAddress, kLoopback);
    EXPECT_EQ(server.newLinks, (std::vector<Problem>{{1, "DORX/BUYER1"}, {1, "DORX/BUYER1"}}));
    // Each confirmation names the server, found by its address among the client's peers.
    EXPECT_EQ(client.newLinks, (std::vector<Problem>{{1, "BUYER1/DORX"}, {1, "BUYER1/DORX"}}));
}

TEST(InternalProtocolLoopback, JoinCountsRiseWithAnnouncementsAndFallWithLeaving)
{
    MemoryNetwork network;
    Server server(&network);
    Client client(server.Port(), &network);
    client.RegisterServer();
    ASSERT_TRUE(ProcessEventsUntil([&] { return JoinCountAt(server, "BUYER1") == 2; }));
    // A third announcement on the same link. The count at the server follows the announcements,
    // not the sockets, and goes from 2 to 3.
    client.connection->SendUCI("DORX");
    ASSERT_TRUE(ProcessEventsUntil([&] { return JoinCountAt(server, "BUYER1") == 3; }));
    const TZMTClientConnectionInfo* joinedTo = server.connection->ClientConnections.ClientByNetworkId("DORX");
    ASSERT_NE(joinedTo, nullptr);
    EXPECT_EQ(joinedTo->JoinedRemoteHosts.RemoteHostByNetworkId("BUYER1")->JoinCount, 3);

    client.LeaveServer(); // the client's last join of the server ends: "_UCO"
    ASSERT_TRUE(ProcessEventsUntil([&] { return JoinCountAt(server, "BUYER1") == 2; }));
    // One leave already took the count from 3 to 2; these two take it to 0, and the server drops
    // the host together with the client entry that listed it.
    client.connection->SendUCO("DORX");
    client.connection->SendUCO("DORX");
    ASSERT_TRUE(ProcessEventsUntil([&] { return server.Host("BUYER1") == nullptr; }));
    EXPECT_EQ(server.connection->ClientConnections.ClientByNetworkId("DORX"), nullptr);
}

TEST(InternalProtocolLoopback, CheckAliveIsAnsweredAndTheAnswerClearsTheCount)
{
    MemoryNetwork network;
    Server server(&network);
    Client client(server.Port(), &network);
    client.RegisterServer();
    ASSERT_TRUE(ProcessEventsUntil([&] { return server.Host("BUYER1") && server.Host("BUYER1")->IsJoined; }));
    server.connection->CheckaliveInterval = 20;
    // Five ticks are more than the four at which a silent peer is asked about, so an answer that
    // did not clear the count would show as a problem.
    for (int tick = 0; tick < 5; ++tick) {
        SCOPED_TRACE(tick);
        server.connection->CheckAliveTimer();
        // The answer cannot have come yet, as it is handled only while events are processed in the
        // next step.
        EXPECT_EQ(server.Host("BUYER1")->MissedCheckAlives, 1);
        ASSERT_TRUE(ProcessEventsUntil([&] { return server.Host("BUYER1")->MissedCheckAlives == 0; }));
    }
    EXPECT_TRUE(server.problems.empty());
    // The client's own entry was armed for three intervals by each check; without further checks
    // it runs out and the client asks about its server link.
    const TZMTRemoteHostInfo& own = *client.Host("BUYER1");
    EXPECT_EQ(own.RemoteHostNetworkID, "BUYER1");
    ASSERT_TRUE(ProcessEventsUntil([&] { return !client.problems.empty(); }));
    EXPECT_EQ(client.problems, (std::vector<Problem>{{1, "BUYER1"}}));
}

TEST(InternalProtocolLoopback, UnansweredCheckAlivesEndInAConnectionProblem)
{
    Server server;
    RawPeer raw(server.Port());
    raw.Write("_UCI", "RAW");
    ASSERT_TRUE(raw.WaitFrames(1));
    // The confirmation gives the peer its number and the address the server sees it at. It is
    // frame 1, so each check-alive below waits for one frame more.
    EXPECT_EQ(raw.frames[0], (WireFrame{"_UCC", "1;" + kLoopback}));
    server.connection->CheckaliveInterval = 20;
    for (size_t tick = 1; tick <= 3; ++tick) {
        server.connection->CheckAliveTimer();
        ASSERT_TRUE(raw.WaitFrames(1 + tick));
        // The check names the peer and carries the interval, from which the receiver works out how
        // long to wait.
        EXPECT_EQ(raw.frames.back(), (WireFrame{"_CA", "RAW;20"}));
    }
    EXPECT_TRUE(server.problems.empty());
    // The fourth tick without an answer asks about the peer. The default answer gives it up, so
    // the fifth tick neither asks again nor raises the count above 3.
    server.connection->CheckAliveTimer();
    EXPECT_EQ(server.problems, (std::vector<Problem>{{1, "RAW"}}));
    EXPECT_TRUE(server.Host("RAW")->IsDead);
    server.connection->CheckAliveTimer();
    EXPECT_EQ(server.problems.size(), 1u);
    EXPECT_EQ(server.Host("RAW")->MissedCheckAlives, 3);

    // A late answer revives the peer.
    raw.Write("_CAR", "RAW");
    ASSERT_TRUE(ProcessEventsUntil([&] { return !server.Host("RAW")->IsDead; }));
    EXPECT_EQ(server.Host("RAW")->MissedCheckAlives, 0);
}

TEST(InternalProtocolLoopback, ControllerAnswersWithItsPortsAndMessageSettings)
{
    Server server;
    server.manager.IsConnectionInfoController = true;
    server.AddConnection(2, "Other", TZMTConnectiontype::ctUDPUnicast, 8123);
    TZMTCertifiedMessagingSettings& li = server.AddDefinition("Li").CertifiedMessagingSettings;
    li.CertificationLevel = TZMTCertificationLevel::clSerializedwithNack;
    li.IsCertified = true;
    li.Priority = 2;
    li.SetQueueCapacity(40);
    li.QueueCapacityDelta = 7;
    li.QueueCapacityType = TZMTQueueCapacityType::ctDeleteNew;
    li.TTL = 650;
    server.manager.MessageGroups().Add()->SetName("Second");
    // Only the trigger is set, so the line for Ka in the expected table shows the defaults a
    // definition starts with.
    server.manager.MessageGroups().GetItem(1)->Messages.Add()->Trigger = "Ka";

    RawPeer raw(server.Port());
    raw.Write("_UCI", "RAW");
    // One announcement brings four frames: the confirmation, a port command for each of the two
    // connections and one table for the definitions of both groups.
    ASSERT_TRUE(raw.WaitFrames(4));
    const std::string table = "Li\xC9"
                              "4\xC9"
                              "1\xC9"
                              "2\xC9"
                              "40\xC9"
                              "7\xC9"
                              "3\xC9"
                              "650\xC9\r\n"
                              "Ka\xC9"
                              "1\xC9"
                              "0\xC9"
                              "0\xC9"
                              "1000\xC9"
                              "100\xC9"
                              "1\xC9"
                              "200\xC9\r\n";
    // The order counts: the confirmation first, then the ports, then the table. "Server;0" shows
    // that the configured port is sent and not the one the server actually listens on.
    EXPECT_EQ(raw.frames,
              (std::vector<WireFrame>{
                  {"_UCC", "1;" + kLoopback}, {"_CPI", "Server;0"}, {"_CPI", "Other;8123"}, {"_CMI", table}}));
}

TEST(InternalProtocolLoopback, ClientTakesTheControllersSettingsOverTcp)
{
    MemoryNetwork network;
    Server server(&network);
    server.manager.IsConnectionInfoController = true;
    server.AddConnection(2, "Other", TZMTConnectiontype::ctUDPUnicast, 8123);
    TZMTCertifiedMessagingSettings& sent = server.AddDefinition("Li").CertifiedMessagingSettings;
    sent.CertificationLevel = TZMTCertificationLevel::clIgnoreold;
    sent.TTL = 650;
    // Added last, so it is the last line of the table. When this lifetime arrives at the client,
    // the line before it has been applied as well.
    server.AddDefinition("Ka").CertifiedMessagingSettings.TTL = 750;

    Client client(server.Port(), &network);
    // Spelled in lower case while the server sends "Other", so the port arrives only if names are
    // compared ignoring case.
    TZMTConnectionInfo& other = client.AddConnection(2, "other", TZMTConnectiontype::ctUDPUnicast, 1);
    TZMTCertifiedMessagingSettings& li = client.AddDefinition("Li").CertifiedMessagingSettings;
    TZMTCertifiedMessagingSettings& ka = client.AddDefinition("Ka").CertifiedMessagingSettings;
    client.RegisterServer();
    // The table's CRs are taken by the link as line ends: the lines arrive ended by LF alone.
    ASSERT_TRUE(ProcessEventsUntil([&] { return ka.TTL == 750; }));
    EXPECT_EQ(li.CertificationLevel, TZMTCertificationLevel::clIgnoreold);
    EXPECT_EQ(li.TTL, 650);
    EXPECT_EQ(other.NetworkPort, 8123);
    // The client has no connection called "Server", so the port command for it is skipped without
    // an error.
    EXPECT_FALSE(client.ProtocolReported());
}
