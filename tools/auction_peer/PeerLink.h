#pragma once
// One side that the test peer plays: a clock-system component that listens as a TCP server,
// takes every node that announces itself as a remote buyer, and answers received messages as
// its script says.

#include "tools/auction_peer/PeerScript.h"

#include "protocols/Qlx2VaDoRi.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace platform {
class RegistryStore;
}

namespace auction_peer {

class PeerLink {
public:
    // Role names the side in the log lines ("server", "gateway"); Port 0 lets the system choose.
    PeerLink(std::string Role, std::string OwnNetworkId, protocols::TApplicationTypeIndex OwnType,
             const std::string& Address, uint16_t Port, const PeerScript& Script, std::ostream& LogStream);
    ~PeerLink();
    PeerLink(const PeerLink&) = delete;
    PeerLink& operator=(const PeerLink&) = delete;

    // The port listened on; 0 when listening failed.
    uint16_t ListeningPort() const;

private:
    void Announced(const std::string& PeerNetworkId);
    void Received(const std::string& Trigger, const std::string& SenderNetworkId);
    // Sends a message text (trigger, delimiter, values) along the routes of the own type.
    void SendText(const std::string& Text, const std::string& Destination);
    void Log(const std::string& What, const std::string& Text);

    std::string role_;
    std::string ownId_;
    const PeerScript& script_;
    std::ostream& log_;
    std::unique_ptr<platform::RegistryStore> registry_;
    std::unique_ptr<protocols::TQLX2VaDoRi> component_;
};

} // namespace auction_peer
