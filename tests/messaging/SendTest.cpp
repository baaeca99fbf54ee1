/*
 * Checks what the message manager puts on the wire, into its logs and into its resend queues when
 * a message is sent, mostly over loopback sockets and for serial over a pseudo terminal. Small far
 * ends keep what they receive. A harness builds a manager whose logs and before-send hook write
 * into plain vectors, and the tests compare those vectors with frames built independently of the
 * manager. Both ends run in the test's own thread, so bytes arrive only while events are
 * processed, and a test has to wait on a condition before it looks. To show that something was not
 * sent, several tests send a probe afterwards and check that nothing came before it.
 */
#include "messaging/ZMTFrameWriter.h"
#include "messaging/ZMTMessageDefinitions.h"
#include "messaging/ZMTMessageQueue.h"
#include "messaging/ZMTTransport.h"
#include "messaging/ZMT_Messagemanager.h"

#include "platform/AddressText.h"
#include "platform/MonotonicClock.h"
#include "platform/RegistryStore.h"
#include "platform/SerialPort.h"
#include "platform/SocketErrorCodes.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/LogLine.h"
#include "tests/support/ProcessEvents.h"
#include "tests/support/PseudoLine.h"
#include "tests/support/RecordingMessageBoxes.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace zmt;
using namespace std::string_literals;

namespace {

// Numbers the pseudo line, the connection and the serial port alike. The closed-port test spells
// the same 9 out in its expected error text, so both have to change together.
constexpr int kSerialPortNumber = 9;

// The whole error up to the message: a test appends the name, a semicolon and the data, so PRICE
// with "12;EUR;" ends in "msg = PRICE;12;EUR;".
const std::string kNilText = "ERROR : Connection = nil Module : ZMTMessageManager!  //  Procedure : "
                             "TZMTMessageManager.Send(MemberId,ConnectionId,ClientConnectionId,Msg) , msg = ";
// The middle of a failure report. The test puts "ERROR : " and the failure's text in front, and
// the connection id, a comma, the name, a semicolon, the data and a closing bracket behind, as in
// "5,PRICE;13;)".
const std::string kSendProcedure = " Module : ZMTMessageManager!  //  Procedure : TZMTMessageManager.Send(";
// Comes first when a TCP client connection has no port of its own kind; the next text follows it
// only if the attempt to make one fails.
const std::string kNotYet = "ERROR : Tcp Client connectie bestond nog niet, deze wordt aangemaakt !";
const std::string kNotMade = "ERROR : Tcp Client connectie kon niet worden aangemaakt !";

// A frame of the manager's own layout, built here byte by byte: start, name, text start, the
// rest (which must hold no control bytes), end, and the check byte over the rest and the end.
std::string OvuceFrame(const std::string& name, const std::string& rest)
{
    // The end byte is appended before the sum is taken, because the check byte covers it; the
    // start byte, the name and the text start stay outside the sum.
    const std::string tail = rest + '\x03';
    auto sum = static_cast<uint8_t>(0xFF);
    // Exclusive-or starting from FF. For the rest "1;0;" the bytes 31 3B 30 3B 03 take the sum
    // through CE, F5, C5 and FE to the check byte FD.
    for (char c : tail) sum = static_cast<uint8_t>(sum ^ static_cast<uint8_t>(c));
    return "\x01" + name + "\x02" + tail + static_cast<char>(sum);
}

// One call of the manager's before-send hook. The frame is the one the manager built, even when
// the harness then puts a replacement in its place.
struct BeforeOut {
    int32_t connectionId;
    TZMTMessageStruc message;
    std::string frame;
};

// The destination stays empty for datagrams that came in through a multicast link, whose handler
// in the harness does not note it.
struct Datagram {
    std::string data;
    std::string to;
};

// The far end of a TCP client link: a plain server that keeps everything it receives.
class TcpListener {
public:
    TcpListener()
    {
        // Port 0 lets the system choose a free port, so tests do not collide; the chosen number is
        // known from here on through Port().
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so the loop takes sockets
            // until none is left. The sockets are children of the server and are deleted with it.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++accepted;
                QObject::connect(socket, &QTcpSocket::readyRead,
                                 [this, socket] { received += socket->readAll().toStdString(); });
            }
        });
    }
    uint16_t Port() const { return server_.serverPort(); }
    // Returns as soon as at least this many bytes are there, so more may have come. Callers
    // therefore compare the whole text afterwards instead of trusting the count.
    bool WaitForBytes(std::size_t count)
    {
        return ProcessEventsUntil([&] { return received.size() >= count; });
    }

    int accepted = 0;
    std::string received;

private:
    // Declared after the members its handlers write to, so it and its sockets are destroyed while
    // those members still exist.
    QTcpServer server_;
};

// The far end of a TCP server's socket: a plain client that keeps everything it receives.
class TcpPeer {
public:
    explicit TcpPeer(uint16_t port)
    {
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { received += socket_.readAll().toStdString(); });
        // Only starts the connection; it completes while events are processed. Until then the
        // local port is not known, which is why tests get their peers from the harness, which
        // waits for the connection.
        socket_.connectToHost(QHostAddress::LocalHost, port);
    }
    uint16_t LocalPort() const { return socket_.localPort(); }
    bool Connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    bool WaitForBytes(std::size_t count)
    {
        return ProcessEventsUntil([&] { return received.size() >= count; });
    }

    std::string received;

private:
    QTcpSocket socket_;
};

// Receives every datagram sent to its port on any loopback address, and tells which one it went to.
class UdpReceiver {
public:
    UdpReceiver()
    {
        socket_.bind(QHostAddress::AnyIPv4, 0);
        QObject::connect(&socket_, &QUdpSocket::readyRead, [this] {
            // All waiting datagrams must be read here: Qt does not signal the next arrival while
            // an earlier datagram lies unread.
            while (socket_.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = socket_.receiveDatagram();
                received.push_back(
                    {datagram.data().toStdString(), platform::AddressText(datagram.destinationAddress())});
            }
        });
    }
    uint16_t Port() const { return socket_.localPort(); }
    bool WaitForCount(std::size_t count)
    {
        // Satisfied by a larger number too, so tests that care about surplus datagrams check the
        // exact list afterwards.
        return ProcessEventsUntil([&] { return received.size() >= count; });
    }

    std::vector<Datagram> received;

private:
    QUdpSocket socket_;
};

// A transport that records the group commands given to it.
class RecordingTransport : public TZMTTransport {
public:
    explicit RecordingTransport(std::vector<std::string>& commands) : commands_(commands) {}
    void SetMulticastGroup(const std::string& GroupCommand) override { commands_.push_back(GroupCommand); }

private:
    std::vector<std::string>& commands_;
};

// A manager with its logs recorded, and the set-ups the tests share. Tables of cases make one per case.
class Harness {
public:
    Harness()
    {
        manager.LeaveWaitMs = 0;
        manager.SetMessageDelimiter(";");
        manager.SetProtocolstructure(TZMTProtocolstructure::psOvuce);
        manager.MasterNetworkId = "OWN";
        manager.OnErrorlog = RecordInto(errorLines);
        manager.OnRawdataLog = RecordInto(raw);
        manager.OnProcesseddataLog = RecordInto(processed);
        manager.OnBeforeDataOut = [this](int32_t id, TZMTMessageStruc message, std::string& frame) {
            // Recorded before the replacement below, so the record holds the frame as built. The
            // frame is a reference: assigning to it changes what goes out.
            before.push_back({id, std::move(message), frame});
            if (replacement) frame = *replacement;
        };
    }

