#pragma once
// The transport component behind a connection, created on its first open: it owns exactly one
// platform port, chosen by the connection's type; the accessors of the other kinds give nullptr.
// The ports are reached through their interfaces: a test may hand in links of its own (see
// TZMTMessageManager::TransportFactory).

#include "messaging/ZMTTypes.h"
#include "platform/McastPort.h"
#include "platform/SerialPort.h"
#include "platform/TcpClientPort.h"
#include "platform/TcpServerPort.h"
#include "platform/UdpPort.h"

#include <memory>
#include <string>
#include <variant>

namespace zmt {

class TZMTTransport {
public:
    // Without a port: a stand-in that only marks the connection as opened.
    TZMTTransport() = default;
    explicit TZMTTransport(TZMTConnectiontype Type) { Create(Type); }
    explicit TZMTTransport(std::unique_ptr<platform::TcpClientLink> Link) : port_(std::move(Link)) {}
    explicit TZMTTransport(std::unique_ptr<platform::TcpServerLink> Link) : port_(std::move(Link)) {}
    explicit TZMTTransport(std::unique_ptr<platform::McastLink> Link) : port_(std::move(Link)) {}
    // A unicast UDP socket.
    explicit TZMTTransport(std::unique_ptr<platform::DatagramLink> Link) : port_(std::move(Link)) {}
    explicit TZMTTransport(std::unique_ptr<platform::SerialLink> Link) : port_(std::move(Link)) {}
    virtual ~TZMTTransport() = default;
    TZMTTransport(const TZMTTransport&) = delete;
    TZMTTransport& operator=(const TZMTTransport&) = delete;

    platform::McastLink* Multicast() const { return Port<platform::McastLink>(); }
    platform::TcpServerLink* TcpServer() const { return Port<platform::TcpServerLink>(); }
    platform::TcpClientLink* TcpClient() const { return Port<platform::TcpClientLink>(); }
    platform::DatagramLink* Udp() const { return Port<platform::DatagramLink>(); }
    platform::SerialLink* Serial() const { return Port<platform::SerialLink>(); }

    // Multicast only: "+" followed by a group address joins it, "-" followed by it leaves it.
    // Throws EZMTException when the port refuses; other kinds of transport ignore the command.
    virtual void SetMulticastGroup(const std::string& GroupCommand)
    {
        platform::McastLink* port = Multicast();
        if (!port) return;
        if (const platform::SocketResult result = port->SetMulticastGroup(GroupCommand); !result)
            throw EZMTException(result.errorText);
    }

private:
    template <class P>
    P* Port() const
    {
        const auto* held = std::get_if<std::unique_ptr<P>>(&port_);
        return held ? held->get() : nullptr;
    }

    void Create(TZMTConnectiontype Type)
    {
        switch (Type) {
        case TZMTConnectiontype::ctMultiCast:
            port_ = std::unique_ptr<platform::McastLink>(new platform::McastPort);
            break;
        case TZMTConnectiontype::ctTCPServer:
            port_ = std::unique_ptr<platform::TcpServerLink>(new platform::TcpServerPort);
            break;
        case TZMTConnectiontype::ctTCPClient:
            port_ = std::unique_ptr<platform::TcpClientLink>(new platform::TcpClientPort);
            break;
        case TZMTConnectiontype::ctUDPUnicast:
            port_ = std::unique_ptr<platform::DatagramLink>(new platform::UdpPort);
            break;
        case TZMTConnectiontype::ctSerial:
            port_ = std::unique_ptr<platform::SerialLink>(new platform::SerialPort);
            break;
        }
    }

    std::variant<std::monostate, std::unique_ptr<platform::McastLink>, std::unique_ptr<platform::TcpServerLink>,
                 std::unique_ptr<platform::TcpClientLink>, std::unique_ptr<platform::DatagramLink>,
                 std::unique_ptr<platform::SerialLink>>
        port_;
};

} // namespace zmt
