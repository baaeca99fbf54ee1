#include "platform/McastPort.h"
#include "platform/SocketErrorCodes.h"
#include "platform/UdpPort.h"
#include "tests/support/ProcessEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using platform::UdpPort;
namespace winsock = platform::winsock;

namespace {

struct Datagram {
    std::string data;
    std::string address;
    uint16_t port;
};

class UdpPairTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sender.SetActive(true));
        ASSERT_TRUE(receiver.SetActive(true));
        receiver.OnDataIn = [this](const std::string& data, const std::string& address, uint16_t port) {
            received.push_back({data, address, port});
        };
        // The receiver's port is read after activation, since no port was chosen beforehand.
        sender.RemoteHost = "127.0.0.1";
        sender.RemotePort = receiver.LocalPort();
    }
    void TearDown() override { FreeDeferredObjects(); }

    UdpPort sender;
    UdpPort receiver;
    std::vector<Datagram> received;
};

} // namespace

TEST_F(UdpPairTest, ADatagramArrivesWithItsSourceAsDottedIPv4)
{
    const std::string data("\x01"
                           "A\0\x03",
                           4);
    const platform::SendResult sent = sender.Send(data);
    ASSERT_TRUE(sent) << sent.errorText;
    EXPECT_EQ(sent.bytesSent, data.size());

    ASSERT_TRUE(ProcessEventsUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0].data, data);
    EXPECT_EQ(received[0].address, "127.0.0.1");
    EXPECT_EQ(received[0].port, sender.LocalPort());
}

TEST_F(UdpPairTest, AReceivedDatagramIsCutToTheLargestPacket)
{
    // The limit is lowered on the receiver alone: ten bytes leave the sender and the first four
    // are handed over.
    receiver.LargestPacket = 4;
    ASSERT_TRUE(sender.Send("0123456789"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0].data, "0123");
}

TEST_F(UdpPairTest, SendRefusesWhatCannotGoAsOneDatagram)
{
    struct Case {
        const char* name;
        std::string remoteHost;
        std::size_t size;
        bool active;
        int code;
    };
    // Read from the port, so the two size cases stay on either side of the limit if it changes.
    const std::size_t largest = sender.LargestPacket;
    const Case cases[] = {
        {"largest packet", "127.0.0.1", largest, true, 0},
        {"one byte more", "127.0.0.1", largest + 1, true, winsock::MessageTooLong},
        {"no remote host", "", 1, true, winsock::DestinationRequired},
        {"a host name", "localhost", 1, true, winsock::HostNotFound},
        {"not active", "127.0.0.1", 1, false, winsock::NotConnected},
    };
    for (const Case& c : cases) {
        // Runs for each case, so activating a port that is already active must succeed too.
        ASSERT_TRUE(sender.SetActive(c.active));
        sender.RemoteHost = c.remoteHost;
        const platform::SendResult sent = sender.Send(std::string(c.size, 'x'));
        EXPECT_EQ(sent.errorCode, c.code) << c.name;
        // A refused send reports 0 bytes, so no part of the datagram counts as sent.
        EXPECT_EQ(sent.bytesSent, c.code == 0 ? c.size : 0u) << c.name;
    }
}

// The port is this socket's alone: neither an exclusive nor a shared holder lets it in.
TEST(UdpPortTest, ActivatingOnAPortInUseFails)
{
    // The base class lets one loop cover both holders: UdpPort holds its port exclusively,
    // McastPort shares it.
    std::vector<std::unique_ptr<platform::DatagramPort>> holders;
    holders.push_back(std::make_unique<UdpPort>());
    holders.push_back(std::make_unique<platform::McastPort>());
    for (auto& holder : holders) {
        ASSERT_TRUE(holder->SetActive(true));
        UdpPort second;
        second.SetLocalPort(holder->LocalPort());
        const platform::SocketResult result = second.SetActive(true);
        EXPECT_EQ(result.errorCode, winsock::AddressInUse);
        EXPECT_FALSE(result.errorText.empty());
        EXPECT_FALSE(second.Active());
        // The failed activation keeps the requested port number.
        EXPECT_EQ(second.LocalPort(), holder->LocalPort());
    }
}

TEST(UdpPortTest, AClosedPortCanBeActivatedAgainOnItsPort)
{
    UdpPort port;
    ASSERT_TRUE(port.SetActive(true));
    // Read while the port is active and set again below, so the test does not depend on what
    // closing does to the number.
    const uint16_t bound = port.LocalPort();
    ASSERT_TRUE(port.SetActive(false));
    EXPECT_FALSE(port.Active());
    port.SetLocalPort(bound);
    EXPECT_TRUE(port.SetActive(true));
    EXPECT_EQ(port.LocalPort(), bound);
}
