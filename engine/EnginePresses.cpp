// The buyer's presses: the press handler behind the buy key, the debounced release and the
// per-step press report. A new press goes out from inside the key event, on the same call, under
// the step key current at that moment.

#include "engine/UnOmhoogDraaiEngine.h"

#include "platform/MonotonicClock.h"

#include <algorithm>

namespace engine {

namespace {

bool IsRelease(int32_t State) { return State == dsReleased || State == dsReleasedAll; }

} // namespace

int32_t TOmhoogDraaiEngine::MsSinceStep() const
{
    return static_cast<int32_t>(std::clamp<int64_t>(platform::MonotonicMilliseconds() - lastStepTick_, 0, INT32_MAX));
}

void TOmhoogDraaiEngine::SendPress(int32_t ButtonPress, const std::string& BuyerID, int32_t ReleaseTime,
                                   bool InitieleKoop, int32_t TotalBuyers)
{
    SendBevestiging(GatewayClusterID, params_.Auction, BuyerID, ButtonPress, params_.Price, ReleaseTime,
                    params_.MsgIdentification, InitieleKoop, TotalBuyers);
}

void TOmhoogDraaiEngine::DrukKnopChanged(uint16_t, TDrukKnopState State)
{
    TAuctionParameters& p = params_;
    if (p.Mode != ksRunning && p.Mode != ksWaitForPress) {
        drukStatus_ = dsReleased;
        Raise(OnDrukKnopStatus, dsReleased, p.Price, 0);
        return;
    }
    const TDrukKnopState old = drukStatus_;
    afnameAantal_ = QuantityOf(State);
    drukStatus_ = State;
    const bool newPress = (IsPress(State) && IsRelease(old)) || aantalGedrukt_ != previousAantalGedrukt_;
    if (newPress) {
        int32_t releaseTime = 0;
        if (p.SalesType == "D" && !SnapActive) {
            // The first press decides in this sales type: the key rests until the next status.
            releaseTime = MsSinceStep();
            SetHookEnabled(false);
            suppressStepEvents_ = true;
        } else if (p.Direction == sdDown) {
            suppressStepEvents_ = true;
        }
        const auto scope = guard_.Enter();
        if ((p.Direction == sdDown && p.Mode == ksRunning) || p.Mode == ksWaitForPress) {
            SendPress(State, koperID_, releaseTime, true, std::max(aantalGedrukt_, 1));
            if (!scope.Alive()) return;
        }
        Raise(OnDrukKnopStatus, State, p.Price, releaseTime);
        return;
    }
    if (IsPress(old) && IsRelease(State) && (p.SalesType == "DM" || (p.SalesType == "D" && SnapActive)))
        denderTimer_.Start();
}

void TOmhoogDraaiEngine::DenderTimerElapsed()
{
    denderTimer_.Stop();
    if (IsPress(drukStatus_)) return;
    const int32_t releaseTime = MsSinceStep();
    // Outside a wait for a press the release goes out as a press of the current step, its
    // release time telling how long into the step the key was held.
    const int32_t button = params_.Mode == ksWaitForPress ? drukStatus_
                           : afnameAantal_ == -1          ? dspressedAll
                                                          : dsPressed;
    const auto scope = guard_.Enter();
    SendPress(button, koperID_, releaseTime, false, aantalGedrukt_);
    if (!scope.Alive()) return;
    Raise(OnDrukKnopStatus, drukStatus_, params_.Price, releaseTime);
}

void TOmhoogDraaiEngine::SendDrukStatus()
{
    if (role_ == TEngineRole::erClock) return SendHallReport();
    if (role_ != TEngineRole::erRemoteBuyer) return;
    int32_t state = drukStatus_;
    if (denderTimer_.Enabled()) state = afnameAantal_ == -1 ? dspressedAll : dsPressed;
    const auto scope = guard_.Enter();
    if (blockedForLot_) {
        SendPress(dsReleased, "", 0, false, aantalGedrukt_);
        if (scope.Alive()) SetBadDrukStatus(true);
        return;
    }
    SendPress(state, IsPress(state) ? koperID_ : std::string(), 0, false, std::max(aantalGedrukt_, 1));
    if (scope.Alive()) SetBadDrukStatus(false);
}

void TOmhoogDraaiEngine::SetAantalGedrukt(int32_t Count)
{
    previousAantalGedrukt_ = aantalGedrukt_;
    aantalGedrukt_ = Count;
    DrukKnopChanged(32, Count > 0 ? dsPressed : dsReleased);
}

} // namespace engine
