#pragma once
// What a serial line offers its owner: the seam between the message manager and the line, so
// that a test can put a line in memory in its place. SerialPort is the line's.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

class SerialLink {
public:
    virtual ~SerialLink() = default;

    // Read when the port opens.
    int PortNumber = 0;
    // Bits per second; 0 leaves the line's speed as it is.
    int32_t Baud = 0;
    // Kept for the owner; opening is always the owner's call.
    bool AutoOpen = false;

    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Queues the bytes for the line; false when the port is closed or refuses them.
    virtual bool Write(const std::string& bytes) = 0;
    // Bytes waiting to be taken.
    virtual std::size_t CharsAvailable() const = 0;
    virtual std::optional<char> ReadChar() = 0;
    virtual std::string ReadAll() = 0;

    // New bytes arrived; count is how many are waiting in all.
    std::function<void(std::size_t count)> OnTriggerAvail;
};

} // namespace platform
