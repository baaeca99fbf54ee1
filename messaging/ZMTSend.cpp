// Sending: destination, route and stamps of a message, its logs, the serial-gap report's way out,
// and releasing a node from a connection.

#include "messaging/ZMT_Messagemanager.h"
#include "messaging/frame/ControlBytes.h"

#include "messaging/ZMTSendOutput.h"
#include "messaging/ZMTTransport.h"

#include <exception>
#include <tuple>
#include <utility>
#include <vector>

namespace zmt {
namespace {

const std::string kNoConnection = "ERROR : Connection = nil Module : ZMTMessageManager!  //  Procedure : "
                                  "TZMTMessageManager.Send(MemberId,ConnectionId,ClientConnectionId,Msg) , msg = ";

using frame::CompressedFlag;
using frame::EncryptedFlag;

// The connection that carries the message: the named one, or the gateway connection when the
// named one is reached through the gateway. nullptr: the gateway is missing (reported).
TZMTConnectionInfo* Route(TZMTMessageManager& manager, TZMTConnectionInfo& connection, TZMTMessageStruc& message)
{
    message.ConnectionId = connection.ConnectionID();
    if (!connection.ViaGateway) return &connection;
    const int32_t gatewayId = manager.GatewaySettings().Gatewayconnectionid;
    if (gatewayId == -1) {
        manager.DoConnectionError(connection.ConnectionID());
        return nullptr;
    }
    TZMTConnectionInfo* gateway = manager.Connections().ConnectionById(gatewayId);
    if (!gateway) {
        manager.DoConnectionError(gatewayId);
        return nullptr;
    }
    message.ConnectionId = gatewayId;
    message.Address = connection.NetworkAddress;
    return gateway;
}

// The stamps of a first send; the serial counter of the destination lives in the carrying connection.
void StampFirstSend(const TZMTMessageManager& manager, const TZMTConnectionInfo& connection,
                    TZMTConnectionInfo& carrier, const std::string& senderNetworkId, TZMTMessageStruc& message)
{
    message.Flags = static_cast<uint8_t>((manager.UseCompression ? CompressedFlag : 0) |
                                         (manager.UseEncryption ? EncryptedFlag : 0));
    message.RemoteConnectionId = connection.ViaGateway ? connection.RemoteConnectionId : connection.ConnectionID();
    message.SenderNetworkId = senderNetworkId;
    TZMTRemoteHostInfo* destination = carrier.RemoteHosts.RemoteHostByNetworkId(message.ClientNetworkId);
    if (!destination) {
        destination = carrier.RemoteHosts.Add();
        destination->RemoteHostNetworkID = message.ClientNetworkId;
    }
    // Internal commands keep the number they came with.
    if (message.MessageName.find('_') == std::string::npos)
        message.GlobalSerialnumber = carrier.ConnectionType == TZMTConnectiontype::ctMultiCast
                                         ? carrier.NextSerial()
                                         : destination->GetNextGlobalSerialnumber();
    message.MessageSerialnumber = 0;
    message.Priority = 0;
}

std::vector<std::string> JoinedHostIds(const TZMTClientConnectionInfo& entry)
{
    std::vector<std::string> ids;
    for (const auto& host : entry.JoinedRemoteHosts) ids.push_back(host->RemoteHostNetworkID);
    return ids;
}

void RemoveJoinedHost(TZMTClientConnectionInfo& entry, const std::string& networkId)
{
    entry.JoinedRemoteHosts.Remove(entry.JoinedRemoteHosts.RemoteHostByNetworkId(networkId));
}

// One join of a group ends; the last one leaves the group.
void ReleaseMulticastHost(TZMTMessageManager& manager, TZMTConnectionInfo& connection, const std::string& hostId)
{
    TZMTRemoteHostInfo* remote = connection.RemoteHosts.RemoteHostByNetworkId(hostId);
    if (!remote || --remote->JoinCount != 0) return;
    if (connection.Transport()) connection.Transport()->SetMulticastGroup("-" + remote->RemoteHostAddress);
    const std::string left = connection.Name + " LEFT " + remote->RemoteHostNetworkID;
    connection.RemoteHosts.Remove(remote);
    manager.InternLog(left);
}

// One join of a peer ends. The last one tells the peer that this node leaves, and the peer's entry
// goes with its serial counter, so that a later join starts afresh.
void ReleaseUnicastHost(TZMTMessageManager& manager, int32_t connectionId, const std::string& hostId)
{
    const auto findRemote = [&]() -> std::pair<TZMTConnectionInfo*, TZMTRemoteHostInfo*> {
        TZMTConnectionInfo* connection = manager.Connections().ConnectionById(connectionId);
        return {connection, connection ? connection->RemoteHosts.RemoteHostByNetworkId(hostId) : nullptr};
    };
    auto [connection, remote] = findRemote();
    if (!remote) return;
    if (remote->JoinCount == 1) {
        TZMTMessageStruc leave;
        leave.MessageName = "_UCO";
        leave.ClientNetworkId = hostId;
        manager.Send(connectionId, manager.MasterNetworkId, leave);
        // The send runs log handlers, which may change the bookkeeping.
        std::tie(connection, remote) = findRemote();
        if (!remote) return;
    }
    if (--remote->JoinCount <= 0) connection->RemoteHosts.Remove(remote);
}

} // namespace

void TZMTMessageManager::Send(int32_t ConnectionId, const std::string& SenderNetworkId, TZMTMessageStruc MsgStruc)
{
    TZMTConnectionInfo* connection = Connections().ConnectionById(ConnectionId);
    if (!connection) {
        ErrorLog(kNoConnection + MsgStruc.MessageName + MessageDelimiter() + LoggableData(*this, MsgStruc));
        return;
    }
    if (MsgStruc.ClientNetworkId.empty()) MsgStruc.ClientNetworkId = connection->HostNetworkId;
    MsgStruc.Port = connection->NetworkPort;
    TZMTConnectionInfo* carrier = Route(*this, *connection, MsgStruc);
    if (!carrier) return;
    // A filled sender marks a resend from the resend queue: it keeps every stamp.
    const bool firstSend = MsgStruc.SenderNetworkId.empty();
    if (firstSend) StampFirstSend(*this, *connection, *carrier, SenderNetworkId, MsgStruc);

    bool sent = false;
    try {
        sent = TZMTSendOutput(*this, ConnectionId, *carrier, MsgStruc, firstSend).Run();
    } catch (const std::exception& e) {
        ErrorLog(SendFailureText(*this, e.what(), ConnectionId, MsgStruc));
        return;
    }
    if (sent) DoDataOutLog(TZMTDataDirection::ddOut, MsgStruc);
}

void TZMTMessageManager::DoDataOutLog(TZMTDataDirection Direction, const TZMTMessageStruc& MsgStruc)
{
    if (OnRawdataLog) {
        // Built again: the log shows the frame as this manager makes it, before any change by the
        // before-data-out handler and without the line end.
        std::string frame;
        BuildSendString(MsgStruc, frame);
        OnRawdataLog(Direction, MsgStruc.ClientNetworkId, MsgStruc.Port, MaskForLog(frame));
    }
    if (OnProcesseddataLog)
        OnProcesseddataLog(Direction, MsgStruc.ClientNetworkId, MsgStruc.Port,
                           MaskForLog(MsgStruc.MessageName + MessageDelimiter() + MsgStruc.Data));
    if (!UseUserLevelLogEvent()) return;
    const TZMTMessagesCollectionItem* definition = MessageGroups().MessageByTrigger(MsgStruc.MessageName);
    if (definition && definition->OnUserLevelLog && !definition->UserLevelLogMessage().empty())
        definition->OnUserLevelLog(MsgStruc.ClientNetworkId, Direction, MaskForLog(definition->ExpandUserLevelLog()));
}

void TZMTMessageManager::SendToLogNetwork(TZMTMessageStruc MsgStruc)
{
    if (OnGetLogNetworkid) {
        int32_t connectionId = 0;
        std::string logNetworkId;
        OnGetLogNetworkid(connectionId, logNetworkId);
        MsgStruc.ClientNetworkId = logNetworkId;
        Send(connectionId, MasterNetworkId, MsgStruc);
        return;
    }
    if (OnErrorlog) OnErrorlog(TZMTDataDirection::ddIntern, MsgStruc.Address, MsgStruc.Port, MsgStruc.Data);
}

void TZMTMessageManager::ReleaseNetworkId(int32_t ConnectionId, const std::string& NetworkId)
{
    TZMTConnectionInfo* connection = Connections().ConnectionById(ConnectionId);
    if (!connection || connection->ViaGateway) return;
    const bool unicast = connection->ConnectionType == TZMTConnectiontype::ctUDPUnicast && NetworkId != "ALL";
    if (connection->ConnectionType != TZMTConnectiontype::ctMultiCast && !unicast) return;
    TZMTClientConnectionInfo* entry = connection->ClientConnections.ClientByNetworkId(NetworkId);
    if (!entry) return;

    const std::vector<std::string> hostIds = JoinedHostIds(*entry);
    for (auto id = hostIds.rbegin(); id != hostIds.rend(); ++id) {
        if (unicast) {
            ReleaseUnicastHost(*this, ConnectionId, *id);
        } else {
            RemoveJoinedHost(*entry, *id);
            ReleaseMulticastHost(*this, *connection, *id);
        }
        // Sending the leave runs log handlers, which may change the connection's bookkeeping.
        connection = Connections().ConnectionById(ConnectionId);
        entry = connection ? connection->ClientConnections.ClientByNetworkId(NetworkId) : nullptr;
        if (!entry) return;
        if (unicast) RemoveJoinedHost(*entry, *id);
    }
    connection->ClientConnections.Remove(entry);
}

} // namespace zmt
