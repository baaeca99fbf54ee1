// The receive path of one frame: log, unpack, acknowledge, relay, filter by destination, learn the
// sender, drop duplicates and hand the message to the connection and its group.

#include "messaging/ZMTLinkPeer.h"
#include "messaging/ZMTTransport.h"
#include "messaging/ZMT_Messagemanager.h"
#include "platform/LocalAddress.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace zmt {
namespace {

using Scope = platform::CallbackGuard::Scope;

const char* const kAllNodes = "ALL";
constexpr int32_t kHighestPriority = 255;

// Sends one datagram to the given destination; the port's own destination stays as it was, so
// that replies and relays never redirect the connection's later sends.
void SendDatagramTo(platform::DatagramLink& port, const std::string& Host, uint16_t Port, const std::string& Frame)
{
    const std::string host = std::exchange(port.RemoteHost, Host);
    const uint16_t remotePort = std::exchange(port.RemotePort, Port);
    const platform::SendResult sent = port.Send(Frame);
    port.RemoteHost = host;
    port.RemotePort = remotePort;
    if (!sent) throw EZMTException(sent.errorText);
}

std::string Decimal(int32_t value) { return std::to_string(value); }

// A unicast UDP message of a certified definition that asks for it is acknowledged at once.
void Acknowledge(TZMTConnectionInfo& connection, TZMTMessageManager& manager, const TZMTMessageStruc& Message,
                 const std::string& SourceAddress, uint16_t SourcePort)
{
    const std::string& d = manager.MessageDelimiter();
    TZMTMessageStruc ack = Message;
    ack.MessageName = "_ACK";
    ack.ClientNetworkId = Message.SenderNetworkId;
    ack.Data = Message.MessageName + d + manager.MasterNetworkId + d + Decimal(Message.GlobalSerialnumber) + d +
               Decimal(Message.MessageSerialnumber);
    std::string frame;
    manager.BuildSendString(ack, frame);
    platform::DatagramLink* port = connection.Transport() ? connection.Transport()->Udp() : nullptr;
    if (!port) throw EZMTException("The connection has no UDP port to acknowledge on");
    SendDatagramTo(*port, SourceAddress, SourcePort, frame);
}

void TakeUnicastPriority(TZMTMessageStruc& Message, const TZMTMessagesCollectionItem& Definition)
{
    const int32_t priority = Definition.CertifiedMessagingSettings.Priority;
    if (priority < 0 || priority > kHighestPriority)
        throw EZMTException("Priority " + Decimal(priority) + " of " + Message.MessageName + " is out of range");
    Message.Priority = static_cast<uint8_t>(priority);
}

// The group and definition of a received trigger: looked up once, and again only after a handler
// ran, since a handler may change the groups.
class TriggerLookup {
public:
    TriggerLookup(const TZMTMessageGroupCollection& Groups, const std::string& Trigger)
            : groups_(Groups), trigger_(Trigger)
    {
    }
    TZMTMessageGroupInfo* Group()
    {
        if (!known_) {
            group_ = groups_.GroupByTrigger(trigger_);
            known_ = true;
        }
        return group_;
    }
    TZMTMessagesCollectionItem* Definition()
    {
        TZMTMessageGroupInfo* group = Group();
        return group ? group->MessageByTrigger(trigger_) : nullptr;
    }
    void Forget() { known_ = false; }

private:
    const TZMTMessageGroupCollection& groups_;
    const std::string& trigger_;
    TZMTMessageGroupInfo* group_ = nullptr;
    bool known_ = false;
};

bool IsAddressedHere(TZMTMessageManager& manager, const TZMTMessageStruc& Message)
{
    return Message.ClientNetworkId == kAllNodes || Message.ClientNetworkId == manager.MasterNetworkId ||
           manager.NetworkInfo().NetworkInfoById(Message.ClientNetworkId) != nullptr;
}

// A sender without a network id is named by the link it came on when the node knows the peer
// there; a named sender that the node does not know yet is recorded. The sender's entry, nullptr
// while it has no name.
TZMTApplicationDataInfo* LearnSender(TZMTMessageManager& manager, const TZMTConnectionInfo& connection,
                                     TZMTNetworkInfo& node, TZMTMessageStruc& Message, const std::string& SourceAddress)
{
    if (Message.SenderNetworkId.empty())
        if (const TZMTApplicationDataInfo* peer = internal::LinkPeer(manager, node, connection, Message.Address))
            Message.SenderNetworkId = peer->NetworkID;
    if (Message.SenderNetworkId.empty()) return nullptr;
    if (TZMTApplicationDataInfo* known = node.ApplicationData.ApplicationDataById(Message.SenderNetworkId))
        return known;
    TZMTApplicationDataInfo* added = node.ApplicationData.Add();
    added->IpAddress = SourceAddress;
    added->NetworkID = Message.SenderNetworkId;
    added->lastGlobalSerialnumbers.Clear();
    return added;
}

// Learns the sender; a message for one registered node is also tested for being a duplicate.
bool IsDuplicate(TZMTConnectionInfo& connection, TZMTMessageManager& manager, TZMTMessageStruc& Message,
                 const std::string& SourceAddress, TriggerLookup& lookup)
{
    if (Message.ClientNetworkId == kAllNodes) {
        for (const auto& node : manager.NetworkInfo()) LearnSender(manager, connection, *node, Message, SourceAddress);
        return false;
    }
    TZMTNetworkInfo* node = manager.NetworkInfo().NetworkInfoById(Message.ClientNetworkId);
    if (!node) return false;
    TZMTApplicationDataInfo* sender = LearnSender(manager, connection, *node, Message, SourceAddress);
    const bool duplicate = manager.IsDuplicateReceipt(connection, sender, lookup.Definition(), Message);
    // Only unicast receipts are checked for gaps, and a reported gap ran the log handlers.
    if (connection.ConnectionType == TZMTConnectiontype::ctUDPUnicast) lookup.Forget();
    return duplicate;
}

// Empties the record's fields; its texts keep their room.
void ClearKeepingRoom(TZMTMessageStruc& Message)
{
    for (std::string* text : {&Message.SenderNetworkId, &Message.ClientNetworkId, &Message.MessageName, &Message.Data,
                              &Message.ServedNetworkIds, &Message.Address})
        text->clear();
    Message.ConnectionId = Message.RemoteConnectionId = Message.GlobalSerialnumber = Message.MessageSerialnumber = 0;
    Message.Port = 0;
    Message.Flags = Message.Priority = 0;
}

// Whether cutting the joined text at its first delimiter gives the name back, with the data as
// the rest: so with a one-byte delimiter that the name does not hold.
bool CutsBackToName(const std::string& Name, const std::string& Delimiter)
{
    return Delimiter.size() == 1 && Name.find(Delimiter.front()) == std::string::npos;
}

// The message's text, as MessageText has it, built in the room of its data: the receive path reads
// the data on its own no more once it has the text.
std::string TakeMessageText(TZMTMessageStruc& Message, const std::string& Delimiter)
{
    std::string text = std::move(Message.Data);
    text.insert(0, Delimiter).insert(0, Message.MessageName);
    return text;
}

std::vector<std::string> ServedList(const std::string& ServedNetworkIds)
{
    std::vector<std::string> served;
    if (ServedNetworkIds.empty()) return served;
    std::string::size_type start = 0;
    while (start <= ServedNetworkIds.size()) {
        const auto comma = std::min(ServedNetworkIds.find(',', start), ServedNetworkIds.size());
        served.push_back(ServedNetworkIds.substr(start, comma - start));
        start = comma + 1;
    }
    return served;
}

bool RelaysTo(TZMTMessageManager& manager, const TZMTClientConnectionInfo& client, const TZMTMessageStruc& Message,
              const std::vector<std::string>& served)
{
    return client.NetworkID != manager.MasterNetworkId && !manager.NetworkInfo().NetworkInfoById(client.NetworkID) &&
           std::find(served.begin(), served.end(), client.NetworkID) == served.end() &&
           (Message.ClientNetworkId == kAllNodes || Message.ClientNetworkId == client.NetworkID) &&
           client.JoinedRemoteHosts.RemoteHostByAddressAndPort(Message.Address, Message.Port) != nullptr &&
           !client.Networkaddress.empty();
}

// Every node behind the gateway connection that joined the sender and has not been served yet.
void RelayBehindGateway(TZMTMessageManager& manager, TZMTConnectionInfo& gateway, const TZMTMessageStruc& Message)
{
    const std::vector<std::string> served = ServedList(Message.ServedNetworkIds);
    std::string frame;
    for (int i = 0; i < gateway.ClientConnections.Count(); ++i) {
        const TZMTClientConnectionInfo& client = *gateway.ClientConnections.GetItem(i);
        if (!RelaysTo(manager, client, Message, served)) continue;
        platform::DatagramLink* port = gateway.Transport() ? gateway.Transport()->Udp() : nullptr;
        if (!port) return;
        if (frame.empty()) manager.BuildSendString(Message, frame);
        SendDatagramTo(*port, client.Networkaddress, port->RemotePort, frame);
    }
}

} // namespace

