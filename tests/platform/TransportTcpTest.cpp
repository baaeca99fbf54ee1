/*
 * Tests the TCP client and server ports against each other over real loopback sockets, from
 * connecting through line splitting and bounded sending to closing. Both ends live in one thread
 * and report through callbacks that run from the event loop, so a test acts, then runs events
 * until the vectors filled by the callbacks show the result. Sending goes through a helper that
 * retries while the queue is full. Where a wait must not depend on real time, the performance
 * counter is replaced for the length of a scope.
 */
#include "platform/LineSplitter.h"
#include "platform/MonotonicClock.h"
#include "platform/SocketErrorCodes.h"
#include "platform/TcpClientPort.h"
#include "platform/TcpServerPort.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/ProcessEvents.h"

#include <QTcpServer>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using platform::SendResult;
using platform::TcpClientPort;
using platform::TcpServerPort;
using Piece = platform::LineSplitter::Piece;
namespace winsock = platform::winsock;

namespace {

struct Failure {
    int code;
    std::string description;
};

// Sends the data the way the connections do: refused while the queue is full, it goes again after
// events ran.
void SendAll(const std::function<SendResult(const std::string&)>& send, std::string data)
{
    // The data is a copy, and what was taken is cut from its front, so a retry starts at the first
    // unsent byte. A refusal takes 0 bytes and leaves it as it was. Empty data still calls send
    // once, which happens when a stream is cut at its start or end.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        const SendResult result = send(data);
        EXPECT_TRUE(result || result.errorCode == winsock::WouldBlock) << result.errorText;
        data.erase(0, result.bytesSent);
        return data.empty();
    }));
}

// A replacement of the performance counter that stands still for a given number of reads.
class FrozenClock {
public:
    explicit FrozenClock(int readsBeforeJump)
    {
        // Reads 1 to N-1 give 0 and the Nth and later ones give 2^50, so a wait timed by this
        // counter expires at a known read. With 100000, the first 99999 reads show no time
        // passing.
        platform::SetPerformanceCounterSource(
            [this, readsBeforeJump] { return ++reads < readsBeforeJump ? int64_t{0} : int64_t{1} << 50; });
    }
    // The installed source counts through this object, so it must not stay in place after the
    // object is gone.
    ~FrozenClock() { platform::SetPerformanceCounterSource(nullptr); }
    int reads = 0;
};

// A server on 127.0.0.1 and a client connected to it.
class TcpLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.LocalHost = "127.0.0.1";
        server.OnConnected = [this](int socket) { accepted.push_back(socket); };
        server.OnDisconnected = [this](int socket) { closed.push_back(socket); };
        server.OnDataIn = [this](int, const std::string& text, bool lineEnd) { atServer.push_back({text, lineEnd}); };
        ASSERT_TRUE(server.SetListening(true));
        client.OnDataIn = [this](const std::string& text, bool lineEnd) { atClient.push_back({text, lineEnd}); };
        client.OnError = [this](int code, const std::string& text) { clientFailures.push_back({code, text}); };
        client.RemoteHost = "127.0.0.1";
        // Read after listening has begun, since the port is known from then on.
        client.RemotePort = server.LocalPort();
        ASSERT_TRUE(client.Connect());
        ASSERT_TRUE(client.WaitConnected(5000));
        // The client can be connected before the server has handled the accept, as the system
        // completes the handshake by itself. Without this wait accepted could still be empty at
        // the next line.
        ASSERT_TRUE(ProcessEventsUntil([this] { return accepted.size() == 1; }));
        id = accepted[0];
    }
    void TearDown() override { FreeDeferredObjects(); }

    TcpServerPort server;
    TcpClientPort client;
    std::vector<int> accepted;
    std::vector<int> closed;
    std::vector<Piece> atServer;
    std::vector<Piece> atClient;
    std::vector<Failure> clientFailures;
    // The server's number for the fixture's connection. No other client is connected at first, so
    // id + 1 serves as a number the server does not have.
    int id = 0;
};

enum class Direction { ClientToServer, ServerToClient };

// Runs one test body both ways: Send and Received read the same parameter and pick opposite ends,
// so what one end sends is looked for at the other.
class TcpLineTest : public TcpLinkTest, public ::testing::WithParamInterface<Direction> {
protected:
    SendResult Send(const std::string& data)
    {
        return GetParam() == Direction::ClientToServer ? client.Send(data) : server.Send(id, data);
    }
    std::vector<Piece>& Received() { return GetParam() == Direction::ClientToServer ? atServer : atClient; }
};

} // namespace

