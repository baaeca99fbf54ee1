#pragma once
// A serial line: opened by port number, 8 data bits, no parity, one stop bit, no flow control.
// Received bytes wait in the port until taken; OnTriggerAvail tells how many are waiting.
// Everything runs on the event loop's thread.

#include "platform/CallbackGuard.h"

#include <QSerialPort>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// The device of a port number: "/dev/ttyS<number-1>" unless set here; an empty path restores that.
// Numbers below 1 name no device.
void SetSerialDeviceForPort(int number, std::string path);
std::string SerialDeviceForPort(int number);

class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Read when the port opens.
    int PortNumber = 0;
    // Bits per second; 0 leaves the line's speed as it is.
    int32_t Baud = 0;
    // Kept for the owner; opening is always the owner's call.
    bool AutoOpen = false;

    bool Open();
    void Close();
    bool IsOpen() const { return port_->isOpen(); }

    // Queues the bytes for the line; false when the port is closed or refuses them.
    bool Write(const std::string& bytes);

    // Bytes waiting to be taken.
    std::size_t CharsAvailable() const;
    std::optional<char> ReadChar();
    std::string ReadAll();

    // New bytes arrived; count is how many are waiting in all.
    std::function<void(std::size_t count)> OnTriggerAvail;

private:
    QSerialPort* port_;
    CallbackGuard guard_;
};

} // namespace platform