void TZMTConnectionInfo::ForwardToGateway(const TZMTMessageStruc& Message, const std::string& SourceAddress, uint16_t)
{
    TZMTMessageManager* manager = Manager();
    if (!manager) return;
    const Scope scope = guard_.Enter();
    TZMTConnectionInfo* gateway = manager->Connections().ConnectionById(manager->GatewaySettings().Gatewayconnectionid);
    if (!gateway) return;
    RelayBehindGateway(*manager, *gateway, Message);
    if (!manager->Connections().ConnectionById(Message.RemoteConnectionId)) return;
    if (manager->NetworkInterface().empty()) {
        // Setting the address scans the connections, which lets events run.
        manager->SetNetworkInterface(platform::LocalIPv4Address());
        if (!scope.Alive()) return;
    }
    const TZMTConnectionInfo* target = manager->Connections().ConnectionById(Message.RemoteConnectionId);
    if (!target || SourceAddress == manager->NetworkInterface() ||
        target->ConnectionType != TZMTConnectiontype::ctMultiCast)
        return;
    platform::McastLink* port = target->Transport() ? target->Transport()->Multicast() : nullptr;
    if (!port) return;
    std::string frame;
    manager->BuildSendString(Message, frame);
    SendDatagramTo(*port, Message.Address, port->RemotePort, frame);
}

