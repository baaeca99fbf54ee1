// Connections over real transports: opening and closing each kind, and managers talking over them.

#include "platform/SerialPort.h"
#include "platform/ZMTTimer.h"
#include "tests/messaging/ReceivingNode.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/ProcessEvents.h"
#include "tests/support/PseudoLine.h"
#include "tests/support/RecordingMessageBoxes.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace linktest;

namespace {

using Type = TZMTConnectiontype;

// Drives connection managers over loopback sockets, multicast and a pseudo serial line, and checks
// what they record. A test adds connections to a Node, opens them through its manager and then
// reaches the platform port through Transport(), which stays null until an open. Incoming data,
// accepted sockets and disconnects show up while the event loop runs, so tests wait with
// ProcessEventsUntil before they read the lists a Node fills, such as raw, dataIn, triggered,
// processed and errors. Where the system or a search picks the port, the other end is set up after
// that port is known.
const std::string kIntern = "INTERN";

// The first of count consecutive UDP ports that are all free now. Each test process starts its
// search somewhere else, so tests running side by side do not pick the same ports.
uint16_t FreeUdpPorts(int count)
{
    // The start lies in 20000 to 49999 and each try moves on by 97, wrapping inside that range:
    // from 49950 the offset 29950 + 97 = 30047 becomes 47, so the next base is 20047. The search
    // ends after 200 tries.
    std::random_device seed;
    const int start = 20000 + static_cast<int>(seed() % 30000);
    for (int tries = 0, base = start; tries < 200; ++tries, base = 20000 + (base - 20000 + 97) % 30000) {
        // The probes hold their ports until the round ends, so the count ports are proven free at
        // the same moment. They go with the vector, which leaves the ports for the caller to bind.
        std::vector<std::unique_ptr<platform::UdpPort>> probes;
        bool free = true;
        for (int i = 0; i < count && free; ++i) {
            probes.push_back(std::make_unique<platform::UdpPort>());
            probes.back()->SetLocalPort(static_cast<uint16_t>(base + i));
            // The first port that cannot be bound ends the inner loop, and the whole run is given
            // up for the next base.
            free = static_cast<bool>(probes.back()->SetActive(true));
        }
        if (free) return static_cast<uint16_t>(base);
    }
    // ADD_FAILURE marks the test as failed but does not stop it, so the caller carries on with
    // port 0.
    ADD_FAILURE() << "no free UDP ports";
    return 0;
}

// A datagram socket of the test that collects what it receives.
class Peer {
public:
    // With the default port 0 the system picks a free port, which tests read back through
    // port.LocalPort().
    explicit Peer(uint16_t localPort = 0)
    {
        port.SetLocalPort(localPort);
        // The handler is in place before the port becomes active, so no datagram can arrive
        // without it. It captures this, so a Peer has to stay where it was built; tests that need
        // several keep them behind unique_ptr.
        port.OnDataIn = [this](const std::string& datagram, const std::string&, uint16_t) {
            received.push_back(datagram);
        };
        EXPECT_TRUE(port.SetActive(true));
    }
    platform::UdpPort port;
    std::vector<std::string> received;
};

// Matches part anywhere inside a text, so a test can look for a marker without spelling out the
// whole frame around it.
bool Contains(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}

} // namespace

TEST(Links, AConnectionNumberThatNoConnectionHasOpensAndClosesNothing)
{
    Node node;
    node.AddConnection(Type::ctMultiCast, 0);
    EXPECT_FALSE(node.manager->OpenConnection(2));
    EXPECT_FALSE(node.manager->CloseConnection(2));
    // The transport is created by an open, so a null one shows that the existing connection was
    // not opened in place of the unknown number 2.
    EXPECT_EQ(node.manager->Connections().GetItem(0)->Transport(), nullptr);
}

// ---- TCP ----

class TcpLink : public ::testing::Test {
protected:
    // Only the server is opened here. The client connection is prepared but left closed, so a test
    // can still change its address before it calls Connect().
    void SetUp() override
    {
        // Port 0 lets the system choose the listening port. The real number is known only after
        // the open, which is why the client connection is added last.
        listener = &server.AddConnection(Type::ctTCPServer, 0, "Listener");
        listener->NetworkAddress = "127.0.0.1";
        ASSERT_TRUE(server.manager->OpenConnection(listener->ConnectionID()));
        serverPort = listener->Transport()->TcpServer()->LocalPort();
        link = &client.AddConnection(Type::ctTCPClient, serverPort, "UnicastGeneral");
        link->NetworkAddress = "127.0.0.1";
    }

