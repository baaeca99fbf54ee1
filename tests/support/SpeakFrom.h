#pragma once
// A component whose TCP client links speak from a loopback address of their own: a peer of the
// clock system tells the nodes on its server apart by their addresses alone, so each node of a
// test that shares one server takes an address of its own.

#include "messaging/ZMTTransport.h"
#include "messaging/ZMT_Messagemanager.h"
#include "platform/TcpClientPort.h"

#include <memory>
#include <string>

inline void SpeakFrom(zmt::TZMTMessageManager& Manager, const std::string& Address)
{
    Manager.TransportFactory = [Address](const zmt::TZMTConnectionInfo& Connection) {
        std::unique_ptr<zmt::TZMTTransport> transport;
        if (Connection.ConnectionType == zmt::TZMTConnectiontype::ctTCPClient) {
            auto port = std::make_unique<platform::TcpClientPort>();
            port->LocalAddress = Address;
            transport = std::make_unique<zmt::TZMTTransport>(std::unique_ptr<platform::TcpClientLink>(std::move(port)));
        }
        return transport;
    };
}
