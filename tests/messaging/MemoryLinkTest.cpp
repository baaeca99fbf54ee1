// Message logic over TCP links in memory: what a connection writes, how it cuts what it gets
// and whom it trusts, without sockets or waits.
#include "tests/messaging/ReceivingNode.h"
#include "tests/support/MemoryDatagramLink.h"
#include "tests/support/MemoryTcpLinks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace linktest;

namespace {

using Type = TZMTConnectiontype;

// Every client connection in these tests is opened to this address, and a link reports it as the
// source of what it delivers. The checks on the sender and on registered peers compare with it.
const std::string kServer = "127.0.0.7";

// A node whose TCP connections get links in memory; the links stay readable through it.
class MemoryNode : public Node {
public:
    MemoryNode()
    {
        // The returned transport owns the link, and the node keeps only a raw pointer to look into
        // it. That pointer is good only while the transport lives, and a second connection of the
        // same type overwrites it. The lambda reads accepts when it runs, so a test has to set it
        // before the client's transport is made.
        manager->TransportFactory = [this](const TZMTConnectionInfo& connection) -> std::unique_ptr<TZMTTransport> {
            if (connection.ConnectionType == Type::ctTCPClient) {
                auto link = std::make_unique<MemoryTcpClient>();
                link->accepts = accepts;
                client = link.get();
                return std::make_unique<TZMTTransport>(std::unique_ptr<platform::TcpClientLink>(std::move(link)));
            }
            if (connection.ConnectionType == Type::ctTCPServer) {
                auto link = std::make_unique<MemoryTcpServer>();
                server = link.get();
                return std::make_unique<TZMTTransport>(std::unique_ptr<platform::TcpServerLink>(std::move(link)));
            }
            if (connection.ConnectionType == Type::ctUDPUnicast) {
                auto link = std::make_unique<MemoryDatagramLink>();
                udp = link.get();
                return std::make_unique<TZMTTransport>(std::unique_ptr<platform::DatagramLink>(std::move(link)));
            }
            return nullptr;
        };
    }

    // The open is expected to succeed even when accepts is false, because a refused connect is
    // reported through the error log and not through the result.
    TZMTConnectionInfo& OpenClient()
    {
        TZMTConnectionInfo& link = AddConnection(Type::ctTCPClient, 8527, "UnicastGeneral");
        link.NetworkAddress = kServer;
        EXPECT_TRUE(manager->OpenConnection(link.ConnectionID()));
        return link;
    }

    // A command as the server writes it on the link, followed by its line end.
    std::string Command(const std::string& name, const std::string& data)
    {
        // AddControlChars puts the frame around "name;data", and the "\r" after it is what a TCP
        // stream is cut at. Without it the command would stay in the connection as an unfinished
        // rest.
        std::string frame;
        manager->AddControlChars(name + ";" + data, frame);
        return frame + "\r";
    }

    bool accepts = true;
    MemoryTcpClient* client = nullptr;
    MemoryTcpServer* server = nullptr;
    MemoryDatagramLink* udp = nullptr;
};

} // namespace

TEST(MemoryTcpClientLink, AnnouncesOnConnectAndCutsWhatArrivesInAnyPieces)
{
    MemoryNode node;
    TZMTConnectionInfo& link = node.OpenClient();
    ASSERT_NE(node.client, nullptr);
    std::string announcement;
    node.manager->AddControlChars("_UCI;OWN1", announcement);
    // The announcement already carries its "\r" when it reaches the link. The link's own line end
    // must therefore stay empty, or a second one would follow each message.
    EXPECT_EQ(node.client->sent, announcement + "\r");
    EXPECT_EQ(node.client->LineEnd(), "");
    EXPECT_TRUE(node.client->NoDelay());

    node.Forget();
    // The stream holds empty pieces before, between and after the messages, and the first value
    // ends in a "\r" of its own. Only a "\r" outside a frame may cut, so "a\r" has to arrive
    // whole.
    const std::string stream = "\r" + node.Hello(link, "1", "a\r") + "\r\r" + node.Hello(link, "2", "b") + "\r";
    // One byte at a time is the finest split possible, so the cutting can't depend on where a
    // delivery ends.
    for (const char c : stream) node.client->Deliver(std::string(1, c));
    EXPECT_EQ(node.Values(), (std::vector<std::string>{"1|a\r", "2|b"}));
    // Two raw entries for a stream with four line ends outside the frames: the empty pieces are
    // dropped without being reported.
    ASSERT_EQ(node.raw.size(), 2u);
    EXPECT_EQ(node.raw[0].source, kServer);
    EXPECT_EQ(link.Leftover, "");
    EXPECT_TRUE(node.errors.empty());
}

TEST(MemoryTcpClientLink, ARefusedConnectIsLoggedAndTheOpenStillSucceeds)
{
    MemoryNode node;
    node.accepts = false;
    TZMTConnectionInfo& link = node.OpenClient();
    EXPECT_FALSE(node.client->Connected());
    EXPECT_TRUE(node.client->sent.empty());
    ASSERT_EQ(node.errors.size(), 1u);
    EXPECT_EQ(node.errors[0].text, "Can't connect to UnicastGeneral at address " + kServer + " on port 8527 !");
    // The transport stays attached to its connection after the refusal.
    EXPECT_EQ(link.Transport()->TcpClient(), node.client);
}