    // Both helpers dereference Transport(), so they may be used only after the connection was
    // opened and while it still exists. They keep working after a CloseConnection, which leaves
    // the transport in place.
    platform::TcpServerLink& ServerPort() { return *listener->Transport()->TcpServer(); }
    platform::TcpClientLink& ClientPort() { return *link->Transport()->TcpClient(); }

    // The client is connected as soon as its open returns, but the server learns of the socket
    // from the event loop. Waiting for the entry in TcpClients lets tests use item 0 straight
    // away.
    void Connect()
    {
        ASSERT_TRUE(client.manager->OpenConnection(link->ConnectionID()));
        ASSERT_TRUE(ClientPort().Connected());
        ASSERT_TRUE(ProcessEventsUntil([this] { return listener->TcpClients.Count() == 1; }));
    }

    Node server;
    Node client;
    TZMTConnectionInfo* listener = nullptr;
    TZMTConnectionInfo* link = nullptr;
    uint16_t serverPort = 0;
};

TEST_F(TcpLink, TwoManagersTalkBothWays)
{
    Connect();
    // A reference into the server's list, good for as long as this socket stays connected.
    const TZMTClientConnectionInfo& accepted = *listener->TcpClients.GetItem(0);
    const uint16_t clientPort = ClientPort().LocalPort();
    EXPECT_EQ(accepted.Networkaddress, "127.0.0.1");
    EXPECT_EQ(accepted.NetworkPort, clientPort);
    // The entry's name is built from the peer's address, an underscore and the peer's port, so
    // client port 50123 gives a name ending in _50123.
    EXPECT_EQ(accepted.NetworkID, "127.0.0.1_" + std::to_string(clientPort));

    // The carriage return ends the line on the wire. It is added here because Hello returns the
    // bare frame.
    ASSERT_TRUE(ClientPort().Send(client.Hello(*link, "from", "client") + "\r"));
    ASSERT_TRUE(ProcessEventsUntil([this] { return !server.triggered.empty(); }));
    EXPECT_EQ(server.Values(), std::vector<std::string>{"from|client"});
    EXPECT_EQ(server.raw.back().source, "127.0.0.1");
    EXPECT_EQ(server.raw.back().port, clientPort);

    // One listener serves several sockets, so a send from the server names its target by
    // ClientConnectionID; the client's send needs no such number.
    ASSERT_TRUE(ServerPort().Send(accepted.ClientConnectionID, server.Hello(*listener, "from", "server") + "\r"));
    ASSERT_TRUE(ProcessEventsUntil([this] { return !client.triggered.empty(); }));
    EXPECT_EQ(client.Values(), std::vector<std::string>{"from|server"});
    EXPECT_EQ(client.raw.back().source, "127.0.0.1");
    EXPECT_EQ(client.raw.back().port, serverPort);
    // Prints the errors themselves if there are any, which tells more than a failed check on an
    // empty list.
    for (const Logged& e : client.errors) ADD_FAILURE() << e;
}

// A server named in the IPv6-mapped form is still the dotted IPv4 address to the receive path.
TEST_F(TcpLink, TheServersAddressReachesTheLogsAsDottedText)
{
    link->NetworkAddress = "::ffff:127.0.0.1";
    Connect();
    ASSERT_TRUE(ServerPort().Send(listener->TcpClients.GetItem(0)->ClientConnectionID,
                                  server.Hello(*listener, "x", "y") + "\r"));
    ASSERT_TRUE(ProcessEventsUntil([this] { return !client.triggered.empty(); }));
    EXPECT_EQ(client.raw.back().source, "127.0.0.1");
    EXPECT_EQ(client.triggered.back().address, "127.0.0.1");
    // The server's side uses the dotted form too. That matters because remote hosts are looked up
    // by address text and port.
    EXPECT_EQ(listener->TcpClients.GetItem(0)->Networkaddress, "127.0.0.1");
}

TEST_F(TcpLink, ASecondOpenKeepsTheLinkAndAnOpenAfterCloseReconnectsToTheFirstPort)
{
    Connect();
    const uint16_t firstLocalPort = ClientPort().LocalPort();
    // Opening an open link succeeds without a new socket; the unchanged local port is the proof.
    EXPECT_TRUE(client.manager->OpenConnection(link->ConnectionID()));
    EXPECT_EQ(ClientPort().LocalPort(), firstLocalPort);

    EXPECT_TRUE(client.manager->CloseConnection(link->ConnectionID()));
    // The old entry must be gone first, or the later wait for a count of 1 would be satisfied by
    // it instead of by the new socket.
    ASSERT_TRUE(ProcessEventsUntil([this] { return listener->TcpClients.Count() == 0; }));

    // Nothing listens on the new NetworkPort, so the reopen can succeed only because the client
    // port still holds the remote port from its first open. A changed NetworkPort does not reach
    // an existing transport.
    link->NetworkPort = ClosedTcpPort();
    ASSERT_TRUE(client.manager->OpenConnection(link->ConnectionID()));
    EXPECT_TRUE(ClientPort().Connected());
    ASSERT_TRUE(ProcessEventsUntil([this] { return listener->TcpClients.Count() == 1; }));
    // Connection numbers go on counting: the second socket gets 2 although the first is gone.
    EXPECT_EQ(listener->TcpClients.GetItem(0)->ClientConnectionID, 2);
    EXPECT_TRUE(client.errors.empty());
}

