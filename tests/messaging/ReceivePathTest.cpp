// The receive path: cutting received bytes into frames, and what happens to each frame.

#include "platform/AddressText.h"
#include "platform/LineSplitter.h"
#include "platform/LocalAddress.h"
#include "platform/UdpPort.h"
#include "tests/messaging/ReceivingNode.h"
#include "tests/support/ProcessEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace linktest;

namespace {

using Type = TZMTConnectiontype;
using Layout = TZMTProtocolstructure;

// Kept as its own string so that a letter can follow the byte: written as one literal, "\x03b"
// would be read as the single character 0x3B, because a hex escape takes in every hex digit after
// it.
const std::string kEtx = "\x03";

// Changes the first occurrence only and works on its own copy of the text. When nothing matches,
// the running test is marked as failed but goes on with the unchanged text.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "no '" << from << "' to replace";
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A "HELLO" whose check byte is the carriage return, found by trying values of B.
std::string HelloWithCarriageReturnCheck(Node& node, const TZMTConnectionInfo& connection, std::string& b)
{
    for (int code = 0x20; code <= 0xFF; ++code) {
        if (code == ';') continue;
        b = std::string(1, static_cast<char>(code));
        std::string frame = node.Hello(connection, "three", b);
        if (frame.back() == '\r') return frame;
    }
    ADD_FAILURE() << "no value gives the check byte 0x0D";
    return {};
}

// Feeds a byte stream to a TCP client connection the way the TCP port hands it over: the stream
// is cut into the given reads, and each read into lines at "\r".
void FeedAsTcp(TZMTConnectionInfo& connection, const std::vector<std::string>& reads)
{
    // One splitter takes all the reads in order, since together they are one stream. A piece comes
    // without its "\r"; the lineEnd flag is what tells the connection that one stood there.
    platform::LineSplitter lines;
    for (const std::string& read : reads)
        for (const platform::LineSplitter::Piece& piece : lines.Feed(read))
            connection.TCPClientDataIn(piece.text, piece.lineEnd);
}

// A datagram socket of the test on 127.0.0.1 that collects what it receives.
class Listener {
public:
    Listener()
    {
        // The handler is in place before the port becomes active, so no datagram can arrive
        // unrecorded. It captures this, so a Listener must stay where it was built.
        port.OnDataIn = [this](const std::string& datagram, const std::string&, uint16_t) {
            received.push_back(datagram);
        };
        EXPECT_TRUE(port.SetActive(true));
    }
    // Nothing here sets a port number, so the number has to be asked of the open socket; tests
    // pass it on as a sender's port or as a destination.
    uint16_t Port() const { return port.LocalPort(); }
    // Everything sent through the sender's port before this call has arrived once the marker has.
    std::vector<std::string> AfterMarker(platform::DatagramLink& sender)
    {
        // The marker has to leave through the same port as the datagrams under test, so that port
        // is pointed here for one send. Its destination is then put back, because callers check
        // afterwards that it is unchanged.
        const std::string host = sender.RemoteHost;
        const uint16_t remotePort = sender.RemotePort;
        sender.RemoteHost = "127.0.0.1";
        sender.RemotePort = Port();
        EXPECT_TRUE(sender.Send("MARKER"));
        sender.RemoteHost = host;
        sender.RemotePort = remotePort;
        // Datagrams are only delivered while events are processed, so the wait has to run them. A
        // marker left over from an earlier call would end the wait at once, so received must be
        // cleared before this is called a second time on the same listener.
        EXPECT_TRUE(ProcessEventsUntil([this] { return !received.empty() && received.back() == "MARKER"; }));
        std::vector<std::string> before = received;
        // Takes the marker off the copy only; received itself keeps it. The check covers the case
        // that nothing arrived at all, where pop_back on an empty vector would be undefined.
        if (!before.empty()) before.pop_back();
        return before;
    }

    platform::UdpPort port;
    std::vector<std::string> received;
};

} // namespace

// ---- Cutting ----

TEST(FrameCutting, TheEndMarkIsTheFirstUnescapedOne)
{
    Node node;
    const TZMTConnectionInfo& connection = node.AddConnection(Type::ctUDPUnicast, 8001);
    struct Case {
        std::string text;
        // Counted from 1, with 0 for "no end mark": in "a", 0x03, "b" the mark is the second byte,
        // so 2.
        int position;
    };
    // In "a", 0x10, 0x03, "b", 0x03 the byte at 3 is escaped by the 0x10 before it, so the search
    // moves on to 5. With a doubled 0x10 the mark at 4 is still passed over and the one at 6 is
    // found; if no further mark follows, 4 is the answer.
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"a" + kEtx + "b", 2},
        {"a\x10" + kEtx + "b" + kEtx, 5},
        // Only escaped ones: the search stops at the last one it reached.
        {"a\x10" + kEtx + "b", 3},
        // An escaped 0x10 before the mark still counts as an escape.
        {"a\x10\x10" + kEtx + "b" + kEtx, 6},
        {"a\x10\x10" + kEtx, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(connection.FindFrameEnd('\x03', c.text), c.position) << c.position;
}

