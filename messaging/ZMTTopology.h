#pragma once
// The manager's picture of the clock system: application types and routes, own nodes and their
// peers, locations behind gateways, gateway settings and unicast UDP server settings.

#include "messaging/ZMTCollection.h"
#include "messaging/ZMTTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zmt {

class TZMTMessageManager;

// ---- Application types and routing ----

struct TZMTActiveconnectionInfo {
    std::string connectionName;
    std::string ApplicationType;
};

class TZMTActiveconnectioncollection : public TZMTOwnedCollection<TZMTActiveconnectionInfo> {
public:
    TZMTActiveconnectionInfo* Add();
    TZMTActiveconnectionInfo* ActiveConnectionByName(const std::string& Name) const;
};

struct TZMTSEndRouteInfo {
    std::string ConnectionName;
    std::string ApplicationType;
};

class TZMTSEndRouteCollection : public TZMTOwnedCollection<TZMTSEndRouteInfo> {
public:
    TZMTSEndRouteInfo* Add();
};

struct TZMTReceiveRouteInfo {
    std::string SendConnectionName;
    std::string ApplicationType;
    std::string ReceiveConnectionName;
};

class TZMTReceiveRouteCollection : public TZMTOwnedCollection<TZMTReceiveRouteInfo> {
public:
    TZMTReceiveRouteInfo* Add();
};

struct TZMTMessageRoutingInfo {
    std::string MessageGroup;
    TZMTSEndRouteCollection SendRoutes;
    TZMTReceiveRouteCollection ReceiveRoutes;
};

class TZMTMessageRoutingcollection : public TZMTOwnedCollection<TZMTMessageRoutingInfo> {
public:
    TZMTMessageRoutingInfo* Add();
    TZMTMessageRoutingInfo* RoutingByGroup(std::string_view GroupName) const;
};

struct TZMTapptypeInfo {
    std::string Name;
    TZMTActiveconnectioncollection ActivateTheseConnections;
    TZMTMessageRoutingcollection MessageRouting;
};

class TZMTAppTypeInfoCollection : public TZMTOwnedCollection<TZMTapptypeInfo> {
public:
    TZMTapptypeInfo* Add();
    TZMTapptypeInfo* AppTypeByName(const std::string& Name) const;
};

// ---- Own nodes and their peers ----

// Recently received serials of one sender (duplicate test).
class TZmtglobalserialnumberlist {
public:
    struct Entry {
        int32_t GlobalSerialnumber = 0;
        int32_t MessageSerialnumber = 0;
        int64_t ExpiryMs = 0; // monotonic milliseconds
    };
    void AddReceivedSerial(const TZMTMessageStruc& MsgStruc);
    bool IsDuplicateSerial(const TZMTMessageStruc& MsgStruc);
    void Clear() { entries_.clear(); }
    int Count() const { return static_cast<int>(entries_.size()); }
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

// What is known of one peer under an own node.
class TZMTApplicationDataInfo {
public:
    int32_t ID = 0;
    int32_t LocationId = 0;
    std::string IpAddress;
    std::string NetworkID;
    std::string ApplicationType;
    std::string MultiCastAddress;
    std::string Name;
    TZmtglobalserialnumberlist lastGlobalSerialnumbers;

    void ResetSerials();
    // Last global serial received from this peer on a connection; ids outside the table read 0.
    int32_t LastSerial(int32_t ConnectionId) const;
    void SetLastSerial(int32_t ConnectionId, int32_t Value);

private:
    // Keyed by connection id so that any id is safe, whatever the number of connections.
    std::vector<std::pair<int32_t, int32_t>> lastSerials_;
};

class TZMTApplicationDataCollection : public TZMTOwnedCollection<TZMTApplicationDataInfo> {
public:
    TZMTApplicationDataInfo* Add();
    TZMTApplicationDataInfo* ApplicationDataById(const std::string& NetworkId) const;
    TZMTApplicationDataInfo* ApplicationDataByIdAndType(const std::string& NetworkId,
                                                        const std::string& ApplicationType) const;
    TZMTApplicationDataInfo* ApplicationDataByIp(const std::string& Address) const;
    TZMTApplicationDataInfo* ApplicationDataByIpWithoutId(const std::string& Address) const;
    // To be called after the NetworkID or IpAddress of an entry that was looked up before was
    // set: an earlier entry that now matches wins over the one the indexes hold.
    void IdsChanged() { indexed_ = false; }

protected:
    // An entry gone leaves the indexes to be built again; entries added are indexed on the next
    // look-up, with the fields they have by then.
    void Changed() override
    {
        if (Count() < indexedCount_) indexed_ = false;
    }

private:
    // Every received message looks its sender up by id and by address: through indexes of the
    // first entry of each. The fields are set straight on the entries, so a hit is checked and a
    // miss looks the slow way, rebuilding the indexes when that finds an entry.
    using Index = std::unordered_map<std::string, TZMTApplicationDataInfo*>;
    TZMTApplicationDataInfo* Find(const Index& index, const std::string& Key,
                                  bool (*Matches)(const TZMTApplicationDataInfo&, const std::string&)) const;
    void BuildIndexes() const;
    void IndexFrom(int First) const;