// Every accepted socket has its entry, named by the peer's address and port until the peer names
// itself; a socket that goes takes its entry and the remote host at its address and port along.
TEST_F(TcpLink, TheServerKeepsAnEntryPerSocket)
{
    // Plain platform ports without a manager, so they never name themselves and the entries keep
    // the names made from address and port.
    platform::TcpClientPort peers[2];
    for (platform::TcpClientPort& peer : peers) {
        peer.RemoteHost = "127.0.0.1";
        peer.RemotePort = serverPort;
        ASSERT_TRUE(peer.Connect());
        // Waiting for each peer before the next one starts fixes the order of acceptance, which
        // the numbers checked below rely on.
        ASSERT_TRUE(peer.WaitConnected(5000));
    }
    ASSERT_TRUE(ProcessEventsUntil([this] { return listener->TcpClients.Count() == 2; }));
    for (int i = 0; i < 2; ++i) {
        const TZMTClientConnectionInfo& entry = *listener->TcpClients.GetItem(i);
        // Numbers start at 1 while list positions start at 0.
        EXPECT_EQ(entry.ClientConnectionID, i + 1);
        EXPECT_EQ(entry.NetworkID, "127.0.0.1_" + std::to_string(peers[i].LocalPort()));
        EXPECT_EQ(entry.NetworkPort, peers[i].LocalPort());
        // The hosts are entered by hand, one for each socket, to see later that a disconnect
        // removes just the matching one.
        TZMTRemoteHostInfo* host = listener->RemoteHosts.Add();
        host->RemoteHostAddress = "127.0.0.1";
        host->RemoteHostPort = peers[i].LocalPort();
    }
    // The port is read before Disconnect, while the socket still has one.
    const int32_t gonePort = peers[0].LocalPort();
    peers[0].Disconnect();
    ASSERT_TRUE(ProcessEventsUntil([this] { return listener->TcpClients.Count() == 1; }));
    // The remaining entry moves up to position 0 but keeps number 2, so a position must not be
    // used as a connection number.
    EXPECT_EQ(listener->TcpClients.GetItem(0)->ClientConnectionID, 2);
    EXPECT_EQ(listener->RemoteHosts.RemoteHostByAddressAndPort("127.0.0.1", gonePort), nullptr);
    EXPECT_NE(listener->RemoteHosts.RemoteHostByAddressAndPort("127.0.0.1", peers[1].LocalPort()), nullptr);
}

// A peer that sends bare line ends and short lines and never ends a frame: the socket's bytes
// reach the connection as they are read, one input buffer at a time, and what the connection
// holds is bounded in bytes however the lines fall.
TEST_F(TcpLink, AFloodOfLinesWithoutAFrameIsReadAsItComesAndBounded)
{
    platform::TcpClientPort peer;
    peer.RemoteHost = "127.0.0.1";
    peer.RemotePort = serverPort;
    ASSERT_TRUE(peer.Connect());
    ASSERT_TRUE(peer.WaitConnected(5000));
    ASSERT_TRUE(ProcessEventsUntil([this] { return listener->TcpClients.Count() == 1; }));

    std::size_t events = 0;
    std::size_t delivered = 0;
    std::size_t largestEvent = 0;
    std::size_t largestHeld = 0;
    platform::TcpServerLink& port = ServerPort();
    port.OnDataIn = [this, inner = port.OnDataIn, &events, &delivered, &largestEvent,
                     &largestHeld](int id, const std::string& text, bool lineEnd) {
        ++events;
        delivered += text.size() + (lineEnd ? 1 : 0);
        largestEvent = std::max(largestEvent, text.size());
        inner(id, text, lineEnd);
        const auto held = listener->SocketLeftovers.find(id);
        if (held != listener->SocketLeftovers.end()) largestHeld = std::max(largestHeld, held->second.size());
    };
    std::string flood(std::size_t{512} * 1024, '\r');
    for (int i = 0; i < 128 * 1024; ++i) flood += "ab\r";
    for (std::size_t at = 0; at < flood.size();) {
        const std::string piece = flood.substr(at, 16384);
        if (peer.Send(piece)) at += piece.size();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return delivered == flood.size(); }, 20000));

    EXPECT_TRUE(server.triggered.empty());
    const std::size_t lines = 512 * 1024 + 128 * 1024;
    EXPECT_LT(events, lines / 16);
    EXPECT_LE(largestEvent, port.InBufferSize);
    EXPECT_LE(largestHeld, TZMTConnectionInfo::MaxLeftover);
    ASSERT_FALSE(server.errors.empty());
    for (const Logged& error : server.errors) {
        const auto at = error.text.find("Unfinished frame of ");
        ASSERT_NE(at, std::string::npos) << error;
        EXPECT_LE(std::stoul(error.text.substr(at + 20)), TZMTConnectionInfo::MaxLeftover + port.InBufferSize);
    }
}

