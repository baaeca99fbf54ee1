#pragma once
// The links of the clock system on 127.0.0.1 as the programs set them up: the gateway listens on
// a TCP server, and a buyer or a hall clock reaches it over its TCP client link "GatewayCon".

#include "messaging/ZMTTransport.h"
#include "protocols/Qlx2VaDoRi.h"

#include <string>

namespace enginetest {

inline const std::string kLocal = "127.0.0.1";
inline constexpr int32_t kGatewayConnection = 2;

// The gateway's own id, its "UnicastGeneral" as a TCP server on a free port; answers the port.
inline uint16_t ServeAsGateway(protocols::TQLX2VaDoRi& Gateway, const std::string& GatewayId)
{
    Gateway.LeaveWaitMs = 0;
    Gateway.Connections().ConnectionByName("MulticastGeneral")->NetworkPort = 0;
    zmt::TZMTConnectionInfo& link = *Gateway.Connections().ConnectionByName("UnicastGeneral");
    link.ConnectionType = zmt::TZMTConnectiontype::ctTCPServer;
    link.NetworkAddress = kLocal;
    link.NetworkPort = 0;
    Gateway.MasterNetworkId = GatewayId;
    Gateway.AddNetworkId(GatewayId, protocols::atGEngine);
    Gateway.OpenConnection(link.ConnectionID());
    link.NetworkPort = link.Transport()->TcpServer()->LocalPort();
    return static_cast<uint16_t>(link.NetworkPort);
}

// The client's set-up once a clock is announced: the gateway link as a TCP client, which takes
// the place of the type's activation at Activation, the own id, then the gateway as its peer.
inline void LinkToGateway(protocols::TQLX2VaDoRi& Node, const std::string& OwnId, protocols::TApplicationTypeIndex Type,
                          int Activation, const std::string& GatewayId, uint16_t GatewayPort)
{
    Node.LeaveWaitMs = 0;
    Node.Connections().ConnectionByName("MulticastGeneral")->NetworkPort = 0;
    Node.Connections().ConnectionByName("UnicastGeneral")->NetworkPort = 0;
    zmt::TZMTConnectionInfo& link = *Node.Connections().Add();
    link.SetConnectionID(kGatewayConnection);
    link.Name = "GatewayCon";
    link.ConnectionType = zmt::TZMTConnectiontype::ctTCPClient;
    link.NetworkAddress = kLocal;
    link.NetworkPort = GatewayPort;
    Node.ApplicationTypes()
        .AppTypeByName(Node.AppTypeName(Type))
        ->ActivateTheseConnections.GetItem(Activation)
        ->connectionName = "GatewayCon";
    Node.MasterNetworkId = OwnId;
    Node.AddNetworkId(OwnId, Type);
    Node.SetApplicationData(OwnId, protocols::atGEngine, GatewayId, kLocal, "", 0, 0);
    Node.SetPresence(0, OwnId, protocols::atGEngine, GatewayId);
}

} // namespace enginetest
