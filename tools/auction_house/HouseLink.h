#pragma once
// One link of the house: a clock-system component that listens as a TCP server on a loopback
// address under its own network id and type, takes the nodes that announce themselves as peers of
// one type when it admits them, and logs what goes in and out. It opens no datagram socket, and
// its listening socket is guarded (see TGuardedServer): no configuration command is taken there.

#include "tools/auction_house/GuardedServer.h"
#include "tools/auction_house/HouseTime.h"

#include "protocols/Qlx2VaDoRi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace platform {
class RegistryStore;
}

namespace auction_house {

class THouseLink {
public:
    // Role names the link in the log lines ("server", "clock 1 gateway"); Port 0 lets the system
    // choose.
    // MessageLog (may be null) gets every message in and out; ErrorLog gets the errors. Time (the
    // link's own wall clock when null) and Limits guard the listening socket.
    THouseLink(std::string Role, std::string OwnNetworkId, protocols::TApplicationTypeIndex OwnType,
               protocols::TApplicationTypeIndex PeerType, const std::string& Address, uint16_t Port,
               std::ostream* MessageLog, std::ostream& ErrorLog, THouseTime* Time = nullptr,
               const TLinkLimits& Limits = {});
    ~THouseLink();
    THouseLink(const THouseLink&) = delete;
    THouseLink& operator=(const THouseLink&) = delete;

    protocols::TQLX2VaDoRi& Component() { return *component_; }
    const std::string& OwnId() const { return ownId_; }
    const std::string& Role() const { return role_; }
    const std::string& Address() const { return address_; }
    // The port listened on; 0 when listening failed.
    uint16_t ListeningPort() const;

    // Whether a node that announces itself becomes a peer; unset, every node does.
    std::function<bool(const std::string& PeerNetworkId)> Admits;
    // Before a message's own receive method runs, which may answer with the same definition and
    // so refill its parts; the sender is empty when the manager knows none.
    std::function<void(const std::string& Trigger, const std::string& SenderNetworkId,
                       const zmt::TZMTMessagePartsCollection& Parts)>
        OnArrived;
    // Whether a message of a watched group is believed, by the connection it came on and its
    // sender; unset, every one is. One that is not is dropped with an error-log line.
    std::function<bool(int32_t ConnectionId, const std::string& SenderNetworkId)> Believes;
    // After a message's own receive method (and its event) has run: its trigger and sender.
    std::function<void(const std::string& Trigger, const std::string& SenderNetworkId)> OnReceived;
    // The messages of a group defined on the component after the link was made (an engine's)
    // reach OnArrived and OnReceived once watched; the catalogue's groups are from the start.
    void Watch(zmt::TZMTMessageGroupInfo& Group);

    // Records a peer of the link's peer type at an address, so that its messages are believed
    // and messages may go to it; Forget undoes it.
    void RegisterPeer(const std::string& PeerNetworkId, const std::string& Address);
    void ForgetPeer(const std::string& PeerNetworkId);

    // The address a peer is known at; empty when it is none.
    std::string PeerAddress(const std::string& PeerNetworkId) const;
    // Whether the peer's link is up: it announced itself and its socket is still there.
    bool Linked(const std::string& PeerNetworkId) const;
    // The peers known at an address. A psOvuce frame names no sender: the manager finds it by
    // address alone, so the first peer at an address speaks for every node there.
    std::vector<std::string> PeersAt(const std::string& Address) const;
    // Before a frame from an accepted socket reaches the manager, with its name and unescaped
    // text; false drops it. And after a socket has gone.
    std::function<bool(int Socket, const std::string& Name, const std::string& Text)> OnFrame;
    std::function<void(int Socket)> OnSocketGone;
    // After a node that announced itself became a peer.
    std::function<void(const std::string& PeerNetworkId, const std::string& Address)> OnJoined;

    // Sends a message text (trigger, delimiter, values) along the routes of the own type.
    void SendText(const std::string& Text, const std::string& Destination);
    // Sends a message text on one accepted socket, whoever the manager takes its node for.
    void SendTextOn(int Socket, const std::string& Text);
    // The listening socket's guard; null while the link does not listen.
    TGuardedServer* Guard() const { return guard_; }
    THouseTime& Time() { return *time_; }
    // Takes the network id that a socket announced off it, so that nothing goes to the node there.
    void Disown(int Socket);
    void Log(const std::string& What, const std::string& Text);

private:
    void Announced(const std::string& PeerNetworkId);
    std::unique_ptr<zmt::TZMTTransport> MakeTransport(const zmt::TZMTConnectionInfo& Connection);
    void LogError(const std::string& Line);
    const zmt::TZMTConnectionInfo& Link() const;

    std::string role_;
    std::string ownId_;
    std::string address_;
    protocols::TApplicationTypeIndex peerType_;
    std::ostream* messageLog_;
    std::ostream& errorLog_;
    std::unique_ptr<THouseTime> ownTime_;
    THouseTime* time_;
    TLinkLimits limits_;
    TGuardedServer* guard_ = nullptr;
    std::unique_ptr<platform::RegistryStore> registry_;
    std::unique_ptr<protocols::TQLX2VaDoRi> component_;
};

} // namespace auction_house
