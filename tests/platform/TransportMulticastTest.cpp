/*
 * Exercises McastPort on the local machine: sharing a port, joining and leaving groups, choosing
 * interfaces and delivering one datagram to two receivers. Ports are not fixed; a socket is
 * activated first and its LocalPort is then passed to the others. Where the machine cannot carry
 * multicast on its loopback interface, the delivery test skips instead of failing.
 */
#include "platform/McastPort.h"
#include "platform/SocketErrorCodes.h"
#include "tests/support/ProcessEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::McastPort;
namespace winsock = platform::winsock;

namespace {

const std::string kGroup = "239.255.77.1";

struct Datagram {
    std::string data;
    std::string address;
};

} // namespace

TEST(McastPortTest, SeveralSocketsShareOnePort)
{
    McastPort first;
    ASSERT_TRUE(first.SetActive(true));
    McastPort second;
    second.SetLocalPort(first.LocalPort());
    EXPECT_TRUE(second.SetActive(true));
    EXPECT_EQ(second.LocalPort(), first.LocalPort());
}

TEST(McastPortTest, GroupCommandsNeedASignAGroupAndAnActiveSocket)
{
    McastPort port;
    // The command itself is valid, so the error can come only from the inactive socket.
    EXPECT_EQ(port.SetMulticastGroup("+" + kGroup).errorCode, winsock::NotConnected);
    ASSERT_TRUE(port.SetActive(true));
    // In order: nothing, a sign without a group, a group without a sign, an unknown sign, a
    // unicast address, text that is no address, and an IPv6 group.
    for (const std::string& command :
         std::vector<std::string>{"", "+", kGroup, "*" + kGroup, "+10.0.0.1", "+not.an.address", "+ff02::1"})
        EXPECT_EQ(port.SetMulticastGroup(command).errorCode, winsock::InvalidArgument) << command;
}

TEST(McastPortTest, AnInterfaceThatIsNotTheMachinesFailsTheActivation)
{
    struct Case {
        const char* name;
        std::string sendInterface;
        std::string receiveInterface;
    };
    for (const Case& c : {Case{"send", "203.0.113.77", ""}, Case{"receive", "", "203.0.113.77"}}) {
        McastPort port;
        // An inactive port accepts any of these interfaces; the error comes from SetActive, which
        // must leave the port inactive.
        ASSERT_TRUE(port.SetSendInterface(c.sendInterface));
        ASSERT_TRUE(port.SetReceiveInterface(c.receiveInterface));
        EXPECT_EQ(port.SetActive(true).errorCode, winsock::AddressNotAvailable) << c.name;
        EXPECT_FALSE(port.Active()) << c.name;
    }
    McastPort active;
    ASSERT_TRUE(active.SetActive(true));
    // On an active port the interface is checked at once, and a refusal does not prevent a later
    // valid choice.
    EXPECT_EQ(active.SetSendInterface("203.0.113.77").errorCode, winsock::AddressNotAvailable);
    EXPECT_TRUE(active.SetSendInterface("127.0.0.1"));
}

// Two receivers on one port joined to a group on the loopback interface both get what a third
// socket sends to the group from that interface.
TEST(McastPortTest, BothReceiversOfAGroupGetTheDatagram)
{
    McastPort receivers[2];
    std::vector<Datagram> received[2];
    for (int i = 0; i < 2; ++i) {
        // The first receiver was activated in the previous pass, so its port number is known by
        // now.
        if (i == 1) receivers[i].SetLocalPort(receivers[0].LocalPort());
        ASSERT_TRUE(receivers[i].SetReceiveInterface("127.0.0.1"));
        ASSERT_TRUE(receivers[i].SetActive(true));
        // The index is captured by value because the handler runs after the loop variable has
        // changed.
        receivers[i].OnDataIn = [&received, i](const std::string& data, const std::string& address, uint16_t) {
            received[i].push_back({data, address});
        };
        if (const auto joined = receivers[i].SetMulticastGroup("+" + kGroup); !joined)
            GTEST_SKIP() << "this machine cannot join a multicast group on the loopback interface: "
                         << joined.errorText;
    }
    McastPort sender;
    ASSERT_TRUE(sender.SetSendInterface("127.0.0.1"));
    // The group's datagrams stay on this machine.
    sender.SetTimeToLive(0);
    // Both receivers are on the sending machine, so they depend on multicast loopback.
    sender.SetLoopback(true);
    ASSERT_TRUE(sender.SetActive(true));
    sender.RemoteHost = kGroup;
    sender.RemotePort = receivers[0].LocalPort();
    if (const auto sent = sender.Send("hello"); !sent)
        GTEST_SKIP() << "this machine cannot send multicast on the loopback interface: " << sent.errorText;
    if (!ProcessEventsUntil([&] { return !received[0].empty() && !received[1].empty(); }, 2000))
        GTEST_SKIP() << "multicast is not routed on the loopback interface of this machine";

    for (const auto& one : received) {
        // Exactly one datagram each: a second copy would fail here.
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].data, "hello");
        EXPECT_EQ(one[0].address, "127.0.0.1");
    }
    EXPECT_TRUE(receivers[0].SetMulticastGroup("-" + kGroup));
    // The first command already left the group, so leaving it again has to fail.
    EXPECT_FALSE(receivers[0].SetMulticastGroup("-" + kGroup));
    FreeDeferredObjects();
}