// Every cut point gives two writes: a cut at either end is two frames in one write, a cut inside a
// line is a partial line that the next write completes.
TEST_P(TcpLineTest, LinesArriveWholeWhereverTheStreamIsCut)
{
    // The length is given because the zero byte would end a C string. The line feed inside must
    // not end the line, as the line end here is "\r".
    const std::string binary("T\0\x10\xff\nO", 6);
    const std::string stream = "ONE\r" + binary + "\rTHREE\r";
    const std::vector<Piece> expected = {{"ONE", true}, {binary, true}, {"THREE", true}};

    // The stream has 17 bytes, which gives 18 cuts over one connection. It ends with a line end,
    // so no held tail runs over into the next round.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        Received().clear();
        const std::string first = stream.substr(0, cut);
        // Cut at 6, for instance, the first write is "ONE\r" and two bytes of the binary line, so
        // one line is due and two bytes stay held.
        const auto linesInFirst = static_cast<std::size_t>(std::count(first.begin(), first.end(), '\r'));
        SendAll([this](const std::string& d) { return Send(d); }, first);
        // The lines of the first write arrive before the second is written: its tail was held.
        ASSERT_TRUE(ProcessEventsUntil([&] { return Received().size() == linesInFirst; })) << "cut at " << cut;
        SendAll([this](const std::string& d) { return Send(d); }, stream.substr(cut));
        // Waiting for at least three pieces lets a wrongly split line show up as a difference in
        // the comparison, not as a wait that runs out.
        ASSERT_TRUE(ProcessEventsUntil([&] { return Received().size() >= expected.size(); })) << "cut at " << cut;
        EXPECT_EQ(Received(), expected) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, TcpLineTest,
                         ::testing::Values(Direction::ClientToServer, Direction::ServerToClient));

TEST_F(TcpLinkTest, BothEndsSeeEachOtherAsDottedIPv4)
{
    EXPECT_EQ(server.ConnectionIds(), std::vector<int>{id});
    EXPECT_EQ(server.RemoteAddress(id), "127.0.0.1");
    EXPECT_EQ(server.RemotePort(id), client.LocalPort());
    EXPECT_NE(client.LocalPort(), 0);
    EXPECT_EQ(client.LocalHost(), "127.0.0.1");
    EXPECT_GT(client.SocketHandle(), 0);
    // An unknown id gives an empty address and port 0 rather than an error.
    EXPECT_EQ(server.RemoteAddress(id + 1), "");
    EXPECT_EQ(server.RemotePort(id + 1), 0);
}

TEST_F(TcpLinkTest, ThePartialLineLeftAtTheEndComesBeforeTheDisconnect)
{
    std::string addressAtEnd;
    // Takes the place of the fixture's handler, so it has to fill closed itself. The address is
    // asked for inside the event, where it must still be known, although the id is off the list
    // afterwards.
    server.OnDisconnected = [&](int gone) {
        addressAtEnd = server.RemoteAddress(gone);
        closed.push_back(gone);
    };
    SendAll([this](const std::string& d) { return client.Send(d); }, "ab\rcd");
    client.Disconnect();

    ASSERT_TRUE(ProcessEventsUntil([&] { return closed.size() == 1; }));
    // "cd" never got its line end, so it comes with false, which lets the receiver tell it from a
    // finished line.
    EXPECT_EQ(atServer, (std::vector<Piece>{{"ab", true}, {"cd", false}}));
    EXPECT_EQ(closed[0], id);
    EXPECT_EQ(addressAtEnd, "127.0.0.1");
    EXPECT_TRUE(server.ConnectionIds().empty());
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.SocketHandle(), 0);
    EXPECT_TRUE(clientFailures.empty());
}

TEST_F(TcpLinkTest, AClosedClientConnectsAgainAndGetsANewId)
{
    client.Disconnect();
    ASSERT_TRUE(ProcessEventsUntil([&] { return closed.size() == 1; }));
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(client.WaitConnected(5000));
    ASSERT_TRUE(ProcessEventsUntil([&] { return accepted.size() == 2; }));
    // The next connection does not take over the old number, so a stale id cannot reach the new
    // peer.
    EXPECT_NE(accepted[1], id);
    SendAll([this](const std::string& d) { return client.Send(d); }, "again\r");
    ASSERT_TRUE(ProcessEventsUntil([&] { return atServer.size() == 1; }));
    EXPECT_EQ(atServer[0].text, "again");
}

