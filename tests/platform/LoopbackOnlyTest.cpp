// The test programs' guard: nothing they send may leave this machine.
#include "platform/McastPort.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

// Sends one datagram from a fresh socket with the given multicast time to live.
void SendTo(const char* address, int ttl)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    const unsigned char hops = static_cast<unsigned char>(ttl);
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &hops, sizeof hops);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    inet_pton(AF_INET, address, &to.sin_addr);
    sendto(fd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    close(fd);
}

} // namespace

TEST(LoopbackOnlyDeathTest, TrafficThatWouldLeaveTheMachineEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(SendTo("192.0.2.1", 0), "sendto to 192.0.2.1 would leave this machine");
    EXPECT_DEATH(SendTo("239.255.77.1", 25), "sendto to 239.255.77.1 would leave this machine");
    SendTo("127.0.0.1", 0);
    SendTo("239.255.77.1", 0);
}

// A multicast port set to stay on this machine passes the guard.
TEST(LoopbackOnlyDeathTest, AMulticastPortWithTimeToLiveZeroStaysHere)
{
    platform::McastPort port;
    port.SetTimeToLive(0);
    port.SetLoopback(true);
    ASSERT_TRUE(port.SetSendInterface("127.0.0.1"));
    ASSERT_TRUE(port.SetActive(true));
    port.RemoteHost = "239.255.77.1";
    port.RemotePort = 9;
    port.Send("x");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            port.SetTimeToLive(1);
            port.Send("x");
        },
        "would leave this machine");
}
