/*
 * Keeps the look-ups and the bookkeeping of application types, own nodes, their peers and the
 * remote hosts joined on each connection. SetApplicationData records what is known of a peer, and
 * SetPresence then needs that record: a join or leave of an unrecorded peer does nothing. A
 * presence change updates the list of present peers, then walks the connections that the own
 * node's type activates for the peer's type and joins or leaves on each. Join counts on the remote
 * hosts decide when a multicast group is entered or left and when a unicast peer is greeted or
 * dismissed. Peers are found through indexes that are built on demand and checked against the
 * entries at each hit.
 */
#include "messaging/ZMTTopology.h"

#include "messaging/ZMTConnections.h"
#include "messaging/ZMTTransport.h"
#include "messaging/ZMTUtil.h"
#include "messaging/ZMT_Messagemanager.h"
#include "platform/MonotonicClock.h"

#include <algorithm>
#include <optional>

namespace zmt {
namespace {

// The first item that matches, in collection order; nullptr when none does.
template <class Collection, class Predicate>
auto FirstMatch(const Collection& collection, Predicate matches) -> decltype(collection.GetItem(0))
{
    // The pointer handed out does not own the item; it is good only as long as the collection
    // keeps that item.
    for (const auto& item : collection)
        if (matches(*item)) return item.get();
    return nullptr;
}

// Applied when a serial is tested, not when one is added, so the list may be longer between two
// tests.
constexpr int kDuplicateListLimit = 50;
constexpr int64_t kDuplicateLifetimeMs = 60'000;

} // namespace

// ---- Application types and routing ----

TZMTActiveconnectionInfo* TZMTActiveconnectioncollection::Add()
{
    // The new item has only its default values; the caller fills in the fields through the
    // pointer, while the collection owns it. The other Add methods work the same way.
    return Append(std::make_unique<TZMTActiveconnectionInfo>());
}

TZMTActiveconnectionInfo* TZMTActiveconnectioncollection::ActiveConnectionByName(const std::string& Name) const
{
    return FirstMatch(*this, [&](const TZMTActiveconnectionInfo& a) { return a.connectionName == Name; });
}

TZMTSEndRouteInfo* TZMTSEndRouteCollection::Add() { return Append(std::make_unique<TZMTSEndRouteInfo>()); }

TZMTReceiveRouteInfo* TZMTReceiveRouteCollection::Add() { return Append(std::make_unique<TZMTReceiveRouteInfo>()); }

TZMTMessageRoutingInfo* TZMTMessageRoutingcollection::Add()
{
    return Append(std::make_unique<TZMTMessageRoutingInfo>());
}

TZMTMessageRoutingInfo* TZMTMessageRoutingcollection::RoutingByGroup(std::string_view GroupName) const
{
    return FirstMatch(*this, [&](const TZMTMessageRoutingInfo& r) { return r.MessageGroup == GroupName; });
}

TZMTapptypeInfo* TZMTAppTypeInfoCollection::Add() { return Append(std::make_unique<TZMTapptypeInfo>()); }

TZMTapptypeInfo* TZMTAppTypeInfoCollection::AppTypeByName(const std::string& Name) const
{
    return FirstMatch(*this, [&](const TZMTapptypeInfo& t) { return t.Name == Name; });
}

// ---- Duplicate list ----

void TZmtglobalserialnumberlist::AddReceivedSerial(const TZMTMessageStruc& MsgStruc)
{
    // Test a message with IsDuplicateSerial before adding it here; added first, it would be found
    // as a duplicate of itself. The expiry is fixed now: an entry added at 1000 ms still counts at
    // 61000 and is dropped by a test at 61001.
    entries_.push_back({MsgStruc.GlobalSerialnumber, MsgStruc.MessageSerialnumber,
                        platform::MonotonicMilliseconds() + kDuplicateLifetimeMs});
}

bool TZmtglobalserialnumberlist::IsDuplicateSerial(const TZMTMessageStruc& MsgStruc)
{
    // Entries are appended in time order, so the expired ones are all at the front.
    const int64_t now = platform::MonotonicMilliseconds();
    auto firstKept = entries_.begin();
    // The first condition trims by number, the second by age. With 53 entries and none expired,
    // three are skipped and the newest 50 stay. The end is tested before the entry is read, so an
    // empty or wholly expired list is fine.
    while (entries_.end() - firstKept > kDuplicateListLimit ||
           (firstKept != entries_.end() && firstKept->ExpiryMs < now))
        ++firstKept;
    entries_.erase(entries_.begin(), firstKept);
    // Searched from the newest entry back, and only the global serial decides; the message serial
    // plays no part.
    return std::any_of(entries_.rbegin(), entries_.rend(),
                       [&](const Entry& e) { return e.GlobalSerialnumber == MsgStruc.GlobalSerialnumber; });
}

// ---- Peers of an own node ----

void TZMTApplicationDataInfo::ResetSerials() { lastSerials_.clear(); }

// A connection without a record reads 0, so the caller cannot tell it from a stored 0.
int32_t TZMTApplicationDataInfo::LastSerial(int32_t ConnectionId) const
{
    for (const auto& [id, serial] : lastSerials_)
        if (id == ConnectionId) return serial;
    return 0;
}

// Overwrites the pair of a known connection, so each id has one pair at most and LastSerial finds
// the latest value.
void TZMTApplicationDataInfo::SetLastSerial(int32_t ConnectionId, int32_t Value)
{
    for (auto& [id, serial] : lastSerials_)
        if (id == ConnectionId) {
            serial = Value;
            return;
        }
    lastSerials_.emplace_back(ConnectionId, Value);
}

TZMTApplicationDataInfo* TZMTApplicationDataCollection::Add()
{
    return Append(std::make_unique<TZMTApplicationDataInfo>());
}

namespace {
bool HasId(const TZMTApplicationDataInfo& d, const std::string& NetworkId) { return d.NetworkID == NetworkId; }
// Must agree with IndexFrom, which leaves out entries without an id: otherwise the scan in Find
// could return an entry that the index can never hold, and every such look-up would rebuild the
// indexes.
bool HasNamedIp(const TZMTApplicationDataInfo& d, const std::string& Address)
{
    return d.IpAddress == Address && !d.NetworkID.empty();
}
} // namespace

// The indexes are a mutable cache, which is why const look-ups may fill them. They must be emptied
// first, because IndexFrom does not replace a key that is already there.
void TZMTApplicationDataCollection::BuildIndexes() const
{
    byId_.clear();
    byIp_.clear();
    indexed_ = true;
    IndexFrom(0);
}

// Adds the entries from First on. As try_emplace leaves an existing key alone, the earliest entry
// wins: if entries 0 and 2 share an address, the index keeps 0, the same one a scan from the front
// would find.
void TZMTApplicationDataCollection::IndexFrom(int First) const
{
    for (int i = First; i < Count(); ++i) {
        TZMTApplicationDataInfo* entry = GetItem(i);
        if (entry->NetworkID.empty()) continue;
        byId_.try_emplace(entry->NetworkID, entry);
        byIp_.try_emplace(entry->IpAddress, entry);
    }
    // Find compares this with Count() to see whether entries were added since, and Changed()
    // compares it to see whether some are gone.
    indexedCount_ = Count();
}

TZMTApplicationDataInfo* TZMTApplicationDataCollection::Find(const Index& index, const std::string& Key,
                                                             bool (*Matches)(const TZMTApplicationDataInfo&,
                                                                             const std::string&)) const
{
    // Either all is indexed anew or just the entries added at the end since the last look-up. This
    // must come before the search, since after a removal the old indexes may point to freed
    // entries.
    if (!indexed_)
        BuildIndexes();
    else if (indexedCount_ < Count())
        IndexFrom(indexedCount_);
    // The fields of an entry can change without the index knowing, so a key found here proves
    // nothing until the entry itself is compared.
    if (const auto found = index.find(Key); found != index.end() && Matches(*found->second, Key)) return found->second;
    TZMTApplicationDataInfo* scanned =
        FirstMatch(*this, [&](const TZMTApplicationDataInfo& d) { return Matches(d, Key); });
    // The scan found what the index missed, so the index is out of date; rebuilding makes the next
    // look-up of this key a quick one. A key that no entry has costs a full scan each time.
    if (scanned) BuildIndexes();
    return scanned;
}

TZMTApplicationDataInfo* TZMTApplicationDataCollection::ApplicationDataById(const std::string& NetworkId) const
{
    // Peers known only by address have an empty id; without this test the scan in Find would
    // return the first of them for an empty id.
    if (NetworkId.empty()) return nullptr;
    return Find(byId_, NetworkId, HasId);
}

TZMTApplicationDataInfo*
TZMTApplicationDataCollection::ApplicationDataByIdAndType(const std::string& NetworkId,
                                                          const std::string& ApplicationType) const
{
    // Scans instead of using the id index, which knows only the first entry of an id and would
    // miss a later one with the wanted type.
    return FirstMatch(*this, [&](const TZMTApplicationDataInfo& d) {
        return d.NetworkID == NetworkId && d.ApplicationType == ApplicationType;
    });
}

TZMTApplicationDataInfo* TZMTApplicationDataCollection::ApplicationDataByIp(const std::string& Address) const
{
    return Find(byIp_, Address, HasNamedIp);
}

TZMTApplicationDataInfo* TZMTApplicationDataCollection::ApplicationDataByIpWithoutId(const std::string& Address) const
{
    return FirstMatch(*this,
                      [&](const TZMTApplicationDataInfo& d) { return d.IpAddress == Address && d.NetworkID.empty(); });
}

TZMTAppTypeNetworkInfo* TZMTAppTypeNetworkInfoCollection::Add()
{
    return Append(std::make_unique<TZMTAppTypeNetworkInfo>());
}

TZMTAppTypeNetworkInfo*
TZMTAppTypeNetworkInfoCollection::AppTypeNetworkInfoByType(const std::string& ApplicationType) const
{
    return FirstMatch(*this, [&](const TZMTAppTypeNetworkInfo& e) { return e.ApplicationType == ApplicationType; });
}

const std::vector<std::string>*
TZMTAppTypeNetworkInfoCollection::NetworkIdsOfType(const std::string& ApplicationType) const
{
    const TZMTAppTypeNetworkInfo* entry = AppTypeNetworkInfoByType(ApplicationType);
    // Points into the entry itself, so it shows later joins and leaves. Null means no entry for
    // the type; an entry without peers gives an empty list.
    return entry ? &entry->Networkid : nullptr;
}

// ---- Own nodes ----

TZMTNetworkInfo* TZMTNetworkInfoCollection::Add() { return Append(std::make_unique<TZMTNetworkInfo>()); }

TZMTNetworkInfo* TZMTNetworkInfoCollection::NetworkInfoById(const std::string& NetworkId) const
{
    return FirstMatch(*this, [&](const TZMTNetworkInfo& n) { return n.Networkid == NetworkId; });
}

int TZMTNetworkInfoCollection::IndexOfNetworkId(const std::string& NetworkId) const
{
    return IndexOf(NetworkInfoById(NetworkId));
}

void TZMTNetworkInfoCollection::SetApplicationData(const std::string& OwnNetworkId, const std::string& ApplicationType,
                                                   const std::string& PeerNetworkId, const std::string& IpAddress,
                                                   const std::string& MultiCastAddress, int32_t ID, int32_t LocationId)
{
    TZMTNetworkInfo* node = NetworkInfoById(OwnNetworkId);
    // Peers are kept per own node; for an id that is not an own node nothing is recorded.
    if (!node) return;
    TZMTApplicationDataCollection& peers = node->ApplicationData;
    // A peer known only by its address is recorded once per address, so that a sender that never
    // names itself cannot add an entry with every message.
    TZMTApplicationDataInfo* entry = PeerNetworkId.empty() ? peers.ApplicationDataByIpWithoutId(IpAddress)
                                                           : peers.ApplicationDataById(PeerNetworkId);
    const bool added = !entry;
    if (added) entry = peers.Add();
    entry->ID = ID;
    entry->NetworkID = PeerNetworkId;
    // A message that names no type must not wipe out the type learned before; the other fields
    // take the new values even when these are empty.
    if (!ApplicationType.empty()) entry->ApplicationType = ApplicationType;
    entry->LocationId = LocationId;
    entry->IpAddress = IpAddress;
    entry->MultiCastAddress = MultiCastAddress;
    // A changed entry may now match a key for which the index holds a later one. A new entry needs
    // no such call: it stands at the end and is indexed at the next look-up, with its fields
    // already set.
    if (!added) peers.IdsChanged();
}

// ---- Presence ----

namespace {

// One join or leave of a peer at an own node. Opening a connection, sending and logging may run
// other handlers that change the bookkeeping, so every step looks its items up again by name
// instead of holding on to them, and the texts it works with are its own copies.
class PresenceChange {
public:
    // The texts are taken by value because the caller's strings may belong to entries that a
    // handler frees during the run. The collection must have a manager, as its pointer is
    // dereferenced here.
    PresenceChange(TZMTNetworkInfoCollection& nodes, bool leave, std::string own, std::string type, std::string peer)
            : nodes_(nodes), manager_(*nodes.Manager()), leave_(leave), own_(std::move(own)), type_(std::move(type)),
              peer_(std::move(peer))
    {
    }

