/*
 * Plays one side of the auction house on a protocol component with an in-memory registry. The
 * constructor hooks the component's events first and opens the listening connection last, so no
 * message can arrive before its handler is in place. An announcement makes the node a remote
 * buyer; a message runs its own receive method, then the script's replies go out through SendText.
 * The script and the log stream are held by reference and must outlive the link.
 */
#include "tools/auction_peer/PeerLink.h"

#include "messaging/ZMTTransport.h"
#include "messaging/ZMTUtil.h"
#include "platform/RegistryStore.h"

namespace auction_peer {

using namespace zmt;

namespace {

const char* const kLink = "UnicastGeneral";

const char* DirectionText(TZMTDataDirection direction)
{
    switch (direction) {
    case TZMTDataDirection::ddIn: return "in";
    case TZMTDataDirection::ddOut: return "out";
    case TZMTDataDirection::ddIntern: break;
    }
    // Reached by the internal direction through its break, and by a value outside the enumeration.
    return "intern";
}

} // namespace

PeerLink::PeerLink(std::string Role, std::string OwnNetworkId, protocols::TApplicationTypeIndex OwnType,
                   const std::string& Address, uint16_t Port, const PeerScript& Script, std::ostream& LogStream)
    : role_(std::move(Role)), ownId_(std::move(OwnNetworkId)), script_(Script), log_(LogStream),
      registry_(platform::RegistryStore::InMemory()),
      component_(protocols::CreateLoaded<protocols::TQLX2VaDoRi>(registry_.get()))
{
    component_->LeaveWaitMs = 0;
    const auto logged = [this](TZMTDataDirection direction, const std::string&, int32_t, const std::string& text) {
        Log(DirectionText(direction), text);
    };
    component_->OnProcesseddataLog = logged;
    component_->OnErrorlog = logged;
    component_->OnNewUdpunicastConnection = [this](int32_t, const std::string&, const std::string& peer) {
        Announced(peer);
    };
    // Every definition answers by the script once its own receive method has run.
    for (const auto& group : component_->MessageGroups())
        for (const auto& item : group->Messages) {
            // The capture copies the old handler before the assignment replaces it, so the wrapper
            // calls the original and not itself.
            item->Ontrigger = [this, bound = item->Ontrigger](int32_t id, const std::string& sender,
                                                              const std::string& client, TZMTMessagePartsCollection& parts,
                                                              const std::string& trigger, const std::string& address,
                                                              int32_t port) {
                bound(id, sender, client, parts, trigger, address, port);
                Received(trigger, sender);
            };
        }

    // Only the link is ever opened: the multicast connection has no port.
    component_->Connections().ConnectionByName("MulticastGeneral")->NetworkPort = 0;
    TZMTConnectionInfo& link = *component_->Connections().ConnectionByName(kLink);
    link.ConnectionType = TZMTConnectiontype::ctTCPServer;
    link.NetworkAddress = Address;
    // The port stays 0 while the own id is registered; the real one is set just before the
    // connection is opened.
    link.NetworkPort = 0;
    component_->MasterNetworkId = ownId_;
    component_->AddNetworkId(ownId_, OwnType);
    link.NetworkPort = Port;
    component_->OpenConnection(link.ConnectionID());
    // Stores the port really in use, which differs from Port when that was 0, and is 0 when
    // listening failed.
    link.NetworkPort = ListeningPort();
}

// Defined here because the header only declares RegistryStore, and deleting it through the
// unique_ptr needs the full type.
PeerLink::~PeerLink() = default;

uint16_t PeerLink::ListeningPort() const
{
    const TZMTConnectionInfo* link = component_->Connections().ConnectionByName(kLink);
    // The transport and its TCP server may each be absent, so every step is tested before the next
    // pointer is used.
    const platform::TcpServerLink* port = link && link->Transport() ? link->Transport()->TcpServer() : nullptr;
    return port && port->Listening() ? port->LocalPort() : 0;
}

// The manager has recorded the announcing node by its address; the peer now takes it as a remote
// buyer, so that messages may go to it and its messages are believed.
void PeerLink::Announced(const std::string& PeerNetworkId)
{
    const TZMTNetworkInfo* own = component_->NetworkInfo().NetworkInfoById(ownId_);
    const TZMTApplicationDataInfo* peer = own ? own->ApplicationData.ApplicationDataById(PeerNetworkId) : nullptr;
    if (!peer) return;
    // Copied out of the peer's record, because the next call changes the application data that
    // record belongs to.
    const std::string address = peer->IpAddress;
    component_->SetApplicationData(ownId_, protocols::atInternetBuyer, PeerNetworkId, address, "", 0, 0);
    component_->SetPresence(0, ownId_, protocols::atInternetBuyer, PeerNetworkId);
    Log("intern", PeerNetworkId + " joined from " + address);
}

void PeerLink::Received(const std::string& Trigger, const std::string& SenderNetworkId)
{
    // Without a sender id there is nobody to reply to.
    if (SenderNetworkId.empty()) return;
    for (const std::string& reply : script_.RepliesTo(Trigger, SenderNetworkId)) SendText(reply, SenderNetworkId);
}

// Cuts the trigger off the text, finds the group that knows it, and fills the message parts in
// order from what remains. With ";" as the delimiter, "LI;a;b" gives the trigger LI, then "a" for
// the first part and "b" for the second. Values beyond the last part are dropped, and an unknown
// trigger is logged and not sent.
void PeerLink::SendText(const std::string& Text, const std::string& Destination)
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
    // The row below holds bare character pointers, so this copy and trigger have to live until the
    // send returns.
    const std::string groupName = group->Name();
    const protocols::TDefinitionRow row{groupName.c_str(), "", trigger.c_str(), "", "", {}};
    component_->SendAlongRoutes(row, ownId_, Destination, [&](TZMTMessagesCollectionItem& item) {
        // Cutting tokens eats the text, so each call starts from a fresh copy and a further route
        // gets the same values.
        std::string values = rest;
        for (const auto& part : item.messageparts) {
            std::string value;
            CutFirstToken(values, d, value);
            part->SetAsString(value);
        }
    });
}

void PeerLink::Log(const std::string& What, const std::string& Text)
{
    // Flushes per line, so a program reading the output sees each message at once.
    log_ << role_ << " " << What << " " << PrintableText(Text) << std::endl;
}

} // namespace auction_peer
