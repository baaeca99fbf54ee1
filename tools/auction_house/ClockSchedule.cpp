#include "tools/auction_house/ClockSchedule.h"

namespace auction_house {

TClockSchedule::TClockSchedule(const THouseClock& Clock, TClockGateway& Gateway, TLotCycle& Cycle, int32_t PauseMs,
                               std::string PauseText, std::ostream& Out)
        : clock_(Clock), gateway_(Gateway), cycle_(Cycle), pauseText_(std::move(PauseText)), out_(Out)
{
    pause_.setSingleShot(true);
    pause_.setInterval(PauseMs);
    QObject::connect(&pause_, &QTimer::timeout, [this] { StartNextLot(); });
    cycle_.OnResult = [this](const TLotResult& Result) { LotEnded(Result); };
}

void TClockSchedule::Start() { BeginPause(); }

void TClockSchedule::BeginPause()
{
    running_ = nullptr;
    if (!pauseText_.empty()) gateway_.SendPause(pauseText_);
    pause_.start();
}

void TClockSchedule::StartNextLot()
{
    const std::size_t index = next_;
    // With three lots the index runs 0, 1, 2, 0. The clock needs at least one lot, as the
    // remainder by zero is undefined.
    next_ = (next_ + 1) % clock_.Lots.size();
    running_ = &clock_.Lots[index];
    // The pause text goes once the lot is there.
    if (!pauseText_.empty()) gateway_.SendPause("");
    gateway_.SendOffer(*running_);
    cycle_.StartLot(*running_, clock_.NextLotsText(index));
}

void TClockSchedule::LotEnded(const TLotResult& Result)
{
    // A result that comes during a pause, such as a second one for the same lot, is dropped.
    if (!running_) return;
    const THouseLot& lot = *running_;
    out_ << "clock " << clock_.ClockId << " lot " << lot.LotNumber << " start " << clock_.PriceText(lot.StartPrice)
         << " winner " << (Result.Sold() ? Result.BuyerNo : std::string("none")) << " price "
         << (Result.Sold() ? clock_.PriceText(Result.Price) : std::string("-")) << std::endl;
    if (Result.Sold()) gateway_.SendAgreement(Result);
    BeginPause();
}

} // namespace auction_house
