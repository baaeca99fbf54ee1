// Joining a node to a connection, directly or by asking the gateway ("_ACI").

#include "messaging/ZMTProtocolSteps.h"
#include "messaging/ZMTTransport.h"
#include "messaging/ZMT_Messagemanager.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace zmt {
namespace {

// Joins a node by the direct or the gateway route and returns the number of the connection that
// serves it. JoinConnection picks the route, finds or creates the serving connection and hands its
// number with a JoinRequest to JoinDirect or JoinThroughGateway. Both routes keep their books in a
// connection's RemoteHosts and in the JoinedRemoteHosts of the relay's client entry. Calls that
// may run events come before those updates, so connections are looked up again by number
// afterwards.
struct JoinRequest {
    std::string node;
    std::string relay;
    std::string relayAddress;
    TZMTConnectiontype type;
    int32_t location;
    std::string address;
    int32_t port;
};

// Reports a missing gateway: 0 when reported, -1 without a handler.
int32_t GatewayMissing(TZMTMessageManager& Manager, const std::string& Text)
{
    if (!Manager.OnErrorlog) return -1;
    Manager.OnErrorlog(TZMTDataDirection::ddIntern, "Internal", 0, Text);
    return 0;
}

// Reuses the connection with the same port and type, whose CheckaliveInterval then stays as it
// was; only a new connection takes the given one.
TZMTConnectionInfo& ServingConnection(TZMTMessageManager& Manager, const JoinRequest& Join, int32_t CheckaliveInterval)
{
    TZMTConnectionCollection& connections = Manager.Connections();
    if (TZMTConnectionInfo* existing = connections.ConnectionByPortandType(Join.port, Join.type)) return *existing;
    int32_t highest = 0;
    // A new number is one above the highest in use: 3 and 7 give 8, and an empty collection gives
    // 1. Gaps are not refilled.
    for (const auto& connection : connections) highest = std::max(highest, connection->ConnectionID());
    // Tested before adding, so that highest + 1 cannot overflow and no unnumbered entry is left
    // behind.
    if (highest == std::numeric_limits<int32_t>::max()) throw EZMTException("No connection number is left");
    TZMTConnectionInfo* added = connections.Add();
    if (!added) throw EZMTException("The connection could not be added");
    added->SetConnectionID(highest + 1);
    added->ConnectionType = Join.type;
    added->CheckaliveInterval = CheckaliveInterval;
    return *added;
}

void JoinGroup(TZMTMessageManager& Manager, TZMTConnectionInfo& Connection, const std::string& Group)
{
    TZMTTransport* transport = Connection.Transport();
    if (!transport) return;
    try {
        transport->SetMulticastGroup("+" + Group);
    } catch (const std::exception&) {
        return; // ignored: the join is recorded all the same
    }
    // Reached only when the transport took the group; without a transport or after an exception
    // nothing is logged.
    Manager.InternLog(Connection.Name + " JOINED " + Group);
}

void JoinDirect(TZMTMessageManager& Manager, int32_t Serving, const JoinRequest& Join)
{
    Manager.OpenConnection(Serving);
    // Looked up again: opening lets events run.
    TZMTConnectionInfo* connection = Manager.Connections().ConnectionById(Serving);
    if (!connection) return;
    const bool multicast = Join.type == TZMTConnectiontype::ctMultiCast;
    // Asked before the host is counted below, so the answer reflects earlier joins only and a
    // group already known is not joined again.
    if (multicast && !connection->RemoteHosts.RemoteHostByAddressAndPort(Join.address, Join.port))
        JoinGroup(Manager, *connection, Join.address);
    TZMTRemoteHostCollection& hosts = connection->RemoteHosts;
    internal::CountUpHost(hosts, hosts.RemoteHostByNetworkId(Join.node), Join.node, Join.address, Join.port);
    // The join is counted a second time under the relay, separately from the connection-wide
    // count.
    TZMTRemoteHostCollection& joined =
        internal::ClientEntry(connection->ClientConnections, Join.relay, Join.relayAddress).JoinedRemoteHosts;
    const TZMTRemoteHostInfo& host =
        internal::CountUpHost(joined, joined.RemoteHostByNetworkId(Join.node), Join.node, Join.address, Join.port);
    // A node is our own when it is the master id or is listed in NetworkInfo, where -1 means not
    // found.
    const bool ownNode =
        Join.node == Manager.MasterNetworkId || Manager.NetworkInfo().IndexOfNetworkId(Join.node) != -1;
    if (!host.IsJoined && Join.type == TZMTConnectiontype::ctUDPUnicast && !ownNode) connection->SendUCI(Join.node);
}

void JoinThroughGateway(TZMTMessageManager& Manager, int32_t Serving, const JoinRequest& Join)
{
    const bool multicast = Join.type == TZMTConnectiontype::ctMultiCast;
    // Types other than multicast and UDP unicast end here, with no command sent and no host
    // counted.
    if (!multicast && Join.type != TZMTConnectiontype::ctUDPUnicast) return;
    const TZMTGatewaySettings& gateway = Manager.GatewaySettings();
    const int32_t gatewayId = gateway.Gatewayconnectionid;
    // The order of the fields matters. Serving connection 8, unicast, port 5000 and location 2
    // give 8, 2, the address, 5000, 2, the node, then T or F.
    const std::string data =
        internal::JoinFields({std::to_string(Serving), multicast ? "1" : "2", Join.address, std::to_string(Join.port),
                              std::to_string(Join.location), Join.node, gateway.CanMultiCast ? "T" : "F"},
                             Manager.MessageDelimiter());
    internal::SendCommand(Manager, gatewayId, Join.relay, "_ACI", gateway.GatewayNetworkId, data);
    if (multicast) return;
    // Looked up again: the send may let events run.
    TZMTConnectionInfo* via = Manager.Connections().ConnectionById(gatewayId);
    if (!via) return;
    // Unicast hosts are counted on the gateway's connection, not on the serving one.
    TZMTRemoteHostCollection& joined =
        internal::ClientEntry(via->ClientConnections, Join.relay, Join.relayAddress).JoinedRemoteHosts;
    internal::CountUpHost(joined, joined.RemoteHostByNetworkId(Join.node), Join.node, Join.address, Join.port);
    TZMTRemoteHostCollection& hosts = via->RemoteHosts;
    internal::CountUpHost(hosts, hosts.RemoteHostByNetworkId(Join.node), Join.node, Join.address, Join.port);
}

} // namespace

