/*
 * Checks how port numbers map to device paths and how SerialPort opens, reads, writes and closes.
 * The mapping outlives a single test, so tests that override an entry restore it with an empty
 * path. The transfer test uses a pseudo terminal as the far end of the line.
 */
#include "platform/SerialPort.h"
#include "tests/support/ProcessEvents.h"
#include "tests/support/PseudoLine.h"

#include <gtest/gtest.h>

#include <string>

using platform::SerialPort;

namespace {

constexpr int kPortNumber = 7;

} // namespace

TEST(SerialPortTest, PortNumbersNameTheirDevices)
{
    // Port n is device n - 1, so 4 gives ttyS3; 0 has no device.
    EXPECT_EQ(platform::SerialDeviceForPort(1), "/dev/ttyS0");
    EXPECT_EQ(platform::SerialDeviceForPort(4), "/dev/ttyS3");
    EXPECT_EQ(platform::SerialDeviceForPort(0), "");
    platform::SetSerialDeviceForPort(4, "/tmp/line");
    EXPECT_EQ(platform::SerialDeviceForPort(4), "/tmp/line");
    platform::SetSerialDeviceForPort(4, "");
    EXPECT_EQ(platform::SerialDeviceForPort(4), "/dev/ttyS3");
}

TEST(SerialPortTest, APortWithoutADeviceDoesNotOpen)
{
    platform::SetSerialDeviceForPort(kPortNumber, "/nonexistent/line");
    // Two ways to fail: 0 has no device name, and the other number names a path that cannot be
    // opened.
    for (const int number : {0, kPortNumber}) {
        SerialPort port;
        port.PortNumber = number;
        EXPECT_FALSE(port.Open()) << number;
        EXPECT_FALSE(port.IsOpen()) << number;
        EXPECT_FALSE(port.Write("\r")) << number;
    }
    platform::SetSerialDeviceForPort(kPortNumber, "");
}

TEST(SerialPortTest, BytesGoBothWaysThroughTheLine)
{
    PseudoLine line(kPortNumber);
    if (!line.Ready()) GTEST_SKIP() << "this machine offers no pseudo terminals";
    SerialPort port;
    port.PortNumber = kPortNumber;
    port.Baud = 115200;
    ASSERT_TRUE(port.Open());
    std::size_t announced = 0;
    port.OnTriggerAvail = [&](std::size_t count) { announced = count; };

    // The explicit length of 8 keeps the zero byte and the 0xff after it in the string.
    const std::string command("SET 1\r\0\xff", 8);
    ASSERT_TRUE(port.Write(command));
    EXPECT_EQ(line.Read(command.size()), command);

    line.Write("OK\r>");
    // Bytes may arrive in several portions, so the reads wait until all four are there.
    ASSERT_TRUE(ProcessEventsUntil([&] { return port.CharsAvailable() == 4; }));
    EXPECT_GT(announced, 0u);
    EXPECT_EQ(port.ReadChar(), 'O');
    EXPECT_EQ(port.ReadAll(), "K\r>");
    EXPECT_EQ(port.ReadChar(), std::nullopt);

    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Write("x"));
    EXPECT_TRUE(port.Open());
}
