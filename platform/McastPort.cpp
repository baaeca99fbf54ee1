#include "platform/McastPort.h"

#include "platform/AddressText.h"
#include "platform/SocketErrorCodes.h"

#include <QNetworkInterface>
#include <QVariant>

namespace platform {
namespace {

// The interface that carries the address; empty text gives an invalid interface (the default).
SocketResult FindInterface(const std::string& address, QNetworkInterface& found)
{
    found = QNetworkInterface();
    if (address.empty()) return {};
    const QHostAddress wanted = ParseAddress(address);
    if (!wanted.isNull())
        for (const QNetworkInterface& candidate : QNetworkInterface::allInterfaces())
            for (const QNetworkAddressEntry& entry : candidate.addressEntries())
                if (entry.ip() == wanted) {
                    found = candidate;
                    return {};
                }
    // A null result from ParseAddress ends here too, with the same error as an address that no
    // interface carries.
    return Failure(winsock::AddressNotAvailable, "No interface with address " + address);
}

} // namespace

McastPort::McastPort() : DatagramPort(QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint) {}

SocketResult McastPort::SetSendInterface(std::string address)
{
    // The address is kept even when applying it fails: SendInterface() returns it and Configure
    // tries it again.
    sendInterface_ = std::move(address);
    return Active() ? ApplySendInterface() : SocketResult{};
}

SocketResult McastPort::SetReceiveInterface(std::string address)
{
    receiveInterface_ = std::move(address);
    QNetworkInterface unused;
    if (!Active()) return {};
    if (SocketResult found = FindInterface(receiveInterface_, unused); !found) return found;
    return Rebind();
}

SocketResult McastPort::SetActive(bool on)
{
    // A closed socket has left its groups.
    if (!on) hearsGroups_ = false;
    return DatagramPort::SetActive(on);
}

QHostAddress McastPort::BindAddress() const
{
    if (hearsGroups_ || receiveInterface_.empty()) return QHostAddress::AnyIPv4;
    const QHostAddress own = ParseAddress(receiveInterface_);
    return own.isNull() ? QHostAddress(QHostAddress::AnyIPv4) : own;
}

void McastPort::SetTimeToLive(int hops)
{
    timeToLive_ = hops;
    if (Active()) Socket().setSocketOption(QAbstractSocket::MulticastTtlOption, timeToLive_);
}

void McastPort::SetLoopback(bool on)
{
    loopback_ = on;
    if (Active()) Socket().setSocketOption(QAbstractSocket::MulticastLoopbackOption, loopback_ ? 1 : 0);
}

SocketResult McastPort::SetMulticastGroup(const std::string& command)
{
    const char sign = command.empty() ? '\0' : command[0];
    const QHostAddress group = ParseAddress(command.substr(command.empty() ? 0 : 1));
    if ((sign != '+' && sign != '-') || group.protocol() != QAbstractSocket::IPv4Protocol || !group.isMulticast())
        return Failure(winsock::InvalidArgument, "Not a group command: " + command);
    if (!Active()) return Failure(winsock::NotConnected, "The socket is not active");
    QNetworkInterface on;
    if (SocketResult found = FindInterface(receiveInterface_, on); !found) return found;
    if (sign == '+' && !hearsGroups_) {
        hearsGroups_ = true;
        if (SocketResult rebound = Rebind(); !rebound) return rebound;
    }
    QUdpSocket& socket = Socket();
    bool done = false;
    if (sign == '+')
        done = on.isValid() ? socket.joinMulticastGroup(group, on) : socket.joinMulticastGroup(group);
    else
        done = on.isValid() ? socket.leaveMulticastGroup(group, on) : socket.leaveMulticastGroup(group);
    return done ? SocketResult{} : SocketFailure(socket);
}

SocketResult McastPort::Configure()
{
    Socket().setSocketOption(QAbstractSocket::MulticastTtlOption, timeToLive_);
    Socket().setSocketOption(QAbstractSocket::MulticastLoopbackOption, loopback_ ? 1 : 0);
    if (SocketResult applied = ApplySendInterface(); !applied) return applied;
    QNetworkInterface unused;
    return FindInterface(receiveInterface_, unused);
}

SocketResult McastPort::ApplySendInterface()
{
    QNetworkInterface from;
    if (SocketResult found = FindInterface(sendInterface_, from); !found) return found;
    if (from.isValid()) Socket().setMulticastInterface(from);
    return {};
}

} // namespace platform
