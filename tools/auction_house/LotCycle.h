#pragma once
// What decides a clock's lots: the house hands it one lot at a time and waits for its result.
// The engine's clock and gateway roles sit behind this; the house only schedules.

#include "tools/auction_house/LotCatalogue.h"

#include <cstdint>
#include <functional>
#include <string>

namespace auction_house {

struct TLotResult {
    // The winner's network id and its buyer text ("code#extra"); empty or "MINPRICE": unsold.
    std::string BuyerCluster;
    std::string BuyerNo;
    int32_t Price = 0;
    // 1 a part, -1 the whole lot.
    int32_t Quantity = 1;

    bool Sold() const { return !BuyerCluster.empty() && BuyerCluster != "MINPRICE"; }
};

class TLotCycle {
public:
    virtual ~TLotCycle() = default;
    // Runs one lot; OnResult follows once, on the event loop, when it is decided. NextLots is the
    // next-lots text to show with it.
    virtual void StartLot(const THouseLot& Lot, const std::string& NextLots) = 0;

    std::function<void(const TLotResult&)> OnResult;
};

} // namespace auction_house