TEST_F(TcpLink, ClosingTheServerEndsItsLinks)
{
    Connect();
    EXPECT_TRUE(server.manager->CloseConnection(listener->ConnectionID()));
    EXPECT_FALSE(ServerPort().Listening());
    // The server's list is empty as soon as the close returns, whereas the client notices the end
    // only through its own events.
    EXPECT_EQ(listener->TcpClients.Count(), 0);
    EXPECT_TRUE(ProcessEventsUntil([this] { return !ClientPort().Connected(); }));
    EXPECT_TRUE(server.manager->OpenConnection(listener->ConnectionID()));
    EXPECT_TRUE(ServerPort().Listening());
}

// A handler that frees the connection, or its whole manager, while that connection's data is
// being cut stops the cutting; the port itself goes later, from the event loop.
TEST_F(TcpLink, AServerHandlerMayRemoveItsConnection)
{
    Connect();
    int seen = 0;
    // Removing the connection frees the object whose handler is running. From then on listener and
    // ServerPort() must not be used, so the rest of the test looks at the client and at seen.
    listener->OnDataIn = [&](int32_t, const std::string&, const std::string&, const std::string&, const std::string&,
                             uint16_t, bool&) {
        ++seen;
        server.manager->Connections().Remove(listener);
    };
    // Both frames go out in one send, so the second can already be waiting when the handler for
    // the first removes the connection.
    ASSERT_TRUE(ClientPort().Send(client.Hello(*link, "1", "a") + "\r" + client.Hello(*link, "2", "b") + "\r"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return seen > 0; }));
    EXPECT_TRUE(ProcessEventsUntil([this] { return !ClientPort().Connected(); }));
    // One call means the second frame was not delivered, and the empty triggered list means that
    // even the first went no further than OnDataIn.
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(server.triggered.empty());
}

TEST_F(TcpLink, AClientHandlerMayFreeItsManager)
{
    Connect();
    int seen = 0;
    link->OnDataIn = [&](int32_t, const std::string&, const std::string&, const std::string&, const std::string&,
                         uint16_t, bool&) {
        ++seen;
        client.manager.reset();
    };
    const int id = listener->TcpClients.GetItem(0)->ClientConnectionID;
    ASSERT_TRUE(
        ServerPort().Send(id, server.Hello(*listener, "1", "a") + "\r" + server.Hello(*listener, "2", "b") + "\r"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return seen > 0; }));
    EXPECT_TRUE(ProcessEventsUntil([this] { return listener->TcpClients.Count() == 0; }));
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(client.triggered.empty());
}

TEST(TcpClientLink, AServerThatRefusesIsReportedOnlyThroughTheErrorLog)
{
    // Whether OnErrorlog is set decides the outcome. With it the open returns true although
    // nothing is connected, and the timer runs; without it the open returns false and the timer
    // stays off.
    for (const bool withHandler : {true, false}) {
        SCOPED_TRACE(withHandler ? "with OnErrorlog" : "without OnErrorlog");
        RecordingMessageBoxes boxes;
        Node node;
        TZMTConnectionInfo& link = node.AddConnection(Type::ctTCPClient, ClosedTcpPort(), "Server");
        link.NetworkAddress = "127.0.0.1";
        // A positive interval, so that the timer's state depends on the error handler alone.
        link.CheckaliveInterval = 40;
        if (!withHandler) node.manager->OnErrorlog = nullptr;

        EXPECT_EQ(node.manager->OpenConnection(link.ConnectionID()), withHandler);

        EXPECT_FALSE(link.Transport()->TcpClient()->Connected());
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(link.CheckAliveTimerObject().Enabled(), withHandler);
        // Without the handler nothing is recorded, so there are no lines to compare.
        if (!withHandler) continue;
        ASSERT_EQ(node.errors.size(), 2u);
        EXPECT_NE(node.errors[0].text, ""); // the platform's own text of the refusal
        EXPECT_EQ(node.errors[1], (Logged{TZMTDataDirection::ddIntern, "", 0,
                                          "Can't connect to Server at address 127.0.0.1 on port " +
                                              std::to_string(link.NetworkPort) + " !"}));
    }
}