// A peer that never ends its line is handed over in pieces once the input bound is reached.
TEST_F(TcpLinkTest, EachSocketKeepsItsOwnLineEndAndInputBound)
{
    std::map<int, std::vector<Piece>> bySocket;
    server.OnDataIn = [&](int socket, const std::string& text, bool lineEnd) {
        bySocket[socket].push_back({text, lineEnd});
    };
    server.SetLineEnd(id, "\n");
    // Set before the second client connects, so that its socket starts with a bound of 4. The line
    // end above is set for the first socket alone.
    server.InBufferSize = 4;
    TcpClientPort second;
    second.RemoteHost = "127.0.0.1";
    second.RemotePort = server.LocalPort();
    ASSERT_TRUE(second.Connect());
    ASSERT_TRUE(second.WaitConnected(5000));
    ASSERT_TRUE(ProcessEventsUntil([&] { return accepted.size() == 2; }));
    const int secondId = accepted[1];

    SendAll([this](const std::string& d) { return client.Send(d); }, "a\rb\n");
    SendAll([&](const std::string& d) { return second.Send(d); }, "abcdefgh");
    std::string unended;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        unended.clear();
        // A piece flagged as a finished line adds a marker in place of its text, so a false line
        // end cannot pass as the expected 8 bytes. How those bytes are divided is left open, since
        // it depends on how they arrive.
        for (const Piece& piece : bySocket[secondId]) unended += piece.lineEnd ? "<end>" : piece.text;
        return bySocket[id].size() == 1 && unended.size() == 8;
    }));
    EXPECT_EQ(bySocket[id][0], (Piece{"a\rb", true}));
    EXPECT_EQ(unended, "abcdefgh");
}

// The bound keeps a peer that stops reading from filling the memory, yet never splits a line: a
// part of one on the wire would merge with the next line.
TEST_F(TcpLinkTest, ASendIsTakenWholeWhileTheQueueHasRoomAndNotAtAllAtItsBound)
{
    client.SetOutBufferSize(8);
    // Without a pass of the event loop the network and the peer's socket fill up, and then the
    // rest of the last line taken waits in the process.
    const std::string line = std::string(1 << 20, 'x') + "\r";
    int taken = 0;
    SendResult result;
    // Ends at the first refusal. No events run in between, so the queue gets no chance to drain
    // through the loop. The limit of 64 stops the loop if no refusal comes, and the check for
    // WouldBlock then fails.
    while ((result = client.Send(line)) && taken < 64) {
        EXPECT_EQ(result.bytesSent, line.size()) << "taken whole, past the bound";
        ++taken;
    }
    ASSERT_EQ(result.errorCode, winsock::WouldBlock);
    EXPECT_EQ(result.bytesSent, 0u);
    ASSERT_GT(taken, 0);

    // Once the events have run the queue has room again.
    SendAll([this](const std::string& d) { return client.Send(d); }, "last\r");
    std::vector<std::string> lines;
    ASSERT_TRUE(ProcessEventsUntil([&] {
        // Built anew from all pieces at each check: it starts with one open line, and a line end
        // opens the next. With 3 long lines taken, "last" makes 4 finished lines plus the empty
        // open one, which is taken + 2.
        lines.assign(1, "");
        for (const Piece& piece : atServer) {
            lines.back() += piece.text;
            if (piece.lineEnd) lines.emplace_back();
        }
        return lines.size() == static_cast<std::size_t>(taken) + 2;
    }));
    std::vector<std::string> expected(static_cast<std::size_t>(taken), line.substr(0, line.size() - 1));
    expected.push_back("last");
    expected.emplace_back();
    EXPECT_EQ(lines, expected);
}

TEST_F(TcpLinkTest, ASendToASocketTheServerDoesNotHaveSendsNothing)
{
    const SendResult result = server.Send(id + 1, "x\r");
    EXPECT_EQ(result.errorCode, winsock::NotASocket);
    EXPECT_EQ(result.bytesSent, 0u);
}

TEST_F(TcpLinkTest, StoppingListeningKeepsTheAcceptedSockets)
{
    ASSERT_TRUE(server.SetListening(false));
    EXPECT_FALSE(server.Listening());
    SendAll([this](const std::string& d) { return server.Send(id, d); }, "still\r");
    ASSERT_TRUE(ProcessEventsUntil([&] { return atClient.size() == 1; }));
    EXPECT_EQ(atClient[0].text, "still");
}

