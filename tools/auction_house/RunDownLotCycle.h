#pragma once
// The lot cycle the house runs while it has no engine roles to decide its lots: the buyers are
// shown each lot and its next lots, which then takes as long as its clock would take to run down
// from the start price to the minimum price, and ends unsold at the minimum price.

#include "ClockGateway.h"
#include "LotCycle.h"

#include <QTimer>

namespace auction_house {

class TRunDownLotCycle : public TLotCycle {
public:
    TRunDownLotCycle(int32_t ClockSpeedMs, TClockGateway& Gateway);

    void StartLot(const THouseLot& Lot, const std::string& NextLots) override;

private:
    int32_t clockSpeedMs_;
    TClockGateway& gateway_;
    int32_t minPrice_ = 0;
    QTimer runDown_;
};

} // namespace auction_house
