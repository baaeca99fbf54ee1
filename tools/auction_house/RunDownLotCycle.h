#pragma once
// The lot cycle the house runs while it has no engine roles to decide its lots: each lot takes
// as long as its clock would take to run down from the start price to the minimum price, and
// ends unsold at the minimum price.

#include "LotCycle.h"

#include <QTimer>

namespace auction_house {

class TRunDownLotCycle : public TLotCycle {
public:
    explicit TRunDownLotCycle(int32_t ClockSpeedMs);

    void StartLot(const THouseLot& Lot, const std::string& NextLots) override;

private:
    int32_t clockSpeedMs_;
    int32_t minPrice_ = 0;
    QTimer runDown_;
};

} // namespace auction_house