void TZMTConnectionInfo::ProcessData(std::string_view Frame, const std::string& SourceAddress, uint16_t SourcePort)
{
    TZMTMessageManager* manager = Manager();
    if (!manager) return;
    // Every handler below may free this connection, or the whole manager: after each, nothing is
    // touched unless the connection is still there.
    const Scope scope = guard_.Enter();
    if (manager->OnRawdataLog) {
        manager->OnRawdataLog(TZMTDataDirection::ddIn, SourceAddress, SourcePort,
                              manager->MaskForLog(std::string(Frame)));
        if (!scope.Alive()) return;
    }
    // The connection's spare record, whose texts keep their room from one frame to the next,
    // unless a frame further up the stack has it; given back when this frame is done. Held by
    // pointer: taking it and giving it back moves no text, and it outlives a freed connection.
    std::unique_ptr<TZMTMessageStruc> record = std::move(spareRecord_);
    if (record)
        ClearKeepingRoom(*record);
    else
        record = std::make_unique<TZMTMessageStruc>();
    TZMTMessageStruc& message = *record;
    std::string text;
    struct GiveBack {
        TZMTConnectionInfo& connection;
        const Scope& scope;
        std::unique_ptr<TZMTMessageStruc>& record;
        std::string& text;
        ~GiveBack()
        {
            if (!scope.Alive()) return;
            if (text.capacity() > record->Data.capacity()) record->Data = std::move(text);
            connection.spareRecord_ = std::move(record);
        }
    } giveBack{*this, scope, record, text};

    // Read first, then act: an internal command is carried out here, in the path's order.
    if (manager->ReadMessage(connectionId_, Frame, SourceAddress, SourcePort, message)) {
        manager->CarryOutInternalCommand(*this, SourceAddress, SourcePort, message);
        if (!scope.Alive()) return;
    }
    if (message.MessageName.empty()) return;

    TriggerLookup lookup(manager->MessageGroups(), message.MessageName);
    if (ConnectionType == TZMTConnectiontype::ctUDPUnicast)
        if (const TZMTMessagesCollectionItem* definition = lookup.Definition()) {
            TakeUnicastPriority(message, *definition);
            const TZMTCertifiedMessagingSettings& settings = definition->CertifiedMessagingSettings;
            if (settings.IsCertified && settings.AckOnUniCastSend) {
                Acknowledge(*this, *manager, message, SourceAddress, SourcePort);
                if (!scope.Alive()) return;
                lookup.Forget();
            }
        }
    if (manager->GatewaySettings().IsGateway) {
        message.ServedNetworkIds = message.SenderNetworkId;
        ForwardToGateway(message, SourceAddress, SourcePort);
        if (!scope.Alive()) return;
        lookup.Forget();
    }
    if (ViaGateway || !IsAddressedHere(*manager, message)) return;
    if (IsDuplicate(*this, *manager, message, SourceAddress, lookup) || !scope.Alive()) return;

    // Handlers get the connection's own port, whatever port the sender used.
    const auto ownPort = static_cast<uint16_t>(NetworkPort);
    // Nobody reads the joined text: the group cuts the parts from the data as it came.
    const std::string& delimiter = manager->MessageDelimiter();
    TZMTMessageGroupInfo* receiving = lookup.Group();
    if (!OnDataIn && receiving && !manager->OnProcesseddataLog && !receiving->OnLog && !receiving->OnDataIn &&
        CutsBackToName(message.MessageName, delimiter)) {
        receiving->DispatchParts(connectionId_, message.SenderNetworkId, message.ClientNetworkId, SourceAddress,
                                 ownPort, message.MessageName, message.Data);
        return;
    }
    text = TakeMessageText(message, delimiter);
    bool handled = false;
    if (OnDataIn) {
        OnDataIn(connectionId_, message.SenderNetworkId, message.ClientNetworkId, text, SourceAddress, ownPort,
                 handled);
        if (!scope.Alive() || handled) return;
        lookup.Forget();
    }
    if (!lookup.Group()) return;
    if (manager->OnProcesseddataLog) {
        manager->OnProcesseddataLog(TZMTDataDirection::ddIn, message.Address, message.Port, manager->MaskForLog(text));
        if (!scope.Alive()) return;
        lookup.Forget();
    }
    if (TZMTMessageGroupInfo* group = lookup.Group())
        group->ProcessMessage(connectionId_, message.SenderNetworkId, message.ClientNetworkId, text, SourceAddress,
                              ownPort);
}

std::string TZMTConnectionInfo::MessageText(const TZMTMessageStruc& Message) const
{
    const TZMTMessageManager* manager = Manager();
    return Message.MessageName + (manager ? manager->MessageDelimiter() : std::string()) + Message.Data;
}

} // namespace zmt
