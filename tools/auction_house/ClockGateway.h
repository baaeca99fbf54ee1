#pragma once
// A clock's gateway link: the buyers that logged in at the server follow the clock here. It
// believes only those buyers, answers their line checks, and carries the clock's own messages
// (pauses, offers, agreements) to each of them; the gateway engine it holds runs the lots with
// the buyers of its list, the buyers admitted here.

#include "tools/auction_house/HouseLink.h"
#include "tools/auction_house/LotCatalogue.h"
#include "tools/auction_house/LotCycle.h"

#include "engine/UnOmhoogDraaiEngine.h"

#include <functional>
#include <map>
#include <string>

namespace auction_house {

class TClockGateway {
public:
    // The link is the clock's, with the clock's cluster id as its own id.
    TClockGateway(const THouseClock& Clock, THouseLink& Link);
    TClockGateway(const TClockGateway&) = delete;
    TClockGateway& operator=(const TClockGateway&) = delete;

    const THouseClock& Clock() const { return clock_; }
    THouseLink& Link() { return link_; }
    // The engine in the gateway role on the link, with a send route of its group to the buyers.
    engine::TOmhoogDraaiEngine& Engine() { return engine_; }

    // A buyer logged in at the server from an address; it may now follow the clock and buy.
    void AdmitBuyer(const std::string& NetworkId, const std::string& Address);
    // A buyer logged out: its messages are no longer believed.
    void DismissBuyer(const std::string& NetworkId);
    bool Admitted(const std::string& NetworkId) const { return buyers_.count(NetworkId) > 0; }

    void SendPause(const std::string& Text);
    void SendOffer(const THouseLot& Lot);
    void SendAgreement(const TLotResult& Result);

private:
    void ForEachBuyer(const std::function<void(const std::string& NetworkId)>& Send);

    const THouseClock& clock_;
    THouseLink& link_;
    // The variable the engine finds its manager in: the link's component.
    protocols::TProtocolComponent* component_;
    engine::TOmhoogDraaiEngine engine_;
    // Buyer network id to the address it logged in from.
    std::map<std::string, std::string> buyers_;
};

} // namespace auction_house