    // Only the texts, for tests that do not care about the rest of a line. Direction, source and
    // port have to be checked on errorLines itself.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> texts;
        for (const LogLine& line : errorLines) texts.push_back(line.text);
        return texts;
    }

    // Only enters the connection in the manager's list. It has no transport yet, so a test either
    // gives it one or lets the manager open it.
    TZMTConnectionInfo& AddConnection(int32_t id, TZMTConnectiontype type, const std::string& name)
    {
        TZMTConnectionInfo& connection = *manager.Connections().Add();
        connection.SetConnectionID(id);
        connection.ConnectionType = type;
        connection.Name = name;
        return connection;
    }

    // A unicast UDP connection whose port is bound on any free port and sends to the receiver.
    TZMTConnectionInfo& AddUdp(int32_t id, const UdpReceiver& receiver)
    {
        TZMTConnectionInfo& connection = AddConnection(id, TZMTConnectiontype::ctUDPUnicast, "Udp");
        connection.NetworkPort = receiver.Port();
        // The transport is put in by hand rather than through OpenConnection, so the test controls
        // the link's ports. The remote port then has to be set on the link as well, since the
        // connection's NetworkPort was set separately.
        connection.SetTransport(std::make_unique<TZMTTransport>(TZMTConnectiontype::ctUDPUnicast));
        platform::DatagramLink& port = *connection.Transport()->Udp();
        port.RemotePort = receiver.Port();
        EXPECT_TRUE(port.SetActive(true));
        return connection;
    }

    // A multicast connection whose datagrams to 127.0.0.1 come back to its own port.
    TZMTConnectionInfo& AddMulticast(int32_t id, std::vector<Datagram>& received)
    {
        TZMTConnectionInfo& connection = AddConnection(id, TZMTConnectiontype::ctMultiCast, "Mc");
        connection.SetTransport(std::make_unique<TZMTTransport>(TZMTConnectiontype::ctMultiCast));
        platform::McastLink& port = *connection.Transport()->Multicast();
        // Attached before the link becomes active, so that no datagram can arrive without being
        // recorded.
        port.OnDataIn = [&received](const std::string& data, const std::string&, uint16_t) {
            received.push_back({data, ""});
        };
        EXPECT_TRUE(port.SetActive(true));
        // Taken from the link once it is active, because only then is its own port known. Sends go
        // to this port, which is what brings the datagrams back.
        connection.NetworkPort = port.LocalPort();
        return connection;
    }

    TZMTConnectionInfo& OpenTcpServer(int32_t id)
    {
        // Opened by the manager itself, unlike the UDP and client set-ups. The peers' sockets then
        // enter TcpClients through the manager's own handling, which ConnectPeer waits for.
        TZMTConnectionInfo& connection = AddConnection(id, TZMTConnectiontype::ctTCPServer, "Server");
        connection.NetworkAddress = "127.0.0.1";
        EXPECT_TRUE(manager.OpenConnection(id));
        return connection;
    }

    static uint16_t ListenPort(const TZMTConnectionInfo& server)
    {
        // Asks the link for the port it really listens on, as the helper that opens the server
        // leaves NetworkPort alone.
        return server.Transport()->TcpServer()->LocalPort();
    }

    // A plain client on the server, once the server has taken its socket into its books.
    std::unique_ptr<TcpPeer> ConnectPeer(TZMTConnectionInfo& server)
    {
        // The count before the peer connects. Peers made one after the other therefore stand in
        // TcpClients in the order of their making, and tests rely on entry i belonging to peer i.
        const int known = server.TcpClients.Count();
        auto peer = std::make_unique<TcpPeer>(ListenPort(server));
        // The two ends notice the connection at different moments, so both are awaited: the
        // server's entry for the send, and the peer's state because tests read its local port
        // next.
        EXPECT_TRUE(ProcessEventsUntil([&] { return server.TcpClients.Count() == known + 1 && peer->Connected(); }));
        return peer;
    }

    // What an announcement leaves behind: the node's remote host with its address and port.
    static void Announce(TZMTConnectionInfo& connection, const std::string& node, const std::string& address,
                         int32_t port)
    {
        // Adds an entry without looking for one of the same name. The join count of 1 is the
        // smallest that counts as joined; tests of releasing overwrite it.
        TZMTRemoteHostInfo& host = *connection.RemoteHosts.Add();
        host.RemoteHostNetworkID = node;
        host.RemoteHostAddress = address;
        host.RemoteHostPort = port;
        host.JoinCount = 1;
    }

    // A TCP client connection with its port made, not yet connected, aimed at the listener.
    TZMTConnectionInfo& AddTcpClient(int32_t id, const TcpListener& listener)
    {
        TZMTConnectionInfo& connection = AddConnection(id, TZMTConnectiontype::ctTCPClient, "Client");
        connection.NetworkAddress = "127.0.0.1";
        connection.NetworkPort = listener.Port();
        connection.SetTransport(std::make_unique<TZMTTransport>(TZMTConnectiontype::ctTCPClient));
        // The link needs the port itself here, because the transport was not made by the manager
        // from the connection's settings.
        connection.Transport()->TcpClient()->RemotePort = listener.Port();
        return connection;
    }

    bool ConnectClient(TZMTConnectionInfo& connection, const TcpListener& listener)
    {
        // The first send starts the connection, and the PING itself is not delivered. It still
        // takes serial 1 for N1, so the next message to N1 on this connection carries serial 2.
        manager.Send(connection.ConnectionID(), "OWN", Message("PING", ""));
        // Waits for both ends. The listener must be a fresh one, as the condition asks for exactly
        // one accepted connection.
        return ProcessEventsUntil(
            [&] { return connection.Transport()->TcpClient()->Connected() && listener.accepted == 1; });
    }

    TZMTNetworkInfo& Node(const std::string& networkId)
    {
        // Reuses a node that is already there, so repeated AddPeer calls fill the address list of
        // one and the same own node.
        if (TZMTNetworkInfo* node = manager.NetworkInfo().NetworkInfoById(networkId)) return *node;
        TZMTNetworkInfo& node = *manager.NetworkInfo().Add();
        node.Networkid = networkId;
        return node;
    }

    // A peer as the own node knows it: its address and its multicast group.
    void AddPeer(const std::string& networkId, const std::string& address, const std::string& group = "")
    {
        // What a send reads as the address book of the node "OWN". These entries are separate from
        // the remote hosts of a connection, which hold serial counters and join counts.
        TZMTApplicationDataInfo& peer = *Node("OWN").ApplicationData.Add();
        peer.NetworkID = networkId;
        peer.IpAddress = address;
        peer.MultiCastAddress = group;
    }

    TZMTMessagesCollectionItem& Define(const std::string& trigger, const std::vector<std::string>& parts = {})
    {
        // All definitions share the first group, which is made on the first call. Name and trigger
        // are the same text, so a message finds its definition by the trigger given here.
        if (manager.MessageGroups().Count() == 0) manager.MessageGroups().Add()->SetName("Group");
        TZMTMessagesCollectionItem& item = *manager.MessageGroups().GetItem(0)->Messages.Add();
        item.Setname(trigger);
        item.Trigger = trigger;
        for (const std::string& part : parts) item.messageparts.Add()->name = part;
        return item;
    }

    // Leaves the sender empty, and that is what makes a message a first send: the manager stamps
    // it. A test that wants a resend fills in SenderNetworkId, and the stamps it set are then
    // kept.
    static TZMTMessageStruc Message(const std::string& name, const std::string& data, const std::string& to = "N1")
    {
        TZMTMessageStruc message;
        message.MessageName = name;
        message.Data = data;
        message.ClientNetworkId = to;
        return message;
    }

    // The records come first: closing the connections at the manager's end still logs.
    std::vector<LogLine> errorLines;
    std::vector<LogLine> raw;
    std::vector<LogLine> processed;
    std::vector<BeforeOut> before;
    // While this holds a text, each frame is exchanged for it in the before-send hook; without one
    // the frames go out as built.
    std::optional<std::string> replacement;
    RecordingMessageBoxes boxes;
    // The manager gets a bare pointer to this store, so the store is declared first and outlives
    // it.
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    TZMTMessageManager manager{registry.get()};
};

// Gives each test a harness of its own through inheritance. Tests that loop over cases build a
// further one per case, so serials, hosts and logs start afresh, and the inherited manager stays
// idle.
class SendTest : public ::testing::Test, public Harness {};

// ---- Connection, destination and stamps ----

TEST_F(SendTest, AConnectionIdThatNoConnectionHasOnlyReportsIt)
{
    // A connection does exist, under another id. The checks below show that the send neither falls
    // back to it nor makes a remote host on it.
    AddConnection(1, TZMTConnectiontype::ctUDPUnicast, "Udp");
    manager.Send(7, "OWN", Message("PRICE", "12;EUR;"));
    EXPECT_EQ(Errors(), std::vector<std::string>{kNilText + "PRICE;12;EUR;"});
    EXPECT_EQ(errorLines.at(0), (LogLine{TZMTDataDirection::ddIntern, "", 0, kNilText + "PRICE;12;EUR;"}));
    EXPECT_TRUE(before.empty());
    EXPECT_TRUE(raw.empty());
    EXPECT_EQ(manager.Connections().ConnectionById(1)->RemoteHosts.Count(), 0);

    // The same failure with no log handler attached: the send has to get through without anyone to
    // report to.
    manager.OnErrorlog = nullptr;
    manager.Send(7, "OWN", Message("PRICE", "12;EUR;"));
    EXPECT_TRUE(before.empty());
}

