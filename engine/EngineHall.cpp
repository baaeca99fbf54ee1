// The hall clock: the lot it starts, its local clock on the gateway's status, the hall buyers'
// press count and its report at every step.

#include "engine/UnOmhoogDraaiEngine.h"

#include "platform/MonotonicClock.h"

namespace engine {

void TOmhoogDraaiEngine::StartLot(const TAuctionParameters& Lot, const std::string& LotText)
{
    if (role_ != TEngineRole::erClock) return;
    const TKlokStatus before = params_.Mode;
    params_ = Lot;
    if (params_.Auction.empty()) params_.Auction = auction_;
    params_.Mode = ksRunning;
    params_.Direction = sdDown;
    params_.MinimumIndication = 0;
    params_.BuyerNo.clear();
    params_.BuyerCluster.clear();
    params_.TimeStamp = 0;
    LotData = LotText;
    const auto scope = guard_.Enter();
    RequestLot();
    if (!scope.Alive()) return;
    BroadcastStatus();
    // The clock runs once the gateway's status says so, and its events come from that status.
    if (scope.Alive()) params_.Mode = before;
}

void TOmhoogDraaiEngine::StartHallClock()
{
    stepTimer_.SetDelay(params_.ClockSpeed);
    // The key of the step that starts: the first report must name it, not the last lot's step.
    params_.MsgIdentification = MakeMsgIdentification();
    lastStepTick_ = platform::MonotonicMilliseconds();
    stepTimer_.SetEnabled(true);
}

void TOmhoogDraaiEngine::SendHallReport()
{
    SendBevestigingZaal(GatewayClusterID, params_.Auction, params_.Price, drukStatusZaalKopers_, hallReleaseTime_,
                        params_.MsgIdentification, KoperIDZaal);
}

void TOmhoogDraaiEngine::SetDrukStatusZaalKopers(int32_t Value)
{
    const TAuctionParameters& p = params_;
    const int32_t old = drukStatusZaalKopers_;
    const bool released = (Value == 0 && old > 0) || (Value == 1 && old > 1);
    hallReleaseTime_ = released ? MsSinceStep() : 0;
    // A release that counts its time is reported with the count before it.
    if (hallReleaseTime_ == 0 || (Value == 0 && (p.SalesType == "DM" || (p.SalesType == "D" && SnapActive))))
        drukStatusZaalKopers_ = Value;
    if (Value == old) return;
    if (p.Direction == sdDown && stepTimer_.Enabled() && Value > 0) stepTimer_.SetEnabled(false);
    if (p.Mode != ksStopped) {
        const auto scope = guard_.Enter();
        SendHallReport();
        if (!scope.Alive()) return;
    }
    drukStatusZaalKopers_ = Value;
    hallReleaseTime_ = 0;
}

} // namespace engine
