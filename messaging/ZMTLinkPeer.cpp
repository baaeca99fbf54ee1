#include "messaging/ZMTLinkPeer.h"

#include "messaging/ZMTUtil.h"

namespace zmt::internal {
namespace {

bool IsDatagram(TZMTConnectiontype Type)
{
    return Type == TZMTConnectiontype::ctMultiCast || Type == TZMTConnectiontype::ctUDPUnicast;
}

// Whether a node of Node's type takes peers of PeerType on the connection, as its type's
// connections say.
bool ServesPeerType(TZMTMessageManager& Manager, const TZMTNetworkInfo& Node, const TZMTConnectionInfo& Connection,
                    const std::string& PeerType)
{
    const TZMTapptypeInfo* own = Manager.ApplicationTypes().AppTypeByName(Node.Applicationtype);
    if (!own) return false;
    for (const auto& active : own->ActivateTheseConnections)
        if (active->ApplicationType == PeerType && SameText(active->connectionName, Connection.Name)) return true;
    return false;
}

} // namespace

bool IsRegistered(const TZMTApplicationDataInfo& Peer) { return !Peer.ApplicationType.empty(); }

TZMTApplicationDataInfo* LinkPeer(TZMTMessageManager& Manager, const TZMTNetworkInfo& Node,
                                  const TZMTConnectionInfo& Connection, const std::string& SourceAddress)
{
    const TZMTApplicationDataCollection& peers = Node.ApplicationData;
    if (Connection.ConnectionType == TZMTConnectiontype::ctTCPClient && !Connection.HostNetworkId.empty()) {
        // Several peers may share the far end's address; the link belongs to the one it was opened to.
        TZMTApplicationDataInfo* host = peers.ApplicationDataById(Connection.HostNetworkId);
        return host && IsRegistered(*host) ? host : nullptr;
    }
    TZMTApplicationDataInfo* peer = peers.ApplicationDataByIp(SourceAddress);
    // Anyone can write a registered peer's address on a datagram: it counts only where that
    // peer's messages belong.
    if (peer && IsDatagram(Connection.ConnectionType) && IsRegistered(*peer) &&
        !ServesPeerType(Manager, Node, Connection, peer->ApplicationType))
        return nullptr;
    return peer;
}

} // namespace zmt::internal
