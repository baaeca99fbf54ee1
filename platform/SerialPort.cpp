#include "platform/SerialPort.h"

#include "platform/Latin1.h"

#include <map>

namespace platform {
namespace {

// Bytes the port holds before it stops reading from the line: a device that talks without end
// cannot fill the memory while nobody takes its bytes.
constexpr qint64 kReadBufferBytes = 32768;

std::map<int, std::string>& DeviceMap()
{
    static std::map<int, std::string> devices;
    return devices;
}

} // namespace

void SetSerialDeviceForPort(int number, std::string path)
{
    if (path.empty())
        DeviceMap().erase(number);
    else
        DeviceMap()[number] = std::move(path);
}

std::string SerialDeviceForPort(int number)
{
    if (number < 1) return {};
    const auto found = DeviceMap().find(number);
    return found != DeviceMap().end() ? found->second : "/dev/ttyS" + std::to_string(number - 1);
}

SerialPort::SerialPort() : port_(new QSerialPort)
{
    port_->setReadBufferSize(kReadBufferBytes);
    QObject::connect(port_, &QSerialPort::readyRead, [this] {
        const auto scope = guard_.Enter();
        if (OnTriggerAvail) OnTriggerAvail(CharsAvailable());
    });
}

SerialPort::~SerialPort() { DisposeQObject(port_, guard_.Busy()); }

bool SerialPort::Open()
{
    if (IsOpen()) return true;
    const std::string device = Device.empty() ? SerialDeviceForPort(PortNumber) : Device;
    if (device.empty()) return false;
    port_->setPortName(FromLatin1(device));
    if (!port_->open(QIODevice::ReadWrite)) return false;
    const bool configured = (Baud <= 0 || port_->setBaudRate(Baud)) && port_->setDataBits(QSerialPort::Data8) &&
                            port_->setParity(QSerialPort::NoParity) && port_->setStopBits(QSerialPort::OneStop) &&
                            port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) port_->close();
    return configured;
}

void SerialPort::Close() { port_->close(); }

bool SerialPort::Write(const std::string& bytes)
{
    if (!IsOpen()) return false;
    const bool queued =
        port_->write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
    // Hands the bytes to the line now rather than at the next pass of the event loop.
    port_->flush();
    return queued;
}

std::size_t SerialPort::CharsAvailable() const { return static_cast<std::size_t>(port_->bytesAvailable()); }

std::optional<char> SerialPort::ReadChar()
{
    char c = 0;
    if (!port_->getChar(&c)) return std::nullopt;
    return c;
}

std::string SerialPort::ReadAll() { return ToBytes(port_->readAll()); }

} // namespace platform