TEST_F(TcpLinkTest, DisconnectAllEndsEverySocket)
{
    server.DisconnectAll();
    ASSERT_TRUE(ProcessEventsUntil([&] { return closed.size() == 1 && !client.Connected(); }));
    EXPECT_EQ(closed[0], id);
    // A close by the other end is an ordinary disconnect and does not go through OnError.
    EXPECT_TRUE(clientFailures.empty());
}

// A handler that waits with events running while more data and the end of the link arrive is not
// entered again: everything comes after it returns, in the order it came.
TEST_F(TcpLinkTest, AHandlerThatRunsTheEventLoopIsNotEnteredAgain)
{
    int depth = 0;
    int deepest = 0;
    client.OnDataIn = [&](const std::string& text, bool lineEnd) {
        deepest = std::max(deepest, ++depth);
        atClient.push_back({text, lineEnd});
        if (text == "L1") {
            // The rest of the stream and the close arrive while the handler for "L1" is still
            // running events. Delivered at once, they would bring depth to 2.
            SendAll([this](const std::string& d) { return server.Send(id, d); }, "L2\rtail");
            server.DisconnectAll();
            EXPECT_TRUE(ProcessEventsUntil([&] { return !client.Connected(); }));
        }
        --depth;
    };
    SendAll([this](const std::string& d) { return server.Send(id, d); }, "L1\r");

    // The port has been disconnected since before the handler returned, and must still hand over
    // "L2" and then the unfinished "tail".
    ASSERT_TRUE(ProcessEventsUntil([&] { return atClient.size() == 3; }));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(atClient, (std::vector<Piece>{{"L1", true}, {"L2", true}, {"tail", false}}));
}

// An owner may free a port from inside the port's own event (a connection closed by a message).
TEST(TcpPortLifetimeTest, APortFreedInsideItsOwnDataEventStopsThere)
{
    auto client = std::make_unique<TcpClientPort>();
    std::vector<std::string> atClient;
    client->OnDataIn = [&](const std::string& text, bool) {
        atClient.push_back(text);
        // Comes last in the handler because the handler is itself a member of the port being
        // freed. The port may not touch its own state after this call, nor go on to a second line
        // that came in the same read.
        client.reset();
    };
    auto server = std::make_unique<TcpServerPort>();
    server->LocalHost = "127.0.0.1";
    std::vector<std::string> atServer;
    server->OnDataIn = [&](int, const std::string& text, bool) {
        atServer.push_back(text);
        server.reset();
    };
    ASSERT_TRUE(server->SetListening(true));
    client->RemoteHost = "127.0.0.1";
    client->RemotePort = server->LocalPort();
    ASSERT_TRUE(client->Connect());
    ASSERT_TRUE(client->WaitConnected(5000));
    SendAll([&](const std::string& d) { return client->Send(d); }, "c1\rc2\r");
    ASSERT_TRUE(ProcessEventsUntil([&] { return server == nullptr; }));
    // Both lines went out in one write, yet "c2" is never delivered, since its receiver is gone.
    EXPECT_EQ(atServer, std::vector<std::string>{"c1"});

    TcpServerPort sender;
    sender.LocalHost = "127.0.0.1";
    // Stands for not connected yet; the wait further down relies on real ids being other than 0.
    int id = 0;
    sender.OnConnected = [&](int accepted) { id = accepted; };
    ASSERT_TRUE(sender.SetListening(true));
    client->RemotePort = sender.LocalPort();
    // Freeing the first server ended the client's link. The client has to notice this before it
    // can connect anew.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !client->Connected(); }));
    ASSERT_TRUE(client->Connect());
    ASSERT_TRUE(client->WaitConnected(5000));
    ASSERT_TRUE(ProcessEventsUntil([&] { return id != 0; }));
    SendAll([&](const std::string& d) { return sender.Send(id, d); }, "s1\rs2\r");
    ASSERT_TRUE(ProcessEventsUntil([&] { return client == nullptr; }));
    EXPECT_EQ(atClient, std::vector<std::string>{"s1"});
}