TEST(FrameCutting, ADatagramIsCutIntoItsFramesAndItsRestIsDropped)
{
    // Both datagram types must behave alike: a datagram is a unit of its own, so nothing of it may
    // wait for the next one.
    for (const Type type : {Type::ctUDPUnicast, Type::ctMultiCast}) {
        Node node;
        TZMTConnectionInfo& connection = node.AddConnection(type, 8001);
        const std::string f1 = node.Hello(connection, "1", "a");
        const std::string f2 = node.Hello(connection, "2", "b");
        const std::string f3 = node.Hello(connection, "3", "c");
        struct Case {
            const char* what;
            std::vector<std::string> datagrams;
            std::vector<std::string> values;
        };
        // If the eight bytes of a half frame were held, they would be put in front of the next
        // datagram and its message would not come out as sent. The last case leaves off the byte
        // after the end mark, and the message is still delivered.
        const Case cases[] = {
            {"two frames in one datagram", {f1 + f2}, {"1|a", "2|b"}},
            {"half a frame is dropped", {f1.substr(0, 8), f2}, {"2|b"}},
            {"the half frame after a whole one is dropped too", {f1 + f2.substr(0, 8), f3}, {"1|a", "3|c"}},
            {"a frame that ends at its end mark", {f1.substr(0, f1.size() - 1)}, {"1|a"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (type == Type::ctMultiCast ? " (multicast)" : " (unicast)"));
            // The cases share one node, so the records of the case before have to go first.
            node.Forget();
            for (const std::string& datagram : c.datagrams) {
                if (type == Type::ctMultiCast)
                    connection.MulticastDataIn(datagram, "127.0.0.1", 8050);
                else
                    connection.UDPDataIn(datagram, "127.0.0.1", 8050);
                // Checked after each datagram and not just at the end, because a later datagram
                // could use up bytes that were wrongly held.
                EXPECT_EQ(connection.Leftover, "");
            }
            EXPECT_EQ(node.Values(), c.values);
            EXPECT_TRUE(node.errors.empty());
        }
    }
}

// A "\r" inside a frame, and a check byte that is "\r", reach the connection as line ends of the
// TCP port; the frames still come out whole and in order, however the stream was cut into reads.
TEST(FrameCutting, ATcpStreamCutAnywhereGivesTheSameMessages)
{
    for (const Layout layout : {Layout::psOvuce, Layout::psKRTNormal}) {
        SCOPED_TRACE(layout == Layout::psOvuce ? "psOvuce" : "psKRTNormal");
        Node node(layout);
        TZMTConnectionInfo& connection = node.AddConnection(Type::ctTCPClient, 8527);
        std::string b3;
        // The check byte depends on the layout, so the value of B that yields "\r" is searched for
        // anew in each round and goes into the expected messages through b3.
        const std::string f3 = HelloWithCarriageReturnCheck(node, connection, b3);
        // Escaped end bytes after runs of escaped 0x10 must not end the frame early; the tagged
        // layout escapes nothing, so its values cannot hold its own tags.
        const std::string escapes = layout == Layout::psOvuce ? "\x10\x03\x10\x10\x10\x03\x10" : "4";
        // Each frame is followed by a "\r" as separator. The third frame already ends in one, so
        // two line ends come in a row there: the first belongs to the frame, the second does not.
        const std::string stream = node.Hello(connection, "one", "1") + "\r" +
                                   node.Hello(connection, "two\rlines", "2\r") + "\r" + f3 + "\r" +
                                   node.Hello(connection, "four", escapes) + "\r";
        const std::vector<std::string> expected{"one|1", "two\rlines|2\r", "three|" + b3, "four|" + escapes};

        // The cut runs from 0 up to and including the size, so the first and last rounds also
        // cover an empty read before or after the whole stream.
        for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
            SCOPED_TRACE(cut);
            node.Forget();
            FeedAsTcp(connection, {stream.substr(0, cut), stream.substr(cut)});
            EXPECT_EQ(node.Values(), expected);
            EXPECT_EQ(connection.Leftover, "");
        }
        node.Forget();
        // The extreme case: every byte is a read of its own, so each frame has to be put together
        // from many pieces.
        std::vector<std::string> bytes;
        for (const char c : stream) bytes.emplace_back(1, c);
        FeedAsTcp(connection, bytes);
        EXPECT_EQ(node.Values(), expected);
        EXPECT_TRUE(node.errors.empty());
    }
}

