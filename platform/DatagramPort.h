#pragma once
// What the multicast and the unicast UDP transports share: an IPv4 datagram socket on a local port,
// one remote host and port to send to, and an event for every datagram received.
// Everything runs on the event loop's thread.

#include "platform/CallbackGuard.h"
#include "platform/DatagramLink.h"
#include "platform/SocketResult.h"

#include <QUdpSocket>

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class DatagramPort : public virtual DatagramLink {
public:
    ~DatagramPort() override;
    DatagramPort(const DatagramPort&) = delete;
    DatagramPort& operator=(const DatagramPort&) = delete;

    void SetLocalPort(uint16_t port) override { localPort_ = port; }
    uint16_t LocalPort() const override;
    SocketResult SetActive(bool on) override;
    bool Active() const override { return socket_->state() == QAbstractSocket::BoundState; }
    SendResult Send(const std::string& datagram) override;

protected:
    explicit DatagramPort(QAbstractSocket::BindMode bindMode);
    QUdpSocket& Socket() { return *socket_; }
    // Runs right after a successful bind; a failure undoes the activation.
    virtual SocketResult Configure() { return {}; }
    // The local address the socket binds: every interface, unless a transport needs fewer.
    virtual QHostAddress BindAddress() const { return QHostAddress::AnyIPv4; }
    // While active, binds again on the same port when BindAddress() has changed.
    SocketResult Rebind();

private:
    SocketResult Bind(uint16_t port);
    void ReadPending();

    QUdpSocket* socket_;
    QAbstractSocket::BindMode bindMode_;
    uint16_t localPort_ = 0;
    CallbackGuard guard_;
};

} // namespace platform