    void Run();

private:
    // A copy of the peer's fields that stays valid when the peer's entry is changed or freed.
    struct PeerAddressing {
        std::string networkId;
        std::string ipAddress;
        std::string multicastAddress;
    };

    TZMTApplicationDataInfo* Peer() const;
    const TZMTActiveconnectionInfo* ActiveEntry(int index) const;
    void UpdatePeerList(TZMTNetworkInfo& node, TZMTApplicationDataInfo& peer) const;
    void ApplyTo(const std::string& connectionName);
    std::optional<PeerAddressing> Addressing() const;

    void LeaveMulticast(TZMTConnectionInfo& connection, const PeerAddressing& peer);
    void LeaveUnicast(TZMTConnectionInfo& connection, const PeerAddressing& peer);
    void JoinMulticast(TZMTConnectionInfo& connection, const PeerAddressing& peer);
    void JoinUnicast(TZMTConnectionInfo& connection, const PeerAddressing& peer);

    TZMTClientConnectionInfo& OwnClient(TZMTConnectionInfo& connection) const;
    void ChangeGroup(TZMTConnectionInfo& connection, const std::string& sign, const std::string& logWord,
                     const std::string& group);

    TZMTNetworkInfoCollection& nodes_;
    TZMTMessageManager& manager_;
    const bool leave_;
    const std::string own_;
    // The type of the peer, not of the own node; it selects both the list of present peers and the
    // connections to work on.
    const std::string type_;
    const std::string peer_;
};

// A peer's remote host counts its open joins; a new one starts at 1.
void CountUpHost(TZMTRemoteHostCollection& hosts, const std::string& networkId, const std::string& address,
                 int32_t port)
{
    // A known host keeps its address and port, and only its count grows: a second join makes 2,
    // and then two leaves are needed to bring it to 0.
    if (TZMTRemoteHostInfo* host = hosts.RemoteHostByNetworkId(networkId)) {
        ++host->JoinCount;
        return;
    }
    TZMTRemoteHostInfo* host = hosts.Add();
    host->RemoteHostAddress = address;
    host->RemoteHostNetworkID = networkId;
    host->RemoteHostPort = port;
    host->JoinCount = 1;
}

// True when the last open join of the peer's host is taken back.
bool CountDownHost(TZMTRemoteHostInfo* host) { return host && host->JoinCount > 0 && --host->JoinCount == 0; }

void DeleteHost(TZMTRemoteHostCollection& hosts, const std::string& networkId)
{
    hosts.Remove(hosts.RemoteHostByNetworkId(networkId));
}

TZMTApplicationDataInfo* PresenceChange::Peer() const
{
    TZMTNetworkInfo* node = nodes_.NetworkInfoById(own_);
    return node ? node->ApplicationData.ApplicationDataById(peer_) : nullptr;
}

// Null ends the loop in Run, be it because the index is past the last entry or because the node or
// its type is gone by now.
const TZMTActiveconnectionInfo* PresenceChange::ActiveEntry(int index) const
{
    TZMTNetworkInfo* node = nodes_.NetworkInfoById(own_);
    TZMTapptypeInfo* ownType = node ? manager_.ApplicationTypes().AppTypeByName(node->Applicationtype) : nullptr;
    return ownType ? ownType->ActivateTheseConnections.GetItem(index) : nullptr;
}

std::optional<PresenceChange::PeerAddressing> PresenceChange::Addressing() const
{
    const TZMTApplicationDataInfo* peer = Peer();
    if (!peer) return std::nullopt;
    return PeerAddressing{peer->NetworkID, peer->IpAddress, peer->MultiCastAddress};
}

void PresenceChange::Run()
{
    TZMTNetworkInfo* node = nodes_.NetworkInfoById(own_);
    TZMTApplicationDataInfo* peer = Peer();
    if (!node || !peer) return;
    // The list is updated before any connection is touched, while these two pointers are still
    // fresh; they are not used after this.
    UpdatePeerList(*node, *peer);
    for (int i = 0;; ++i) {
        const TZMTActiveconnectionInfo* active = ActiveEntry(i);
        if (!active) return;
        // The name is copied because ApplyTo may open a connection or send, and a handler may then
        // free the entry that holds the name.
        if (active->ApplicationType == type_) ApplyTo(std::string(active->connectionName));
    }
}

void PresenceChange::UpdatePeerList(TZMTNetworkInfo& node, TZMTApplicationDataInfo& peer) const
{
    TZMTAppTypeNetworkInfo* present = node.OtherApplicationLocations.AppTypeNetworkInfoByType(type_);
    if (!present) return;
    std::vector<std::string>& ids = present->Networkid;
    const auto listed = std::find(ids.begin(), ids.end(), peer.NetworkID);
    // Forgetting the serials at a leave means that a peer that comes back is not measured against
    // those from before it left.
    if (leave_) {
        if (listed != ids.end()) ids.erase(listed);
        peer.ResetSerials();
        peer.lastGlobalSerialnumbers.Clear();
    } else if (listed == ids.end()) {
        // Only a peer not yet listed is added, so a repeated join makes no second entry. The
        // location of the type becomes that of the peer added last.
        ids.push_back(peer.NetworkID);
        present->LocationId = peer.LocationId;
    }
}

void PresenceChange::ApplyTo(const std::string& connectionName)
{
    TZMTConnectionInfo* connection = manager_.Connections().ConnectionByName(connectionName);
    if (!connection) return;
    // Only a join opens the connection, and one with port 0 is not opened here; the bookkeeping
    // below is done in either case.
    if (!leave_ && connection->NetworkPort != 0) {
        try {
            manager_.OpenConnection(connection->ConnectionID());
        } catch (const std::exception&) {
            // Ignored: the peer is recorded all the same.
        }
        // Opening may have run handlers that removed the connection, so the old pointer must not
        // be used any more.
        connection = manager_.Connections().ConnectionByName(connectionName);
        if (!connection) return;
    }
    // Read after the opening, so that it shows the peer as it is now; if the peer is gone, nothing
    // is counted.
    const std::optional<PeerAddressing> peer = Addressing();
    if (!peer) return;
    const bool multicast = connection->ConnectionType == TZMTConnectiontype::ctMultiCast;
    if (leave_)
        multicast ? LeaveMulticast(*connection, *peer) : LeaveUnicast(*connection, *peer);
    else
        multicast ? JoinMulticast(*connection, *peer) : JoinUnicast(*connection, *peer);
}

// The peer's own remote host carries its join count, and the group stays joined while any remote
// host of the connection still has the group's address: so peers may leave in any order.
void PresenceChange::LeaveMulticast(TZMTConnectionInfo& connection, const PeerAddressing& peer)
{
    TZMTClientConnectionInfo* client = connection.ClientConnections.ClientByNetworkId(own_);
    TZMTRemoteHostInfo* host = connection.RemoteHosts.RemoteHostByNetworkId(peer.networkId);
    if (!client || !host || host->JoinCount <= 0) return;
    const bool lastJoin = CountDownHost(host);
    // The host must go before the search below, which would otherwise find this very host and
    // never leave the group. With two peers in one group, the first to leave still finds the
    // other's host and the group stays; the second finds none and leaves it.
    if (lastJoin) connection.RemoteHosts.Remove(host);
    DeleteHost(client->JoinedRemoteHosts, peer.networkId);
    const std::string& group = peer.multicastAddress;
    if (lastJoin && !connection.RemoteHosts.RemoteHostByAddressAndPort(group, connection.NetworkPort))
        ChangeGroup(connection, "-", " LEFT ", group);
}

void PresenceChange::LeaveUnicast(TZMTConnectionInfo& connection, const PeerAddressing& peer)
{
    TZMTClientConnectionInfo* client = connection.ClientConnections.ClientByNetworkId(own_);
    if (!client) return;
    DeleteHost(client->JoinedRemoteHosts, peer.networkId);
    // While joins remain open the peer gets no farewell and its host stays; a host already at 0 or
    // missing stops here too.
    if (!CountDownHost(connection.RemoteHosts.RemoteHostByNetworkId(peer.networkId))) return;
    // Copied because the connection itself may be gone once the farewell is sent.
    const std::string connectionName = connection.Name;
    // The farewell goes out while the peer's host still names its address; sending may change the
    // bookkeeping, so the host is looked up again afterwards.
    connection.SendUCO(peer.networkId);
    if (TZMTConnectionInfo* after = manager_.Connections().ConnectionByName(connectionName))
        DeleteHost(after->RemoteHosts, peer.networkId);
}

void PresenceChange::JoinMulticast(TZMTConnectionInfo& connection, const PeerAddressing& peer)
{
    TZMTClientConnectionInfo& client = OwnClient(connection);
    // Must be asked before the host is counted: afterwards the peer's own host would always be
    // found and the group never joined.
    const bool newGroup =
        !connection.RemoteHosts.RemoteHostByAddressAndPort(peer.multicastAddress, connection.NetworkPort);
    CountUpHost(connection.RemoteHosts, peer.networkId, peer.multicastAddress, connection.NetworkPort);
    CountUpHost(client.JoinedRemoteHosts, peer.networkId, peer.multicastAddress, client.NetworkPort);
    if (newGroup) ChangeGroup(connection, "+", " Joined ", peer.multicastAddress);
}

void PresenceChange::JoinUnicast(TZMTConnectionInfo& connection, const PeerAddressing& peer)
{
    TZMTClientConnectionInfo& client = OwnClient(connection);
    // As with the group, asked before counting. Only the first join of a peer announces this side;
    // further joins just raise the counts.
    const bool newHost = !connection.RemoteHosts.RemoteHostByNetworkId(peer.networkId);
    CountUpHost(connection.RemoteHosts, peer.networkId, peer.ipAddress, connection.NetworkPort);
    CountUpHost(client.JoinedRemoteHosts, peer.networkId, peer.ipAddress, client.NetworkPort);
    // A peer that is one of our own nodes needs no announcement.
    if (newHost && nodes_.IndexOfNetworkId(peer.networkId) == -1) connection.SendUCI(peer.networkId);
}

// Finds the own node's client on this connection, or adds one that carries the node's id and the
// manager's network interface.
TZMTClientConnectionInfo& PresenceChange::OwnClient(TZMTConnectionInfo& connection) const
{
    if (TZMTClientConnectionInfo* client = connection.ClientConnections.ClientByNetworkId(own_)) return *client;
    TZMTClientConnectionInfo* client = connection.ClientConnections.Add();
    client->ClientConnectionID = connection.ClientConnections.NextClientConnectionId();
    client->NetworkID = own_;
    client->Networkaddress = manager_.NetworkInterface();
    return *client;
}

// A group that cannot be joined or left now changes nothing in the bookkeeping; without a
// transport (never opened) there is no group to change either.
void PresenceChange::ChangeGroup(TZMTConnectionInfo& connection, const std::string& sign, const std::string& logWord,
                                 const std::string& group)
{
    TZMTTransport* transport = connection.Transport();
    if (!transport) return;
    // Built before the transport is called, so that the log line does not depend on the connection
    // afterwards.
    const std::string logText = connection.Name + logWord + group;
    try {
        // The leading sign tells the transport whether to join or leave. If this throws, the log
        // line is skipped, so the log shows only changes that went through.
        transport->SetMulticastGroup(sign + group);
        manager_.InternLog(logText);
    } catch (const std::exception&) {
        // Ignored: the bookkeeping goes on.
    }
}

} // namespace

void TZMTNetworkInfoCollection::SetPresence(uint8_t Leave, const std::string& OwnNetworkId,
                                            const std::string& ApplicationType, const std::string& PeerNetworkId)
{
    // Only 1 means leave; any other value, 0 or 2 alike, is taken as a join.
    PresenceChange(*this, Leave == 1, OwnNetworkId, ApplicationType, PeerNetworkId).Run();
}

// ---- Locations and server settings ----

TZMTLocationInfo* TZMTLocationCollection::Add() { return Append(std::make_unique<TZMTLocationInfo>()); }

TZMTLocationInfo* TZMTLocationCollection::LocationByNetworkId(const std::string& NetworkId) const
{
    // Ids are compared through SameText here, whereas the look-ups of nodes and peers use ==.
    return FirstMatch(*this, [&](const TZMTLocationInfo& l) { return SameText(l.LastNetworkid, NetworkId); });
}

TZMTConnectionServerSettingsInfo* TZMTConnectionServerSettingsCollection::Add()
{
    return Append(std::make_unique<TZMTConnectionServerSettingsInfo>());
}

TZMTConnectionServerSettingsInfo*
TZMTConnectionServerSettingsCollection::ServerSettingsByType(const std::string& ApplicationType) const
{
    // A type without settings gives null, not a record with default ports, so the caller has to
    // handle that case.
    return FirstMatch(*this,
                      [&](const TZMTConnectionServerSettingsInfo& s) { return s.ApplicationType == ApplicationType; });
}

} // namespace zmt