int32_t TZMTMessageManager::JoinConnection(const std::string& NetworkId, const std::string& RelayNetworkId,
                                           const std::string& RelayAddress, TZMTConnectiontype ConnectionType,
                                           int32_t PeerLocationId, const std::string& Address, int32_t Port,
                                           bool /*PeerCanMultiCast*/, int32_t CheckaliveInterval)
{
    return LookUpOr<int32_t>(
        -1,
        [&]() -> int32_t {
            const JoinRequest join{NetworkId,      RelayNetworkId, RelayAddress, ConnectionType,
                                   PeerLocationId, Address,        Port};
            const bool direct = (ConnectionType != TZMTConnectiontype::ctMultiCast || GatewaySettings().CanMultiCast) &&
                                LocationId == PeerLocationId;
            if (!direct) {
                const TZMTGatewaySettings& gateway = GatewaySettings();
                if (gateway.GatewayNetworkId.empty())
                    return GatewayMissing(*this, "Can't connect to " + NetworkId + " Gateway not set !");
                if (gateway.Gatewayconnectionid == -1)
                    return GatewayMissing(*this, "connection to Gateway not established !");
                if (!Connections().ConnectionById(gateway.Gatewayconnectionid))
                    throw EZMTException("Gateway connection " + std::to_string(gateway.Gatewayconnectionid) +
                                        " does not exist");
            }
            TZMTConnectionInfo& serving = ServingConnection(*this, join, CheckaliveInterval);
            serving.ViaGateway = !direct;
            serving.NetworkAddress = Address;
            serving.NetworkPort = Port;
            const int32_t number = serving.ConnectionID();
            if (direct)
                JoinDirect(*this, number, join);
            else
                JoinThroughGateway(*this, number, join);
            return number;
        },
        [this](const std::exception& e) { ReportError(e.what(), "TZMTMessageManager.JoinConnection"); });
}

} // namespace zmt