// Stamps are read back from the wire: the tagged layout carries every field of the record.
TEST_F(SendTest, AFirstSendIsStampedAndAResendKeepsItsStamps)
{
    struct Case {
        const char* name;
        TZMTMessageStruc sent;
        std::string sender; // the send's argument
        bool encryption;
        TZMTMessageStruc expected; // the fields the wire carries
    };
    // Stamps left over in a message without a sender. A first send has to overwrite all of them,
    // so none of these numbers may turn up on the wire.
    TZMTMessageStruc stale = Message("PRICE", "12;");
    stale.Flags = 7;
    stale.RemoteConnectionId = 42;
    stale.GlobalSerialnumber = 555;
    stale.MessageSerialnumber = 9;
    stale.Priority = 4;
    TZMTMessageStruc resend = stale;
    resend.SenderNetworkId = "OWN";
    resend.Flags = 4; // a bit the layout does not own travels as it is
    TZMTMessageStruc noDestination = Message("PRICE", "12;", "");

    // Builds the record expected after parsing, in the order flags, remote connection, sender,
    // destination, the two serials and priority.
    const auto wire = [](uint8_t flags, int32_t remote, const std::string& sender, const std::string& client,
                         int32_t global, int32_t serial, uint8_t priority) {
        TZMTMessageStruc m = Message("PRICE", "12;", client);
        m.Flags = flags;
        m.RemoteConnectionId = remote;
        m.SenderNetworkId = sender;
        m.GlobalSerialnumber = global;
        m.MessageSerialnumber = serial;
        m.Priority = priority;
        return m;
    };
    // A first send gets remote id 3, which is the connection's own id, serial 1 and zeros
    // elsewhere; encryption sets flag 2. The resend keeps "OWN" although the call says "ELSE", and
    // keeps 42, 555, 9 and 4. An empty destination becomes the connection's HostNetworkId.
    const Case cases[] = {
        {"first send", stale, "OWN", false, wire(0, 3, "OWN", "N1", 1, 0, 0)},
        {"encrypted first send", stale, "OWN", true, wire(2, 3, "OWN", "N1", 1, 0, 0)},
        {"resend", resend, "ELSE", false, wire(4, 42, "OWN", "N1", 555, 9, 4)},
        {"no destination", noDestination, "OWN", false, wire(0, 3, "OWN", "HOST1", 1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UdpReceiver receiver;
        Harness fresh;
        fresh.manager.SetProtocolstructure(TZMTProtocolstructure::psKRTNormal);
        fresh.manager.UseEncryption = c.encryption;
        TZMTConnectionInfo& udp = fresh.AddUdp(3, receiver);
        udp.HostNetworkId = "HOST1";
        fresh.AddPeer("N1", "127.0.0.1");
        fresh.AddPeer("HOST1", "127.0.0.1");

        // Copied before the send, so that the comparison after it would notice a stamp written
        // into the caller's record.
        const TZMTMessageStruc callers = c.sent;
        fresh.manager.Send(3, c.sender, c.sent);
        EXPECT_EQ(c.sent, callers) << "the caller's record keeps none of the stamps";
        ASSERT_TRUE(receiver.WaitForCount(1));

        TZMTMessageStruc read;
        // Read back by the manager that sent it, so layout and encryption setting agree on both
        // sides and the encrypted case must yield the same plain data.
        fresh.manager.ParseMessage(3, receiver.received.at(0).data, "127.0.0.1", 1, read);
        EXPECT_EQ(read.Flags, c.expected.Flags);
        EXPECT_EQ(read.RemoteConnectionId, c.expected.RemoteConnectionId);
        EXPECT_EQ(read.SenderNetworkId, c.expected.SenderNetworkId);
        EXPECT_EQ(read.ClientNetworkId, c.expected.ClientNetworkId);
        EXPECT_EQ(read.GlobalSerialnumber, c.expected.GlobalSerialnumber);
        EXPECT_EQ(read.MessageSerialnumber, c.expected.MessageSerialnumber);
        EXPECT_EQ(read.Priority, c.expected.Priority);
        EXPECT_EQ(read.Address, "") << "no interface set";
        EXPECT_EQ(read.Port, receiver.Port());
        EXPECT_EQ(read.MessageName + ";" + read.Data, "PRICE;12;");
        // A resend neither makes a destination nor moves its counter.
        EXPECT_EQ(udp.RemoteHosts.Count(), c.sent.SenderNetworkId.empty() ? 1 : 0);
    }
}

TEST_F(SendTest, GlobalSerialsCountPerDestinationAndWrap)
{
    struct Step {
        TZMTConnectiontype type;
        std::string name;
        std::string to;
        // Set just before the step's send. On unicast this needs an earlier step to the same
        // destination, because that step's send is what creates the remote host holding the
        // counter.
        std::optional<int32_t> counterBefore; // set on the destination (or the multicast connection)
        int32_t givenSerial;
        int32_t expected;
    };
    const auto udp = TZMTConnectiontype::ctUDPUnicast;
    const auto mc = TZMTConnectiontype::ctMultiCast;
    // The steps build on each other. Unicast counts per destination and goes from 99998 to 99999
    // and then to 1. Multicast has one counter for all destinations, and after 99998 the next
    // serial is already 1, here to N2; the next to N1 is 2. "_CA" and "_UCI" keep the serial they
    // were given and move no counter.
    const Step steps[] = {
        {udp, "PRICE", "N1", {}, 0, 1}, {udp, "PRICE", "N1", {}, 0, 2},        {udp, "PRICE", "N2", {}, 0, 1},
        {udp, "PRICE", "n1", {}, 0, 3}, {udp, "PRICE", "N1", 99998, 0, 99999}, {udp, "PRICE", "N1", {}, 0, 1},
        {udp, "_CA", "N1", {}, 0, 0},   {udp, "_UCI", "N1", {}, 7, 7},         {mc, "PRICE", "N1", 99997, 0, 99998},
        {mc, "PRICE", "N2", {}, 0, 1},  {mc, "_CA", "N1", {}, 0, 0},           {mc, "PRICE", "N1", {}, 0, 2},
    };
    UdpReceiver receiver;
    std::vector<Datagram> looped;
    TZMTConnectionInfo& unicast = AddUdp(1, receiver);
    TZMTConnectionInfo& multicast = AddMulticast(2, looped);
    for (const Step& step : steps) {
        TZMTConnectionInfo& connection = step.type == udp ? unicast : multicast;
        SCOPED_TRACE(connection.Name + " " + step.name + " to " + step.to);
        if (step.counterBefore) {
            if (step.type == mc)
                multicast.MulticastSerial = *step.counterBefore;
            else
                connection.RemoteHosts.RemoteHostByNetworkId(step.to)->GlobalSerialnumber = *step.counterBefore;
        }
        TZMTMessageStruc message = Message(step.name, "x;", step.to);
        // No multicast group is known for these destinations, and a message to such a node keeps
        // the address it brings, so the address has to be given here.
        message.Address = "127.0.0.1";
        message.GlobalSerialnumber = step.givenSerial;
        // A leftover value, which a first send has to reset to 0 in each step.
        message.MessageSerialnumber = 5;
        before.clear();
        manager.Send(connection.ConnectionID(), "OWN", message);
        // The hook is where the serials are read, since the unicast destinations have no address
        // here and their frames do not leave. The counter moves all the same.
        ASSERT_EQ(before.size(), 1u);
        EXPECT_EQ(before[0].message.GlobalSerialnumber, step.expected);
        EXPECT_EQ(before[0].message.MessageSerialnumber, 0);
    }
    EXPECT_EQ(unicast.RemoteHosts.Count(), 2) << "one counter per destination, names ignoring case";
    EXPECT_EQ(multicast.RemoteHosts.Count(), 2);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SendTest, ARouteThroughTheGatewayGoesOutOnTheGatewayConnection)
{
    UdpReceiver receiver;
    manager.SetProtocolstructure(TZMTProtocolstructure::psKRTNormal);
    TZMTConnectionInfo& gateway = AddUdp(9, receiver);
    // Has no transport at all, so the message can only get out if the manager really switches to
    // the gateway's connection.
    TZMTConnectionInfo& routed = AddConnection(4, TZMTConnectiontype::ctUDPUnicast, "Routed");
    routed.ViaGateway = true;
    routed.RemoteConnectionId = 17;
    routed.NetworkAddress = "10.1.2.3";
    manager.GatewaySettings().Gatewayconnectionid = 9;
    AddPeer("N1", "127.0.0.1");

    manager.Send(4, "OWN", Message("PRICE", "12;"));
    ASSERT_TRUE(receiver.WaitForCount(1));
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].connectionId, 9);
    EXPECT_EQ(before[0].message.ConnectionId, 9);
    TZMTMessageStruc read;
    manager.ParseMessage(9, receiver.received[0].data, "127.0.0.1", 1, read);
    // The route is told by these two fields: the remote connection id and the address come from
    // the routed connection, while the connection id in the record is that of the gateway, 9.
    EXPECT_EQ(read.RemoteConnectionId, 17);
    EXPECT_EQ(read.Address, "10.1.2.3");
    EXPECT_EQ(read.GlobalSerialnumber, 1);
    EXPECT_EQ(gateway.RemoteHosts.Count(), 1) << "the counter lives on the carrying connection";
    EXPECT_EQ(routed.RemoteHosts.Count(), 0);
}

TEST_F(SendTest, AMissingGatewayOnlyRaisesTheConnectionError)
{
    struct Case {
        int32_t gatewayId;
        int32_t reported;
    };
    // With -1 there is no gateway to name, so the error is raised for the routed connection 4.
    // With 5 a gateway is named that no connection has, and that id is the one reported.
    const Case cases[] = {{-1, 4}, {5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gatewayId);
        Harness fresh;
        TZMTConnectionInfo& routed = fresh.AddConnection(4, TZMTConnectiontype::ctUDPUnicast, "Routed");
        routed.ViaGateway = true;
        fresh.manager.GatewaySettings().Gatewayconnectionid = c.gatewayId;
        std::vector<int32_t> connectionErrors;
        fresh.manager.OnConnectionError = [&](int32_t id) { connectionErrors.push_back(id); };
        fresh.manager.Send(4, "OWN", Message("PRICE", "12;"));
        EXPECT_EQ(connectionErrors, std::vector<int32_t>{c.reported});
        EXPECT_TRUE(fresh.errorLines.empty());
        EXPECT_TRUE(fresh.before.empty());
        EXPECT_EQ(routed.RemoteHosts.Count(), 0);
    }
}

// ---- TCP server ----