TEST(TcpClientLink, AClientWithoutAddressOpensNothingAndReportsNothing)
{
    RecordingMessageBoxes boxes;
    Node node;
    TZMTConnectionInfo& link = node.AddConnection(Type::ctTCPClient, ClosedTcpPort());
    // No address is set, so both opens succeed without creating a socket; a handle of 0 stands for
    // none.
    for (int open = 0; open < 2; ++open) {
        EXPECT_TRUE(node.manager->OpenConnection(link.ConnectionID()));
        EXPECT_EQ(link.Transport()->TcpClient()->SocketHandle(), 0);
    }
    EXPECT_TRUE(node.errors.empty());
    EXPECT_TRUE(boxes.shown.empty());
}

// ---- Unicast UDP ----

TEST(UdpLink, TwoManagersTalkAndHandlersSeeTheirOwnPort)
{
    // Four ports cover the server's port, the client's range of two and the one port beyond it
    // that a client may also try.
    const uint16_t base = FreeUdpPorts(4);
    const uint16_t serverPort = base;
    Node server;
    TZMTConnectionInfo& serverLink = server.AddConnection(Type::ctUDPUnicast, serverPort);
    // This entry ties the loopback address to PEER1, which is how the datagram gets that sender
    // name in the records below.
    TZMTApplicationDataInfo* known = server.own->ApplicationData.Add();
    known->NetworkID = "PEER1";
    known->IpAddress = "127.0.0.1";
    ASSERT_TRUE(server.manager->OpenConnection(serverLink.ConnectionID()));

    Node client;
    TZMTConnectionInfo& clientLink = client.AddConnection(Type::ctUDPUnicast, serverPort);
    // With these settings and IsServer false the client takes its local port from the range, so
    // its NetworkPort is free to be the server's port. The server has no settings and binds its
    // NetworkPort.
    TZMTConnectionServerSettingsInfo* settings = clientLink.UdpServerSettings->Add();
    settings->ApplicationType = "InternetBuyer";
    settings->IsServer = false;
    settings->MinLocalport = base + 1;
    settings->maxlocalport = base + 2;
    ASSERT_TRUE(client.manager->OpenConnection(clientLink.ConnectionID()));
    platform::DatagramLink& clientPort = *clientLink.Transport()->Udp();
    ASSERT_TRUE(clientPort.Active());
    EXPECT_EQ(clientPort.LocalPort(), base + 1);

    // Only the host is set; the open has already pointed the remote port at NetworkPort.
    clientPort.RemoteHost = "127.0.0.1";
    ASSERT_TRUE(clientPort.Send(client.Hello(clientLink, "x", "y")));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !server.triggered.empty(); }));
    const uint16_t from = clientPort.LocalPort();
    // The raw log shows the sender's port, base + 1, while the handlers below are given the
    // receiving connection's own port, base.
    EXPECT_EQ(server.raw.back().port, from);
    EXPECT_EQ(server.dataIn, (std::vector<Delivered>{{1, "PEER1", "OWN1", "HELLO;x;y;", "127.0.0.1", serverPort}}));
    EXPECT_EQ(server.triggered, (std::vector<Delivered>{{1, "PEER1", "OWN1", "x|y", "127.0.0.1", serverPort}}));

    platform::DatagramLink& serverPortObject = *serverLink.Transport()->Udp();
    serverPortObject.RemoteHost = "127.0.0.1";
    // The server's answer has to go to the port the client really bound, not to the shared
    // NetworkPort.
    serverPortObject.RemotePort = from;
    ASSERT_TRUE(serverPortObject.Send(server.Hello(serverLink, "back", "1")));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !client.triggered.empty(); }));
    EXPECT_EQ(client.Values(), std::vector<std::string>{"back|1"});
    EXPECT_EQ(client.dataIn.back().port, serverPort);
}

