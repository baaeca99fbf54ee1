#pragma once
// One link of the scripted mode: every node that announces itself is taken as a remote buyer,
// and every message that arrives from a sender is answered as the script says. A link with an
// engine holds one in the gateway role, which answers the buyers' line checks as a real
// gateway does and lets the link send the engine's group.

#include "tools/auction_house/HouseLink.h"
#include "tools/auction_house/PeerScript.h"

#include "engine/UnOmhoogDraaiEngine.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace auction_house {

class TScriptedLink {
public:
    // As THouseLink's, the peers being remote buyers.
    TScriptedLink(std::string Role, std::string OwnNetworkId, protocols::TApplicationTypeIndex OwnType, bool WithEngine,
                  const std::string& Address, uint16_t Port, std::ostream* MessageLog, std::ostream& ErrorLog);
    TScriptedLink(const TScriptedLink&) = delete;
    TScriptedLink& operator=(const TScriptedLink&) = delete;

    THouseLink& Link() { return link_; }
    const THouseLink& Link() const { return link_; }
    // Read on every message, so that it may change while the link runs.
    PeerScript Script;

private:
    THouseLink link_;
    // The variable the engine finds its manager in: the link's component.
    protocols::TProtocolComponent* component_;
    std::unique_ptr<engine::TOmhoogDraaiEngine> engine_;
};

} // namespace auction_house
