/*
 * Shows a lot to the buyers and lets a one-shot timer stand in for the bidding, reporting the lot
 * unsold when it fires.
 */
#include "RunDownLotCycle.h"

#include <algorithm>
#include <limits>

namespace auction_house {

TRunDownLotCycle::TRunDownLotCycle(int32_t ClockSpeedMs, TClockGateway& Gateway)
    : clockSpeedMs_(ClockSpeedMs), gateway_(Gateway)
{
    runDown_.setSingleShot(true);
    QObject::connect(&runDown_, &QTimer::timeout, [this] {
        if (OnResult) OnResult({"MINPRICE", "MINPRICE", minPrice_, 1});
    });
}

void TRunDownLotCycle::StartLot(const THouseLot& Lot, const std::string& NextLots)
{
    gateway_.SendLot(Lot, NextLots);
    minPrice_ = Lot.MinPrice;
    // Counts both end prices: 1500 down to 200 by 10 is 131 steps, or 13100 ms at 100 ms a step.
    const int64_t steps = (static_cast<int64_t>(Lot.StartPrice) - Lot.MinPrice) / Lot.StepSize + 1;
    runDown_.start(static_cast<int>(std::min<int64_t>(steps * clockSpeedMs_, std::numeric_limits<int>::max())));
}

} // namespace auction_house