TEST(FrameCutting, AHalfFrameWaitsPerStreamAndSocket)
{
    Node node;
    TZMTConnectionInfo& client = node.AddConnection(Type::ctTCPClient, 8527);
    TZMTConnectionInfo& server = node.AddConnection(Type::ctTCPServer, 8600);
    const std::string a = node.Hello(client, "A", "1");
    const std::string b = node.Hello(server, "B", "2");

    // No line end is reported with the first nine bytes, so they must be held exactly as they
    // came, without a "\r" added.
    client.TCPClientDataIn(a.substr(0, 9), false);
    EXPECT_EQ(client.Leftover, a.substr(0, 9));
    EXPECT_TRUE(node.triggered.empty());
    client.TCPClientDataIn(a.substr(9), true);
    // The line end that closes the second piece is only the separator after a complete frame; it
    // must not stay behind as the start of the next one.
    EXPECT_EQ(client.Leftover, "");
    EXPECT_EQ(node.Values(), std::vector<std::string>{"A|1"});

    // One socket's unfinished frame never runs into another socket's frames.
    node.Forget();
    server.TCPServerDataIn(1, a.substr(0, 9), false);
    server.TCPServerDataIn(2, b, true);
    EXPECT_EQ(node.Values(), std::vector<std::string>{"B|2"});
    // Server bytes are held per socket number. With one shared buffer, the nine bytes from socket
    // 1 would have stood in front of socket 2's frame.
    EXPECT_EQ(server.SocketLeftovers.at(1), a.substr(0, 9));
    server.TCPServerDataIn(1, a.substr(9), true);
    // The order is that of completion: A began first, but B was whole first.
    EXPECT_EQ(node.Values(), (std::vector<std::string>{"B|2", "A|1"}));
    // A socket's entry is removed once its frame is complete, not left as an empty string, so the
    // map does not grow with sockets that have nothing pending.
    EXPECT_TRUE(server.SocketLeftovers.empty());
    EXPECT_EQ(server.Leftover, "");
}

// A handler that lets events run while the peer sends more: the socket's later bytes wait behind
// the frames that came before them, and the unfinished rest of both events is kept.
TEST(FrameCutting, BytesThatArriveWhileASocketsFrameIsHandledWaitBehindIt)
{
    Node node;
    TZMTConnectionInfo& server = node.AddConnection(Type::ctTCPServer, 8600);
    std::vector<std::string> frames;
    for (const char* value : {"1", "2", "3", "4", "5"}) frames.push_back(node.Hello(server, value, "x"));
    const std::string first = frames[0] + frames[1] + frames[2].substr(0, 5);
    const std::string during = frames[2].substr(5) + frames[3] + frames[4].substr(0, 5);
    bool sent = false;
    server.OnDataIn = [&](int32_t, const std::string&, const std::string&, const std::string&, const std::string&,
                          uint16_t, bool&) {
        if (std::exchange(sent, true)) return;
        server.TCPServerDataIn(1, during, false);
        // Another socket's frame is not held up by this one's.
        server.TCPServerDataIn(2, node.Hello(server, "other", "x"), true);
    };

    server.TCPServerDataIn(1, first, false);
    EXPECT_EQ(node.Values(), (std::vector<std::string>{"other|x", "1|x", "2|x", "3|x", "4|x"}));
    EXPECT_EQ(server.SocketLeftovers.at(1), frames[4].substr(0, 5));
    server.TCPServerDataIn(1, frames[4].substr(5), true);
    EXPECT_EQ(node.Values().back(), "5|x");
    EXPECT_TRUE(node.errors.empty());
    EXPECT_TRUE(server.SocketLeftovers.empty());
}