// The wait ends with the refusal itself, not with the time: the counter stands still meanwhile.
TEST(TcpClientPortTest, ARefusedConnectIsReported10061AndEndsTheWait)
{
    TcpClientPort client;
    std::vector<Failure> failures;
    client.OnError = [&](int code, const std::string& text) { failures.push_back({code, text}); };
    client.RemoteHost = "127.0.0.1";
    client.RemotePort = ClosedTcpPort();
    {
        FrozenClock clock(100000);
        // Connect merely starts the attempt and succeeds even here; the refusal comes through
        // OnError while the wait runs.
        ASSERT_TRUE(client.Connect());
        EXPECT_FALSE(client.WaitConnected(1000));
        // Had the time ended the wait, the counter would have been read 100000 times.
        EXPECT_LT(clock.reads, 100000);
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].code, winsock::ConnectionRefused);
    EXPECT_FALSE(failures[0].description.empty());
    EXPECT_EQ(client.SocketHandle(), 0);

    // The same client is used again, to show that a refusal leaves it able to connect. The clock's
    // scope has ended, so this wait runs on unfrozen time.
    TcpServerPort server;
    server.LocalHost = "127.0.0.1";
    ASSERT_TRUE(server.SetListening(true));
    client.RemotePort = server.LocalPort();
    ASSERT_TRUE(client.Connect());
    EXPECT_TRUE(client.WaitConnected(5000));
}

// A client may speak from a loopback address of its own, as the tests' buyers do; without one the
// system picks it, and a text that is no address fails the connect.
TEST(TcpClientPortTest, TheLocalEndTakesTheAddressGiven)
{
    TcpServerPort server;
    server.LocalHost = "127.0.0.1";
    std::vector<int> accepted;
    server.OnConnected = [&](int socket) { accepted.push_back(socket); };
    ASSERT_TRUE(server.SetListening(true));
    const struct {
        const char* Local;
        const char* SeenAt;
    } cases[] = {{"127.0.0.21", "127.0.0.21"}, {"", "127.0.0.1"}, {"127.0.0", nullptr}};
    for (const auto& c : cases) {
        TcpClientPort client;
        std::vector<Failure> failures;
        client.OnError = [&](int code, const std::string& text) { failures.push_back({code, text}); };
        client.RemoteHost = "127.0.0.1";
        client.RemotePort = server.LocalPort();
        client.LocalAddress = c.Local;
        ASSERT_TRUE(client.Connect());
        // Counted before the wait, during which the accept may already arrive. Counted afterwards,
        // it could include that connection, and the loop below would wait for one that never
        // comes.
        const std::size_t before = accepted.size();
        if (!c.SeenAt) {
            EXPECT_FALSE(client.WaitConnected(5000)) << c.Local;
            ASSERT_EQ(failures.size(), 1u) << c.Local;
            EXPECT_EQ(failures[0].code, winsock::AddressNotAvailable);
            continue;
        }
        ASSERT_TRUE(client.WaitConnected(5000)) << c.Local;
        ASSERT_TRUE(ProcessEventsUntil([&] { return accepted.size() > before; })) << c.Local;
        EXPECT_EQ(client.LocalHost(), c.SeenAt);
        EXPECT_EQ(server.RemoteAddress(accepted.back()), c.SeenAt);
    }
    FreeDeferredObjects();
}

TEST(TcpClientPortTest, WithoutALinkNothingIsSentOrWaitedFor)
{
    TcpClientPort client;
    const SendResult sent = client.Send("x\r");
    EXPECT_EQ(sent.errorCode, winsock::NotConnected);
    EXPECT_EQ(sent.bytesSent, 0u);
    EXPECT_EQ(client.SocketHandle(), 0);
    EXPECT_EQ(client.LocalHost(), "");
    // No RemoteHost is set, so this fails at once through the returned result and starts no
    // attempt.
    EXPECT_EQ(client.Connect().errorCode, winsock::DestinationRequired);
    // With the counter replaced, a wait for a link that was never started cannot take 1000 ms of
    // real time.
    FrozenClock clock(100000);
    EXPECT_FALSE(client.WaitConnected(1000));
}

TEST(TcpServerPortTest, ListeningFailsOnAPortInUseAndOnAForeignAddress)
{
    TcpServerPort first;
    first.LocalHost = "127.0.0.1";
    ASSERT_TRUE(first.SetListening(true));
    TcpServerPort second;
    second.LocalHost = "127.0.0.1";
    // Asks for the very port the system gave the first server, on the same address, so the clash
    // is certain and needs no fixed port number.
    second.SetLocalPort(first.LocalPort());
    EXPECT_EQ(second.SetListening(true).errorCode, winsock::AddressInUse);
    EXPECT_FALSE(second.Listening());

    TcpServerPort foreign;
    // From a range reserved for documentation, so it should belong to no interface of this machine
    // and cannot be bound.
    foreign.LocalHost = "203.0.113.77";
    EXPECT_EQ(foreign.SetListening(true).errorCode, winsock::AddressNotAvailable);
}
