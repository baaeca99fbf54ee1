#pragma once
// A serial line: opened by port number, 8 data bits, no parity, one stop bit, no flow control.
// Received bytes wait in the port until taken; OnTriggerAvail tells how many are waiting.
// Everything runs on the event loop's thread.

#include "platform/CallbackGuard.h"
#include "platform/SerialLink.h"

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

class SerialPort : public SerialLink {
public:
    SerialPort();
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // The line's device by its path, for a device that has no port number (a USB adapter, say);
    // while empty, the port number's device is opened.
    std::string Device;

    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return port_->isOpen(); }
    bool Write(const std::string& bytes) override;
    std::size_t CharsAvailable() const override;
    std::optional<char> ReadChar() override;
    std::string ReadAll() override;

private:
    QSerialPort* port_;
    CallbackGuard guard_;
};

} // namespace platform
