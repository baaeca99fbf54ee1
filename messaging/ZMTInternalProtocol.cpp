// Receipt of the internal node protocol's commands: announcing, confirming and leaving,
// check-alives, acknowledgements, a controller's settings, joins through the gateway, and the
// gateways' locations.

#include "messaging/ZMTLinkPeer.h"
#include "messaging/ZMTMessageQueue.h"
#include "messaging/ZMTMessageSettingsTable.h"
#include "messaging/ZMTProtocolSteps.h"
#include "messaging/ZMTUtil.h"
#include "messaging/ZMT_Messagemanager.h"
#include "platform/ZMTTimer.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <limits>
#include <vector>

namespace zmt {
namespace {

using Scope = platform::CallbackGuard::Scope;
using internal::ClientEntry;
using internal::CountUpHost;
using internal::Number;

const char* const kProcedure = "TZMTConnectionInfo.ProcessInternalProtocol";
const std::string kAll = "ALL";
// A peer that checks alive gets this many of its intervals for its next check.
constexpr int64_t kAnswerIntervals = 3;
constexpr int32_t kHighestPort = 65535;

int32_t PortNumber(const std::string& Field)
{
    const int32_t port = Number(Field);
    if (port < 0 || port > kHighestPort) throw EZMTException("'" + Field + "' is not a valid port");
    return port;
}

TZMTConnectiontype JoinType(const std::string& Code)
{
    if (Code == "1") return TZMTConnectiontype::ctMultiCast;
    if (Code == "2") return TZMTConnectiontype::ctUDPUnicast;
    throw EZMTException("'" + Code + "' is not a valid connection type");
}

// True when the host is gone: its last announcement or join was taken back.
bool CountDownHost(TZMTRemoteHostCollection& Hosts, TZMTRemoteHostInfo& Host)
{
    if (--Host.JoinCount > 0) return false;
    Hosts.Remove(&Host);
    return true;
}

// A peer that the application registered under the own node.
const TZMTApplicationDataInfo* RegisteredPeer(TZMTMessageManager& Manager, const std::string& NetworkId)
{
    const TZMTNetworkInfo* own = internal::OwnNode(Manager);
    const TZMTApplicationDataInfo* peer = own ? own->ApplicationData.ApplicationDataById(NetworkId) : nullptr;
    return peer && internal::IsRegistered(*peer) ? peer : nullptr;
}

void ArmAnswerTimer(TZMTRemoteHostInfo& Host, int32_t Interval)
{
    platform::ZMTTimer& timer = Host.AnswerTimer();
    const int64_t span = std::min<int64_t>(kAnswerIntervals * Interval, std::numeric_limits<int>::max());
    timer.SetInterval(static_cast<int>(span));
    timer.Stop();
    if (Interval > 0) timer.Start();
}

// One received command on the connection that received it. Logs, replies and the other calls
// out may run handlers that change the bookkeeping or free the connection, so each step looks
// its items up again and no step touches the connection once the scope has seen it go.
class InternalCommand {
public:
    InternalCommand(TZMTConnectionInfo& Connection, TZMTMessageManager& Manager, TZMTMessageStruc& Record,
                    const Scope& Alive)
            : connection_(Connection), manager_(Manager), record_(Record), message_(Record), alive_(Alive),
              fields_(internal::SplitFields(Record.Data, Manager.MessageDelimiter())),
              connectionId_(Connection.ConnectionID())
    {
    }

    void Run();

private:
    // Who may ask a command: anyone the destination lets in; a peer this node chose (it changes
    // the node's own settings); or only a peer the application registered (it configures the node).
    enum class Asker { Anyone, ChosenPeer, RegisteredPeer };
    struct Command {
        const char* name;
        void (InternalCommand::*carryOut)();
        Asker asker;
    };
    static const Command* Find(const std::string& Name);

    void Announce();
    void Confirm();
    void Leave();
    void CheckAlive();
    void CheckAliveAnswer();
    void ConnectionPort();
    void MessageSettings();
    void Acknowledge();
    void AskConnection();
    void ConnectionAsked();
    void ReleaseConnection();
    void LocationAnnounced();
    void LocationGone();
    void LogOnly();