// The client's search looks at the port it tried last, so it also tries maxlocalport + 1.
TEST(UdpLink, AClientSearchesItsRangeAndOnePortBeyond)
{
    struct Case {
        int taken; // the first ports of the range that are in use
        bool active;
        int offset; // of the port bound, from MinLocalport
    };
    for (const Case c : {Case{0, true, 0}, Case{2, true, 2}, Case{3, true, 3}, Case{4, false, 0}}) {
        SCOPED_TRACE(c.taken);
        const uint16_t base = FreeUdpPorts(4);
        std::vector<std::unique_ptr<Peer>> holders;
        holders.reserve(c.taken);
        for (int i = 0; i < c.taken; ++i) holders.push_back(std::make_unique<Peer>(static_cast<uint16_t>(base + i)));
        Node node;
        TZMTConnectionInfo& link = node.AddConnection(Type::ctUDPUnicast, 8001);
        TZMTConnectionServerSettingsInfo* settings = link.UdpServerSettings->Add();
        settings->ApplicationType = "InternetBuyer";
        settings->IsServer = false;
        settings->MinLocalport = base;
        settings->maxlocalport = base + 2;

        EXPECT_TRUE(node.manager->OpenConnection(link.ConnectionID()));

        platform::DatagramLink& port = *link.Transport()->Udp();
        EXPECT_EQ(port.Active(), c.active);
        if (c.active) {
            EXPECT_EQ(port.LocalPort(), base + c.offset);
        }
        EXPECT_TRUE(node.errors.empty());
    }
}

TEST(UdpLink, AnOpenFailsOnATakenServerPortOrWithoutTheOwnNode)
{
    const uint16_t port = FreeUdpPorts(1);
    {
        // The inner block ends the holder's life, so the same port is free again for the second
        // half.
        Peer holder(port);
        Node node;
        TZMTConnectionInfo& link = node.AddConnection(Type::ctUDPUnicast, port);
        EXPECT_FALSE(node.manager->OpenConnection(link.ConnectionID()));
        EXPECT_FALSE(link.Transport()->Udp()->Active());
    }
    Node node;
    TZMTConnectionInfo& link = node.AddConnection(Type::ctUDPUnicast, port);
    // No own node goes by this name, so the open fails although the port is free.
    node.manager->MasterNetworkId = "NOBODY";
    EXPECT_FALSE(node.manager->OpenConnection(link.ConnectionID()));
    // Once the own node is known the open sets the port up completely.
    node.manager->MasterNetworkId = "OWN1";
    ASSERT_TRUE(node.manager->OpenConnection(link.ConnectionID()));
    // An actual datagram is sent because an active port alone would not show that its receiving
    // side was connected after the failed attempt.
    Peer sender;
    sender.port.RemoteHost = "127.0.0.1";
    sender.port.RemotePort = port;
    ASSERT_TRUE(sender.port.Send(node.Hello(link, "x", "y")));
    EXPECT_TRUE(ProcessEventsUntil([&] { return !node.triggered.empty(); }));
}

// Joined peers hear that the node leaves while the port can still send.
TEST(UdpLink, ClosingTellsEveryJoinedPeerFirst)
{
    Peer peer;
    Node node;
    // NetworkPort is the peer's port, so farewells arrive at the peer. The node itself binds a
    // port from its client range.
    TZMTConnectionInfo& link = node.AddConnection(Type::ctUDPUnicast, peer.port.LocalPort());
    TZMTConnectionServerSettingsInfo* settings = link.UdpServerSettings->Add();
    settings->ApplicationType = "InternetBuyer";
    settings->IsServer = false;
    // Three ports for a range of two, since the search may go one further.
    settings->MinLocalport = FreeUdpPorts(3);
    settings->maxlocalport = settings->MinLocalport + 1;
    ASSERT_TRUE(node.manager->OpenConnection(link.ConnectionID()));
    for (const char* id : {"PEER1", "PEER2"}) {
        TZMTApplicationDataInfo* data = node.own->ApplicationData.Add();
        data->NetworkID = id;
        data->IpAddress = "127.0.0.1";
        TZMTRemoteHostInfo* host = link.RemoteHosts.Add();
        host->RemoteHostNetworkID = id;
        host->RemoteHostAddress = "127.0.0.1";
        // Both hosts share one address, so a farewell to the unjoined PEER2 would also land at the
        // peer and be counted.
        host->IsJoined = std::string(id) == "PEER1";
    }
    link.ClientConnections.Add()->NetworkID = "OWN1";

    EXPECT_TRUE(node.manager->CloseConnection(link.ConnectionID()));

    EXPECT_FALSE(link.Transport()->Udp()->Active());
    EXPECT_EQ(link.RemoteHosts.Count(), 0);
    EXPECT_EQ(link.ClientConnections.Count(), 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !peer.received.empty(); }));
    EXPECT_TRUE(Contains(peer.received, "_UCO"));
    // One datagram for one joined host; both lists are emptied by the close all the same.
    EXPECT_EQ(peer.received.size(), 1u);
}

// ---- Multicast ----

