#pragma once
// A clock's day at the house: its lots one after another, round and round, with a pause between
// two lots. During the pause the buyers see the pause text; a lot begins with its offer and is
// then decided by the lot cycle; a sale goes to every buyer as the clock's agreement. One line
// per lot goes to the output: clock, lot, start price, winner, price.

#include "tools/auction_house/ClockGateway.h"
#include "tools/auction_house/LotCatalogue.h"
#include "tools/auction_house/LotCycle.h"

#include <QTimer>

#include <cstddef>
#include <ostream>
#include <string>

namespace auction_house {

class TClockSchedule {
public:
    TClockSchedule(const THouseClock& Clock, TClockGateway& Gateway, TLotCycle& Cycle, int32_t PauseMs,
                   std::string PauseText, std::ostream& Out);
    TClockSchedule(const TClockSchedule&) = delete;
    TClockSchedule& operator=(const TClockSchedule&) = delete;

    // The first pause, then the first lot.
    void Start();
    // The lot that runs; nullptr during a pause.
    const THouseLot* Running() const { return running_; }

private:
    void BeginPause();
    void StartNextLot();
    void LotEnded(const TLotResult& Result);

    const THouseClock& clock_;
    TClockGateway& gateway_;
    TLotCycle& cycle_;
    std::string pauseText_;
    std::ostream& out_;
    QTimer pause_;
    std::size_t next_ = 0;
    const THouseLot* running_ = nullptr;
};

} // namespace auction_house
