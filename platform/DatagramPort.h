#pragma once
// What the multicast and the unicast UDP transports share: an IPv4 datagram socket on a local port,
// one remote host and port to send to, and an event for every datagram received.
// Everything runs on the event loop's thread.

#include "platform/CallbackGuard.h"
#include "platform/SocketResult.h"

#include <QUdpSocket>

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class DatagramPort {
public:
    virtual ~DatagramPort();
    DatagramPort(const DatagramPort&) = delete;
    DatagramPort& operator=(const DatagramPort&) = delete;

    // The system's socket buffers, each way, set when the socket is bound.
    std::size_t InBufferSize = 32768;
    std::size_t OutBufferSize = 32768;
    // The largest datagram sent; a longer received one is cut to this length.
    std::size_t LargestPacket = 16384;

    // Where Send goes: an IPv4 address as text.
    std::string RemoteHost;
    uint16_t RemotePort = 0;

    // The port to bind (0: any); while active, the port bound.
    void SetLocalPort(uint16_t port) { localPort_ = port; }
    uint16_t LocalPort() const;

    // Binds (on) or closes (off) the socket; a failed bind leaves the port inactive.
    SocketResult SetActive(bool on);
    bool Active() const { return socket_->state() == QAbstractSocket::BoundState; }

    // Sends one datagram to RemoteHost:RemotePort. Fails with winsock::NotConnected while inactive,
    // winsock::MessageTooLong beyond LargestPacket, winsock::DestinationRequired without a remote
    // host and winsock::HostNotFound for a remote host that is no IPv4 address.
    SendResult Send(const std::string& datagram);

    // One received datagram with its source, the address as dotted IPv4 text.
    std::function<void(const std::string& datagram, const std::string& sourceAddress, uint16_t sourcePort)>
        OnDataIn;
    // A failure the socket reports by itself, numbered as Winsock numbers it.
    std::function<void(int code, const std::string& description)> OnError;

protected:
    explicit DatagramPort(QAbstractSocket::BindMode bindMode);
    QUdpSocket& Socket() { return *socket_; }
    // Runs right after a successful bind; a failure undoes the activation.
    virtual SocketResult Configure() { return {}; }

private:
    void ReadPending();

    QUdpSocket* socket_;
    QAbstractSocket::BindMode bindMode_;
    uint16_t localPort_ = 0;
    CallbackGuard guard_;
};

} // namespace platform