TEST_F(SendTest, ATcpServerWritesTheFrameAndALineEndToTheNodesSocket)
{
    TZMTConnectionInfo& server = OpenTcpServer(1);
    const auto peer = ConnectPeer(server);
    Announce(server, "N1", "127.0.0.1", peer->LocalPort());

    manager.Send(1, "OWN", Message("PRICE", "12;EUR;"));
    // The first field is the serial for the destination and the second the message serial,
    // followed by the data. The carriage return comes after the check byte, belongs to the socket
    // only and is missing from both logs.
    const std::string frame = OvuceFrame("PRICE", "1;0;12;EUR;");
    ASSERT_TRUE(peer->WaitForBytes(frame.size() + 1));
    EXPECT_EQ(peer->received, frame + "\r");
    EXPECT_EQ(raw, (std::vector<LogLine>{{TZMTDataDirection::ddOut, "N1", 0, frame}}));
    EXPECT_EQ(processed, (std::vector<LogLine>{{TZMTDataDirection::ddOut, "N1", 0, "PRICE;12;EUR;"}}));
    EXPECT_EQ(before.at(0).message.Address, "127.0.0.1") << "the server's local host";
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SendTest, ATcpServerFindsTheSocketOfTheNode)
{
    enum class Known { ByName, ByAddressAndPort, ByMappedAddressAndPort, ByAddressOnly, NeverAnnounced, All };
    struct Case {
        const char* name;
        Known known;
        int expectedPeer; // -1: nothing
    };
    const Case cases[] = {
        {"named socket wins over address and port", Known::ByName, 0},
        {"address and port", Known::ByAddressAndPort, 1},
        {"address and port, IPv6-mapped", Known::ByMappedAddressAndPort, 1},
        {"stale port: first socket of the address", Known::ByAddressOnly, 0},
        {"never announced", Known::NeverAnnounced, -1},
        {"ALL", Known::All, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness fresh;
        TZMTConnectionInfo& server = fresh.OpenTcpServer(1);
        std::vector<std::unique_ptr<TcpPeer>> peers;
        peers.push_back(fresh.ConnectPeer(server));
        peers.push_back(fresh.ConnectPeer(server));
        // The announced port of the second peer. In the first case the name sits on the first
        // socket while address and port point to the second, so the result shows which of the two
        // decides.
        const int32_t secondPort = peers[1]->LocalPort();
        std::string to = "N1";
        switch (c.known) {
        case Known::ByName:
            server.TcpClients.GetItem(0)->NetworkID = "N1";
            Announce(server, "N1", "127.0.0.1", secondPort);
            break;
        case Known::ByAddressAndPort: Announce(server, "N1", "127.0.0.1", secondPort); break;
        case Known::ByMappedAddressAndPort: Announce(server, "N1", "::ffff:127.0.0.1", secondPort); break;
        // Port 9 belongs to neither peer, so only the address is left to match and the first
        // socket with that address is taken.
        case Known::ByAddressOnly: Announce(server, "N1", "127.0.0.1", 9); break;
        case Known::NeverAnnounced: break;
        case Known::All: to = "ALL"; break;
        }
        fresh.manager.Send(1, "OWN", Message("PRICE", "12;", to));
        // A probe to each socket afterwards: whatever the send wrote would arrive before it.
        for (std::size_t i = 0; i < peers.size(); ++i) {
            // Both peers get a name of their own, so each probe is sure to reach one particular
            // socket, whatever the case did before.
            const std::string node = "P" + std::to_string(i);
            Announce(server, node, "127.0.0.1", peers[i]->LocalPort());
            // Done after the message under test was sent. It overwrites the "N1" of the first
            // case, which would otherwise have influenced that send.
            server.TcpClients.GetItem(static_cast<int>(i))->NetworkID = node;
            fresh.manager.Send(1, "OWN", Message("PROBE", "", node));
        }
        for (std::size_t i = 0; i < peers.size(); ++i) {
            // Both probes carry serial 1, because P0 and P1 are different destinations with
            // counters of their own.
            const std::string probe = OvuceFrame("PROBE", "1;0;") + "\r";
            const std::string expected =
                (c.expectedPeer == static_cast<int>(i) ? OvuceFrame("PRICE", "1;0;12;") + "\r" : "") + probe;
            ASSERT_TRUE(peers[i]->WaitForBytes(expected.size()));
            EXPECT_EQ(peers[i]->received, expected) << "peer " << i;
        }
        // Two probes, plus the message itself if it found a socket.
        EXPECT_EQ(fresh.processed.size(), c.expectedPeer >= 0 ? 3u : 2u) << "only what went is logged";
    }
}

// ---- TCP client ----

TEST_F(SendTest, ATcpClientConnectsWithoutWaitingAndSendsOnceConnected)
{
    TcpListener listener;
    TZMTConnectionInfo& client = AddTcpClient(2, listener);

    // Starts the connection and returns. The message is not kept for later, yet the hook has run
    // and the serial is used up.
    manager.Send(2, "OWN", Message("PRICE", "12;"));
    EXPECT_FALSE(client.Transport()->TcpClient()->Connected()) << "the send does not wait for the link";
    EXPECT_TRUE(raw.empty());
    EXPECT_TRUE(processed.empty());
    EXPECT_EQ(before.at(0).message.Address, "") << "no local host before the link is up";
    ASSERT_TRUE(ProcessEventsUntil([&] { return client.Transport()->TcpClient()->Connected(); }));

    manager.Send(2, "OWN", Message("PRICE", "13;"));
    const std::string frame = OvuceFrame("PRICE", "2;0;13;");
    ASSERT_TRUE(listener.WaitForBytes(frame.size() + 1));
    // Equality over everything received also proves that the first message was not delivered late.
    EXPECT_EQ(listener.received, frame + "\r") << "the first message went nowhere but took serial 1";
    EXPECT_EQ(before.at(1).message.Address, "127.0.0.1");
    EXPECT_EQ(processed, (std::vector<LogLine>{{TZMTDataDirection::ddOut, "N1", listener.Port(), "PRICE;13;"}}));
    EXPECT_TRUE(Errors().empty());
}

// A server that is gone refuses every try; the sends that come meanwhile (a press report at
// every price step) try again only once the connection's time-out has passed since the last try.
TEST_F(SendTest, ATcpClientWhoseServerIsGoneTriesAgainOncePerConnectionTimeout)
{
    int64_t nowMs = 5000;
    // Replaces the clock with the test's own time, so the pauses between tries need no real
    // waiting. Time moves only when nowMs does.
    platform::SetPerformanceCounterSource([&nowMs] { return nowMs * 1'000'000; });
    TZMTConnectionInfo& client = AddConnection(2, TZMTConnectiontype::ctTCPClient, "Client");
    client.NetworkAddress = "127.0.0.1";
    client.NetworkPort = ClosedTcpPort();
    client.ConnectionTimeout = 1000;
    client.SetTransport(std::make_unique<TZMTTransport>(TZMTConnectiontype::ctTCPClient));
    platform::TcpClientLink& port = *client.Transport()->TcpClient();
    port.RemotePort = static_cast<uint16_t>(client.NetworkPort);
    int refused = 0;
    // Counts refused connections and no other errors; each one stands for a try that really
    // reached the closed port.
    port.OnError = [&](int code, const std::string&) { refused += code == platform::winsock::ConnectionRefused; };

    // One send every 100 ms for 2.5 s: tries at 0, 1000 and 2000 ms.
    for (int step = 0; step < 25; ++step, nowMs += 100) {
        // The steps run from 5000 to 7400 ms. Step 0 tries at 5000, step 10 at 6000 and step 20 at
        // 7000, and the sends between them must not open a socket.
        manager.Send(2, "OWN", Message("PRICE", std::to_string(step) + ";"));
        // Lets a started try come to its refusal before the clock moves on, so that the next step
        // meets a closed socket and not one still connecting.
        ASSERT_TRUE(ProcessEventsUntil([&] { return port.SocketHandle() == 0; }));
    }
    // The clock source refers to the local nowMs, which ends with this test, so the usual clock is
    // put back here.
    platform::SetPerformanceCounterSource(nullptr);
    EXPECT_EQ(refused, 3);
}

TEST_F(SendTest, ATcpClientWithoutItsPortIsCreatedOnTheSpot)
{
    TcpListener listener;
    // Gets address and port but no transport, which is the state the manager has to repair during
    // the send.
    TZMTConnectionInfo& client = AddConnection(2, TZMTConnectiontype::ctTCPClient, "Client");
    client.NetworkAddress = "127.0.0.1";
    client.NetworkPort = listener.Port();

    manager.Send(2, "OWN", Message("PRICE", "12;"));
    ASSERT_FALSE(Errors().empty());
    // Only the first line is fixed: making the port begins with this report, and further lines are
    // allowed as long as none says that it failed.
    EXPECT_EQ(Errors().front(), kNotYet);
    ASSERT_NE(client.Transport(), nullptr);
    ASSERT_NE(client.Transport()->TcpClient(), nullptr);
    const std::string frame = OvuceFrame("PRICE", "1;0;12;") + "\r";
    // Searched for rather than compared, so other bytes on the new link do not matter. Unlike a
    // client whose port already exists, this one delivers the message that caused the connection,
    // with serial 1.
    ASSERT_TRUE(ProcessEventsUntil([&] { return listener.received.find(frame) != std::string::npos; }));
    EXPECT_EQ(std::count(errorLines.begin(), errorLines.end(), LogLine{TZMTDataDirection::ddIntern, "", 0, kNotMade}),
              0);
}

TEST_F(SendTest, ATcpClientWhosePortCannotBeMadeReportsBothTextsAndNothingElse)
{
    // A connection opened as unicast UDP keeps that port when it is turned into a TCP client.
    TZMTConnectionInfo& client = AddConnection(2, TZMTConnectiontype::ctTCPClient, "Client");
    client.NetworkAddress = "127.0.0.1";
    client.SetTransport(std::make_unique<TZMTTransport>(TZMTConnectiontype::ctUDPUnicast));

    manager.Send(2, "OWN", Message("PRICE", "12;"));
    EXPECT_EQ(Errors(), (std::vector<std::string>{kNotYet, kNotMade}));
    // The send ends before the hook, so no handler sees a message that had no port to go to.
    EXPECT_TRUE(before.empty());
    EXPECT_TRUE(raw.empty());
    EXPECT_TRUE(processed.empty());
}

// ---- Whole frames ----

// A socket that is full for its first sends and then takes every frame whole, as the TCP ports do.
class FillingSocket {
public:
    // The number of refusals is shared by all functions that Send hands out, so a second frame
    // meets only those the first has left over.
    explicit FillingSocket(int fullSends) : fullSends_(fullSends) {}

    TZMTTcpSocketSend Send(const std::function<void(const std::string&)>& take = nullptr)
    {
        // The function points back to this object, so the socket has to live as long as the writer
        // may call it. It always yields a result, never an empty optional.
        return [this, take](const std::string& bytes) {
            platform::SendResult result;
            if (fullSends_ > 0) {
                --fullSends_;
                // Refuses without taking a single byte, so a later attempt can repeat the whole
                // frame without anything arriving twice.
                result.SetFailure({platform::winsock::WouldBlock, "Operation would block"});
                return std::optional(result);
            }
            // With a taker the bytes go on to a real port and wire stays empty; without one they
            // are collected here.
            if (take)
                take(bytes);
            else
                wire += bytes;
            // Reports the full length, which tells the writer that the frame is done.
            result.bytesSent = bytes.size();
            return std::optional(result);
        };
    }

    std::string wire;

private:
    int fullSends_;
};

// A message as a send on connection 1 hands it to the frame writer.
TZMTMessageStruc OnLink(const std::string& name, const std::string& data)
{
    TZMTMessageStruc message = Harness::Message(name, data);
    // Set by hand because the frame writer is called directly here, past the send that would
    // otherwise fill it in. The serials stay 0 for the same reason.
    message.ConnectionId = 1;
    return message;
}

// Sends lines straight through the port, without a pass of the event loop, until the network and
// the listener's socket are full and the port takes nothing more.
void FillUntilFull(platform::TcpClientLink& port)
{
    // Each line is one byte more than a mebibyte. The limit of 64 lines ends the loop even if the
    // port went on accepting.
    const std::string line = std::string(1 << 20, 'f') + "\r";
    for (int i = 0; i < 64 && port.Send(line); ++i) {}
}

TEST_F(SendTest, FramesGoWholeThroughAnOutputBoundSmallerThanThey)
{
    for (const bool client : {false, true}) {
        // With the name "M" and a one-digit serial, the frame and its carriage return are 10 bytes
        // longer than the data: 14, 65 and 310 bytes against a bound of 16. The first fits, the
        // second is one byte over four times the bound, and the third is far beyond it.
        for (const std::size_t dataLength : {4u, 55u, 300u}) {
            SCOPED_TRACE((client ? "client, "s : "server, "s) + std::to_string(dataLength) + " data bytes");
            Harness fresh;
            TcpListener listener;
            std::unique_ptr<TcpPeer> peer;
            // Points to the text the far end collects, so one comparison serves both directions.
            std::string* wire = nullptr;
            if (client) {
                TZMTConnectionInfo& link = fresh.AddTcpClient(1, listener);
                link.Transport()->TcpClient()->SetOutBufferSize(16);
                ASSERT_TRUE(fresh.ConnectClient(link, listener));
                wire = &listener.received;
            } else {
                TZMTConnectionInfo& server = fresh.OpenTcpServer(1);
                server.Transport()->TcpServer()->OutBufferSize = 16;
                peer = fresh.ConnectPeer(server);
                Announce(server, "N1", "127.0.0.1", peer->LocalPort());
                wire = &peer->received;
            }
            fresh.processed.clear();
            const std::string data(dataLength, 'a');
            fresh.manager.Send(1, "OWN", Message("M", data));
            // A second frame right behind the first shows that nothing of a long frame is left
            // over, mixed in or sent twice.
            fresh.manager.Send(1, "OWN", Message("PROBE", ""));

            // On the client the PING that made the connection has already taken serial 1, so the
            // two frames carry 2 and 3; on the server they carry 1 and 2.
            const int32_t serial = client ? 2 : 1;
            const std::string frames = OvuceFrame("M", std::to_string(serial) + ";0;" + data) + "\r" +
                                       OvuceFrame("PROBE", std::to_string(serial + 1) + ";0;") + "\r";
            ASSERT_TRUE(ProcessEventsUntil([&] { return wire->size() >= frames.size(); }));
            EXPECT_EQ(*wire, frames);
            EXPECT_TRUE(fresh.Errors().empty());
            EXPECT_EQ(fresh.processed.size(), 2u);
        }
    }
}

// A frame that meets a full socket goes in a later attempt; one the socket refuses all four times
// has not gone in any part, so the frame after it still reaches the peer intact.
TEST_F(SendTest, AFrameThatFindsTheSocketFullWaitsAndIsNotSentWhenItStaysFull)
{
    for (const bool reportWouldBlock : {false, true}) {
        for (const int fullSends : {0, 1, 3, 4}) {
            SCOPED_TRACE("reporting would-blocks: "s + (reportWouldBlock ? "yes" : "no") + ", full for " +
                         std::to_string(fullSends) + " sends");
            Harness fresh;
            fresh.AddConnection(1, TZMTConnectiontype::ctTCPClient, "Client");
            FillingSocket socket(fullSends);
            // Both frames are written under the same key and so belong to the same socket as far
            // as the writer is concerned.
            const TZMTTcpSocketKey key{&socket, 0};
            const std::string frame = OvuceFrame("M", "1;0;a;") + "\r";
            const std::string probe = OvuceFrame("PROBE", "2;0;") + "\r";
            WriteTcpFrame(fresh.manager, key, socket.Send(), {frame, OnLink("M", "a;"), 1, reportWouldBlock});
            WriteTcpFrame(fresh.manager, key, socket.Send(), {probe, OnLink("PROBE", ""), 1, reportWouldBlock});

            // A frame gets four attempts. With three refusals the last attempt still succeeds;
            // with four the frame is given up, and as the refusals are then used up the probe goes
            // at once.
            const bool sent = fullSends < 4;
            EXPECT_EQ(socket.wire, (sent ? frame : "") + probe);
            // One line per refusal if these are to be reported, so three lines for a frame sent at
            // its fourth attempt. Giving up is reported in either mode, as the fifth line or as
            // the only one.
            std::vector<std::string> reports(reportWouldBlock ? static_cast<std::size_t>(fullSends) : 0u,
                                             "ERROR : Operation would block sending M;a;)");
            if (!sent) reports.push_back("ERROR : Frame not sent: the socket stayed full sending M;a;)");
            EXPECT_EQ(fresh.Errors(), reports);
            std::vector<std::string> logged;
            for (const LogLine& line : fresh.processed) logged.push_back(line.text);
            const std::vector<std::string> expected =
                sent ? std::vector<std::string>{"M;a;", "PROBE;"} : std::vector<std::string>{"PROBE;"};
            EXPECT_EQ(logged, expected) << "a frame not sent is not logged as sent";
        }
    }
}

TEST_F(SendTest, ASendFromAHandlerDuringTheWaitQueuesBehindTheFrameBeingWritten)
{
    TcpListener listener;
    TZMTConnectionInfo& link = AddTcpClient(1, listener);
    ASSERT_TRUE(ConnectClient(link, listener));
    platform::TcpClientLink& port = *link.Transport()->TcpClient();
    processed.clear();
    // The socket of the link, full for the first attempt: the wait after it runs the handler.
    FillingSocket socket(1);
    QObject context;
    // Queued, so it does not run here but in the first pass of the event loop. That pass is the
    // writer's wait after the refused attempt, and the nested send therefore starts while the
    // outer frame is unfinished.
    QMetaObject::invokeMethod(
        &context, [&] { manager.Send(1, "OWN", Message("NEST", "b;")); }, Qt::QueuedConnection);
    // Serial 0, because this frame is written directly and was not stamped by a send. The nested
    // one goes through the manager and gets 2, the PING having taken 1.
    const std::string outer = OvuceFrame("OUTER", "0;0;a;") + "\r";
    // The key names the link's real port, the same one the nested send writes to. That is how the
    // nested frame meets the one being written and has to line up behind it.
    WriteTcpFrame(manager, {&port, 0}, socket.Send([&port](const std::string& bytes) { port.Send(bytes); }),
                  {outer, OnLink("OUTER", "a;"), 1, true});

    const std::string nested = OvuceFrame("NEST", "2;0;b;") + "\r";
    ASSERT_TRUE(ProcessEventsUntil([&] { return listener.received.size() >= outer.size() + nested.size(); }));
    // Had the nested frame been written at once, it would have arrived first, as the real port was
    // free all the time.
    EXPECT_EQ(listener.received, outer + nested);
    ASSERT_EQ(processed.size(), 2u);
    EXPECT_EQ(processed[0].text, "OUTER;a;");
    EXPECT_EQ(processed[1].text, "NEST;b;");
    EXPECT_EQ(Errors(), std::vector<std::string>{"ERROR : Operation would block sending OUTER;a;)"});
}

TEST_F(SendTest, AConnectionFreedDuringTheWaitEndsTheFrameWithAReport)
{
    TcpListener listener;
    TZMTConnectionInfo& link = AddTcpClient(1, listener);
    ASSERT_TRUE(ConnectClient(link, listener));
    // These bytes go directly to the port, past the manager, so they leave neither log lines nor
    // serials behind.
    FillUntilFull(*link.Transport()->TcpClient());
    QObject context;
    // Runs during the wait inside the send below and deletes the connection, together with its
    // port, while its frame is still waiting.
    QMetaObject::invokeMethod(
        &context, [&] { manager.Connections().Remove(manager.Connections().ConnectionById(1)); }, Qt::QueuedConnection);

    manager.Send(1, "OWN", Message("OUTER", "a;"));
    EXPECT_EQ(manager.Connections().Count(), 0);
    // One refusal, then the wait in which the connection goes, then the end. The frame is not
    // tried again, since there would be further would-block lines otherwise.
    EXPECT_EQ(Errors(), (std::vector<std::string>{"ERROR : Operation would block sending OUTER;a;)",
                                                  "ERROR : The connection was closed sending OUTER;a;)"}));
    EXPECT_TRUE(processed.empty());
}

// ---- Unicast UDP ----

TEST_F(SendTest, UnicastUdpGoesToTheAddressTheOwnNodeKnowsForTheDestination)
{
    struct Case {
        const char* name;
        std::string to;
        std::string sender;
        // The address the datagram was sent to; the receiver listens on all of them and notes
        // which one it was.
        std::string expectedAddress; // empty: nothing sent, nothing logged
    };
    // Destinations are first looked up among the locations, ignoring case: "far7" finds FAR7,
    // whose first node GW1 gives 127.0.0.3. FAR8 has no first node, so its own entry counts.
    // Entries themselves need the exact name, and a sender that is not an own node has no entries
    // to search.
    const Case cases[] = {
        {"own entry", "N1", "OWN", "127.0.0.2"},
        {"behind a location: its first node", "far7", "OWN", "127.0.0.3"},
        {"location without first node", "FAR8", "OWN", "127.0.0.4"},
        {"no entry", "N9", "OWN", ""},
        {"entry names are exact", "n1", "OWN", ""},
        {"sender without node", "N1", "STRANGER", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness fresh;
        UdpReceiver receiver;
        fresh.AddUdp(1, receiver);
        fresh.AddPeer("N1", "127.0.0.2");
        fresh.AddPeer("GW1", "127.0.0.3");
        fresh.AddPeer("FAR8", "127.0.0.4");
        TZMTLocationInfo& far7 = *fresh.manager.Locations().Add();
        far7.LastNetworkid = "FAR7";
        far7.FirstNetworkid = "GW1";
        fresh.manager.Locations().Add()->LastNetworkid = "FAR8";

        fresh.manager.Send(1, c.sender, Message("PRICE", "12;", c.to));
        // Always deliverable, so its arrival marks the end of what the first send could have
        // produced.
        fresh.manager.Send(1, "OWN", Message("PROBE", "", "N1"));
        const std::size_t expected = c.expectedAddress.empty() ? 1 : 2;
        ASSERT_TRUE(receiver.WaitForCount(expected));
        ASSERT_EQ(receiver.received.size(), expected);
        // Only the start is compared, because the probe's serial depends on the case: it is 2
        // where the message before it also went to N1, and 1 otherwise.
        EXPECT_TRUE(receiver.received.back().data.starts_with("\x01PROBE\x02"));
        if (!c.expectedAddress.empty()) {
            EXPECT_EQ(receiver.received[0].data, OvuceFrame("PRICE", "0;1;0;12;"));
            EXPECT_EQ(receiver.received[0].to, c.expectedAddress);
        }
        EXPECT_EQ(fresh.processed.size(), expected);
        EXPECT_TRUE(fresh.Errors().empty());
    }
}

TEST_F(SendTest, UnicastUdpToAllReachesEveryJoinedHostButTheServedOnes)
{
    UdpReceiver receiver;
    TZMTConnectionInfo& udp = AddUdp(1, receiver);
    TZMTClientConnectionInfo& own = *udp.ClientConnections.Add();
    // Written in small letters while the sender is "OWN", so the client entry has to be found
    // regardless of case.
    own.NetworkID = "own";
    const std::vector<std::pair<std::string, std::string>> hosts = {
        {"N1", "127.0.0.2"}, {"N2", "127.0.0.3"}, {"N3", "127.0.0.4"}, {"n2", "127.0.0.5"}};
    for (const auto& [id, address] : hosts) {
        TZMTRemoteHostInfo& host = *own.JoinedRemoteHosts.Add();
        host.RemoteHostNetworkID = id;
        host.RemoteHostAddress = address;
    }
    TZMTMessageStruc message = Message("PRICE", "12;", "ALL");
    // N2 is left out because it is named here. "n2" differs in case and still gets its copy, and
    // N9, which has not joined, changes nothing.
    message.ServedNetworkIds = "N2,N9";

    manager.Send(1, "OWN", message);
    ASSERT_TRUE(receiver.WaitForCount(3));
    std::vector<std::string> reached;
    for (const Datagram& d : receiver.received) {
        // All copies are the same frame: the message to "ALL" takes one serial, not one per host.
        EXPECT_EQ(d.data, OvuceFrame("PRICE", "0;1;0;12;"));
        reached.push_back(d.to);
    }
    EXPECT_EQ(reached, (std::vector<std::string>{"127.0.0.2", "127.0.0.4", "127.0.0.5"}))
        << "served ids are matched exactly";
    EXPECT_EQ(processed,
              std::vector<LogLine>(3, LogLine{TZMTDataDirection::ddOut, "ALL", receiver.Port(), "PRICE;12;"}));

    // Without a client entry of the sender nothing goes.
    processed.clear();
    // The hosts have joined the entry of "own", not one of this sender, so there is nobody to send
    // to, and that is not an error.
    manager.Send(1, "SOMEONE", Message("PRICE", "12;", "ALL"));
    EXPECT_TRUE(processed.empty());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SendTest, AUnicastUdpResendWritesOnlyTheRawLogWithTheAddress)
{
    UdpReceiver receiver;
    AddUdp(1, receiver);
    AddPeer("N1", "127.0.0.2");
    TZMTMessageStruc resend = Message("PRICE", "12;");
    // A filled-in sender marks the message as already stamped, so serial 4 travels unchanged.
    resend.SenderNetworkId = "OWN";
    resend.GlobalSerialnumber = 4;

    manager.Send(1, "OWN", resend);
    ASSERT_TRUE(receiver.WaitForCount(1));
    const std::string frame = OvuceFrame("PRICE", "0;4;0;12;");
    EXPECT_EQ(receiver.received[0].data, frame);
    // The source is the address here, where a first send logs the destination's name.
    EXPECT_EQ(raw, (std::vector<LogLine>{{TZMTDataDirection::ddOut, "127.0.0.2", receiver.Port(), frame}}));
    EXPECT_TRUE(processed.empty());
}

TEST_F(SendTest, UnicastUdpQueuesWhatTheDefinitionAsksFor)
{
    // What a queue entry is judged by: the message serial it was given, and whether it goes once
    // it has been resent or stays.
    struct Queued {
        int32_t messageSerial;
        bool deleteAfterResend;
        bool operator==(const Queued&) const = default;
    };
    struct Case {
        const char* name;
        bool ack;
        bool autoResend;
        bool resend;
        std::string to;
        std::vector<Queued> expected;
    };
    // An acknowledged message is queued and stays until dealt with, even when it is itself a
    // resend. An auto-resend entry is marked for deletion after its resend, and a resend is not
    // queued again. If both are set, a single destination gets the first kind and "ALL" the
    // second.
    const Case cases[] = {
        {"acknowledged", true, false, false, "N1", {{1, false}}},
        {"acknowledged resend", true, false, true, "N1", {{1, false}}},
        {"auto resend", false, true, false, "N1", {{1, true}}},
        {"auto resend, resend", false, true, true, "N1", {}},
        {"both, to one node: acknowledgement wins", true, true, false, "N1", {{1, false}}},
        {"both, to all: auto resend wins", true, true, false, "ALL", {{1, true}}},
        {"acknowledged, to all", true, false, false, "ALL", {{1, false}}},
        {"neither", false, false, false, "N1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness fresh;
        UdpReceiver receiver;
        TZMTConnectionInfo& udp = fresh.AddUdp(1, receiver);
        fresh.AddPeer("N1", "127.0.0.2");
        // Needed for the cases to "ALL", which go to joined hosts; the cases to N1 take their
        // address from the peer entry above.
        TZMTRemoteHostInfo& joined = *udp.ClientConnections.Add()->JoinedRemoteHosts.Add();
        udp.ClientConnections.GetItem(0)->NetworkID = "OWN";
        joined.RemoteHostNetworkID = "N1";
        joined.RemoteHostAddress = "127.0.0.2";
        TZMTCertifiedMessagingSettings& settings = fresh.Define("PRICE").CertifiedMessagingSettings;
        settings.IsCertified = true;
        settings.AckOnUniCastSend = c.ack;
        settings.AutoResendonUniCast = c.autoResend;
        settings.ResendInterval = 0; // no resend runs while the test looks
        TZMTMessageStruc message = Message("PRICE", "12;", c.to);
        if (c.resend) {
            message.SenderNetworkId = "OWN";
            // The serial the message would have been given when it was first sent, so the queued
            // entry is expected to show 1 as well.
            message.MessageSerialnumber = 1;
        }

        fresh.manager.Send(1, "OWN", message);
        std::vector<Queued> queued;
        for (const auto& entry : settings.Queue())
            queued.push_back({entry->queuedMessage.MessageSerialnumber, entry->DeleteafterResend});
        EXPECT_EQ(queued, c.expected);
    }
}

// ---- Serial ----

TEST_F(SendTest, ASerialLineGetsTheFrameUnchanged)
{
    PseudoLine line(kSerialPortNumber);
    // Without a pseudo terminal there is nothing to read from, so the test is skipped and not
    // failed.
    if (!line.Ready()) GTEST_SKIP() << "no pseudo terminal on this machine";
    TZMTConnectionInfo& serial = AddConnection(5, TZMTConnectiontype::ctSerial, "Line");
    serial.Comport = kSerialPortNumber;
    serial.SetTransport(std::make_unique<TZMTTransport>(TZMTConnectiontype::ctSerial));
    platform::SerialLink& port = *serial.Transport()->Serial();
    port.PortNumber = kSerialPortNumber;
    ASSERT_TRUE(port.Open());

    manager.Send(5, "OWN", Message("PRICE", "12;"));
    const std::string frame = OvuceFrame("PRICE", "1;0;12;");
    // Here no carriage return follows the check byte, unlike on the TCP sockets.
    EXPECT_EQ(line.Read(frame.size()), frame);
    EXPECT_EQ(before.at(0).message.Address, "SERIAL");
    EXPECT_EQ(processed, (std::vector<LogLine>{{TZMTDataDirection::ddOut, "N1", kSerialPortNumber, "PRICE;12;"}}));

    // The connection and its transport stay, only the port is closed, so the send gets as far as
    // the output and fails there.
    port.Close();
    manager.Send(5, "OWN", Message("PRICE", "13;"));
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"ERROR : Serial port 9 is not open" + kSendProcedure + "5,PRICE;13;)"});
    EXPECT_EQ(processed.size(), 1u);
}

// ---- Multicast ----

TEST_F(SendTest, MulticastGoesToTheGroupOfItsDestination)
{
    struct Case {
        const char* name;
        TZMTProtocolstructure layout;
        std::string to;
        std::string address;
        std::string expectedAddress;
        std::string expectedClient;
    };
    const auto ovuce = TZMTProtocolstructure::psOvuce;
    const auto tagged = TZMTProtocolstructure::psKRTNormal;
    const Case cases[] = {
        {"to all: the sender's own group", ovuce, "ALL", "10.9.9.9", "127.0.0.1", "ALL"},
        {"to a node with a group", ovuce, "N1", "10.9.9.9", "127.0.0.1", "N1"},
        {"to a node with a group, tagged layout", tagged, "N1", "", "127.0.0.1", "ALL"},
        {"to a node without a group keeps the address", ovuce, "N2", "127.0.0.1", "127.0.0.1", "N2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness fresh;
        fresh.manager.SetProtocolstructure(c.layout);
        std::vector<Datagram> looped;
        fresh.AddMulticast(1, looped);
        // The sender's entry for itself supplies the group for "ALL". Without it that send would
        // fail with "No multicast group known".
        fresh.AddPeer("OWN", "127.0.0.1", "127.0.0.1");
        fresh.AddPeer("N1", "127.0.0.1", "127.0.0.1");
        TZMTMessageStruc message = Message("PRICE", "12;", c.to);
        message.Address = c.address;

        fresh.manager.Send(1, "OWN", message);
        ASSERT_EQ(fresh.before.size(), 1u);
        EXPECT_EQ(fresh.before[0].message.Address, c.expectedAddress);
        EXPECT_EQ(fresh.before[0].message.ClientNetworkId, c.expectedClient);
        ASSERT_TRUE(ProcessEventsUntil([&] { return looped.size() == 1; }));
        EXPECT_EQ(looped[0].data, fresh.before[0].frame);
        EXPECT_EQ(fresh.processed.size(), 1u);
        EXPECT_TRUE(fresh.Errors().empty());
    }
}

TEST_F(SendTest, AGatewayRelaysMulticastToTheJoinedNodesBeyondIt)
{
    std::vector<Datagram> looped;
    UdpReceiver receiver;
    const TZMTConnectionInfo& multicast = AddMulticast(1, looped);
    TZMTConnectionInfo& gateway = AddUdp(2, receiver);
    manager.GatewaySettings().IsGateway = true;
    manager.GatewaySettings().Gatewayconnectionid = 2;
    AddPeer("OWN", "127.0.0.1", "127.0.0.1");
    // Makes SECOND a node of this manager, so the entry below that names it is left out just like
    // the one naming OWN.
    Node("SECOND");
    struct Entry {
        std::string relay;
        std::string joined;
        std::string group;
    };
    const Entry entries[] = {
        {"127.0.0.2", "FAR1", "127.0.0.1"}, // relayed
        {"127.0.0.3", "OWN", "127.0.0.1"}, // the own node
        {"127.0.0.4", "SECOND", "127.0.0.1"}, // another own node
        {"127.0.0.5", "FAR2", "127.0.0.9"}, // another group
        {"127.0.0.6", "FAR3", "127.0.0.1"}, // relayed
    };
    for (const Entry& e : entries) {
        TZMTClientConnectionInfo& client = *gateway.ClientConnections.Add();
        // The relayed datagram goes to the address of the client entry, while the joined host only
        // tells which node and which group the entry is for.
        client.Networkaddress = e.relay;
        TZMTRemoteHostInfo& host = *client.JoinedRemoteHosts.Add();
        host.RemoteHostNetworkID = e.joined;
        host.RemoteHostAddress = e.group;
        host.RemoteHostPort = multicast.NetworkPort;
    }

    manager.Send(1, "OWN", Message("PRICE", "12;", "ALL"));
    ASSERT_TRUE(receiver.WaitForCount(2));
    std::vector<std::string> relayed;
    for (const Datagram& d : receiver.received) relayed.push_back(d.to);
    EXPECT_EQ(relayed, (std::vector<std::string>{"127.0.0.2", "127.0.0.6"}));
    // The multicast frame is passed on as it is. A frame sent as unicast UDP would have one more
    // field, a 0, in front of the serial.
    EXPECT_EQ(receiver.received[0].data, OvuceFrame("PRICE", "1;0;12;"));
    // The send is logged once; the two relayed copies add no lines.
    EXPECT_EQ(processed.size(), 1u);
}

// ---- Failures, the frame hook and the logs ----

TEST_F(SendTest, AFailureOfTheOutputIsReportedWithTheConnectionTriggerAndPrintableData)
{
    struct Case {
        const char* name;
        TZMTConnectiontype type;
        std::string trigger;
        std::string to;
        std::string expected;
    };
    // The three cases fail at different points: building the frame, finding the group and writing
    // to a port without a transport. They end in the same form of report. Control and non-ASCII
    // bytes appear as # and their decimal value, so 10 hex becomes #16 and C9 hex becomes #201.
    const Case cases[] = {
        {"no name", TZMTConnectiontype::ctUDPUnicast, "", "N1",
         "ERROR : A message without a name cannot be framed" + kSendProcedure + "4,;a#16#201b;)"},
        {"to all without the sender's group", TZMTConnectiontype::ctMultiCast, "PRICE", "ALL",
         "ERROR : No multicast group known for OWN" + kSendProcedure + "4,PRICE;a#16#201b;)"},
        {"port never opened", TZMTConnectiontype::ctUDPUnicast, "PRICE", "N1",
         "ERROR : Connection Out has not been opened" + kSendProcedure + "4,PRICE;a#16#201b;)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness fresh;
        fresh.AddConnection(4, c.type, "Out");
        fresh.AddPeer("N1", "127.0.0.2");
        // The text is split before the b, because b is a hexadecimal digit and would otherwise be
        // read as part of the escape C9.
        fresh.manager.Send(4, "OWN",
                           Message(c.trigger,
                                   "a\x10\xC9"
                                   "b;",
                                   c.to));
        EXPECT_EQ(fresh.Errors(), std::vector<std::string>{c.expected});
        EXPECT_EQ(fresh.errorLines.at(0).direction, TZMTDataDirection::ddIntern);
        EXPECT_TRUE(fresh.processed.empty());
    }
}

TEST_F(SendTest, TheBeforeDataOutHandlerMayReplaceTheFrame)
{
    TZMTConnectionInfo& server = OpenTcpServer(1);
    const auto peer = ConnectPeer(server);
    Announce(server, "N1", "127.0.0.1", peer->LocalPort());
    replacement = "REPLACED";

    manager.Send(1, "OWN", Message("PRICE", "12;"));
    // Eight letters and the carriage return, which is added after the hook and so also follows a
    // replaced frame.
    ASSERT_TRUE(peer->WaitForBytes(9));
    EXPECT_EQ(peer->received, "REPLACED\r");
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].connectionId, 1);
    EXPECT_EQ(before[0].frame, OvuceFrame("PRICE", "1;0;12;"));
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0].text, OvuceFrame("PRICE", "1;0;12;")) << "the raw log shows the frame as built";
}