// The server's settings are taken only from the far end the node chose: a registered peer's
// address, or the address the link announced itself to.
TEST(MemoryTcpClientLink, SettingsCommandsComeOnlyFromTheChosenServer)
{
    struct Case {
        const char* what;
        std::string registeredAt;
        bool announced;
        bool carriedOut;
    };
    const Case cases[] = {
        // Announcing to a host makes it no peer: only one the application registered configures.
        {"a server this link announced itself to, never registered", "", true, false},
        {"a registered server", kServer, false, true},
        {"a link that never announced to an unregistered host", "", false, false},
        {"a server registered elsewhere", "127.0.0.8", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryNode node;
        if (!c.registeredAt.empty())
            node.manager->NetworkInfo().SetApplicationData("OWN1", "VEngine", "SRV", c.registeredAt, "", 0, 0);
        TZMTConnectionInfo& target = node.AddConnection(Type::ctUDPUnicast, 1, "Target");
        TZMTConnectionInfo& link = node.OpenClient();
        if (!c.announced) link.ForgetAnnouncement();
        node.client->Deliver(node.Command("_CPI", "Target;9000"));
        EXPECT_EQ(target.NetworkPort, c.carriedOut ? 9000 : 1);
    }
}

TEST(MemoryTcpServerLink, EachSocketKeepsItsOwnRestAndLeavesWithItsEntry)
{
    MemoryNode node;
    TZMTConnectionInfo& listener = node.AddConnection(Type::ctTCPServer, 8527, "Listener");
    ASSERT_TRUE(node.manager->OpenConnection(listener.ConnectionID()));
    ASSERT_NE(node.server, nullptr);
    const int first = node.server->Accept("127.0.0.1", 50001);
    const int second = node.server->Accept("127.0.0.1", 50002);
    ASSERT_EQ(listener.TcpClients.Count(), 2);
    EXPECT_EQ(listener.TcpClients.GetItem(1)->NetworkID, "127.0.0.1_50002");

    const std::string a = node.Hello(listener, "A", "1") + "\r";
    const std::string b = node.Hello(listener, "B", "2") + "\r";
    // Nine characters of A's message arrive, then B's whole message on the other socket. With one
    // shared rest the two would run together; kept apart, B is complete first and A follows once
    // its remainder comes, hence the order "B|2", "A|1".
    node.server->Deliver(first, a.substr(0, 9));
    node.server->Deliver(second, b);
    EXPECT_EQ(listener.SocketLeftovers.at(first), a.substr(0, 9));
    node.server->Deliver(first, a.substr(9));
    EXPECT_EQ(node.Values(), (std::vector<std::string>{"B|2", "A|1"}));
    // The port handed on is the listener's own, not the sender's 50001 or 50002.
    EXPECT_EQ(node.triggered[0].port, 8527);
    EXPECT_TRUE(listener.SocketLeftovers.empty());

    // The socket closes in the middle of a message. Its rest must go with its entry, or it would
    // be put in front of the data of a later socket that got the same number.
    node.server->Deliver(first, a.substr(0, 9));
    node.server->Close(first);
    EXPECT_EQ(listener.TcpClients.Count(), 1);
    EXPECT_TRUE(listener.SocketLeftovers.empty());
}

// A node that announces itself on a unicast UDP connection is joined and confirmed at the address
// it came from, on the connection's port that every node of it listens on; its messages then
// reach the definition.
TEST(MemoryDatagramLink, AnAnnouncementIsConfirmedAtTheAddressItCameFrom)
{
    MemoryNode node;
    TZMTConnectionInfo& link = node.AddConnection(Type::ctUDPUnicast, 8001, "Unicast");
    ASSERT_TRUE(node.manager->OpenConnection(link.ConnectionID()));
    ASSERT_NE(node.udp, nullptr);
    EXPECT_TRUE(node.udp->Active());
    EXPECT_EQ(node.udp->LocalPort(), 8001);

    std::string announcement;
    node.manager->AddControlChars("_UCI;PEER1", announcement);
    node.udp->Deliver(announcement, "127.0.0.5", 8100);
    const TZMTRemoteHostInfo* host = link.RemoteHosts.RemoteHostByNetworkId("PEER1");
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->IsJoined);
    EXPECT_EQ(host->RemoteHostAddress, "127.0.0.5");
    // One datagram in total: opening the connection sent nothing, and the announcement drew a
    // single confirmation. It goes to port 8001 although the announcement came from 8100.
    ASSERT_EQ(node.udp->sent.size(), 1u);
    EXPECT_EQ(node.udp->sent[0].host, "127.0.0.5");
    EXPECT_EQ(node.udp->sent[0].port, 8001);
    // Six characters cover the opening control byte, the four of the command name and the control
    // byte after it.
    EXPECT_EQ(node.udp->sent[0].datagram.substr(0, 6), "\x01_UCC\x02");

    // No "\r" is added here, since a datagram is a message by itself and nothing has to be cut.
    node.udp->Deliver(node.Hello(link, "1", "a", "OWN1", "PEER1"), "127.0.0.5", 8100);
    EXPECT_EQ(node.Values(), std::vector<std::string>{"1|a"});
}
