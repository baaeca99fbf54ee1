#pragma once
// What the protocol components share: the configuration and catalogue built from their table,
// the own network ids and their peers, and the steps of the typed receive and send methods.

#include "messaging/ZMT_Messagemanager.h"
#include "protocols/ProtocolTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace protocols {

// What a receive method was handed with a received message.
struct TReceivedMessage {
    int32_t Aconnectionid;
    const std::string& SenderNetworkId;
    const std::string& ClientNetworkid;
    const std::string& SourceAddress;
};

class TProtocolComponent : public zmt::TZMTMessageManager {
public:
    // The table outlives the component: the generated ones are static data.
    TProtocolComponent(const TComponentTable& table, platform::RegistryStore* registry);

    // ---- Published properties ----
    // Stored for the application; nothing here reads it.
    int32_t ApplicationVersion = 0;
    const std::vector<std::string>& MessageWrongApplicationVersion() const { return messageWrongApplicationVersion_; }
    void SetMessageWrongApplicationVersion(const std::vector<std::string>& Value);
    zmt::TZMTUserlevelLogEvent OnUserlevelLog;

    // Builds the connections, application types and catalogue from the table (discarding what
    // was there), then binds every definition to its receive method.
    virtual void Loaded();
    virtual void InitialiseEvents() = 0;
    // Opens the connections that the node's application type activates.
    virtual void ActivateConnections(const zmt::TZMTNetworkInfo& Node);
    // Closes every connection, then forgets the own network ids.
    virtual void RemoveAllNetworkIds();
    // Every definition's user-level log: relayed to OnUserlevelLog, secrets masked.
    void DoUserLevelLog(const std::string& Ipaddress, zmt::TZMTDataDirection Direction, const std::string& logmsg);

    // The application type at that position of the table; empty outside it.
    std::string AppTypeName(int Index) const;

    // Whether the sender is a peer that the application registered, with its type, under the
    // addressed own node (or, for "ALL" or an id that is no own node, under any own node). A
    // psOvuce frame names no sender: the manager finds it by the source address, and an unknown
    // address leaves it empty. Handlers of groups outside the catalogue should ask the same.
    bool IsRegisteredPeer(const std::string& ClientNetworkid, const std::string& SenderNetworkId);

    // ---- Steps of the generated receive and send methods ----
    // Raises the event once for a single destination, once per own node for "ALL" (Raise gets
    // the addressee), and forwards along the receive routes of the addressed node. Nothing while
    // there is no own node; a sender that is no registered peer is dropped and reported.
    void DeliverReceived(const TDefinitionRow& Definition, const TReceivedMessage& Message,
                         const std::function<void(const std::string& Addressee)>& Raise);
    // Sends one copy per send route of the sender's type for the group whose destination type
    // has Clientnetworkid registered under the sender's node; SetParts fills the definition.
    void SendAlongRoutes(const TDefinitionRow& Definition, const std::string& SenderNetworkId,
                         const std::string& Clientnetworkid,
                         const std::function<void(zmt::TZMTMessagesCollectionItem&)>& SetParts);

protected:
    // What the owner's data module stores for a component: ";" as delimiter, the psOvuce layout,
    // no packing, no user-level log, no gateway, location 0, and the given version.
    void ApplyStoredSettings(int32_t Version);
    void AddNetworkIdOfType(const std::string& NetworkId, const std::string& TypeName);

private:
    void BuildConnections();
    void BuildApplicationTypes();
    void BuildCatalogue();
    bool SenderJoined(int32_t ConnectionId, const std::string& OwnNetworkId, const std::string& SenderNetworkId);
    void Forward(const TDefinitionRow& Definition, int32_t ConnectionId, const std::string& Addressee);
    // The routing entry for the group of the own node's type; nullptr when any of the three is missing.
    const zmt::TZMTMessageRoutingInfo* RoutingOf(const std::string& OwnNetworkId, std::string_view Group,
                                                 const zmt::TZMTNetworkInfo*& Node);

    const TComponentTable& table_;
    std::vector<std::string> messageWrongApplicationVersion_;
};

// The typed face of a component: its application types by their enumeration.
template <class AppTypeIndex>
class TTypedProtocolComponent : public TProtocolComponent {
public:
    using TProtocolComponent::TProtocolComponent;

    // Makes NetworkId an own network id of that type and opens the connections the type activates.
    void AddNetworkId(const std::string& NetworkId, AppTypeIndex AppType)
    {
        AddNetworkIdOfType(NetworkId, AppTypeName(AppType));
    }
    // Records or updates a peer under an own network id.
    virtual void SetApplicationData(const std::string& OwnNetworkId, AppTypeIndex AppType,
                                    const std::string& PeerNetworkId, const std::string& IpAddress,
                                    const std::string& MultiCastAddress, int32_t ID, int32_t PeerLocationId)
    {
        NetworkInfo().SetApplicationData(OwnNetworkId, AppTypeName(AppType), PeerNetworkId, IpAddress, MultiCastAddress,
                                         ID, PeerLocationId);
    }
    // A peer joins (Leave 0) or leaves (Leave 1) an own network id.
    virtual void SetPresence(uint8_t Leave, const std::string& OwnNetworkId, AppTypeIndex AppType,
                             const std::string& PeerNetworkId)
    {
        NetworkInfo().SetPresence(Leave, OwnNetworkId, AppTypeName(AppType), PeerNetworkId);
    }
};

// Construction, the stored properties and loading, in this order, as the owner of a component
// needs it; Component::ApplyStoredProperties sets what the owner stores for it.
template <class Component>
std::unique_ptr<Component> CreateLoaded(platform::RegistryStore* registry = nullptr)
{
    auto component = std::make_unique<Component>(registry);
    component->ApplyStoredProperties();
    component->Loaded();
    return component;
}

} // namespace protocols
