#pragma once
// A clock's lots decided by the engine's own roles: a hall clock engine starts each lot and the
// gateway engine of the clock's gateway runs it, collects the buyers' presses and chooses the
// winner, which comes back to the hall clock.
//
// The hall clock listens on a loopback address of its own and the gateway links to it: a frame
// names no sender and the gateway finds one by address, so the clock must not share the buyers'
// address. Its messages are believed only on that link.

#include "tools/auction_house/ClockGateway.h"
#include "tools/auction_house/HouseLink.h"
#include "tools/auction_house/LotCycle.h"

#include "engine/UnOmhoogDraaiEngine.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace auction_house {

class TEngineLotCycle : public TLotCycle {
public:
    // Address: where the hall clock listens. Seed: the draws among equal buyers, when given.
    // Throws std::runtime_error when the hall clock cannot listen.
    TEngineLotCycle(const THouseClock& Clock, TClockGateway& Gateway, const std::string& Address,
                    std::optional<uint32_t> Seed, std::ostream* MessageLog, std::ostream& ErrorLog);

    void StartLot(const THouseLot& Lot, const std::string& NextLots) override;

    engine::TOmhoogDraaiEngine& HallClock() { return engine_; }

private:
    void LinkGateway();

    const THouseClock& clock_;
    TClockGateway& gateway_;
    std::string clockId_;
    THouseLink link_;
    // The variable the engine finds its manager in: the link's component.
    protocols::TProtocolComponent* component_;
    engine::TOmhoogDraaiEngine engine_;
};

// The loopback address of the hall clock of a clock number.
std::string HallClockAddress(int32_t ClockId);

} // namespace auction_house