TEST_F(SendTest, TheDataOutLogsShowTheMessageAsSentWithSecretsMasked)
{
    UdpReceiver receiver;
    AddUdp(1, receiver);
    AddPeer("N1", "127.0.0.2");
    TZMTMessagesCollectionItem& login = Define("LOGIN", {"User", "Password"});
    login.SetUserLevelLogMessage("Login of #User# with #Password#");
    std::vector<LogLine> userLevel;
    login.OnUserLevelLog = [&](const std::string& address, TZMTDataDirection d, const std::string& text) {
        // The event carries no port, so 0 is filled in to reuse the type of the other logs.
        userLevel.push_back({d, address, 0, text});
    };
    login.messageparts.GetItem(0)->Value = "ann";
    login.messageparts.GetItem(1)->Value = "s3cret";
    // Part numbers count from 0, so 1 is the password and the user name stays readable.
    manager.SecretParts["LOGIN"] = {1};

    for (const bool userLevelOn : {false, true}) {
        SCOPED_TRACE(userLevelOn);
        manager.SetUseUserLevelLogEvent(userLevelOn);
        raw.clear();
        processed.clear();
        userLevel.clear();
        manager.Send(1, "OWN", Message("LOGIN", "ann;s3cret;"));
        ASSERT_EQ(raw.size(), 1u);
        EXPECT_EQ(raw[0].source, "N1");
        EXPECT_EQ(raw[0].port, receiver.Port());
        // Only the absence of the password is checked, as the processed log below already fixes
        // the masked form.
        EXPECT_EQ(raw[0].text.find("s3cret"), std::string::npos);
        EXPECT_EQ(processed,
                  (std::vector<LogLine>{{TZMTDataDirection::ddOut, "N1", receiver.Port(), "LOGIN;ann;*****;"}}));
        const std::vector<LogLine> expected = {{TZMTDataDirection::ddOut, "N1", 0, "Login of ann with *****"}};
        // The user-level line depends on the switch, whereas the raw and processed logs are
        // written and masked in both passes.
        EXPECT_EQ(userLevel, userLevelOn ? expected : std::vector<LogLine>{});
    }
    ASSERT_TRUE(receiver.WaitForCount(2));
    EXPECT_EQ(receiver.received[0].data, OvuceFrame("LOGIN", "0;1;0;ann;s3cret;")) << "the wire is not masked";
}