    bool AddressedHere() const;
    bool FromChosenPeer() const;
    bool FromRegisteredPeer() const;
    bool ClaimsRegisteredPeer() const;
    bool RoomForAnnouncer() const;
    bool RoomForReply() const;
    void RecordAnnouncerHost();
    void ForgetLeaver();
    void SendControllerSettings();
    void LogProcessed() const;
    void Drop(const std::string& Why) const;
    void Reply(const std::string& Name, const std::string& Data) const;
    std::string Joined(std::initializer_list<std::string> Fields) const
    {
        return internal::JoinFields(Fields, manager_.MessageDelimiter());
    }
    const std::string& Field(size_t Index) const
    {
        static const std::string none;
        return Index < fields_.size() ? fields_[Index] : none;
    }
    std::string TooMany() const { return "more than " + std::to_string(manager_.MaxAnnouncedPeers) + " peers"; }

    TZMTConnectionInfo& connection_;
    TZMTMessageManager& manager_;
    TZMTMessageStruc& record_;
    TZMTMessageStruc message_;
    const Scope& alive_;
    const std::vector<std::string> fields_;
    const int32_t connectionId_;
};

const InternalCommand::Command* InternalCommand::Find(const std::string& Name)
{
    static const Command commands[] = {
        {"_UCI", &InternalCommand::Announce, Asker::Anyone},
        {"_UCC", &InternalCommand::Confirm, Asker::ChosenPeer},
        {"_UCO", &InternalCommand::Leave, Asker::Anyone},
        {"_CA", &InternalCommand::CheckAlive, Asker::Anyone},
        {"_CAR", &InternalCommand::CheckAliveAnswer, Asker::Anyone},
        {"_CPI", &InternalCommand::ConnectionPort, Asker::RegisteredPeer},
        {"_CMI", &InternalCommand::MessageSettings, Asker::RegisteredPeer},
        {"_ACK", &InternalCommand::Acknowledge, Asker::Anyone},
        {"_ACI", &InternalCommand::AskConnection, Asker::ChosenPeer},
        {"_ACC", &InternalCommand::ConnectionAsked, Asker::Anyone},
        {"_ACO", &InternalCommand::ReleaseConnection, Asker::Anyone},
        {"_GCI", &InternalCommand::LocationAnnounced, Asker::Anyone},
        {"_GCO", &InternalCommand::LocationGone, Asker::Anyone},
        {"_RSD", &InternalCommand::LogOnly, Asker::Anyone},
        {"_RMM", &InternalCommand::LogOnly, Asker::Anyone},
        {"_RMO", &InternalCommand::LogOnly, Asker::Anyone},
        {"_RMT", &InternalCommand::LogOnly, Asker::Anyone},
        {"_RSM", &InternalCommand::LogOnly, Asker::Anyone},
        {"_IER", &InternalCommand::LogOnly, Asker::Anyone},
    };
    for (const Command& command : commands)
        if (Name == command.name) return &command;
    return nullptr;
}

void InternalCommand::Run()
{
    if (!AddressedHere()) return;
    const Command* command = Find(message_.MessageName);
    if (!command) return;
    if ((command->asker == Asker::ChosenPeer && !FromChosenPeer()) ||
        (command->asker == Asker::RegisteredPeer && !FromRegisteredPeer()))
        return Drop("the sender is not a registered peer");
    (this->*command->carryOut)();
}

bool InternalCommand::AddressedHere() const
{
    const std::string& destination = message_.ClientNetworkId;
    return destination == kAll || manager_.NetworkInfo().NetworkInfoById(destination) ||
           connection_.ClientConnections.ClientByNetworkId(destination);
}

// A peer the application registered: the node a TCP client's link was opened to, else the peer
// at the link's far end; elsewhere the sender at its registered address.
bool InternalCommand::FromRegisteredPeer() const
{
    if (connection_.ConnectionType == TZMTConnectiontype::ctTCPClient) {
        if (!connection_.HostNetworkId.empty()) return RegisteredPeer(manager_, connection_.HostNetworkId) != nullptr;
        const TZMTNetworkInfo* own = internal::OwnNode(manager_);
        if (!own || message_.Address.empty()) return false;
        for (const auto& peer : own->ApplicationData)
            if (internal::IsRegistered(*peer) && peer->IpAddress == message_.Address) return true;
        return false;
    }
    const std::string& sender = message_.SenderNetworkId;
    const TZMTApplicationDataInfo* registered = sender.empty() ? nullptr : RegisteredPeer(manager_, sender);
    return registered && registered->IpAddress == message_.Address;
}

// A peer this node chose: a registered one, or a peer this node announced itself to on this
// connection, at the address it was announced at. A TCP client's link counts only when its far
// end is such a peer: being the side that connected says nothing about who answered.
bool InternalCommand::FromChosenPeer() const
{
    if (FromRegisteredPeer()) return true;
    const std::string& address = message_.Address;
    if (connection_.ConnectionType == TZMTConnectiontype::ctTCPClient)
        return !address.empty() && connection_.AnnouncedToAddress(address);
    const std::string& sender = message_.SenderNetworkId;
    if (sender.empty() || RegisteredPeer(manager_, sender)) return false;
    const TZMTRemoteHostInfo* host = connection_.RemoteHosts.RemoteHostByNetworkId(sender);
    return host && host->AnnouncedTo && !host->RemoteHostAddress.empty() && SameText(host->RemoteHostAddress, address);
}

void InternalCommand::Drop(const std::string& Why) const
{
    if (!manager_.OnErrorlog) return;
    manager_.OnErrorlog(TZMTDataDirection::ddIntern, message_.Address, message_.Port,
                        "ERROR : " + message_.MessageName + " from " + message_.Address + " ignored: " + Why +
                            " Module : ZMTMessageManager!  //  Procedure : " + kProcedure);
}

void InternalCommand::Reply(const std::string& Name, const std::string& Data) const
{
    internal::SendCommand(manager_, connectionId_, manager_.MasterNetworkId, Name, message_.SenderNetworkId, Data);
}

void InternalCommand::LogProcessed() const
{
    if (manager_.OnProcesseddataLog)
        manager_.OnProcesseddataLog(TZMTDataDirection::ddIn, message_.Address, message_.Port,
                                    manager_.MaskForLog(connection_.MessageText(message_)));
}

// ---- "_UCI": a node announces itself ----

void InternalCommand::Announce()
{
    record_.SenderNetworkId = message_.SenderNetworkId = Field(0);
    const std::string sender = message_.SenderNetworkId;
    if (sender.empty()) return Drop("the announcement names no node");
    if (ClaimsRegisteredPeer()) return Drop("\"" + PrintableText(sender) + "\" is registered at another address");
    if (!RoomForAnnouncer()) return Drop(TooMany());
    RecordAnnouncerHost();
    TZMTClientConnectionInfo& entry =
        ClientEntry(connection_.ClientConnections, message_.ClientNetworkId, message_.Address);
    CountUpHost(entry.JoinedRemoteHosts, entry.JoinedRemoteHosts.RemoteHostByNetworkId(sender), sender,
                message_.Address, message_.Port);
    const int32_t clientId = entry.ClientConnectionID;
    LogProcessed();
    if (!alive_.Alive()) return;
    manager_.NetworkInfo().SetApplicationData(manager_.MasterNetworkId, "", sender, message_.Address, "", 0, 0);
    internal::ResetPeerSerials(manager_, sender);
    Reply("_UCC", Joined({std::to_string(clientId), message_.Address}));
    if (!alive_.Alive()) return;
    if (manager_.IsConnectionInfoController) SendControllerSettings();
    if (!alive_.Alive()) return;
    manager_.DoNewUdpunicastConnection(connectionId_, message_.ClientNetworkId, sender);
}

// Announcing under the id of a peer the application registered elsewhere would move that peer's
// address (and with it where its messages go and whose settings this node takes).
bool InternalCommand::ClaimsRegisteredPeer() const
{
    const TZMTApplicationDataInfo* registered = RegisteredPeer(manager_, message_.SenderNetworkId);
    return registered && registered->IpAddress != message_.Address;
}

// Every list an announcement adds to has room for one more, or already holds the announcer.
bool InternalCommand::RoomForAnnouncer() const
{
    const std::string& sender = message_.SenderNetworkId;
    const auto full = [this](int count) { return count >= manager_.MaxAnnouncedPeers; };
    if (!connection_.RemoteHosts.RemoteHostByNetworkId(sender) && full(connection_.RemoteHosts.Count())) return false;
    const TZMTClientConnectionInfo* entry = connection_.ClientConnections.ClientByNetworkId(message_.ClientNetworkId);
    if (!entry && full(connection_.ClientConnections.Count())) return false;
    if (entry && !entry->JoinedRemoteHosts.RemoteHostByNetworkId(sender) && full(entry->JoinedRemoteHosts.Count()))
        return false;
    const TZMTNetworkInfo* own = internal::OwnNode(manager_);
    return !own || own->ApplicationData.ApplicationDataById(sender) || !full(own->ApplicationData.Count());
}

void InternalCommand::RecordAnnouncerHost()
{
    const std::string& sender = message_.SenderNetworkId;
    const std::string& address = message_.Address;
    TZMTRemoteHostInfo* host = connection_.RemoteHosts.RemoteHostByNetworkId(sender);
    if (host && connection_.ConnectionType == TZMTConnectiontype::ctTCPServer) {
        // Announcing again over a TCP server, the node may come from another socket.
        if (TZMTClientConnectionInfo* socket = connection_.TcpClients.ClientByAddressAndPort(address, message_.Port))
            socket->NetworkID = sender;
        host->RemoteHostAddress = address;
        host->RemoteHostNetworkID = sender;
        host->OldRemoteHostPort = host->RemoteHostPort;
        host->RemoteHostPort = message_.Port;
    }
    TZMTRemoteHostInfo& announcer = CountUpHost(connection_.RemoteHosts, host, sender, address, message_.Port);
    for (const auto& other : connection_.RemoteHosts)
        if (other->RemoteHostAddress == address) other->GlobalSerialnumber = 0;
    announcer.IsJoined = true;
}

void InternalCommand::SendControllerSettings()
{
    for (int i = 0; i < manager_.Connections().Count(); ++i) {
        const TZMTConnectionInfo* each = manager_.Connections().GetItem(i);
        Reply("_CPI", Joined({each->Name, std::to_string(each->NetworkPort)}));
        if (!alive_.Alive()) return;
    }
    Reply("_CMI", MessageSettingsTable(manager_.MessageGroups()));
}

// ---- "_UCC": the announcement is confirmed ----

void InternalCommand::Confirm()
{
    connection_.OwnClientConnectionId = Number(Field(0));
    // Stopped before the new address starts a scan, whose connect waits let the timer's tick run.
    connection_.RetryTimerObject().Stop();
    try {
        manager_.SetNetworkInterface(Field(1));
    } catch (const std::exception&) {
        // Ignored: the confirmation stands.
    }
    if (!alive_.Alive()) return;
    manager_.DoNewUdpunicastConnection(connectionId_, message_.ClientNetworkId, message_.SenderNetworkId);
}

// ---- "_UCO": a node leaves ----

void InternalCommand::Leave()
{
    // A sender that is not known has nothing here to take back.
    if (!message_.SenderNetworkId.empty()) ForgetLeaver();
    LogProcessed();
}

// Undoes what its announcement did: the remote host's count and the join under the node it
// announced itself to (the entry of the command's destination).
void InternalCommand::ForgetLeaver()
{
    const std::string& sender = message_.SenderNetworkId;
    if (TZMTRemoteHostInfo* host = connection_.RemoteHosts.RemoteHostByNetworkId(sender);
        host && !CountDownHost(connection_.RemoteHosts, *host)) {
        host->GlobalSerialnumber = 0;
        internal::ResetPeerSerials(manager_, sender);
    }
    TZMTClientConnectionInfo* entry = connection_.ClientConnections.ClientByNetworkId(message_.ClientNetworkId);
    if (!entry) return;
    if (TZMTRemoteHostInfo* joined = entry->JoinedRemoteHosts.RemoteHostByNetworkId(sender))
        CountDownHost(entry->JoinedRemoteHosts, *joined);
    if (entry->JoinedRemoteHosts.Count() == 0) connection_.ClientConnections.Remove(entry);
}

// ---- "_CA" and "_CAR": check-alives ----

void InternalCommand::CheckAlive()
{
    const std::string addressee = Field(0);
    const int32_t interval = Number(Field(1));
    if (interval < 0) throw EZMTException("'" + Field(1) + "' is not a valid check-alive interval");
    if (TZMTRemoteHostInfo* host = connection_.RemoteHosts.RemoteHostByNetworkId(addressee); host && !host->IsDead)
        ArmAnswerTimer(*host, interval);
    if (!RoomForReply()) return Drop(TooMany());
    Reply("_CAR", addressee);
}

// A reply makes the connection a remote host for its destination when it has none.
bool InternalCommand::RoomForReply() const
{
    const std::string& destination =
        message_.SenderNetworkId.empty() ? connection_.HostNetworkId : message_.SenderNetworkId;
    return connection_.RemoteHosts.RemoteHostByNetworkId(destination) ||
           connection_.RemoteHosts.Count() < manager_.MaxAnnouncedPeers;
}

void InternalCommand::CheckAliveAnswer()
{
    if (TZMTRemoteHostInfo* host = connection_.RemoteHosts.RemoteHostByNetworkId(Field(0))) {
        host->MissedCheckAlives = 0;
        host->IsDead = false;
    }
}

// ---- "_CPI" and "_CMI": a controller's settings ----

void InternalCommand::ConnectionPort()
{
    TZMTConnectionInfo* target = manager_.Connections().ConnectionByName(Field(0));
    if (!target) return;
    target->NetworkPort = PortNumber(Field(1));
    const std::string name = target->Name;
    const int32_t targetId = target->ConnectionID();
    for (int i = 0; i < manager_.NetworkInfo().Count(); ++i) {
        const TZMTNetworkInfo* node = manager_.NetworkInfo().GetItem(i);
        const TZMTapptypeInfo* type = manager_.ApplicationTypes().AppTypeByName(node->Applicationtype);
        if (!type || !type->ActivateTheseConnections.ActiveConnectionByName(name)) continue;
        manager_.OpenConnection(targetId);
        if (!alive_.Alive()) return;
    }
}

void InternalCommand::MessageSettings() { ApplyMessageSettings(manager_, message_.Data); }

// ---- "_ACK": an acknowledgement ----

void InternalCommand::Acknowledge()
{
    TZMTMessagesCollectionItem* definition = manager_.MessageGroups().MessageByTrigger(Field(0));
    if (!definition) return;
    definition->CertifiedMessagingSettings.Queue().RemoveAcknowledged(Field(1), internal::NumberOrZero(Field(2)),
                                                                      internal::NumberOrZero(Field(3)));
}

// ---- "_ACI", "_ACC" and "_ACO": connections through the gateway ----

void InternalCommand::AskConnection()
{
    const int32_t asking = Number(Field(0));
    const TZMTConnectiontype type = JoinType(Field(1));
    const std::string address = Field(2);
    const int32_t port = PortNumber(Field(3));
    const int32_t location = Number(Field(4));
    const std::string sender = message_.SenderNetworkId;
    const int32_t serving =
        manager_.JoinConnection(Field(5), sender, message_.Address, type, location, address, port, Field(6) == "T", 0);
    if (!alive_.Alive()) return;
    Reply("_ACC", Joined({std::to_string(asking), std::to_string(serving)}));
    if (!alive_.Alive()) return;
    CountUpHost(connection_.RemoteHosts, connection_.RemoteHosts.RemoteHostByNetworkId(sender), sender, address, port);
    TZMTRemoteHostCollection& joined =
        ClientEntry(connection_.ClientConnections, sender, message_.Address).JoinedRemoteHosts;
    CountUpHost(joined, joined.RemoteHostByAddressAndPort(address, port), sender, address, port);
}

void InternalCommand::ConnectionAsked()
{
    if (TZMTConnectionInfo* asked = manager_.Connections().ConnectionById(Number(Field(0))))
        asked->RemoteConnectionId = Number(Field(1));
}

void InternalCommand::ReleaseConnection() { manager_.ReleaseNetworkId(Number(Field(0)), message_.SenderNetworkId); }

// ---- "_GCI" and "_GCO": locations behind the gateways ----

void InternalCommand::LocationAnnounced()
{
    const TZMTGatewaySettings& gateway = manager_.GatewaySettings();
    if (!gateway.IsGateway) return;
    const std::string location = Field(0);
    const int32_t locationId = Number(Field(1));
    TZMTLocationCollection& locations = manager_.Locations();
    TZMTLocationInfo* known = locations.LocationByNetworkId(location);
    if (!known && locations.Count() >= manager_.MaxAnnouncedPeers) return Drop(TooMany());
    if (!known) known = locations.Add();
    known->LastNetworkid = location;
    known->LastLocationid = locationId;
    known->FirstNetworkid = message_.SenderNetworkId;
    known->FirstLocationid = locationId;
    if (gateway.Gatewayconnectionid == -1) return;
    const std::string& own = manager_.MasterNetworkId;
    const std::string served = message_.ServedNetworkIds.empty() ? own : message_.ServedNetworkIds + "," + own;
    internal::SendCommand(manager_, gateway.Gatewayconnectionid, own, "_GCI", kAll, message_.Data, served);
}

void InternalCommand::LocationGone()
{
    const TZMTGatewaySettings& gateway = manager_.GatewaySettings();
    if (!gateway.IsGateway || gateway.Gatewayconnectionid == -1) return;
    const std::string location = Field(0);
    TZMTLocationCollection& locations = manager_.Locations();
    TZMTLocationInfo* gone = locations.LocationByNetworkId(location);
    if (!gone) return;
    locations.Remove(gone);
    const int32_t gatewayId = gateway.Gatewayconnectionid;
    const std::string own = manager_.MasterNetworkId;
    const std::string served = message_.ServedNetworkIds + "," + own;
    internal::SendCommand(manager_, gatewayId, own, "_GCO", kAll, message_.Data, served);
    // The locations reached through the one gone go with it.
    for (int i = locations.Count() - 1; i >= 0; --i) {
        const TZMTLocationInfo* behind = locations.GetItem(i);
        if (!behind || behind->FirstNetworkid != location) continue;
        const std::string data = Joined({behind->LastNetworkid, std::to_string(behind->LastLocationid)});
        locations.Delete(i);
        internal::SendCommand(manager_, gatewayId, own, "_GCO", kAll, data, served);
    }
}

// ---- Commands that are only logged ----

void InternalCommand::LogOnly()
{
    if (manager_.OnErrorlog)
        manager_.OnErrorlog(TZMTDataDirection::ddIntern, message_.Address, message_.Port,
                            manager_.MaskForLog(message_.MessageName + ":" + message_.Data));
}

} // namespace

void TZMTConnectionInfo::ProcessInternalProtocol(TZMTMessageStruc& Message)
{
    TZMTMessageManager* manager = Manager();
    if (!manager) return;
    const auto scope = guard_.Enter();
    try {
        InternalCommand(*this, *manager, Message, scope).Run();
    } catch (const std::exception& e) {
        if (scope.Alive()) manager->ReportError(e.what(), kProcedure);
    }
}

} // namespace zmt
