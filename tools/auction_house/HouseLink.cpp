/*
 * Runs one listening link of the house on top of the messaging component. A frame passes the
 * guarded server's screen first; the message it becomes then goes through the wrapper that Watch
 * puts round its handler, where the owner may refuse or observe it. Announcing nodes take a
 * separate path that can make them peers. Sending goes either by the component's routes or
 * straight to one socket. The owner's hooks are tested at each call, so they may be set after
 * construction, and an unset one refuses nothing.
 */
#include "tools/auction_house/HouseLink.h"

#include "messaging/ZMTTransport.h"
#include "messaging/ZMTUtil.h"
#include "messaging/frame/ControlBytes.h"
#include "platform/RegistryStore.h"

namespace auction_house {

using namespace zmt;

namespace {

const char* const kLink = "UnicastGeneral";

// Commands that set up a node's connections and message settings: a link of the house never
// needs them, and taken from anyone they would open sockets or change what the house answers.
bool IsConfigurationCommand(const std::string& Name)
{
    for (const char* command : {"_CPI", "_CMI", "_ACI", "_ACC", "_ACO", "_GCI", "_GCO"})
        if (Name == command) return true;
    return false;
}

const char* DirectionText(TZMTDataDirection direction)
{
    switch (direction) {
    case TZMTDataDirection::ddIn: return "in";
    case TZMTDataDirection::ddOut: return "out";
    case TZMTDataDirection::ddIntern: break;
    }
    return "intern";
}

} // namespace

// Without a Time the link makes and owns one, so time_ is set either way. The callbacks below
// capture this, so the link has to stay at its address while the component lives.
THouseLink::THouseLink(std::string Role, std::string OwnNetworkId, protocols::TApplicationTypeIndex OwnType,
                       protocols::TApplicationTypeIndex PeerType, const std::string& Address, uint16_t Port,
                       std::ostream* MessageLog, std::ostream& ErrorLog, THouseTime* Time, const TLinkLimits& Limits)
        : role_(std::move(Role)), ownId_(std::move(OwnNetworkId)), address_(Address), peerType_(PeerType),
          messageLog_(MessageLog), errorLog_(ErrorLog), ownTime_(Time ? nullptr : std::make_unique<THouseTime>()),
          time_(Time ? Time : ownTime_.get()), limits_(Limits), registry_(platform::RegistryStore::InMemory()),
          component_(protocols::CreateLoaded<protocols::TQLX2VaDoRi>(registry_.get()))
{
    component_->LeaveWaitMs = 0;
    // Has to be set before the connection opens, because MakeTransport is what creates guard_ and
    // its screening.
    component_->TransportFactory = [this](const TZMTConnectionInfo& connection) { return MakeTransport(connection); };
    component_->OnProcesseddataLog = [this](TZMTDataDirection direction, const std::string&, int32_t,
                                            const std::string& text) { Log(DirectionText(direction), text); };
    component_->OnErrorlog = [this](TZMTDataDirection direction, const std::string&, int32_t, const std::string& text) {
        // Log makes its text printable itself, LogError does not, so the component's text is
        // converted here.
        LogError(role_ + " " + DirectionText(direction) + " " + PrintableText(text));
    };
    component_->OnNewUdpunicastConnection = [this](int32_t, const std::string&, const std::string& peer) {
        Announced(peer);
    };
    // Done before the socket opens, so that the first message to arrive already meets the wrapped
    // handlers.
    for (const auto& group : component_->MessageGroups()) Watch(*group);

    // Only the link is ever opened: the multicast connection has no port.
    component_->Connections().ConnectionByName("MulticastGeneral")->NetworkPort = 0;
    TZMTConnectionInfo& link = *component_->Connections().ConnectionByName(kLink);
    link.ConnectionType = TZMTConnectiontype::ctTCPServer;
    link.NetworkAddress = Address;
    // The port stays 0 while the connection is set up and the network id added; the wanted port is
    // filled in just before the open.
    link.NetworkPort = 0;
    component_->MasterNetworkId = ownId_;
    component_->AddNetworkId(ownId_, OwnType);
    link.NetworkPort = Port;
    component_->OpenConnection(link.ConnectionID());
    // Replaces the port asked for with the one really bound, or with 0 when the socket does not
    // listen.
    link.NetworkPort = ListeningPort();
}

THouseLink::~THouseLink() = default;

// The house listens only where its options say, all of it on loopback: a connection of a datagram
// kind gets no socket, so no command can make the house bind one on every interface.
std::unique_ptr<TZMTTransport> THouseLink::MakeTransport(const TZMTConnectionInfo& Connection)
{
    if (Connection.ConnectionType == TZMTConnectiontype::ctTCPClient)
        return std::make_unique<TZMTTransport>(Connection.ConnectionType);
    // A set guard_ means the link already has its listening socket, so a second TCP server is
    // refused as well. The caller still gets a transport object, not null.
    if (Connection.ConnectionType != TZMTConnectiontype::ctTCPServer || guard_) {
        LogError(role_ + " opens no socket for the connection " + Connection.Name);
        return std::make_unique<TZMTTransport>();
    }
    auto server = std::make_unique<TGuardedServer>(role_, *time_, limits_, errorLog_);
    // The plain pointer is taken before ownership moves into the transport at the end. From here
    // on guard_ is valid only as long as that transport keeps the server.
    guard_ = server.get();
    guard_->Screen = [this](int socket, const std::string& name, const std::string& text) {
        // Tested before the owner's OnFrame, so an owner cannot let these commands through. The
        // log line is charged to the sending socket's budget.
        if (IsConfigurationCommand(name)) {
            guard_->LogFor(socket, role_ + " " + guard_->PeerText(socket) + ": " + name +
                                       " not taken from a link of the house");
            return false;
        }
        return !OnFrame || OnFrame(socket, name, text);
    };
    guard_->OnInputHeld = [this](int socket) {
        Log("intern", guard_->PeerText(socket) + " read no further until its answers have left");
    };
    guard_->OnGone = [this](int socket) {
        if (OnSocketGone) OnSocketGone(socket);
    };
    return std::make_unique<TZMTTransport>(std::unique_ptr<platform::TcpServerLink>(std::move(server)));
}

// An error raised while a frame is being handled counts against the socket that sent it. Outside a
// frame Current() is 0, the house's own, and before the server exists the line goes straight to
// the log.
void THouseLink::LogError(const std::string& Line)
{
    if (guard_)
        guard_->LogFor(guard_->Current(), Line);
    else
        errorLog_ << Line << std::endl;
}

void THouseLink::Watch(TZMTMessageGroupInfo& Group)
{
    for (const auto& item : Group.Messages) {
        // The capture copies the present handler before the assignment replaces it, so the wrapper
        // can still call it. Calling Watch twice on a group would nest the wrappers and run the
        // hooks twice for each message.
        item->Ontrigger = [this, bound = item->Ontrigger](int32_t id, const std::string& sender,
                                                          const std::string& client, TZMTMessagePartsCollection& parts,
                                                          const std::string& trigger, const std::string& address,
                                                          int32_t port) {
            // Comes before all the rest, so a disbelieved message reaches neither the component's
            // handler nor the owner's other hooks.
            if (Believes && !Believes(id, sender)) {
                // NOLINTNEXTLINE(performance-inefficient-string-concatenation): once per dropped message, in no loop
                LogError(role_ + " in " + trigger + " from " + sender + " on a link that is not its own: dropped");
                return;
            }
            // OnArrived sees the parts before the component acts on them.
            if (OnArrived) OnArrived(trigger, sender, parts);
            if (bound) bound(id, sender, client, parts, trigger, address, port);
            // Runs after the component's handler, so the owner meets the state that handler has
            // left. A message without a sender is not reported.
            if (OnReceived && !sender.empty()) OnReceived(trigger, sender);
        };
    }
}

const TZMTConnectionInfo& THouseLink::Link() const { return *component_->Connections().ConnectionByName(kLink); }

uint16_t THouseLink::ListeningPort() const
{
    const TZMTConnectionInfo& link = Link();
    const platform::TcpServerLink* port = link.Transport() ? link.Transport()->TcpServer() : nullptr;
    // Gives 0 when there is no transport, when the transport has no TCP server and when the server
    // is not listening, so callers need only one test.
    return port && port->Listening() ? port->LocalPort() : 0;
}

void THouseLink::RegisterPeer(const std::string& PeerNetworkId, const std::string& Address)
{
    // The peer's record is written first and its presence set second; ForgetPeer works in the
    // opposite order.
    component_->SetApplicationData(ownId_, peerType_, PeerNetworkId, Address, "", 0, 0);
    component_->SetPresence(0, ownId_, peerType_, PeerNetworkId);
}

void THouseLink::ForgetPeer(const std::string& PeerNetworkId)
{
    component_->SetPresence(1, ownId_, peerType_, PeerNetworkId);
    // Looked up only after the presence has changed, so the pointer cannot be left stale by that
    // call. A peer without a record skips the removal.
    TZMTNetworkInfo* own = component_->NetworkInfo().NetworkInfoById(ownId_);
    if (TZMTApplicationDataInfo* peer = own ? own->ApplicationData.ApplicationDataById(PeerNetworkId) : nullptr)
        own->ApplicationData.Remove(peer);
}

std::string THouseLink::PeerAddress(const std::string& PeerNetworkId) const
{
    const TZMTNetworkInfo* own = component_->NetworkInfo().NetworkInfoById(ownId_);
    const TZMTApplicationDataInfo* peer = own ? own->ApplicationData.ApplicationDataById(PeerNetworkId) : nullptr;
    // An empty result stands both for an unknown peer and for one recorded without an address.
    return peer ? peer->IpAddress : std::string();
}

bool THouseLink::Linked(const std::string& PeerNetworkId) const
{
    // Asks the link's remote hosts, not the peer records, so a peer entered through RegisterPeer
    // can have an address here and still not be linked.
    return Link().RemoteHosts.RemoteHostByNetworkId(PeerNetworkId) != nullptr;
}

std::vector<std::string> THouseLink::PeersAt(const std::string& Address) const
{
    // Several nodes may share one address, so the result is a list, empty when none matches.
    // Addresses are compared as text.
    std::vector<std::string> peers;
    if (const TZMTNetworkInfo* own = component_->NetworkInfo().NetworkInfoById(ownId_))
        for (const auto& peer : own->ApplicationData)
            if (peer->IpAddress == Address) peers.push_back(peer->NetworkID);
    return peers;
}

// The manager has recorded the announcing node; the link now takes it as a peer, so that messages
// may go to it and its messages are believed, when it admits the node.
void THouseLink::Announced(const std::string& PeerNetworkId)
{
    // A second node from an address already known is recorded only as the link's remote host.
    const TZMTNetworkInfo* own = component_->NetworkInfo().NetworkInfoById(ownId_);
    const TZMTApplicationDataInfo* peer = own ? own->ApplicationData.ApplicationDataById(PeerNetworkId) : nullptr;
    const TZMTRemoteHostInfo* host = Link().RemoteHosts.RemoteHostByNetworkId(PeerNetworkId);
    if (!peer && !host) return;
    // The recorded address wins. Without a record host cannot be null, because the return above
    // has ruled that out.
    const std::string address = peer ? peer->IpAddress : host->RemoteHostAddress;
    // A peer that the owner registered as another type (the hall clock of a gateway) keeps it.
    if (peer && !peer->ApplicationType.empty() && peer->ApplicationType != component_->AppTypeName(peerType_)) {
        // Such a peer is neither put to Admits nor reported through OnJoined.
        Log("intern", PeerNetworkId + " linked at " + address);
        return;
    }
    if (Admits && !Admits(PeerNetworkId)) {
        Log("intern", PeerNetworkId + " from " + address + " is not admitted");
        return;
    }
    // Registering comes before OnJoined, so the owner can send to the node from within that hook.
    // A node already recorded with the link's peer type passes through here again when it is
    // announced again, so OnJoined has to bear repeated calls.
    RegisterPeer(PeerNetworkId, address);
    Log("intern", PeerNetworkId + " joined from " + address);
    if (OnJoined) OnJoined(PeerNetworkId, address);
}

// Text is a trigger followed by its values, parted by the component's delimiter. An unknown
// trigger leaves only a line in the message log, and the caller is not told.
void THouseLink::SendText(const std::string& Text, const std::string& Destination)
{
    const std::string& d = component_->MessageDelimiter();
    std::string rest = Text;
    std::string trigger;
    CutFirstToken(rest, d, trigger);
    TZMTMessageGroupInfo* group = component_->MessageGroups().GroupByTrigger(trigger);
    if (!group) {
        Log("intern", "no message with the trigger " + trigger + " in the catalogue");
        return;
    }
    // Kept in a local so that the pointer from c_str() below stays valid throughout the send.
    const std::string groupName = group->Name();
    const protocols::TDefinitionRow row{groupName.c_str(), "", trigger.c_str(), "", "", {}};
    component_->SendAlongRoutes(row, ownId_, Destination, [&](TZMTMessagesCollectionItem& item) {
        // Each call cuts up its own copy, so every item filled starts again at the first value.
        // Values go to the parts by position: the second value to the second part, and values
        // beyond the last part are left out.
        std::string values = rest;
        for (const auto& part : item.messageparts) {
            std::string value;
            CutFirstToken(values, d, value);
            part->SetAsString(value);
        }
    });
}

// Bypasses the routes and the catalogue: whatever follows the trigger travels as the frame's data,
// neither split into parts nor checked against a message definition. Before the server exists it
// does nothing.
void THouseLink::SendTextOn(int Socket, const std::string& Text)
{
    if (!guard_) return;
    TZMTMessageStruc message;
    message.ConnectionId = Link().ConnectionID();
    std::string rest = Text;
    CutFirstToken(rest, component_->MessageDelimiter(), message.MessageName);
    message.Data = rest;
    std::string frame;
    component_->BuildSendString(message, frame);
    // The line end is added here, after the frame has been built. A failed send is logged through
    // LogError and so counts against the socket whose frame is being handled, which need not be
    // Socket.
    const platform::SendResult sent = guard_->Send(Socket, frame + frame::LineEnd);
    if (!sent)
        LogError(role_ + " out " + message.MessageName + " to " + guard_->PeerText(Socket) +
                 " not sent: " + sent.errorText);
    else
        Log("out", Text);
}

// Puts a name made of the connection's address and port in place of its network id, so the socket
// no longer stands under the node's id. Port 5001 gives the address followed by _5001. A socket
// that is not among the link's clients is ignored.
void THouseLink::Disown(int Socket)
{
    if (TZMTClientConnectionInfo* client =
            component_->Connections().ConnectionByName(kLink)->TcpClients.ClientByConnectionId(Socket))
        client->NetworkID = client->Networkaddress + "_" + std::to_string(client->NetworkPort);
}

void THouseLink::Log(const std::string& What, const std::string& Text)
{
    // Without a message log the text is dropped. Each line is flushed at once.
    if (messageLog_) *messageLog_ << role_ << " " << What << " " << PrintableText(Text) << std::endl;
}

} // namespace auction_house
