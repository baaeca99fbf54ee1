// A connection's announcements to its peers ("_UCI", "_UCO") and its check-alive ticks ("_CA").

#include "messaging/ZMTProtocolSteps.h"
#include "messaging/ZMTUtil.h"
#include "messaging/ZMT_Messagemanager.h"
#include "platform/AddressText.h"
#include "platform/ZMTTimer.h"

#include <exception>
#include <vector>

namespace zmt {
namespace {

using Scope = platform::CallbackGuard::Scope;

// Missed answers after which a check-alive asks about the peer.
constexpr int32_t kMissedBeforeProblem = 3;

void SendAnnouncement(TZMTConnectionInfo& Connection, TZMTMessageManager& Manager, const std::string& Name,
                      const std::string& NetworkId)
{
    const std::string own = Manager.MasterNetworkId;
    internal::SendCommand(Manager, Connection.ConnectionID(), own, Name, NetworkId, own);
}

// The peer is one this node chose: its confirmation and a controller's settings are taken from it.
void MarkAnnounced(TZMTConnectionInfo& Connection, const std::string& NetworkId)
{
    // A send without destination goes to the connection's HostNetworkId.
    const std::string& peer = NetworkId.empty() ? Connection.HostNetworkId : NetworkId;
    if (TZMTRemoteHostInfo* host = Connection.RemoteHosts.RemoteHostByNetworkId(peer)) host->AnnouncedTo = true;
}

std::vector<std::string> PeersToCheck(const TZMTRemoteHostCollection& Hosts)
{
    std::vector<std::string> peers;
    for (const auto& host : Hosts)
        if (host->IsJoined && !host->IsDead) peers.push_back(host->RemoteHostNetworkID);
    return peers;
}

// One peer's turn in a check-alive tick; false once a handler has freed the connection. The
// problem handler and the send may change the hosts, so the peer's host is looked up after each.
bool CheckPeer(TZMTConnectionInfo& Connection, TZMTMessageManager& Manager, const std::string& Peer, const Scope& Alive)
{
    TZMTRemoteHostInfo* host = Connection.RemoteHosts.RemoteHostByNetworkId(Peer);
    if (!host || !host->IsJoined || host->IsDead) return true;
    if (host->MissedCheckAlives == kMissedBeforeProblem) {
        bool tryAgain = false;
        Manager.DoConnectionProblem(Connection.ConnectionID(), Peer, tryAgain);
        if (!Alive.Alive()) return false;
        host = Connection.RemoteHosts.RemoteHostByNetworkId(Peer);
        if (!host) return true;
        if (!tryAgain) {
            host->IsDead = true;
            return true;
        }
    }
    // Counted before the send: an answer that arrives while the send waits clears it.
    internal::CountUp(host->MissedCheckAlives);
    const std::string data =
        internal::JoinFields({Peer, std::to_string(Connection.CheckaliveInterval)}, Manager.MessageDelimiter());
    internal::SendCommand(Manager, Connection.ConnectionID(), Manager.MasterNetworkId, "_CA", Peer, data);
    return Alive.Alive();
}

} // namespace

void TZMTConnectionInfo::SendUCI(const std::string& NetworkId)
{
    TZMTMessageManager* manager = Manager();
    if (!manager) return;
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): a copy, as the sends may free the text
    const std::string peer = NetworkId;
    const auto scope = guard_.Enter();
    internal::ResetPeerSerials(*manager, peer);
    // So that the next message to the peer carries serial 1.
    if (TZMTRemoteHostInfo* host = RemoteHosts.RemoteHostByNetworkId(peer)) host->GlobalSerialnumber = 0;
    SendAnnouncement(*this, *manager, "_UCI", peer);
    if (!scope.Alive()) return;
    MarkAnnounced(*this, peer);
    announced_ = true;
    retryTimer_->SetInterval(ConnectionTimeout);
    retryTimer_->Start();
}

void TZMTConnectionInfo::SendUCIOnConnect(const std::string& NetworkId)
{
    TZMTMessageManager* manager = Manager();
    if (!manager) return;
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): a copy, as the sends may free the text
    const std::string peer = NetworkId;
    const auto scope = guard_.Enter();
    retryTimer_->Stop();
    internal::ResetPeerSerials(*manager, peer);
    SendAnnouncement(*this, *manager, "_UCI", peer);
    if (!scope.Alive()) return;
    MarkAnnounced(*this, peer);
    announced_ = true;
}

bool TZMTConnectionInfo::AnnouncedToAddress(const std::string& Address) const
{
    return announced_ && !NetworkAddress.empty() && SameText(platform::NormalisedAddress(NetworkAddress), Address);
}

void TZMTConnectionInfo::SendUCO(const std::string& NetworkId)
{
    TZMTMessageManager* manager = Manager();
    if (!manager) return;
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): a copy, as the sends may free the text
    const std::string peer = NetworkId;
    internal::ResetPeerSerials(*manager, peer);
    if (TZMTRemoteHostInfo* host = RemoteHosts.RemoteHostByNetworkId(peer)) host->GlobalSerialnumber = 0;
    SendAnnouncement(*this, *manager, "_UCO", peer);
}

void TZMTConnectionInfo::CheckAliveTimer()
{
    TZMTMessageManager* manager = Manager();
    if (!manager) return;
    const auto scope = guard_.Enter();
    try {
        for (const std::string& peer : PeersToCheck(RemoteHosts))
            if (!CheckPeer(*this, *manager, peer, scope)) return;
    } catch (const std::exception& e) {
        if (scope.Alive()) manager->ReportError(e.what(), "TZMTConnectionInfo.CheckAliveTimer");
    }
}

} // namespace zmt