// ---- The serial-gap report's way out ----

TEST_F(SendTest, ASerialGapReportGoesWhereTheOwnerSays)
{
    struct Case {
        const char* name;
        bool handler;
        int32_t connection;
    };
    const Case cases[] = {
        {"to the log node", true, 1}, {"to a connection that is not there", true, 8}, {"no handler", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness fresh;
        UdpReceiver receiver;
        fresh.AddUdp(1, receiver);
        // The handler is handed 0 and an empty name and fills in where the report should go.
        if (c.handler)
            fresh.manager.SetOnGetLogNetworkid([&c](int32_t& connectionId, std::string& networkId) {
                EXPECT_EQ(connectionId, 0);
                EXPECT_EQ(networkId, "");
                connectionId = c.connection;
                networkId = "LOGGER";
            });
        TZMTMessageStruc report = Message("_RSD", "GAP 4", "");
        report.Address = "10.0.0.7";
        report.Port = 8001;

        fresh.manager.SendToLogNetwork(report);
        // With no handler the report's data lands in the error log under the address and port the
        // report carries. With one it becomes an ordinary send by "OWN", which is why an unknown
        // connection 8 gives the usual text for a missing connection.
        if (!c.handler) {
            EXPECT_EQ(fresh.errorLines,
                      (std::vector<LogLine>{{TZMTDataDirection::ddIntern, "10.0.0.7", 8001, "GAP 4"}}));
        } else if (c.connection == 1) {
            ASSERT_EQ(fresh.before.size(), 1u);
            EXPECT_EQ(fresh.before[0].message.ClientNetworkId, "LOGGER");
            EXPECT_EQ(fresh.before[0].message.SenderNetworkId, "OWN");
            EXPECT_TRUE(fresh.errorLines.empty());
        } else {
            EXPECT_EQ(fresh.Errors(), std::vector<std::string>{kNilText + "_RSD;GAP 4"});
        }
    }
}

// ---- Releasing a node ----

TEST_F(SendTest, ReleasingANodeFromUnicastUdpTellsPeersWhoseLastJoinEnds)
{
    UdpReceiver receiver;
    TZMTConnectionInfo& udp = AddUdp(1, receiver);
    AddPeer("H1", "127.0.0.2");
    AddPeer("H2", "127.0.0.3");
    TZMTClientConnectionInfo& entry = *udp.ClientConnections.Add();
    entry.NetworkID = "NODE";
    for (const auto& [id, joins] : std::vector<std::pair<std::string, int32_t>>{{"H1", 1}, {"H2", 2}}) {
        entry.JoinedRemoteHosts.Add()->RemoteHostNetworkID = id;
        Announce(udp, id, "", 0);
        // Overwrites the 1 that Announce has set. H1 is held by this node alone, H2 by one more,
        // so releasing the node ends only H1's last join.
        udp.RemoteHosts.RemoteHostByNetworkId(id)->JoinCount = joins;
    }
    udp.ClientConnections.Add()->NetworkID = "OTHER";

    // Small letters on purpose: the entry is called "NODE" and must be found all the same.
    manager.ReleaseNetworkId(1, "node");
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].message.MessageName, "_UCO");
    // Only H1 is told. For H2 the count merely drops from 2 to 1, and the host entry stays.
    EXPECT_EQ(before[0].message.ClientNetworkId, "H1");
    ASSERT_TRUE(receiver.WaitForCount(1));
    EXPECT_EQ(receiver.received[0].to, "127.0.0.2");
    EXPECT_EQ(udp.RemoteHosts.RemoteHostByNetworkId("H1"), nullptr) << "its last join ended";
    ASSERT_NE(udp.RemoteHosts.RemoteHostByNetworkId("H2"), nullptr);
    EXPECT_EQ(udp.RemoteHosts.RemoteHostByNetworkId("H2")->JoinCount, 1);
    ASSERT_EQ(udp.ClientConnections.Count(), 1);
    EXPECT_EQ(udp.ClientConnections.GetItem(0)->NetworkID, "OTHER");

    // A connection reached through the gateway, and "ALL", release nothing.
    udp.ClientConnections.GetItem(0)->NetworkID = "ALL";
    manager.ReleaseNetworkId(1, "ALL");
    udp.ViaGateway = true;
    manager.ReleaseNetworkId(1, "H2");
    EXPECT_EQ(udp.ClientConnections.Count(), 1);
}

