// Clock following and stepping: the status record from "ODS", its change events, the local
// clock's start with the catch-up, its steps and its stop.

#include "engine/EngineParts.h"
#include "engine/UnOmhoogDraaiEngine.h"

#include "platform/MonotonicClock.h"
#include "platform/WholeNumber.h"

#include <algorithm>
#include <chrono>

namespace engine {

using zmt::TZMTMessagePartsCollection;

void TOmhoogDraaiEngine::ReadAuctionParameters(TZMTMessagePartsCollection& Parts)
{
    previous_ = params_;
    TAuctionParameters& p = params_;
    p.Auction = PartText(Parts, "Auction");
    p.LotNumber = PartText(Parts, "LotNumber");
    p.Price = PartInteger(Parts, "Price");
    p.PriceDecimals = PartInteger(Parts, "PriceDecimals");
    p.Currency = PartInteger(Parts, "Currency");
    p.Mode = static_cast<TKlokStatus>(PartInteger(Parts, "Mode"));
    p.Direction = static_cast<TSpinDirection>(PartInteger(Parts, "Direction"));
    p.SalesType = PartText(Parts, "SalesType");
    p.MinPrice = PartInteger(Parts, "MinPrice");
    p.StepSize = PartInteger(Parts, "StepSize");
    p.ClockSpeed = PartInteger(Parts, "ClockSpeed");
    p.SalesTypeInterval = PartInteger(Parts, "SalesTypeInterval");
    p.MinimumIndication = static_cast<TBolIdentificatie>(PartInteger(Parts, "MinimumIndication"));
    p.SnapProtection = PartInteger(Parts, "SnapProtection");
    p.SnapProtectionReceived = p.SnapProtection;
    p.SalesPriceInterval = PartInteger(Parts, "SalesPriceInterval");
    p.BuyerNo = PartText(Parts, "BuyerNo");
    p.BuyerCluster = PartText(Parts, "BuyerCluster");
    p.BuyerDisplayType = PartInteger(Parts, "BuyerDisplayType");
    p.AfnameAantal = platform::WholeNumber<int32_t>(PartText(Parts, "AfnameAantal")).value_or(0);
    p.TimeStamp = platform::WholeNumber<int64_t>(PartText(Parts, "TimeStamp")).value_or(0);
}

// The change events in their fixed order, comparing the new status with the one before.
bool TOmhoogDraaiEngine::RaiseStatusChanges()
{
    const TAuctionParameters& n = params_;
    const TAuctionParameters& o = previous_;
    if (n.Mode != o.Mode && !Raise(OnKlokMode, n.Auction, n.Mode)) return false;
    if (n.SalesType != o.SalesType && !Raise(OnSalesTypeChange, n.Auction, n.SalesType)) return false;
    if (n.ClockSpeed != o.ClockSpeed && !Raise(OnKlokSpeedChange, n.Auction, n.ClockSpeed)) return false;
    if (n.StepSize != o.StepSize && !Raise(OnKlokStepSizeChange, n.Auction, n.StepSize)) return false;
    if (n.Currency != o.Currency && !Raise(OnCurrencyChange, n.Auction, n.Currency)) return false;
    if ((n.Price != o.Price || n.PriceDecimals != o.PriceDecimals) &&
        !Raise(OnPriceChange, n.Auction, n.Price, n.PriceDecimals))
        return false;
    if (o.Mode != ksRunning && n.Mode == ksRunning) {
        blockedForLot_ = false;
        if (!Raise(OnKlokStart, n.Auction, n.LotNumber, n.Price)) return false;
    }
    if (o.Mode != ksStopped && n.Mode == ksStopped && !Raise(OnKlokStop, n.Auction, n.LotNumber, n.Price)) return false;
    if (n.LotNumber != o.LotNumber && !Raise(OnLotChanged, n.Auction, n.LotNumber)) return false;
    if (n.Direction != o.Direction && !Raise(OnDirectionChange, n.Auction, n.LotNumber, n.Direction, n.Price))
        return false;
    if (n.BuyerCluster != o.BuyerCluster && !n.BuyerCluster.empty() &&
        !Raise(OnWinnaar, n.Auction, n.LotNumber, n.BuyerCluster, n.BuyerNo, n.Price, n.AfnameAantal, 0))
        return false;
    if (o.Mode != ksWaitForPress && n.Mode == ksWaitForPress &&
        !Raise(OnWaitForPress, n.Auction, n.LotNumber, static_cast<int32_t>(n.MinimumIndication), n.Price))
        return false;
    return true;
}

void TOmhoogDraaiEngine::ReceiveStatus(TZMTMessagePartsCollection& Parts)
{
    if (!FromLoggedInClock("ODS")) return;
    if (AnswersRequestForRunningLot(Parts)) return;
    // The local clock counts from here: the screen's work on the change events that come first
    // must not put it behind the gateway's.
    statusReceived_ = stepTimer_.Now();
    ReadAuctionParameters(Parts);
    if (params_.Mode == ksRunning) runningFrom_ = PartText(Parts, "SenderID");
    if (!RaiseStatusChanges()) return;
    const auto scope = guard_.Enter();
    if (role_ == TEngineRole::erGateway) {
        const bool taken = GatewayStatus();
        if (!scope.Alive() || !taken) return;
    } else {
        switch (params_.Mode) {
        case ksStopped: StopKlok(true); break;
        case ksRunning:
            if (role_ == TEngineRole::erRemoteBuyer)
                StartKlok(params_.TimeStamp);
            else
                StartHallClock();
            break;
        // A status without a lot, or of a mode the engine does not know, stops a running local
        // clock: it would otherwise go on stepping a lot that is gone.
        default: stepTimer_.SetEnabled(false); break;
        }
        if (!scope.Alive()) return;
        SetHookEnabled(true);
        if (role_ == TEngineRole::erRemoteBuyer && !downwardStartSeen_) return;
        if ((params_.Mode == ksWaitForPress || previous_.Mode == ksWaitForPress) &&
            (!FirePriceChange() || !FireBolIndicatie()))
            return;
    }
    RaiseOmhoogDraaiStatus(Parts);
}

// The gateway answers a lot request with the lot's status in mode 0 and its own clock's stamp,
// so that a newcomer waits for the next start. A lot that started between the request and the
// answer is already followed here: the answer would stop its clock and refuse its presses.
bool TOmhoogDraaiEngine::AnswersRequestForRunningLot(TZMTMessagePartsCollection& Parts) const
{
    return role_ == TEngineRole::erRemoteBuyer && params_.Mode == ksRunning && stepTimer_.Enabled() &&
           PartInteger(Parts, "Mode") == 0 &&
           platform::WholeNumber<int64_t>(PartText(Parts, "TimeStamp")).value_or(0) != 0 &&
           PartText(Parts, "SenderID") == runningFrom_ && PartText(Parts, "Auction") == params_.Auction &&
           PartText(Parts, "LotNumber") == params_.LotNumber;
}

void TOmhoogDraaiEngine::RaiseOmhoogDraaiStatus(TZMTMessagePartsCollection& Parts)
{
    try {
        Raise(OnOmhoogDraaiStatus, PartText(Parts, "SenderID"), PartText(Parts, "MsgIdentification"),
              PartText(Parts, "Auction"), PartText(Parts, "LotNumber"), PartInteger(Parts, "Price"),
              PartInteger(Parts, "PriceDecimals"), PartInteger(Parts, "Currency"), PartInteger(Parts, "Mode"),
              PartInteger(Parts, "Direction"), PartText(Parts, "SalesType"), PartInteger(Parts, "MinPrice"),
              PartInteger(Parts, "StepSize"), PartInteger(Parts, "ClockSpeed"), PartInteger(Parts, "MinimumIndication"),
              PartInteger(Parts, "SalesTypeInterval"), PartInteger(Parts, "SnapProtection"),
              PartInteger(Parts, "SalesPriceInterval"), PartText(Parts, "BuyerNo"), PartText(Parts, "BuyerCluster"));
    } catch (const std::exception&) {
    }
}

void TOmhoogDraaiEngine::StartKlok(int64_t TimeStamp)
{
    // Every running status starts the clock again, its first step Delay ms from now.
    stepTimer_.SetEnabled(false);
    stepTimer_.SetDelay(params_.ClockSpeed);
    blockedForLot_ = false;
    if (params_.Direction == sdDown) downwardStartSeen_ = true;
    if (!downwardStartSeen_) return;
    params_.MsgIdentification = MakeMsgIdentification();
    params_.Mode = ksRunning;
    lastStepTick_ = platform::MonotonicMilliseconds();
    int32_t steps = 0;
    int32_t delay = 0;
    const bool caughtUp =
        compensation_.CatchUp(params_.ClockSpeed, steps, delay, TimeStamp, params_.Price, SmallestStep());
    const std::string text =
        MyBuyerClusterID + "|" + params_.LotNumber + "|" + std::to_string(steps) + "|" + std::to_string(delay);
    const auto scope = guard_.Enter();
    SendGeneralMessage(GatewayClusterID, params_.Auction, text, 0, 1230);
    if (!scope.Alive()) return;
    if (caughtUp) {
        for (int32_t s = 0; s < steps; ++s) {
            KlokStap();
            if (!scope.Alive()) return;
        }
        stepTimer_.SetDelay(delay);
    }
    suppressStepEvents_ = false;
    // A catch-up's delay is reckoned from now; without one the first step is a clock speed after
    // the status came, and never more than one step due at once when the events held the loop
    // for longer.
    if (caughtUp)
        stepTimer_.SetEnabled(true);
    else
        stepTimer_.StartFrom(
            std::max(statusReceived_, stepTimer_.Now() - std::chrono::milliseconds(params_.ClockSpeed)));
}

void TOmhoogDraaiEngine::KlokStap()
{
    if (params_.Mode == ksStopped || params_.Mode == ksWaitForPress) return;
    const auto scope = guard_.Enter();
    // The first step after a catch-up restores the period, counted from the tick's due time so
    // that its lateness does not stay in every step after it.
    if (role_ != TEngineRole::erGateway && stepTimer_.Delay() != params_.ClockSpeed) {
        stepTimer_.SetEnabled(false);
        stepTimer_.SetDelay(params_.ClockSpeed);
        stepTimer_.StartFrom(stepTimer_.CurrentTick().Deadline);
    }
    SendDrukStatus();
    if (!scope.Alive()) return;
    const int32_t step = GetStepSize(params_.Price);
    if (params_.Direction == sdDown) {
        if (!MovePrice(-static_cast<int64_t>(step))) return;
        if (params_.SnapProtection > 0) --params_.SnapProtection;
        const bool wasSnapActive = SnapActive;
        SnapActive = params_.SnapProtection > 0;
        if (params_.SalesType == "D" && wasSnapActive && !SnapActive) koperLijst_->SalesTypeD = true;
        if (params_.Price <= params_.MinPrice) params_.Price = params_.MinPrice;
    } else if (params_.Direction == sdUp) {
        if (denderTimer_.Enabled()) {
            DenderTimerElapsed();
            if (!scope.Alive()) return;
        }
        const int64_t coming = static_cast<int64_t>(params_.Price) + step;
        if (coming < INT32_MIN || coming > INT32_MAX) return StopOnOverflow();
        if (!Raise(OnBeforePriceChange, params_.Auction, static_cast<int32_t>(coming), params_.PriceDecimals)) return;
        if (!MovePrice(step)) return;
        SnapActive = params_.SnapProtection > 0;
    }
    lastStepTick_ = platform::MonotonicMilliseconds();
    params_.MsgIdentification = MakeMsgIdentification();
    if (role_ == TEngineRole::erGateway) return GatewayStep();
    if (params_.Price <= params_.MinPrice) params_.Price = params_.MinPrice;
    if (!suppressStepEvents_ && Raise(OnInternalKlokStap, *this)) FirePriceChange();
}

bool TOmhoogDraaiEngine::MovePrice(int64_t Step)
{
    const int64_t moved = static_cast<int64_t>(params_.Price) + Step;
    if (moved < INT32_MIN || moved > INT32_MAX) {
        StopOnOverflow();
        return false;
    }
    params_.Price = static_cast<int32_t>(moved);
    return true;
}

// The price would leave the 32-bit range: the local clock stops rather than wrap.
void TOmhoogDraaiEngine::StopOnOverflow()
{
    stepTimer_.SetEnabled(false);
    ErrorLine("The local clock of lot " + params_.LotNumber + " stops: its price " + std::to_string(params_.Price) +
                  " cannot take the next step",
              "TOmhoogDraaiEngine.KlokStap");
}

int32_t TOmhoogDraaiEngine::GetStepSize(int32_t Price) const
{
    if (!UseFourchetteDesPrix) return params_.StepSize;
    return bands_.StepAt(Price).value_or(params_.StepSize);
}

int32_t TOmhoogDraaiEngine::SmallestStep() const
{
    const std::optional<int32_t> banded = UseFourchetteDesPrix ? bands_.SmallestStep() : std::nullopt;
    return banded ? std::min(*banded, params_.StepSize) : params_.StepSize;
}

void TOmhoogDraaiEngine::StopKlok(bool Flag)
{
    if (role_ != TEngineRole::erRemoteBuyer) {
        if (role_ == TEngineRole::erGateway) koperLijst_->NoDelay = false;
        stepTimer_.SetEnabled(false);
        waitTimer_.SetEnabled(false);
        params_.Mode = ksStopped;
        if (role_ == TEngineRole::erClock) params_.MinimumIndication = 0;
        // The flag keeps the hall clock quiet when the gateway's own status stopped it.
        if (role_ == TEngineRole::erGateway || !Flag) BroadcastStatus();
        return;
    }
    if (!params_.BuyerNo.empty()) {
        drukStatus_ = afnameAantal_ == -1 ? dsReleasedAll : dsReleased;
        denderTimer_.Stop();
    }
    stepTimer_.SetEnabled(false);
    FirePriceChange();
}

void TOmhoogDraaiEngine::RequestLot()
{
    if (role_ == TEngineRole::erClock) {
        if (LotData == lastLotDataSent_) return;
        lastLotDataSent_ = LotData;
        SendLot(GatewayClusterID, params_.Auction, params_.LotNumber, LotData);
        return;
    }
    if (role_ == TEngineRole::erGateway) return;
    compensation_.ResetCompensation();
    SendLot(GatewayClusterID, params_.Auction, "-1", "");
}

void TOmhoogDraaiEngine::ReceiveBuyerLineCheckAnswer(TZMTMessagePartsCollection& Parts)
{
    if (role_ == TEngineRole::erGateway) return;
    const std::string clusterId = PartText(Parts, "ClusterID", kShortText);
    const std::string buyerId = PartText(Parts, "BuyerID", kShortText);
    const int32_t lastTime = PartInteger(Parts, "LastTime");
    const std::string request = PartText(Parts, "TimeStampRequest");
    const std::string response = PartText(Parts, "TimeStampResponse");
    compensation_.AddLineCheckAnswer(request, response);
    const int64_t halfRoundTrip = std::clamp<int64_t>(compensation_.LastHalfRoundTrip(), INT32_MIN, INT32_MAX);
    Raise(OnOmhoogDraaiBuyerLineCheckAnswer, clusterId, buyerId, lastTime, static_cast<int32_t>(halfRoundTrip), request,
          response);
}

} // namespace engine
