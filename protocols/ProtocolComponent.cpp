/*
 * Fills the message manager's live collections from a fixed table, then uses them to decide who
 * may be heard and where each message goes. Loaded builds the connections, application types and
 * message groups; own network ids are added after it, and adding one opens the connections its
 * type lists. An incoming message passes the peer check in DeliverReceived, is forwarded along
 * matching receive routes and is then raised to the application. An outgoing one follows the send
 * routes of its sender's type. Opening, sending and raising may run handlers that change the
 * collections, so pointers into them are looked up again afterwards.
 */
#include "protocols/ProtocolComponent.h"

#include "messaging/ZMTUtil.h"

namespace protocols {

using namespace zmt;

namespace {

// The client id that stands for every own id at once. It is compared exactly, so "All" would count
// as an ordinary id.
const std::string kAll = "ALL";

} // namespace

// Builds nothing from the table yet; the collections are filled in Loaded.
TProtocolComponent::TProtocolComponent(const TComponentTable& table, platform::RegistryStore* registry)
        : TZMTMessageManager(registry), table_(table)
{
}

// Replaces the whole list. Loaded empties it, so a list set before Loaded does not survive it.
void TProtocolComponent::SetMessageWrongApplicationVersion(const std::vector<std::string>& Value)
{
    messageWrongApplicationVersion_ = Value;
}

// Overwrites these settings with fixed values; only Version comes from the caller.
void TProtocolComponent::ApplyStoredSettings(int32_t Version)
{
    SetMessageDelimiter(";");
    SetProtocolstructure(TZMTProtocolstructure::psOvuce);
    UseEncryption = false;
    UseCompression = false;
    SetUseUserLevelLogEvent(false);
    IsConnectionInfoController = false;
    TZMTGatewaySettings& gateway = GatewaySettings();
    gateway.IsGateway = false;
    gateway.GatewayPort = 0;
    gateway.Gatewayconnectionid = -1;
    gateway.CanMultiCast = false;
    gateway.Gatewaylocationid = 0;
    gateway.CheckAliveInterval = 0;
    LocationId = 0;
    ApplicationVersion = Version;
}

// ---- Loading ----

void TProtocolComponent::Loaded()
{
    // Emptied first, so that a second call rebuilds the same set instead of adding to it. The own
    // network ids go as well: they have to be added after this call, also because
    // AddNetworkIdOfType walks the application types built here.
    Connections().Clear();
    MessageGroups().Clear();
    NetworkInfo().Clear();
    ApplicationTypes().Clear();
    BuildConnections();
    BuildApplicationTypes();
    messageWrongApplicationVersion_.clear();
    BuildCatalogue();
    InitialiseEvents();
}

void TProtocolComponent::BuildConnections()
{
    for (const TConnectionRow& row : table_.Connections) {
        TZMTConnectionInfo* connection = Connections().Add();
        // A row that gets no entry is passed over and the rest are still built. Routes and
        // activations refer to connections by name, and one that finds no connection is skipped
        // when it is used.
        if (!connection) continue;
        connection->Name = row.Name;
        // A connection with port 0 is listed like the others, but ActivateConnections does not
        // open it.
        connection->NetworkPort = row.NetworkPort;
        connection->SetConnectionID(row.ConnectionID);
        connection->Baud = 0;
        connection->ConnectionTimeout = 0;
        connection->CheckaliveInterval = 0;
        connection->RemoteLocationId = 0;
        connection->ConnectionType = row.ConnectionType;
    }
}

void TProtocolComponent::BuildApplicationTypes()
{
    for (const TAppTypeRow& row : table_.ApplicationTypes) {
        TZMTapptypeInfo* type = ApplicationTypes().Add();
        type->Name = row.Name;
        for (const TActivationRow& activation : row.Activations) {
            TZMTActiveconnectionInfo* entry = type->ActivateTheseConnections.Add();
            entry->connectionName = activation.ConnectionName;
            entry->ApplicationType = activation.ApplicationType;
        }
        for (const TRoutingRow& routing : row.Routing) {
            TZMTMessageRoutingInfo* entry = type->MessageRouting.Add();
            entry->MessageGroup = routing.MessageGroup;
            for (const TSendRouteRow& send : routing.SendRoutes) {
                TZMTSEndRouteInfo* route = entry->SendRoutes.Add();
                route->ApplicationType = send.ApplicationType;
                route->ConnectionName = send.ConnectionName;
            }
        }
    }
}

void TProtocolComponent::BuildCatalogue()
{
    // The indexes below are appended, so without this a second build would list every secret part
    // twice.
    SecretParts.clear();
    for (const TGroupRow& groupRow : table_.Groups) {
        TZMTMessageGroupInfo* group = MessageGroups().Add();
        if (!group) continue;
        group->SetName(groupRow.Name);
        for (const TDefinitionRow& row : groupRow.Definitions) {
            TZMTMessagesCollectionItem* item = group->Messages.Add();
            if (!item) continue;
            item->Setname(row.Name);
            item->Description = row.Description;
            item->Trigger = row.Trigger;
            item->SetUserLevelLogMessage(row.UserLevelLogMessage);
            // Log texts of every message take the way through DoUserLevelLog, where they are
            // masked before a handler gets them.
            item->OnUserLevelLog = [this](const std::string& ip, TZMTDataDirection direction, const std::string& msg) {
                DoUserLevelLog(ip, direction, msg);
            };
            // The same for every message: the table has no say in these settings.
            TZMTCertifiedMessagingSettings& settings = item->CertifiedMessagingSettings;
            settings.IsCertified = false;
            settings.TTL = 200;
            settings.SetQueueCapacity(1000);
            settings.QueueCapacityType = TZMTQueueCapacityType::ctDeleteFirst;
            settings.QueueCapacityDelta = 100;
            settings.CertificationLevel = TZMTCertificationLevel::clnone;
            settings.Priority = 0;
            for (std::size_t i = 0; i < row.Parts.size(); ++i) {
                TZMTMessagePartsCollectionitem* part = item->messageparts.Add();
                if (!part) continue;
                part->name = row.Parts[i].Name;
                part->Description = row.Parts[i].Description;
                part->FieldType = row.Parts[i].FieldType;
                // Secret parts are kept under the trigger by their place in the row, counted from
                // 0: of three parts with only the last one secret, the trigger's list receives 2.
                if (row.Parts[i].Secret) SecretParts[row.Trigger].push_back(static_cast<int>(i));
            }
        }
    }
}

// ---- Own network ids and peers ----

std::string TProtocolComponent::AppTypeName(int Index) const
{
    // An index outside the table gives an empty name: with three types, 0 to 2 give a name, -1 and
    // 3 do not. The negative case is tested before the cast to an unsigned size.
    return Index >= 0 && static_cast<std::size_t>(Index) < table_.ApplicationTypes.size()
               ? table_.ApplicationTypes[static_cast<std::size_t>(Index)].Name
               : std::string();
}

void TProtocolComponent::AddNetworkIdOfType(const std::string& NetworkId, const std::string& TypeName)
{
    // An id that is known already keeps its node, with the peers recorded there, and only has its
    // type replaced.
    TZMTNetworkInfo* node = NetworkInfo().NetworkInfoById(NetworkId);
    if (!node) node = NetworkInfo().Add();
    node->Networkid = NetworkId;
    node->Applicationtype = TypeName;
    // Appended also to a node that exists already; look-ups by type take the first entry.
    for (const auto& type : ApplicationTypes()) {
        TZMTAppTypeNetworkInfo* entry = node->OtherApplicationLocations.Add();
        entry->ApplicationType = type->Name;
        entry->Networkid.clear();
        entry->LocationId = 0;
    }
    // Comes last, when the node is complete: handlers run by the opening may change or remove it,
    // and nothing here touches it afterwards.
    ActivateConnections(*node);
}

void TProtocolComponent::ActivateConnections(const TZMTNetworkInfo& Node)
{
    // Opening a TCP client lets events run, and their handlers may change the node or the types:
    // the type is found again by name for every entry.
    const std::string typeName = Node.Applicationtype;
    // Ends when the position lies past the last entry or when the type itself is gone.
    for (int i = 0;; ++i) {
        const TZMTapptypeInfo* type = ApplicationTypes().AppTypeByName(typeName);
        const TZMTActiveconnectionInfo* entry = type ? type->ActivateTheseConnections.GetItem(i) : nullptr;
        if (!entry) return;
        const TZMTConnectionInfo* connection = Connections().ConnectionByName(entry->connectionName);
        // An unknown name or a port of 0 skips this entry alone; the later ones still get their
        // turn.
        if (connection && connection->NetworkPort != 0) OpenConnection(connection->ConnectionID());
    }
}

// With no own id left, DeliverReceived drops what arrives without a report, and SendAlongRoutes
// finds no routing.
void TProtocolComponent::RemoveAllNetworkIds()
{
    StopScanning();
    NetworkInfo().Clear();
}

void TProtocolComponent::DoUserLevelLog(const std::string& Ipaddress, TZMTDataDirection Direction,
                                        const std::string& logmsg)
{
    if (OnUserlevelLog) OnUserlevelLog(Ipaddress, Direction, MaskForLog(logmsg));
}

// ---- Receiving ----

void TProtocolComponent::DeliverReceived(const TDefinitionRow& Definition, const TReceivedMessage& Message,
                                         const std::function<void(const std::string& Addressee)>& Raise)
{
    // Without an own id there is nobody to receive the message, so it is dropped silently, unlike
    // one from an unregistered peer.
    if (NetworkInfo().Count() == 0) return;
    if (!IsRegisteredPeer(Message.ClientNetworkid, Message.SenderNetworkId)) {
        ReportError("Message " + std::string(Definition.Trigger) + " from " + Message.SourceAddress + " (sender \"" +
                        PrintableText(Message.SenderNetworkId) + "\") is not from a registered peer and is dropped",
                    std::string(table_.ClassName) + ".Process" + Definition.Name);
        return;
    }
    if (Message.ClientNetworkid != kAll) {
        // Forwarding comes before raising, since a handler may remove the addressed id and Forward
        // needs its node. If that id is not an own one, Forward ends at once, and Raise still gets
        // the id as it came.
        Forward(Definition, Message.Aconnectionid, Message.ClientNetworkid);
        Raise(Message.ClientNetworkid);
        return;
    }
    // The own ids as they were when the message came: a handler may remove ids (a log-off does),
    // so each one is looked up again, and one that is gone is passed over.
    std::vector<std::string> ownIds;
    for (const auto& node : NetworkInfo()) ownIds.push_back(node->Networkid);
    for (const std::string& own : ownIds) {
        if (!NetworkInfo().NetworkInfoById(own)) continue;
        // The addressee is named only where the sender has joined that own id on this connection.
        // With own ids A and B and a sender joined to A alone, Raise gets "A" the first time and
        // an empty text the second.
        const std::string addressee =
            SenderJoined(Message.Aconnectionid, own, Message.SenderNetworkId) ? own : std::string();
        Forward(Definition, Message.Aconnectionid, addressee);
        Raise(addressee);
    }
}

// A peer registered by the application carries its application type; an id learned only from
// the link (an announcement records it without one) is not enough to be believed.
bool TProtocolComponent::IsRegisteredPeer(const std::string& ClientNetworkid, const std::string& SenderNetworkId)
{
    const auto knows = [&](const TZMTNetworkInfo& node) {
        const TZMTApplicationDataInfo* peer = node.ApplicationData.ApplicationDataById(SenderNetworkId);
        return peer && !peer->ApplicationType.empty();
    };
    if (SenderNetworkId.empty()) return false;
    // A message to a known own id is judged by that node's peers alone; for "ALL" or an id not
    // found here, a peer of any node will do. If X is registered with A only, its messages to A
    // and to "ALL" pass, and those to own id B do not.
    if (ClientNetworkid != kAll)
        if (const TZMTNetworkInfo* addressed = NetworkInfo().NetworkInfoById(ClientNetworkid)) return knows(*addressed);
    for (const auto& node : NetworkInfo())
        if (knows(*node)) return true;
    return false;
}

// Asks about this one connection: a join on another does not count. A missing connection or client
// entry means not joined.
bool TProtocolComponent::SenderJoined(int32_t ConnectionId, const std::string& OwnNetworkId,
                                      const std::string& SenderNetworkId)
{
    const TZMTConnectionInfo* connection = Connections().ConnectionById(ConnectionId);
    const TZMTClientConnectionInfo* client =
        connection ? connection->ClientConnections.ClientByNetworkId(OwnNetworkId) : nullptr;
    return client && client->JoinedRemoteHosts.RemoteHostByNetworkId(SenderNetworkId);
}

// Node is set even when no routing is found, and may then be null. A routing that is returned
// implies a Node that is not null, which both callers rely on. Both pointers hold only until
// events may run.
const TZMTMessageRoutingInfo* TProtocolComponent::RoutingOf(const std::string& OwnNetworkId, std::string_view Group,
                                                            const TZMTNetworkInfo*& Node)
{
    Node = NetworkInfo().NetworkInfoById(OwnNetworkId);
    const TZMTapptypeInfo* type = Node ? ApplicationTypes().AppTypeByName(Node->Applicationtype) : nullptr;
    return type ? type->MessageRouting.RoutingByGroup(Group) : nullptr;
}

void TProtocolComponent::Forward(const TDefinitionRow& Definition, int32_t ConnectionId, const std::string& Addressee)
{
    // Every copy goes through Send, which may let events run: the chain from the node down to
    // the route is looked up again before each step, and forwarding ends when any of it is gone.
    TZMTMessageStruc message;
    // Routes are counted by position, because no pointer or iterator into them may be kept across
    // a Send.
    for (int r = 0;; ++r) {
        const TZMTNetworkInfo* node = nullptr;
        const TZMTMessageRoutingInfo* routing = RoutingOf(Addressee, Definition.Group, node);
        const TZMTReceiveRouteInfo* route = routing ? routing->ReceiveRoutes.GetItem(r) : nullptr;
        if (!route) return;
        const TZMTConnectionInfo* sendConnection = Connections().ConnectionByName(route->SendConnectionName);
        const TZMTConnectionInfo* receiveConnection = Connections().ConnectionByName(route->ReceiveConnectionName);
        // A route applies only to messages that came in on the connection it names for receiving;
        // the others are passed over.
        if (!sendConnection || !receiveConnection || receiveConnection->ConnectionID() != ConnectionId) continue;
        const int32_t sendId = sendConnection->ConnectionID();
        const std::vector<std::string>* listed =
            node->OtherApplicationLocations.NetworkIdsOfType(route->ApplicationType);
        // Copied, like the connection's id above, because a handler run during Send may change or
        // free the list being walked.
        const std::vector<std::string> destinations = listed ? *listed : std::vector<std::string>();
        for (const std::string& destination : destinations) {
            TZMTMessageGroupInfo* group = MessageGroupByName(Definition.Group);
            if (!group || !NetworkInfo().NetworkInfoById(Addressee)) return;
            group->FillMessage(Definition.Trigger, message);
            message.ClientNetworkId = destination;
            Send(sendId, Addressee, message);
        }
    }
}

// ---- Sending ----

void TProtocolComponent::SendAlongRoutes(const TDefinitionRow& Definition, const std::string& SenderNetworkId,
                                         const std::string& Clientnetworkid,
                                         const std::function<void(TZMTMessagesCollectionItem&)>& SetParts)
{
    // Send may let events run whose handlers remove own ids: the chain is looked up again after
    // every send, and the walk ends when any of it is gone. Between two sends no handler runs,
    // so the routes that do not apply are passed over on the chain found once.
    // The catalogue's texts live as long as the program: the group is looked up by a view of it.
    const std::string_view group = Definition.Group;
    const std::string trigger = Definition.Trigger;
    TZMTMessageStruc message;
    const TZMTNetworkInfo* node = nullptr;
    // An unknown sender, or a type with no routing for the group, sends nothing and reports
    // nothing.
    const TZMTMessageRoutingInfo* routing = RoutingOf(SenderNetworkId, group, node);
    for (int r = 0; routing; ++r) {
        const TZMTSEndRouteInfo* route = routing->SendRoutes.GetItem(r);
        if (!route) return;
        // The route counts only if the sender's node knows the client under the route's
        // application type. With routes for types X, Y and X and a client known as X alone, the
        // first and third each send a copy.
        if (!node->ApplicationData.ApplicationDataByIdAndType(Clientnetworkid, route->ApplicationType)) continue;
        const TZMTConnectionInfo* connection = Connections().ConnectionByName(route->ConnectionName);
        if (!connection) continue;
        const int32_t connectionId = connection->ConnectionID();
        TZMTMessageGroupInfo* messageGroup = MessageGroups().GroupByName(group);
        if (!messageGroup) return;
        // The caller's values go into the catalogue's own item, not into a copy, so they must be
        // set before FillMessage and again for each route: a handler run by the previous Send may
        // have sent the same trigger with other values.
        if (TZMTMessagesCollectionItem* item = messageGroup->MessageByTrigger(trigger)) SetParts(*item);
        messageGroup->FillMessage(trigger, message);
        message.ClientNetworkId = Clientnetworkid;
        Send(connectionId, SenderNetworkId, message);
        // Renews node and routing together, since Send may have left both pointers dangling. The
        // count r goes on, so routes already served are not sent again; a null routing ends the
        // loop.
        routing = RoutingOf(SenderNetworkId, group, node);
    }
}

} // namespace protocols
