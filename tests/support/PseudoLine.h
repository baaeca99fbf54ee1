#pragma once
// The far end of a pseudo terminal, standing in for the device on a serial line; the near end is
// mapped to a serial port number while the line lives.

#include "platform/SerialPort.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

class PseudoLine {
public:
    explicit PseudoLine(int portNumber) : portNumber_(portNumber), master_(posix_openpt(O_RDWR | O_NOCTTY))
    {
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            platform::SetSerialDeviceForPort(portNumber_, ptsname(master_));
    }
    ~PseudoLine()
    {
        platform::SetSerialDeviceForPort(portNumber_, "");
        if (master_ >= 0) close(master_);
    }
    PseudoLine(const PseudoLine&) = delete;
    PseudoLine& operator=(const PseudoLine&) = delete;

    bool Ready() const { return platform::SerialDeviceForPort(portNumber_).rfind("/dev/pts/", 0) == 0; }

    void Write(const std::string& bytes)
    {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What the port wrote: whatever is there now, waiting up to a guard time for the first byte.
    std::string ReadSome()
    {
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, 5000) != 1) return {};
        char buffer[64];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }
    // What the port wrote and is waiting now, without waiting for more.
    std::string ReadWaiting()
    {
        std::string got;
        pollfd ready{master_, POLLIN, 0};
        char buffer[256];
        while (poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
    // What the port wrote, read until count bytes came (or a guard time without any passed).
    std::string Read(std::size_t count)
    {
        std::string got;
        while (got.size() < count) {
            const std::string piece = ReadSome();
            if (piece.empty()) break;
            got += piece;
        }
        return got;
    }

private:
    int portNumber_;
    int master_;
};
