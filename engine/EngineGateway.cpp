// The gateway's run of a lot: the clock's status by mode, the clock start, the local step with
// its wait for late reports at the minimum price, and the wait-for-press phases.
//
// The wait at the minimum price is a timer rather than a loop that handles pending messages
// inside the step: reports that come meanwhile are stored by their own handlers, and no status
// or tick can start or end a lot under the step's feet.

#include "engine/UnOmhoogDraaiEngine.h"

namespace engine {

void TOmhoogDraaiEngine::BroadcastStatus()
{
    const TAuctionParameters& p = params_;
    const auto send = [&](const std::string& Destination) {
        // The gateway keeps the sales-type interval of the clock to itself.
        SendStatus(Destination, p.MsgIdentification, p.Auction, p.LotNumber, p.Price, p.PriceDecimals, p.Currency,
                   p.Mode, p.Direction, p.SalesType, p.MinPrice, p.StepSize, p.ClockSpeed, p.MinimumIndication,
                   role_ == TEngineRole::erGateway ? 0 : p.SalesTypeInterval, p.SnapProtection, p.SalesPriceInterval,
                   p.BuyerNo, p.BuyerCluster, p.BuyerDisplayType, p.AfnameAantal, "");
    };
    if (role_ != TEngineRole::erGateway) return send(GatewayClusterID);
    const auto scope = guard_.Enter();
    if (KlokLoggedIn) {
        send(clockClusterId_);
        if (!scope.Alive()) return;
    }
    ToEveryBuyer(send);
}

bool TOmhoogDraaiEngine::ToEveryBuyer(const std::function<void(const std::string& KoperID)>& Send)
{
    // The ids first: a send may let events run that change the list.
    std::vector<std::string> ids;
    for (int i = 0; i < koperLijst_->Count(); ++i)
        if (const TkoperInfo* koper = koperLijst_->GetKoper(i); !koper->IsZaal) ids.push_back(koper->KoperID);
    const auto scope = guard_.Enter();
    for (const std::string& id : ids) {
        Send(id);
        if (!scope.Alive()) return false;
    }
    return true;
}

void TOmhoogDraaiEngine::RealTimeRecord(const std::string& ClusterID, const std::string& MsgID, int32_t DrukStatus,
                                        int32_t ReleaseTime, bool InitieleKoop, const std::string& KoperID)
{
    if (LoggingMode)
        SendRealTimeLogging(LoggingCluster, params_.Auction, ClusterID, MsgID, DrukStatus, ReleaseTime, InitieleKoop,
                            KoperID);
}

bool TOmhoogDraaiEngine::GatewayStatus()
{
    TAuctionParameters& p = params_;
    // Whatever the clock says now, a wait for late reports belongs to the status before.
    minPriceWait_.SetEnabled(false);
    switch (p.Mode) {
    case 0:
    case ksStopped:
        CloseLot();
        if (p.Mode == 0) {
            p.BuyerNo.clear();
            p.BuyerCluster.clear();
            p.MinimumIndication = 0;
        }
        waitTimer_.SetEnabled(false);
        stepTimer_.SetEnabled(false);
        BroadcastStatus();
        return true;
    case ksRunning:
        koperLijst_->ClearStappen();
        // A wait phase of the lot before must not tick into this one.
        waitTimer_.SetEnabled(false);
        if (p.ClockSpeed <= 0) return RefuseClockStart();
        lotOpen_ = true;
        GatewayClockStart();
        return true;
    default: BroadcastStatus(); return true;
    }
}

// A clock without a positive speed never steps: its lot would stand at its first step for good.
// Nothing of it goes to the buyers, and the step timer of the lot before stops.
bool TOmhoogDraaiEngine::RefuseClockStart()
{
    CloseLot();
    stepTimer_.SetEnabled(false);
    koperLijst_->NoDelay = false;
    ErrorLine("Lot " + params_.LotNumber + " is not started: a clock speed of " + std::to_string(params_.ClockSpeed) +
                  " ms steps no clock",
              "TOmhoogDraaiEngine.GatewayStatus");
    return false;
}

void TOmhoogDraaiEngine::GatewayClockStart()
{
    TAuctionParameters& p = params_;
    // Restarted, so that a start while running takes the new clock speed at once.
    stepTimer_.SetEnabled(false);
    stepTimer_.SetDelay(p.ClockSpeed);
    koperLijst_->NoDelay = false;
    koperLijst_->SizeStepRing(p.ClockSpeed);
    waitByPress_ = true;
    hallPressing_ = homePressing_ = 0;
    pressingSent_ = false;
    SnapActive = p.SnapProtection > 0;
    koperLijst_->SalesTypeD = p.SalesType == "D" && !SnapActive;
    const auto scope = guard_.Enter();
    RealTimeRecord("%", "", 0, 0, false, "");
    if (!scope.Alive()) return;
    if (p.Direction == sdDown) koperLijst_->ResetKopers();
    if (!scope.Alive()) return;
    p.Mode = ksRunning;
    if (p.Direction == sdDown) {
        p.MsgIdentification = MakeMsgIdentification();
        koperLijst_->NewStap(p.MsgIdentification);
    }
    BroadcastStatus();
    if (!scope.Alive()) return;
    KlokStap();
    if (!scope.Alive()) return;
    // The first step may already have reached the minimum price or decided the lot.
    if (p.Mode == ksRunning && !minPriceWait_.Enabled() && !waitTimer_.Enabled()) stepTimer_.SetEnabled(true);
}

void TOmhoogDraaiEngine::GatewayStep()
{
    koperLijst_->NewStap(params_.MsgIdentification);
    if (params_.Price > params_.MinPrice) {
        const auto scope = guard_.Enter();
        RealTimeRecord("@", params_.MsgIdentification, 0, 0, false, "");
        if (scope.Alive()) FinishGatewayStep();
        return;
    }
    stepTimer_.SetEnabled(false);
    if (BadQualityTime() <= 0) return MinPriceWaitEnded();
    minPriceWait_.SetDelay(BadQualityTime());
    minPriceWait_.SetEnabled(true);
}

void TOmhoogDraaiEngine::MinPriceWaitEnded()
{
    TAuctionParameters& p = params_;
    // A press opened a wait phase meanwhile.
    if (waitTimer_.Enabled()) return;
    const auto scope = guard_.Enter();
    if (p.Price > p.MinPrice || p.Mode == ksStopped) {
        RealTimeRecord("@", p.MsgIdentification, 0, 0, false, "");
        if (scope.Alive()) FinishGatewayStep();
        return;
    }
    if (!lotOpen_) return;
    if (p.Price <= 0) {
        CloseLot();
        p.Mode = ksStopped;
        p.BuyerCluster = p.BuyerNo = "MINPRICE";
        StopKlok(false);
        if (scope.Alive()) koperLijst_->ClearStappen();
        return;
    }
    p.Price = p.MinPrice;
    StopKlok(false);
    if (!scope.Alive()) return;
    koperLijst_->ClearStappen();
    koperLijst_->NewStap(p.MsgIdentification);
    waitTimer_.SetDelay(p.SalesPriceInterval);
    waitByPress_ = false;
    savedStepKey_ = p.MsgIdentification;
    EnterWaitForPress();
}

void TOmhoogDraaiEngine::FinishGatewayStep()
{
    const auto scope = guard_.Enter();
    if (!suppressStepEvents_ && Raise(OnInternalKlokStap, *this)) FirePriceChange();
    if (!scope.Alive()) return;
    if (params_.Direction == sdDown && params_.SalesType == "D" && !SnapActive)
        DownwardCheck();
    else if (params_.Direction == sdUp)
        UpwardCheck();
}

void TOmhoogDraaiEngine::EnterWaitForPress()
{
    stepTimer_.SetEnabled(false);
    waitTimer_.SetEnabled(false);
    koperLijst_->NoDelay = true;
    params_.Direction = sdNone;
    params_.MinimumIndication = 1;
    params_.Mode = ksWaitForPress;
    const auto scope = guard_.Enter();
    BroadcastStatus();
    if (scope.Alive()) waitTimer_.SetEnabled(true);
}

void TOmhoogDraaiEngine::WaitForPressTimer()
{
    waitTimer_.SetEnabled(false);
    if (role_ != TEngineRole::erGateway || !lotOpen_) return;
    // Reports of the step that waits are measured from the end of this ball.
    koperLijst_->StampHuidigeStap();
    TAuctionParameters& p = params_;
    const auto scope = guard_.Enter();
    // Counting may mark a buyer late, which the owner hears of.
    const auto pressers = [&] { return koperLijst_->AantalDrukkendeKopersNu(); };
    switch (p.MinimumIndication) {
    case 0: p.MinimumIndication = 1; break;
    case 1: p.MinimumIndication = 2; break;
    case 2:
        p.MinimumIndication = 3;
        if (pressers() > 1 && scope.Alive()) StartUpwardRun();
        break;
    default: {
        const int count = pressers();
        if (!scope.Alive()) return;
        if (count > 1 && (p.SalesType != "D" || SnapActive)) {
            StartUpwardRun();
        } else {
            p.MinimumIndication = 0;
            p.Mode = ksStopped;
            DetermineWinner();
        }
        break;
    }
    }
    if (!scope.Alive() || p.Mode != ksWaitForPress || p.MinimumIndication < 1 || p.MinimumIndication > 3) return;
    BroadcastStatus();
    if (scope.Alive()) waitTimer_.SetEnabled(true);
}

void TOmhoogDraaiEngine::StartUpwardRun()
{
    params_.MinimumIndication = 0;
    params_.Direction = sdUp;
    koperLijst_->WaitForPress = true;
    GatewayClockStart();
}

} // namespace engine
