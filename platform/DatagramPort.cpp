#include "platform/DatagramPort.h"

#include "platform/AddressText.h"
#include "platform/Latin1.h"
#include "platform/SocketErrorCodes.h"

#include <QNetworkDatagram>
#include <QVariant>

namespace platform {

DatagramPort::DatagramPort(QAbstractSocket::BindMode bindMode) : socket_(new QUdpSocket), bindMode_(bindMode)
{
    QObject::connect(socket_, &QUdpSocket::readyRead, [this] { ReadPending(); });
    QObject::connect(socket_, &QUdpSocket::errorOccurred, [this](QAbstractSocket::SocketError error) {
        const auto scope = guard_.Enter();
        if (OnError) OnError(WinsockErrorCode(error), ToLatin1(socket_->errorString()));
    });
}

// The socket has no parent, so it is freed here; during a callback Qt is still inside its signal,
// and deletion must wait for the event loop.
DatagramPort::~DatagramPort() { DisposeQObject(socket_, guard_.Busy()); }

// With port 0 requested, this gives 0 while inactive and the port the system chose once bound.
uint16_t DatagramPort::LocalPort() const { return Active() ? socket_->localPort() : localPort_; }

SocketResult DatagramPort::SetActive(bool on)
{
    if (!on) {
        socket_->close();
        return {};
    }
    if (Active()) return {};
    return Bind(localPort_);
}

SocketResult DatagramPort::Rebind()
{
    if (!Active() || socket_->localAddress() == BindAddress()) return {};
    const uint16_t port = socket_->localPort();
    socket_->close();
    return Bind(port);
}

SocketResult DatagramPort::Bind(uint16_t port)
{
    if (!socket_->bind(BindAddress(), port, bindMode_)) {
        SocketResult failure = SocketFailure(*socket_);
        socket_->close();
        return failure;
    }
    socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, static_cast<int>(InBufferSize));
    socket_->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, static_cast<int>(OutBufferSize));
    SocketResult configured = Configure();
    if (!configured) socket_->close();
    return configured;
}

SendResult DatagramPort::Send(const std::string& datagram)
{
    SendResult result;
    if (!Active()) {
        result.SetFailure(Failure(winsock::NotConnected, "The socket is not active"));
    } else if (datagram.size() > LargestPacket) {
        result.SetFailure(Failure(winsock::MessageTooLong, "Datagram larger than " + std::to_string(LargestPacket)));
    } else if (RemoteHost.empty()) {
        result.SetFailure(Failure(winsock::DestinationRequired, "No remote host"));
    } else if (const QHostAddress to = ParseAddress(RemoteHost); to.protocol() != QAbstractSocket::IPv4Protocol) {
        result.SetFailure(Failure(winsock::HostNotFound, "Not an IPv4 address: " + RemoteHost));
    } else if (socket_->writeDatagram(FromBytes(datagram), to, RemotePort) < 0) {
        result.SetFailure(SocketFailure(*socket_));
    } else {
        result.bytesSent = datagram.size();
    }
    return result;
}

void DatagramPort::ReadPending()
{
    const auto scope = guard_.Enter();
    // Everything waiting is read in one go, since Qt does not signal readyRead again while earlier
    // datagrams stay unread.
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram(static_cast<qint64>(LargestPacket));
        if (!datagram.isValid()) break;
        // Without a handler the datagram is still taken off the socket and dropped.
        if (OnDataIn)
            OnDataIn(ToBytes(datagram.data()), AddressText(datagram.senderAddress()),
                     static_cast<uint16_t>(datagram.senderPort()));
        // The scope shares ownership of the guard's state, so it can be asked even after the
        // handler freed this port; the loop condition would touch the freed object.
        if (!scope.Alive()) return;
    }
}

} // namespace platform