TEST_F(SendTest, ReleasingANodeFromMulticastLeavesGroupsWhoseLastJoinEnds)
{
    std::vector<std::string> commands;
    TZMTConnectionInfo& multicast = AddConnection(1, TZMTConnectiontype::ctMultiCast, "Mc");
    // Takes the place of a real multicast link, so the group commands can be checked without
    // joining anything on the machine.
    multicast.SetTransport(std::make_unique<RecordingTransport>(commands));
    TZMTClientConnectionInfo& entry = *multicast.ClientConnections.Add();
    entry.NetworkID = "NODE";
    for (const auto& [id, joins] : std::vector<std::pair<std::string, int32_t>>{{"G1", 1}, {"G2", 2}}) {
        entry.JoinedRemoteHosts.Add()->RemoteHostNetworkID = id;
        Announce(multicast, id, "239.1.1." + id.substr(1), 0);
        multicast.RemoteHosts.RemoteHostByNetworkId(id)->JoinCount = joins;
    }

    manager.ReleaseNetworkId(1, "NODE");
    // Only G1 is left, since G2 still has another join after its count falls to 1. The minus sign
    // in front of the address is the command to leave.
    EXPECT_EQ(commands, std::vector<std::string>{"-239.1.1.1"});
    EXPECT_EQ(processed, (std::vector<LogLine>{{TZMTDataDirection::ddIntern, "INTERN", 0, "Mc LEFT G1"}}));
    EXPECT_EQ(multicast.RemoteHosts.RemoteHostByNetworkId("G1"), nullptr);
    EXPECT_EQ(multicast.RemoteHosts.RemoteHostByNetworkId("G2")->JoinCount, 1);
    EXPECT_EQ(multicast.ClientConnections.Count(), 0);
}

} // namespace
