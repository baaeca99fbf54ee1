#include "engine/KoperInfo.h"

#include "platform/MonotonicClock.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace engine {

void TKoperLijst::UpdateStapStatus(const std::string& KoperID, const std::string& MsgIdentification, int32_t Prijs,
                                   int32_t ButtonPress, int32_t ReleaseTime, bool InitieleKoop, int32_t TotalBuyers,
                                   const std::string& ActieveKoper)
{
    const int64_t counter = platform::QueryPerformanceCounter();
    TkoperInfo* koper = FindKoper(KoperID);
    if (koper == nullptr || !JudgeExcludedReport(*koper, MsgIdentification, counter)) return;
    koper->MsgIdentification = MsgIdentification;
    koper->ButtonPress = ButtonPress;
    koper->Prijs = Prijs;
    const int index = StapIndex(MsgIdentification);
    if (index < 0) {
        // A step that has left the ring: too late, unless the report belongs to another lot.
        if (StapLot(MsgIdentification) != StapLot(ring_.HuidigeKey())) SetBadQuality(*koper, true);
        return;
    }
    if (!StoreReport(*koper, index, {MsgIdentification, Prijs, ButtonPress, ReleaseTime, {}, TotalBuyers, ActieveKoper},
                     counter))
        return;
    if (InitieleKoop && !TakeInitieleKoop(*koper, index)) return;
    DecideStep(index, Prijs);
}

// An excluded buyer's report counts only when it came in time; that also lifts a late mark.
bool TKoperLijst::JudgeExcludedReport(TkoperInfo& Koper, const std::string& MsgIdentification, int64_t Counter)
{
    if (!IsExcluded(Koper)) return true;
    const int index = StapIndex(MsgIdentification);
    if (index < 0) return false;
    Koper.Delay = ReportDelay(index, Counter);
    const bool late = Koper.Delay > BadQualityTime;
    return SetBadQuality(Koper, late) && !late;
}

bool TKoperLijst::StoreReport(TkoperInfo& Koper, int Index, const TKoperStapStatus& Report, int64_t Counter)
{
    try {
        TKoperStapStatus* cell = matrix_.MutableCell(Koper.MatrixIndex, Index);
        if (cell == nullptr) return true;
        bool firstReport = cell->MsgIdentification != Report.MsgIdentification;
        *cell = Report;
        cell->Tijd = Now();
        if (IsDoublePress(Koper, Index)) {
            cell->ButtonPress = dsReleased;
            Koper.ButtonPress = dsReleased;
            firstReport = false;
        }
        if (!MeasureDelay(Koper, Index, firstReport, Counter)) return false;
        // A copy: a handler that adds a buyer may move the matrix's rows.
        const TKoperStapStatus stored = *cell;
        return Notify(OnStapStatus, Koper.KoperID, Koper.MatrixIndex, stored);
    } catch (const std::exception&) {
        // A failing handler ends the storing; the report still counts for the initial buy.
        return true;
    }
}

// A buyer code pressing from two nodes counts once, and a remote press of the hall's active buyer
// does not count while the hall reports presses.
bool TKoperLijst::IsDoublePress(const TkoperInfo& Koper, int Index) const
{
    const std::string& key = KeyAt(Index);
    const THallFilter hall = HallFilterAt(Index);
    const bool hallHoldsCode = hall.Totaal > 0 && SameKoperCode(hall.ActieveKoper, Koper.KoperCode);
    return std::any_of(kopers_.begin(), kopers_.end(), [&](const auto& other) {
        const bool sameCode =
            SameKoperCode(other->KoperCode, Koper.KoperCode) && !IsExcluded(*other) && other->KoperID != Koper.KoperID;
        const TKoperStapStatus& cell = CellOf(*other, Index);
        return (sameCode || hallHoldsCode) && IsPress(cell.ButtonPress) && cell.MsgIdentification == key;
    });
}

// Only a buyer's first report of a step is judged; in sales type "D" always, else only while the
// gateway waits for a press on an upward step.
bool TKoperLijst::MeasureDelay(TkoperInfo& Koper, int Index, bool FirstReport, int64_t Counter)
{
    if (FirstReport && NoDelay) {
        Koper.Delay = 0;
        return true;
    }
    Koper.Delay = ReportDelay(Index, Counter);
    const bool judged = FirstReport && (SalesTypeD || (WaitForPress && KeyAt(Index).starts_with('U')));
    return !(judged && Koper.Delay > BadQualityTime) || SetBadQuality(Koper, true);
}

// Milliseconds since the step began, rounded, less one step period.
int32_t TKoperLijst::ReportDelay(int Index, int64_t Counter) const
{
    const double elapsed = (static_cast<double>(Counter) - static_cast<double>(ring_.Stappen()[Index].Stamp)) /
                           static_cast<double>(frequency_) * 1000.0;
    const double delay = std::round(elapsed) - StepPeriod;
    return static_cast<int32_t>(
        std::clamp<double>(delay, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The first press of a lot names the initial buyer; outside sales type "D" the other steps go.
bool TKoperLijst::TakeInitieleKoop(TkoperInfo& Koper, int Index)
{
    initieleKoperIndex_ = Koper.ListIndex;
    initieleKoperID_ = Koper.KoperID;
    initielePrijs_ = Koper.Prijs;
    if (!Notify(OnFirstPress, Koper)) return false;
    if (!SalesTypeD) ClearStappenBehalve(Index);
    return true;
}

void TKoperLijst::DecideStep(int Index, int32_t Prijs)
{
    const auto scope = guard_.Enter();
    // Counting may mark a buyer late, which the owner hears of.
    const auto pressers = [&] { return AantalDrukkendeKopers(Index); };
    if (WaitForPress && IsStapCompleet(Index)) {
        const int count = pressers();
        if (!scope.Alive() || (count <= 1 && !Notify(OnStepDecided, Index, Prijs))) return;
    }
    if (SalesTypeD && IsStapCompleet(Index)) {
        const int count = pressers();
        if (scope.Alive() && count >= 1) Notify(OnStepDecided, Index, Prijs);
    }
}

} // namespace engine
