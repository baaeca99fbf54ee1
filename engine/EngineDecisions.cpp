// The gateway's decisions on a lot: a first press, a step the buyer list decided, the checks of
// every downward and upward step, the winner at the end of a wait and the pressing counts.
// Each decision closes the lot, so that nothing that comes after it decides it again.

#include "engine/UnOmhoogDraaiEngine.h"

namespace engine {

// GatewayStatus opens the lot again on a running status. The wait for late reports ends too, as it
// could otherwise run out on a lot already decided.
void TOmhoogDraaiEngine::CloseLot()
{
    lotOpen_ = false;
    minPriceWait_.SetEnabled(false);
}

void TOmhoogDraaiEngine::SellTo(const TKoperStapStatus& Result, bool Stop)
{
    params_.Price = Result.Prijs;
    const auto scope = guard_.Enter();
    if (!FirePriceChange()) return;
    TakeBuyer(Result);
    if (Stop)
        StopKlok(false);
    else
        BroadcastStatus();
    if (!scope.Alive()) return;
    koperLijst_->ResetKopers();
    if (scope.Alive()) koperLijst_->ClearStappen();
}

// A buyer no longer in the list leaves BuyerNo empty while BuyerCluster still names it. A press
// state of dspressedAll gives quantity -1, dsPressed gives 1.
void TOmhoogDraaiEngine::TakeBuyer(const TKoperStapStatus& Result)
{
    params_.BuyerCluster = Result.ActieveKoper;
    const TkoperInfo* koper = koperLijst_->FindKoper(Result.ActieveKoper);
    params_.BuyerNo = koper ? koper->BuyerID() : std::string();
    params_.AfnameAantal = QuantityOf(Result.ButtonPress);
}

int TOmhoogDraaiEngine::LatestDecidedStep(int From)
{
    const int size = koperLijst_->RingSize();
    const auto scope = guard_.Enter();
    for (int index = From == 0 ? size - 1 : From - 1; index != From; index = index == 0 ? size - 1 : index - 1) {
        if (!koperLijst_->IsStapGeldig(index)) return -1;
        if (!koperLijst_->IsStapCompleet(index)) continue;
        const int pressers = koperLijst_->AantalDrukkendeKopers(index);
        if (!scope.Alive()) return -1;
        if (pressers > 0) return index;
    }
    return -1;
}

// For DM, and for D under snap protection, a press does not sell: it takes the price back to that
// of the press and opens a wait phase. Otherwise a press during a wait phase, or while the clock
// stands still, goes straight to DetermineWinner.
void TOmhoogDraaiEngine::OnFirstPress(TkoperInfo& Koper)
{
    if (role_ != TEngineRole::erGateway || !lotOpen_) return;
    TAuctionParameters& p = params_;
    if (p.SalesType == "DM" || (p.SalesType == "D" && SnapActive)) {
        if (p.Direction == sdUp) return;
        stepTimer_.SetEnabled(false);
        p.Price = Koper.Prijs;
        // The step the press came at: the ring keeps only that one, and the gateway's own key
        // is a step ahead of the buyers' clocks.
        if (waitByPress_) savedStepKey_ = Koper.MsgIdentification;
        waitTimer_.SetDelay(p.SalesTypeInterval);
        waitByPress_ = true;
        return EnterWaitForPress();
    }
    if (p.Mode == ksWaitForPress) {
        waitTimer_.SetEnabled(false);
    } else if (stepTimer_.Enabled()) {
        // While the clock steps, the press is left to the step decisions and to the check after
        // each step.
        return;
    }
    p.MinimumIndication = 0;
    p.Mode = ksStopped;
    DetermineWinner();
}

void TOmhoogDraaiEngine::OnStepDecided(int Index, int32_t Prijs)
{
    if (role_ != TEngineRole::erGateway || !lotOpen_) return;
    if (koperLijst_->WaitForPress) {
        stepTimer_.SetEnabled(false);
        params_.Price = Prijs;
        const auto scope = guard_.Enter();
        StopKlok(false);
        if (!scope.Alive()) return;
        koperLijst_->SetHuidigeStap(Index);
        DetermineWinner();
    } else if (koperLijst_->SalesTypeD) {
        stepTimer_.SetEnabled(false);
        DecideAtStep(Index);
    }
}

void TOmhoogDraaiEngine::DecideAtStep(int Index)
{
    if (!lotOpen_ || !koperLijst_->IsStapGeldig(Index) || !koperLijst_->IsStapCompleet(Index)) return;
    const auto scope = guard_.Enter();
    const int pressers = koperLijst_->AantalDrukkendeKopers(Index);
    if (!scope.Alive() || pressers <= 0) return;
    TKoperStapStatus result;
    koperLijst_->GetWinnaarEersteStap(Index, result);
    if (!scope.Alive()) return;
    CloseLot();
    SellTo(result, true);
}

void TOmhoogDraaiEngine::UpwardCheck()
{
    if (!lotOpen_ || koperLijst_->Count() == 0) return;
    const auto scope = guard_.Enter();
    const int step = LatestDecidedStep(koperLijst_->HuidigeStap());
    if (step < 0) return;
    const int pressers = koperLijst_->AantalDrukkendeKopers(step);
    if (!scope.Alive()) return;
    ReportPressingCounts(step, pressers);
    if (!scope.Alive() || pressers != 1) return;
    CloseLot();
    StopKlok(false);
    if (!scope.Alive()) return;
    TKoperStapStatus result;
    koperLijst_->GetWinnaarMeerdereKopers(step, result);
    if (!scope.Alive()) return;
    // The clock is stopped already: the status goes out once more, with the buyer.
    if (!result.ActieveKoper.empty()) SellTo(result, false);
}

void TOmhoogDraaiEngine::DownwardCheck()
{
    if (!lotOpen_ || koperLijst_->Count() == 0) return;
    const int size = koperLijst_->RingSize();
    const auto scope = guard_.Enter();
    int found = -1;
    for (int index = koperLijst_->OudsteStap(), seen = 0; seen < size; index = (index + 1) % size, ++seen) {
        if (koperLijst_->IsStapGeldig(index) && koperLijst_->IsStapCompleet(index)) {
            const int pressers = koperLijst_->AantalDrukkendeKopers(index);
            if (!scope.Alive()) return;
            if (pressers > 0) {
                found = index;
                break;
            }
        }
        if (index == koperLijst_->HuidigeStap()) break;
    }
    if (found < 0) return;
    CloseLot();
    params_.Price = koperLijst_->InitielePrijs();
    StopKlok(false);
    if (!scope.Alive()) return;
    stepTimer_.SetEnabled(false);
    TKoperStapStatus result;
    koperLijst_->GetWinnaarEersteStap(found, result);
    if (scope.Alive()) SellTo(result, true);
}

void TOmhoogDraaiEngine::DetermineWinner()
{
    if (!lotOpen_) return;
    CloseLot();
    const auto scope = guard_.Enter();
    const int current = koperLijst_->HuidigeStap();
    TKandidaten candidates;
    const int pressing = koperLijst_->CountDrukkendeKopers(current, candidates);
    if (!scope.Alive()) return;
    TkoperInfo* winner = nullptr;
    int at = current;
    if (pressing == 1 && !candidates.empty()) { // NOLINT(bugprone-branch-clone): the next refills the candidates
        winner = candidates.front();
    } else if (candidates.clear();
               koperLijst_->GetDrukkersKandidaten(current, candidates) == 1 && !candidates.empty()) {
        winner = candidates.front();
    } else if (const int step = LatestDecidedStep(current); step >= 0) {
        candidates.clear();
        koperLijst_->GetWinnaarKandidaten(step, candidates);
        // No candidate there: no winner is made up, the initial buyer or nobody takes the lot.
        if (!candidates.empty()) {
            winner = candidates[koperLijst_->DrawIndex(static_cast<int>(candidates.size()))];
            at = step;
        }
    }
    if (!scope.Alive()) return;
    TAuctionParameters& p = params_;
    if (winner != nullptr) {
        TKoperStapStatus cell;
        koperLijst_->GetStapStatus(at, winner->MatrixIndex, cell);
        p.BuyerNo = winner->BuyerID();
        p.BuyerCluster = winner->KoperID;
        p.AfnameAantal = QuantityOf(winner->ButtonPress);
        if (!Raise(OnWinnaar, p.Auction, p.LotNumber, p.BuyerCluster, p.BuyerNo, cell.Prijs, p.AfnameAantal, 0)) return;
        p.Price = cell.Prijs;
    } else if (const TkoperInfo* initial = koperLijst_->GetInitieleKoper()) {
        p.BuyerCluster = initial->KoperID;
        p.BuyerNo = initial->BuyerID();
        p.Price = koperLijst_->InitielePrijs();
        p.AfnameAantal = QuantityOf(initial->ButtonPress);
    } else if (p.Price == p.MinPrice) {
        p.BuyerCluster = p.BuyerNo = "MINPRICE";
        p.AfnameAantal = 1;
    }
    // Also without any buyer the stop goes out: the clock and the buyers must not go on waiting.
    BroadcastStatus();
    if (!scope.Alive()) return;
    ReportPressingCounts(current, pressing);
    if (!scope.Alive()) return;
    koperLijst_->ResetKopers();
    if (scope.Alive()) koperLijst_->ClearStappen();
}

void TOmhoogDraaiEngine::ReportPressingCounts(int Step, int Total)
{
    hallPressing_ = koperLijst_->ZaalTotaal(Step);
    homePressing_ = Total - hallPressing_;
    if (pressingSent_ && hallPressing_ == sentHallPressing_ && homePressing_ == sentHomePressing_) return;
    pressingSent_ = true;
    sentHallPressing_ = hallPressing_;
    sentHomePressing_ = homePressing_;
    const auto send = [this, home = homePressing_, hall = hallPressing_](const std::string& Destination) {
        SendDrukkendeKopers(Destination, params_.Auction, home, hall, "");
    };
    const auto scope = guard_.Enter();
    if (KlokLoggedIn) {
        send(clockClusterId_);
        if (!scope.Alive()) return;
    }
    if (role_ == TEngineRole::erGateway) ToEveryBuyer(send);
}

} // namespace engine
