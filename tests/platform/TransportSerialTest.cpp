#include "platform/SerialPort.h"
#include "support/ProcessEvents.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

using platform::SerialPort;

namespace {

constexpr int kPortNumber = 7;

// The far end of a pseudo terminal, standing in for the device on the line; the near end is
// mapped to port number kPortNumber while the test runs.
class PseudoLine {
public:
    PseudoLine() : master_(posix_openpt(O_RDWR | O_NOCTTY))
    {
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            platform::SetSerialDeviceForPort(kPortNumber, ptsname(master_));
    }
    ~PseudoLine()
    {
        platform::SetSerialDeviceForPort(kPortNumber, "");
        if (master_ >= 0) close(master_);
    }
    bool Ready() const { return platform::SerialDeviceForPort(kPortNumber).rfind("/dev/pts/", 0) == 0; }

    void Write(const std::string& bytes)
    {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What the port wrote, read until count bytes came (or a guard time without any passed).
    std::string Read(std::size_t count)
    {
        std::string got;
        while (got.size() < count) {
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, 5000) != 1) break;
            char buffer[64];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    int master_;
};

} // namespace

TEST(SerialPortTest, PortNumbersNameTheirDevices)
{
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
    PseudoLine line;
    if (!line.Ready()) GTEST_SKIP() << "this machine offers no pseudo terminals";
    SerialPort port;
    port.PortNumber = kPortNumber;
    port.Baud = 115200;
    ASSERT_TRUE(port.Open());
    std::size_t announced = 0;
    port.OnTriggerAvail = [&](std::size_t count) { announced = count; };

    const std::string command("SET 1\r\0\xff", 8);
    ASSERT_TRUE(port.Write(command));
    EXPECT_EQ(line.Read(command.size()), command);

    line.Write("OK\r>");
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