TEST(FrameCutting, HeldBytesAreBounded)
{
    constexpr std::size_t limit = TZMTConnectionInfo::MaxLeftover;
    struct Case {
        Type type;
        const char* procedure;
    };
    const Case cases[] = {{Type::ctTCPClient, "TZMTConnectionInfo.TCPClientDataIn"},
                          {Type::ctTCPServer, "TZMTConenctionInfo.TCPServerDataIn"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        Node node;
        TZMTConnectionInfo& connection = node.AddConnection(c.type, 8527);
        const auto feed = [&](const std::string& text, bool lineEnd) {
            if (c.type == Type::ctTCPClient)
                connection.TCPClientDataIn(text, lineEnd);
            else
                connection.TCPServerDataIn(3, text, lineEnd);
        };
        const auto held = [&] {
            if (c.type == Type::ctTCPClient) return connection.Leftover.size();
            const auto found = connection.SocketLeftovers.find(3);
            return found == connection.SocketLeftovers.end() ? std::size_t{0} : found->second.size();
        };
        // A peer that never ends a frame: up to the bound it is held, one byte more and it goes.
        feed(std::string(limit - 1, 'x'), false);
        feed("x", false);
        EXPECT_EQ(held(), limit);
        EXPECT_TRUE(node.errors.empty());
        feed("x", false);
        EXPECT_EQ(held(), 0u);
        const std::string dropped = "Unfinished frame of " + std::to_string(limit + 1) + " bytes dropped";
        EXPECT_EQ(node.errors,
                  (std::vector<Logged>{{TZMTDataDirection::ddIntern, "", 0, ErrorLine(dropped, c.procedure)}}));
        feed(node.Hello(connection, "after", "1"), true);
        EXPECT_EQ(node.Values(), std::vector<std::string>{"after|1"});
    }
}

// A failure inside the loop costs the rest of the text and is reported under the handler's name.
TEST(FrameCutting, AFailureEndsTheEventUnderTheHandlersName)
{
    Node node(Layout::psKRTNormal);
    TZMTConnectionInfo& connection = node.AddConnection(Type::ctUDPUnicast, 8001);
    const std::string good = node.Hello(connection, "good", "1");
    const std::string bad = Replace(good,
                                    "\x10\xC8"
                                    "4711",
                                    "\x10\xC8"
                                    "abc");
    struct Case {
        const char* procedure;
        std::function<void(const std::string&)> receive;
    };
    const Case cases[] = {
        {"TZMTConnectionInfo.MulticastDataIn",
         [&](const std::string& text) { connection.MulticastDataIn(text, "127.0.0.1", 8050); }},
        {"TZMTConnectionInfo.UDPDataIn",
         [&](const std::string& text) { connection.UDPDataIn(text, "127.0.0.1", 8050); }},
        {"TZMTConnectionInfo.TCPClientDataIn",
         [&](const std::string& text) { connection.TCPClientDataIn(text, true); }},
        {"TZMTConenctionInfo.TCPServerDataIn",
         [&](const std::string& text) { connection.TCPServerDataIn(1, text, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        node.Forget();
        c.receive(bad + good + good.substr(0, 9));
        EXPECT_EQ(node.errors, (std::vector<Logged>{{TZMTDataDirection::ddIntern, "", 0,
                                                     ErrorLine("'abc' is not a valid integer value", c.procedure)}}));
        EXPECT_EQ(node.raw.size(), 1u);
        EXPECT_TRUE(node.triggered.empty());
        EXPECT_EQ(connection.Leftover, "");
        EXPECT_TRUE(connection.SocketLeftovers.empty());
    }
}

// ---- One frame ----

TEST(ProcessData, HandlersGetTheConnectionsPortAndTheRawLogTheSenders)
{
    Node node;
    TZMTConnectionInfo& connection = node.AddConnection(Type::ctUDPUnicast, 8001);
    // Registered under the address the datagram is fed in with; the sender expected below is this
    // entry's NetworkID.
    TZMTApplicationDataInfo* peer = node.own->ApplicationData.Add();
    peer->NetworkID = "PEER1";
    peer->IpAddress = "127.0.0.1";
    const std::string frame = node.Hello(connection, "x", "y");

    connection.UDPDataIn(frame, "127.0.0.1", 8050);

    const auto in = TZMTDataDirection::ddIn;
    // The two numbers tell the sides apart: 8050 is the sender's port and goes to the raw and
    // processed logs, 8001 is the connection's NetworkPort and goes to OnDataIn and Ontrigger.
    EXPECT_EQ(node.raw, (std::vector<Logged>{{in, "127.0.0.1", 8050, frame}}));
    // The message text is the trigger followed by the parts, each closed by the delimiter.
    EXPECT_EQ(node.dataIn, (std::vector<Delivered>{{1, "PEER1", "OWN1", "HELLO;x;y;", "127.0.0.1", 8001}}));
    EXPECT_EQ(node.processed, (std::vector<Logged>{{in, "127.0.0.1", 8050, "HELLO;x;y;"}}));
    EXPECT_EQ(node.triggered, (std::vector<Delivered>{{1, "PEER1", "OWN1", "x|y", "127.0.0.1", 8001}}));
    EXPECT_TRUE(node.errors.empty());
}

// Without a handler that reads the message text the parts are cut from the data as it came: they
// must come out as when the text is joined for its readers and cut again.
TEST(ProcessData, PartsAreTheSameWhetherOrNotAHandlerReadsTheText)
{
    // This pair stands for a delimiter inside a value: "x" plus the pair arrives as "x;" and does
    // not end the part. A 0x10 that is not followed by 0xC9 stays as it is.
    const std::string escaped = "\x10\xC9";
    const std::vector<std::pair<std::string, std::string>> values = {
        {"x", "y"},
        {"x" + escaped, "y"},
        {"x", escaped + "y" + escaped},
        {escaped + escaped, escaped},
        {"lone \x10 byte", "b" + escaped},
        {"", ""},
    };
    const std::vector<std::string> expected = {"x|y", "x;|y", "x|;y;", ";;|;", "lone \x10 byte|b;", "|"};
    for (const bool readers : {true, false}) {
        Node node;
        TZMTConnectionInfo& connection = node.AddConnection(Type::ctUDPUnicast, 8001);
        TZMTApplicationDataInfo* peer = node.own->ApplicationData.Add();
        peer->NetworkID = "PEER1";
        peer->IpAddress = "127.0.0.1";
        // Both of these receive the message text, so both have to be taken away to reach the path
        // on which it is not joined. The raw log can stay, as it gets the frame itself.
        if (!readers) {
            connection.OnDataIn = nullptr;
            node.manager->OnProcesseddataLog = nullptr;
        }
        for (const auto& [a, b] : values) connection.UDPDataIn(node.Hello(connection, a, b), "127.0.0.1", 8050);
        EXPECT_EQ(node.Values(), expected) << (readers ? "with" : "without") << " readers of the text";
        EXPECT_EQ(node.dataIn.size(), readers ? values.size() : 0u);
        EXPECT_TRUE(node.errors.empty());
    }
}

TEST(ProcessData, DestinationsAndSendersOfTaggedFrames)
{
    struct Case {
        const char* what;
        std::string client;
        std::string sender;
        std::string address; // written into the frame
        bool delivered;
        std::string deliveredSender;
        std::vector<std::string> ownPeers; // NetworkIDs in OWN1's application data afterwards
        std::vector<std::string> own2Peers; // ... and in OWN2's
    };
    const Case cases[] = {
        {"to ALL from an unregistered sender", "ALL", "", "10.9.9.9", true, "", {"PEER1"}, {}},
        {"to ALL from a sender known by its address", "ALL", "", "10.1.1.1", true, "PEER1", {"PEER1"}, {"PEER1"}},
        {"to ALL from a new sender", "ALL", "NEW9", "10.9.9.9", true, "NEW9", {"PEER1", "NEW9"}, {"NEW9"}},
        {"to the own node", "OWN1", "NEW9", "10.9.9.9", true, "NEW9", {"PEER1", "NEW9"}, {}},
        {"to another own node", "OWN2", "NEW9", "10.9.9.9", true, "NEW9", {"PEER1"}, {"NEW9"}},
        {"to a node that is not here", "OTHER", "NEW9", "10.9.9.9", false, "", {"PEER1"}, {}},
        {"to a node in other letter case", "own1", "NEW9", "10.9.9.9", false, "", {"PEER1"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node node(Layout::psKRTNormal);
        TZMTConnectionInfo& connection = node.AddConnection(Type::ctMultiCast, 8002);
        TZMTApplicationDataInfo* peer = node.own->ApplicationData.Add();
        peer->NetworkID = "PEER1";
        peer->IpAddress = "10.1.1.1";
        TZMTNetworkInfo* own2 = node.manager->NetworkInfo().Add();
        own2->Networkid = "OWN2";
        TZMTMessageStruc message;
        message.ConnectionId = connection.ConnectionID();
        message.MessageName = "HELLO";
        message.Data = "x;y;";
        message.SenderNetworkId = c.sender;
        message.ClientNetworkId = c.client;
        message.Address = c.address;

        connection.MulticastDataIn(node.Frame(message), "127.0.0.1", 8050);

        EXPECT_EQ(node.raw.size(), 1u);
        ASSERT_EQ(node.triggered.size(), c.delivered ? 1u : 0u);
        EXPECT_EQ(node.dataIn.size(), node.triggered.size());
        if (c.delivered) {
            EXPECT_EQ(node.triggered[0].sender, c.deliveredSender);
        }
        const auto ids = [](const TZMTNetworkInfo& n) {
            std::vector<std::string> found;
            for (const auto& entry : n.ApplicationData) found.push_back(entry->NetworkID);
            return found;
        };
        EXPECT_EQ(ids(*node.own), c.ownPeers);
        EXPECT_EQ(ids(*own2), c.own2Peers);
        // A sender learned from a frame is recorded with the address the frame came from.
        if (TZMTApplicationDataInfo* learned = node.own->ApplicationData.ApplicationDataById("NEW9")) {
            EXPECT_EQ(learned->IpAddress, "127.0.0.1");
        }
    }
}

TEST(ProcessData, WhereAMessageStopsBeforeItsGroup)
{
    struct Case {
        const char* what;
        std::function<void(Node&, TZMTConnectionInfo&)> arrange;
        std::string trigger;
        std::size_t dataIn;
        std::size_t processed;
        std::size_t triggered;
    };
    const Case cases[] = {
        {"delivered", [](Node&, TZMTConnectionInfo&) {}, "HELLO", 1, 1, 1},
        {"handled by the connection's OnDataIn", [](Node& n, TZMTConnectionInfo&) { n.handleDataIn = true; }, "HELLO",
         1, 0, 0},
        {"a trigger that no group holds", [](Node&, TZMTConnectionInfo&) {}, "NOPE", 1, 0, 0},
        {"arrived on a connection reached through the gateway",
         [](Node&, TZMTConnectionInfo& c) { c.ViaGateway = true; }, "HELLO", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node node;
        TZMTConnectionInfo& connection = node.AddConnection(Type::ctMultiCast, 8002);
        c.arrange(node, connection);
        TZMTMessageStruc message;
        message.ConnectionId = connection.ConnectionID();
        message.MessageName = c.trigger;
        message.Data = "x;y;";
        connection.MulticastDataIn(node.Frame(message), "127.0.0.1", 8050);
        EXPECT_EQ(node.raw.size(), 1u);
        EXPECT_EQ(node.dataIn.size(), c.dataIn);
        EXPECT_EQ(node.processed.size(), c.processed);
        EXPECT_EQ(node.triggered.size(), c.triggered);
    }
}

// The acknowledgement goes straight back to the sender's address and port, before the destination
// filter, and leaves the port's own destination as it was.
TEST(ProcessData, CertifiedUnicastMessagesAreAcknowledgedAtOnce)
{
    struct Case {
        const char* what;
        bool certified;
        bool ack;
        int32_t priority;
        bool acknowledged;
        std::string error;
    };
    const Case cases[] = {
        {"certified with acknowledgement", true, true, 7, true, ""},
        {"acknowledgement without certification", false, true, 7, false, ""},
        {"certified without acknowledgement", true, false, 7, false, ""},
        {"priority beyond a byte", true, true, 256, false, "Priority 256 of HELLO is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node node(Layout::psKRTNormal);
        TZMTConnectionInfo& connection = node.AddConnection(Type::ctUDPUnicast, 0);
        ASSERT_TRUE(node.manager->OpenConnection(connection.ConnectionID()));
        platform::DatagramLink& port = *connection.Transport()->Udp();
        port.RemoteHost = "10.0.0.1";
        TZMTCertifiedMessagingSettings& settings = node.hello->CertifiedMessagingSettings;
        settings.IsCertified = c.certified;
        settings.AckOnUniCastSend = c.ack;
        settings.Priority = c.priority;
        Listener sender;
        TZMTMessageStruc message;
        message.ConnectionId = connection.ConnectionID();
        message.MessageName = "HELLO";
        message.Data = "x;y;";
        message.SenderNetworkId = "PEER1";
        message.ClientNetworkId = "OTHER"; // dropped after the acknowledgement
        message.GlobalSerialnumber = 41;
        message.MessageSerialnumber = 5;

        connection.UDPDataIn(node.Frame(message), "127.0.0.1", sender.Port());

        const std::vector<std::string> got = sender.AfterMarker(port);
        ASSERT_EQ(got.size(), c.acknowledged ? 1u : 0u);
        if (c.acknowledged) {
            EXPECT_NE(got[0].find("\x10\xC5"
                                  "_ACK;HELLO;OWN1;41;5\x10"),
                      std::string::npos);
            EXPECT_NE(got[0].find("\x10\xC0"
                                  "PEER1\x10"),
                      std::string::npos);
            EXPECT_NE(got[0].find("\x10\xC2"
                                  "7\x10"),
                      std::string::npos); // the definition's priority
        }
        EXPECT_EQ(port.RemoteHost, "10.0.0.1");
        EXPECT_EQ(port.RemotePort, 0);
        EXPECT_TRUE(node.triggered.empty());
        if (c.error.empty()) {
            EXPECT_TRUE(node.errors.empty());
        } else {
            EXPECT_EQ(node.errors, (std::vector<Logged>{{TZMTDataDirection::ddIntern, "", 0,
                                                         ErrorLine(c.error, "TZMTConnectionInfo.UDPDataIn")}}));
        }
    }
}

// ---- Gateway ----

class GatewayRelay : public ::testing::Test {
protected:
    void SetUp() override
    {
        node.manager->GatewaySettings().IsGateway = true;
        gateway = &node.AddConnection(Type::ctUDPUnicast, 0, "Gateway");
        // Opening comes first, and a failure ends the setup before gatewayPort() reaches through
        // the connection's transport.
        ASSERT_TRUE(node.manager->OpenConnection(gateway->ConnectionID()));
        gatewayPort().RemotePort = listener.Port();
        node.manager->GatewaySettings().Gatewayconnectionid = gateway->ConnectionID();
        behind = gateway->ClientConnections.Add();
        behind->NetworkID = "REMOTE1";
        behind->Networkaddress = "127.0.0.1";
        // These three values have to agree with the sender, address and port that Message() writes
        // into the frame; otherwise the node does not count as joined to the sender.
        joined = behind->JoinedRemoteHosts.Add();
        joined->RemoteHostNetworkID = "PEER1";
        joined->RemoteHostAddress = "10.1.1.1";
        joined->RemoteHostPort = 4711;
        node.manager->NetworkInfo().Add()->Networkid = "OWN2";
        // Never opened: the tests hand datagrams to it directly, so what goes out can only come
        // from the other connections.
        receiving = &node.AddConnection(Type::ctUDPUnicast, 8001, "Receiving");
    }

    platform::DatagramLink& gatewayPort() { return *gateway->Transport()->Udp(); }

    TZMTMessageStruc Message(const std::string& client)
    {
        TZMTMessageStruc message;
        message.ConnectionId = receiving->ConnectionID();
        message.MessageName = "HELLO";
        message.Data = "x;y;";
        message.SenderNetworkId = "PEER1";
        message.ClientNetworkId = client;
        message.Address = "10.1.1.1";
        message.Port = 4711;
        return message;
    }

    Node node{Layout::psKRTNormal};
    Listener listener;
    // These point to objects in the manager's collections. The fixture does not own them and must
    // not delete them.
    TZMTConnectionInfo* gateway = nullptr;
    TZMTConnectionInfo* receiving = nullptr;
    TZMTClientConnectionInfo* behind = nullptr;
    TZMTRemoteHostInfo* joined = nullptr;
};

TEST_F(GatewayRelay, ReachesTheNodesBehindTheGatewayThatJoinedTheSender)
{
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string client;
        bool relayed;
    };
    // Only the first two cases relay. Each of the others breaks a single condition; for example,
    // 4712 as joined port no longer fits the 4711 in the frame, although id and address still do.
    const Case cases[] = {
        {"to ALL", [] {}, "ALL", true},
        {"to that node", [] {}, "REMOTE1", true},
        {"to another node", [] {}, "REMOTE2", false},
        {"the node is the own node", [this] { behind->NetworkID = "OWN1"; }, "ALL", false},
        {"the node is registered here", [this] { behind->NetworkID = "OWN2"; }, "ALL", false},
        {"the node is the sender, served already", [this] { behind->NetworkID = "PEER1"; }, "ALL", false},
        {"the node joined the sender on another port", [this] { joined->RemoteHostPort = 4712; }, "ALL", false},
        {"the node has no address", [this] { behind->Networkaddress = ""; }, "ALL", false},
        {"not a gateway", [this] { node.manager->GatewaySettings().IsGateway = false; }, "ALL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases change the shared fixture, so every value that one of them touches is put back
        // before the next change is applied.
        behind->NetworkID = "REMOTE1";
        behind->Networkaddress = "127.0.0.1";
        joined->RemoteHostPort = 4711;
        node.manager->GatewaySettings().IsGateway = true;
        // Also removes the marker of the round before, which would otherwise end the wait in
        // AfterMarker at once.
        listener.received.clear();
        c.change();
        const std::string frame = node.Frame(Message(c.client));

        receiving->UDPDataIn(frame, "127.0.0.1", 8050);

        // The relayed frame has to be the same bytes as the received one, not a message built
        // anew.
        EXPECT_EQ(listener.AfterMarker(gatewayPort()),
                  c.relayed ? std::vector<std::string>{frame} : std::vector<std::string>{});
        EXPECT_EQ(gatewayPort().RemotePort, listener.Port());
        EXPECT_TRUE(node.errors.empty());
    }
}

// A message for a multicast connection is relayed onto it unless it came from this machine; a
// gateway that does not know its own address yet takes the machine's.
TEST_F(GatewayRelay, ReachesTheMulticastConnectionItNames)
{
    TZMTConnectionInfo& multicast = node.AddConnection(Type::ctMultiCast, 0, "Multicast");
    ASSERT_TRUE(node.manager->OpenConnection(multicast.ConnectionID()));
    platform::McastLink& port = *multicast.Transport()->Multicast();
    port.RemotePort = listener.Port();
    const std::string own = platform::LocalIPv4Address();
    // The checks below compare with this address, so it must first be a usable IPv4 address; an
    // empty one would make them say nothing.
    EXPECT_FALSE(platform::ParseAddress(own).isNull());
    EXPECT_EQ(platform::ParseAddress(own).protocol(), QAbstractSocket::IPv4Protocol);

    TZMTMessageStruc message = Message("OWN1");
    // Names the connection the frame is to be relayed onto, while the client OWN1 has it delivered
    // here as well.
    message.RemoteConnectionId = multicast.ConnectionID();
    message.Address = "127.0.0.1";
    const std::string frame = node.Frame(message);

    // Must be empty beforehand, or the next check could not show that receiving the message filled
    // it in.
    ASSERT_EQ(node.manager->NetworkInterface(), "");
    // This address belongs to a range reserved for documentation, so it cannot be the one of this
    // machine.
    receiving->UDPDataIn(frame, "192.0.2.1", 8050);
    EXPECT_EQ(node.manager->NetworkInterface(), own);
    EXPECT_EQ(listener.AfterMarker(port), std::vector<std::string>{frame});

    listener.received.clear();
    // The same frame again, now with this machine as its source: relaying it would send the
    // machine's own traffic out a second time.
    receiving->UDPDataIn(frame, own, 8050);
    EXPECT_EQ(listener.AfterMarker(port), std::vector<std::string>{});
    // Both were delivered to the own node; the source only decides about the relay.
    EXPECT_EQ(node.triggered.size(), 2u);
}

// ---- A handler that frees what is running ----

TEST(FreedWhileReceiving, TheCuttingStopsAndNothingCrashes)
{
    struct Action {
        const char* what;
        std::function<void(Node&, TZMTConnectionInfo&)> run;
        bool connectionSurvives;
    };
    const Action actions[] = {
        {"closes the connection", [](Node& n, TZMTConnectionInfo& c) { n.manager->CloseConnection(c.ConnectionID()); },
         true},
        {"removes the connection", [](Node& n, TZMTConnectionInfo& c) { n.manager->Connections().Remove(&c); }, false},
        {"clears the connections", [](Node& n, TZMTConnectionInfo&) { n.manager->Connections().Clear(); }, false},
        {"frees the manager", [](Node& n, TZMTConnectionInfo&) { n.manager.reset(); }, false},
    };
    enum class Hook { RawLog, DataIn, Trigger };
    for (const Action& action : actions)
        for (const Hook hook : {Hook::RawLog, Hook::DataIn, Hook::Trigger})
            for (const bool stream : {false, true}) {
                SCOPED_TRACE(std::string(action.what) + " in hook " + std::to_string(static_cast<int>(hook)) +
                             (stream ? " (TCP)" : " (datagram)"));
                Node node;
                TZMTConnectionInfo& connection =
                    node.AddConnection(stream ? Type::ctTCPClient : Type::ctUDPUnicast, 8001);
                const std::string separator = stream ? "\r" : "";
                const std::string text =
                    node.Hello(connection, "1", "a") + separator + node.Hello(connection, "2", "b") + separator;
                int raws = 0;
                int triggers = 0;
                bool done = false;
                const auto once = [&] {
                    if (done) return;
                    done = true;
                    action.run(node, connection);
                };
                node.manager->OnRawdataLog = [&](TZMTDataDirection, const std::string&, int32_t, const std::string&) {
                    ++raws;
                    if (hook == Hook::RawLog) once();
                };
                connection.OnDataIn = [&](int32_t, const std::string&, const std::string&, const std::string&,
                                          const std::string&, uint16_t, bool&) {
                    if (hook == Hook::DataIn) once();
                };
                node.hello->Ontrigger = [&](int32_t, const std::string&, const std::string&,
                                            TZMTMessagePartsCollection&, const std::string&, const std::string&,
                                            int32_t) {
                    ++triggers;
                    if (hook == Hook::Trigger) once();
                };

                if (stream)
                    connection.TCPClientDataIn(text, false);
                else
                    connection.UDPDataIn(text, "127.0.0.1", 8050);

                EXPECT_EQ(raws, action.connectionSurvives ? 2 : 1);
                EXPECT_EQ(triggers, action.connectionSurvives ? 2 : (hook == Hook::Trigger ? 1 : 0));
                FreeDeferredObjects();
            }
}