TEST(MulticastLink, OpeningAndClosingAreLogged)
{
    Node node;
    TZMTConnectionInfo& link = node.AddConnection(Type::ctMultiCast, 0, "McZaal");
    link.NetworkInterface = "127.0.0.1";
    // Builds the record expected for a state change: internal direction, INTERN as source and port
    // 0.
    const auto line = [](const std::string& text) { return Logged{TZMTDataDirection::ddIntern, kIntern, 0, text}; };
    const Logged active = line("McZaal -> Active = true,Networkinterface = 127.0.0.1");
    const Logged inactive = line("McZaal -> Active = false");

    EXPECT_TRUE(node.manager->OpenConnection(link.ConnectionID()));
    // The reference is used across the close and the reopen below, which keep the same port
    // object.
    platform::McastLink& port = *link.Transport()->Multicast();
    EXPECT_TRUE(port.Active());
    EXPECT_EQ(port.SendInterface(), "127.0.0.1");
    EXPECT_EQ(port.ReceiveInterface(), "127.0.0.1");
    EXPECT_EQ(port.TimeToLive(), 25);
    EXPECT_TRUE(node.manager->OpenConnection(link.ConnectionID()));
    EXPECT_TRUE(node.manager->CloseConnection(link.ConnectionID()));
    EXPECT_FALSE(port.Active());
    EXPECT_TRUE(node.manager->OpenConnection(link.ConnectionID()));
    EXPECT_TRUE(port.Active());

    // Opening an active port again logs a second active line, so three opens and one close give
    // four records.
    EXPECT_EQ(node.processed, (std::vector<Logged>{active, active, inactive, active}));
    EXPECT_TRUE(node.errors.empty());
}

TEST(MulticastLink, AnInterfaceThatIsNotTheMachinesFailsTheOpen)
{
    Node node;
    TZMTConnectionInfo& link = node.AddConnection(Type::ctMultiCast, 0);
    // An address from a range reserved for documentation, which no interface of the machine should
    // have.
    link.NetworkInterface = "192.0.2.77";
    EXPECT_FALSE(node.manager->OpenConnection(link.ConnectionID()));
    EXPECT_FALSE(link.Transport()->Multicast()->Active());
}

TEST(MulticastLink, TwoManagersShareAGroup)
{
    // Both managers bind this same port, which a multicast port allows.
    const uint16_t port = FreeUdpPorts(1);
    const std::string group = "239.255.77.1";
    Node a;
    Node b;
    TZMTConnectionInfo& linkA = a.AddConnection(Type::ctMultiCast, port);
    TZMTConnectionInfo& linkB = b.AddConnection(Type::ctMultiCast, port);
    // The group lives on the loopback interface, and its datagrams stay on this machine.
    linkA.NetworkInterface = linkB.NetworkInterface = "127.0.0.1";
    ASSERT_TRUE(a.manager->OpenConnection(linkA.ConnectionID()));
    ASSERT_TRUE(b.manager->OpenConnection(linkB.ConnectionID()));
    // Set after the open, because the open itself sets 25. With 0 the datagrams do not leave the
    // host.
    linkA.Transport()->Multicast()->SetTimeToLive(0);
    try {
        // The leading plus sign asks to join the group. A failed join throws, and the test is then
        // skipped, since some machines have no usable multicast.
        linkA.Transport()->SetMulticastGroup("+" + group);
        linkB.Transport()->SetMulticastGroup("+" + group);
    } catch (const std::exception& e) {
        GTEST_SKIP() << "this machine cannot join a multicast group: " << e.what();
    }
    platform::McastLink& sender = *linkA.Transport()->Multicast();
    sender.RemoteHost = group;
    if (!sender.Send(a.Hello(linkA, "to", "group"))) GTEST_SKIP() << "this machine cannot send to a multicast group";

    ASSERT_TRUE(ProcessEventsUntil([&] { return !b.triggered.empty(); }));
    EXPECT_EQ(b.Values(), std::vector<std::string>{"to|group"});
    EXPECT_EQ(b.dataIn.back().port, port);
    // Text that is no group address is reported by an exception, not by a return value.
    EXPECT_THROW(linkA.Transport()->SetMulticastGroup("+not-a-group"), EZMTException);
}

// ---- Serial ----

namespace {

// Shared by the pseudo line and the connection's Comport, so that the connection opens the test's
// end of the line.
constexpr int kComport = 9;

} // namespace

class SerialLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so link is never used while null.
        if (!line.Ready()) GTEST_SKIP() << "no pseudo terminal";
        link = &node.AddConnection(Type::ctSerial, 0, "Keypad");
        link->Comport = kComport;
        link->Baud = 115200;
        ASSERT_TRUE(node.manager->OpenConnection(link->ConnectionID()));
        // An open writes one carriage return. Reading it here both checks it and leaves the line
        // empty for the test.
        ASSERT_EQ(line.ReadSome(), "\r");
    }

    // Declared before node and so destroyed after it: the connection is gone before its line is.
    PseudoLine line{kComport};
    Node node{TZMTProtocolstructure::psKRTNormal};
    TZMTConnectionInfo* link = nullptr;
};

TEST_F(SerialLink, TaggedFramesArriveWholeHoweverTheLineDeliversThem)
{
    const std::string first = node.Hello(*link, "1", "a");
    const std::string second = node.Hello(*link, "2", "b", "ALL");
    // The two frames follow each other with no line end between them, so they must be separated by
    // their own tags.
    line.Write(first + second);
    ASSERT_TRUE(ProcessEventsUntil([this] { return node.triggered.size() == 2; }));
    EXPECT_EQ(node.Values(), (std::vector<std::string>{"1|a", "2|b"}));
    // A serial line has no peer address, so the log carries SERIAL and the Comport in place of
    // address and port.
    EXPECT_EQ(node.raw[0], (Logged{TZMTDataDirection::ddIn, "SERIAL", kComport, first}));
    EXPECT_EQ(node.dataIn[0].address, "SERIAL");

    // A frame cut in two by the line waits for its rest.
    node.Forget();
    line.Write(first.substr(0, 10));
    // Waiting until the 10 bytes are held makes sure the rest arrives as a separate read.
    ASSERT_TRUE(ProcessEventsUntil([this] { return link->Leftover.size() == 10; }));
    line.Write(first.substr(10));
    ASSERT_TRUE(ProcessEventsUntil([this] { return !node.triggered.empty(); }));
    EXPECT_EQ(node.Values(), std::vector<std::string>{"1|a"});
    EXPECT_EQ(link->Leftover, "");
    EXPECT_TRUE(node.errors.empty());
}

TEST_F(SerialLink, AFailureIsReportedUnderTheSerialHandlersName)
{
    std::string bad = node.Hello(*link, "1", "a");
    bad.replace(bad.find("\x10\xC8"
                         "4711"),
                6,
                "\x10\xC8"
                "abc");
    line.Write(bad + node.Hello(*link, "2", "b"));
    ASSERT_TRUE(ProcessEventsUntil([this] { return !node.errors.empty(); }));
    EXPECT_EQ(node.errors.back().text,
              ErrorLine("'abc' is not a valid integer value", "TZMTConnectionInfo.TriggerAvail"));
}

TEST_F(SerialLink, ClosingClosesTheLineAndAnotherOpenWritesACarriageReturnAgain)
{
    EXPECT_TRUE(node.manager->CloseConnection(link->ConnectionID()));
    EXPECT_FALSE(link->Transport()->Serial()->IsOpen());
    EXPECT_TRUE(node.manager->OpenConnection(link->ConnectionID()));
    // The carriage return belongs to each successful open, not just to the first.
    EXPECT_EQ(line.ReadSome(), "\r");
}

TEST(SerialLinkFailure, APortThatCannotBeOpenedFailsTheOpen)
{
    Node node;
    TZMTConnectionInfo& link = node.AddConnection(Type::ctSerial, 0);
    // No serial port can be opened under number 0, and the open passes that failure on as false.
    link.Comport = 0;
    EXPECT_FALSE(node.manager->OpenConnection(link.ConnectionID()));
}

// ---- Check-alive timer ----

// The timer runs only with a positive interval: an interval of 0 would never fire anyway.
TEST(CheckAliveTimer, AnOpenRestartsItOnlyWithAPositiveInterval)
{
    struct Case {
        int32_t interval;
        bool enabled;
        int expectedInterval;
    };
    // For -5 the timer's interval reads 0, so a negative value is not handed on to it; 40 arrives
    // unchanged.
    for (const Case c : {Case{0, false, 0}, Case{-5, false, 0}, Case{40, true, 40}}) {
        SCOPED_TRACE(c.interval);
        Node node;
        // A multicast connection opens without a peer, so the timer can be checked by itself.
        TZMTConnectionInfo& link = node.AddConnection(Type::ctMultiCast, 0);
        link.CheckaliveInterval = c.interval;
        ASSERT_TRUE(node.manager->OpenConnection(link.ConnectionID()));
        EXPECT_EQ(link.CheckAliveTimerObject().Enabled(), c.enabled);
        EXPECT_EQ(link.CheckAliveTimerObject().Interval(), c.expectedInterval);
    }
}
