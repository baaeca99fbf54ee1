#pragma once
// One link of the house: a clock-system component that listens as a TCP server on a loopback
// address under its own network id and type, takes the nodes that announce themselves as peers of
// one type when it admits them, and logs what goes in and out.

#include "protocols/Qlx2VaDoRi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace platform {
class RegistryStore;
}

namespace auction_house {

// The socket a message came from.
struct TSource {
    std::string Address;
    int32_t Port = 0;
    bool operator==(const TSource&) const = default;
};

class THouseLink {
public:
    // Role names the link in the log lines ("server", "gateway 1"); Port 0 lets the system choose.
    // MessageLog (may be null) gets every message in and out; ErrorLog gets the errors.
    THouseLink(std::string Role, std::string OwnNetworkId, protocols::TApplicationTypeIndex OwnType,
               protocols::TApplicationTypeIndex PeerType, const std::string& Address, uint16_t Port,
               std::ostream* MessageLog, std::ostream& ErrorLog);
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
    // After a message's own receive method (and its event) has run: its trigger and sender.
    std::function<void(const std::string& Trigger, const std::string& SenderNetworkId)> OnReceived;

    // Records a peer of the link's peer type at an address, so that its messages are believed
    // and messages may go to it; Forget undoes it.
    void RegisterPeer(const std::string& PeerNetworkId, const std::string& Address);
    void ForgetPeer(const std::string& PeerNetworkId);

    // While an event of a received message runs: the socket it came from, and the network id
    // that announced itself on that socket (empty when none did). A psOvuce frame names no
    // sender, and the manager finds one by address alone: two buyers on one host share it.
    const TSource& CurrentSource() const { return current_; }
    std::string CurrentSourceId() const;
    // Whether a socket from that address and port is still connected.
    bool Connected(const TSource& Source) const;

    // Sends a message text (trigger, delimiter, values) along the routes of the own type.
    void SendText(const std::string& Text, const std::string& Destination);
    void Log(const std::string& What, const std::string& Text);

private:
    void Announced(const std::string& PeerNetworkId);
    const zmt::TZMTConnectionInfo& Link() const;

    std::string role_;
    std::string ownId_;
    std::string address_;
    protocols::TApplicationTypeIndex peerType_;
    std::ostream* messageLog_;
    std::ostream& errorLog_;
    TSource current_;
    std::unique_ptr<platform::RegistryStore> registry_;
    std::unique_ptr<protocols::TQLX2VaDoRi> component_;
};

} // namespace auction_house