    mutable Index byId_;
    mutable Index byIp_;
    mutable bool indexed_ = false;
    mutable int indexedCount_ = 0;
};

struct TZMTAppTypeNetworkInfo {
    std::string ApplicationType;
    std::vector<std::string> Networkid; // peers of that type that are present
    int32_t LocationId = 0;
};

class TZMTAppTypeNetworkInfoCollection : public TZMTOwnedCollection<TZMTAppTypeNetworkInfo> {
public:
    TZMTAppTypeNetworkInfo* Add();
    TZMTAppTypeNetworkInfo* AppTypeNetworkInfoByType(const std::string& ApplicationType) const;
    // The Networkid list of that type; nullptr when there is no entry.
    const std::vector<std::string>* NetworkIdsOfType(const std::string& ApplicationType) const;
};

class TZMTNetworkInfo {
public:
    std::string Networkid;
    std::string Applicationtype;
    TZMTAppTypeNetworkInfoCollection OtherApplicationLocations;
    TZMTApplicationDataCollection ApplicationData;
};

class TZMTNetworkInfoCollection : public TZMTOwnedCollection<TZMTNetworkInfo> {
public:
    explicit TZMTNetworkInfoCollection(TZMTMessageManager* manager) : manager_(manager) {}

    TZMTNetworkInfo* Add();
    TZMTNetworkInfo* NetworkInfoById(const std::string& NetworkId) const;
    int IndexOfNetworkId(const std::string& NetworkId) const;

    virtual void SetPresence(uint8_t Leave, const std::string& OwnNetworkId, const std::string& ApplicationType,
                             const std::string& PeerNetworkId);
    virtual void SetApplicationData(const std::string& OwnNetworkId, const std::string& ApplicationType,
                                    const std::string& PeerNetworkId, const std::string& IpAddress,
                                    const std::string& MultiCastAddress, int32_t ID, int32_t LocationId);

    TZMTMessageManager* Manager() const { return manager_; }

private:
    TZMTMessageManager* manager_;
};

// ---- Locations reached through a gateway ----

struct TZMTLocationInfo {
    std::string LastNetworkid;
    int32_t LastLocationid = 0;
    std::string FirstNetworkid;
    int32_t FirstLocationid = 0;
};

class TZMTLocationCollection : public TZMTOwnedCollection<TZMTLocationInfo> {
public:
    TZMTLocationInfo* Add();
    TZMTLocationInfo* LocationByNetworkId(const std::string& NetworkId) const;
};

// ---- Gateway and unicast UDP server settings ----

struct TZMTGatewaySettings {
    bool IsGateway = false;
    std::string GatewayNetworkId;
    std::string GatewayAddress;
    int32_t GatewayPort = 0;
    int32_t Gatewayconnectionid = -1;
    bool CanMultiCast = false;
    int32_t Gatewaylocationid = 0;
    int32_t CheckAliveInterval = 0;
};

struct TZMTConnectionServerSettingsInfo {
    std::string ApplicationType;
    bool IsServer = true;
    int32_t MinLocalport = 8000;
    int32_t maxlocalport = 8100;
};

class TZMTConnectionServerSettingsCollection : public TZMTOwnedCollection<TZMTConnectionServerSettingsInfo> {
public:
    TZMTConnectionServerSettingsInfo* Add();
    TZMTConnectionServerSettingsInfo* ServerSettingsByType(const std::string& ApplicationType) const;
};

} // namespace zmt
