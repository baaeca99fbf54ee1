#pragma once
// The engine's buyer list: who pressed at which price step. Beside the buyers it keeps the ring
// of the last clock steps and the matrix of each buyer's last report per step, and from these
// counts the pressers, measures report delays and chooses the winner of a lot.

#include "engine/CandidateDraw.h"
#include "engine/DrukKnopState.h"
#include "engine/KoperMatrix.h"
#include "engine/StapRing.h"
#include "platform/CallbackGuard.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The pseudo-buyer that stands for all buyers in the auction hall.
inline constexpr std::string_view ZaalKoperID = "ZAALKOPERS";

class TKoperLijst;

// Buyer codes match only when equal and not empty: an empty code names no buyer, and the hall
// buyer, which has none, must not match a hall report without an active buyer.
inline bool SameKoperCode(std::string_view A, std::string_view B) { return !A.empty() && A == B; }

// The BuyerID a buyer reports: its buyer code, "#" and extra data.
struct TBuyerID {
    std::string KoperCode;
    std::string KoperExtra;
};
// Split at the first "#"; without one, all of it is the code and the extra data is empty.
TBuyerID SplitBuyerID(std::string_view BuyerID);

// One buyer: one node that reports presses, keyed by its network id.
struct TkoperInfo {
    std::string KoperID;
    int32_t ButtonPress = dsReleased;
    int32_t MatrixIndex = -1;
    bool IsZaal = false;
    std::string MsgIdentification;
    int32_t Prijs = 0;
    int32_t Delay = 0;
    int32_t ListIndex = -1;
    TKoperLijst* Lijst = nullptr;
    bool BadQuality = false;
    std::string KoperExtra;
    std::string KoperCode;
    bool Excluded = false;

    // Its code and extra data joined again, as a lot's buyer is announced.
    std::string BuyerID() const { return KoperCode + "#" + KoperExtra; }
};

using TKandidaten = std::vector<TkoperInfo*>;

class TKoperLijst {
public:
    TKoperLijst();
    TKoperLijst(const TKoperLijst&) = delete;
    TKoperLijst& operator=(const TKoperLijst&) = delete;

    // ---- Buyers ----
    // Replaces a buyer of the same id; a new remote buyer starts late (BadQuality).
    TkoperInfo* AddKoper(const std::string& KoperID, bool IsZaal);
    TkoperInfo* AddKoper(const std::string& KoperID, const std::string& KoperCode, const std::string& KoperExtra,
                         bool IsZaal);
    void RemoveKoper(std::string_view KoperID);
    TkoperInfo* FindKoper(std::string_view KoperID) const;
    TkoperInfo* GetKoper(int Index) const;
    // The first buyer other than the hall with this buyer code; nil when none or the code is empty.
    TkoperInfo* FindKoperByCode(std::string_view KoperCode) const;
    int Count() const { return static_cast<int>(kopers_.size()); }
    bool IsExcluded(const TkoperInfo& Koper) const;
    // Only a change is told to OnBadPress; false when the notification freed the list.
    bool SetBadQuality(TkoperInfo& Koper, bool Value);
    TkoperInfo* GetInitieleKoper() const;
    int InitieleKoperIndex() const { return initieleKoperIndex_; }
    const std::string& InitieleKoperID() const { return initieleKoperID_; }
    int32_t InitielePrijs() const { return initielePrijs_; }
    // Starts a lot: no initial buyer, no presses, nobody late. The ring and matrix keep their
    // contents.
    void ResetKopers();

    // ---- Steps ----
    // This list's own ring: its size follows its engine's step period alone.
    int RingSize() const { return ring_.RingSize(); }
    const TStapRingSettings& StapRingSettings() const { return ring_.Settings(); }
    void SetStapRingSettings(TStapRingSettings Settings) { ring_.SetSettings(Settings); }
    int NewStap(const std::string& MsgIdentification) { return ring_.NewStap(MsgIdentification); }
    int StapIndex(std::string_view MsgIdentification) const { return ring_.StapIndex(MsgIdentification); }
    void VolgendeStap(int& Index, bool& AtNewest) const { ring_.VolgendeStap(Index, AtNewest); }
    bool VorigeStap(int& Index, bool& AtOldest) const { return ring_.VorigeStap(Index, AtOldest); }
    bool IsStapGeldig(int Index) const { return ring_.IsStapGeldig(Index); }
    // Every buyer that counts has reported the step; the oldest step of the ring always is.
    bool IsStapCompleet(int Index) const;
    int HuidigeStap() const { return ring_.HuidigeStap(); }
    // The step the gateway decides at becomes the newest; an index outside 0..99 is ignored.
    void SetHuidigeStap(int Index) { ring_.SetHuidigeStap(Index); }
    // The newest step begins again now, so that delays of its reports count from the end of a
    // wait phase rather than from when the step was entered.
    void StampHuidigeStap() { ring_.StampHuidigeStap(); }
    int OudsteStap() const { return ring_.OudsteStap(); }
    const TStappenIndex& Stappen() const { return ring_.Stappen(); }
    void ClearStappen();
    void ClearStappenBehalve(int Index);
    void ClearKoperRij(int Slot) { matrix_.ClearRow(Slot, -1, RingSize(), Now()); }
    void ClearKoperRijBehalve(int Slot, int Index) { matrix_.ClearRow(Slot, Index, RingSize(), Now()); }
    // A copy of the cell; an empty cell outside the matrix.
    void GetStapStatus(int Index, int Slot, TKoperStapStatus& Cell) const { Cell = matrix_.Cell(Slot, Index); }
    const TKoperStatusMatrix& StatusMatrix() const { return matrix_.StatusMatrix(); }
    const TKoperIndex& KoperIndex() const { return matrix_.KoperIndex(); }

    // ---- Reports and counts ----
    void UpdateStapStatus(const std::string& KoperID, const std::string& MsgIdentification, int32_t Prijs,
                          int32_t ButtonPress, int32_t ReleaseTime, bool InitieleKoop, int32_t TotalBuyers,
                          const std::string& ActieveKoper);
    int32_t ZaalTotaal(int Index) const;
    // The buyers pressing at a step, the hall with its number of pressers. At the oldest step a
    // buyer that has not reported it is marked late.
    int CountDrukkendeKopers(int Index, TKandidaten& Candidates);
    int AantalDrukkendeKopers(int Index);
    int AantalDrukkendeKopersNu() { return AantalDrukkendeKopers(HuidigeStap()); }
    // Pressers that never released, else the ones that held longest.
    int GetWinnaarKandidaten(int Index, TKandidaten& Candidates) const;
    // The same, counting the hall with its number of pressers.
    int GetDrukkersKandidaten(int Index, TKandidaten& Candidates) const;

    // ---- Winner choice: the winner's cell with its id in ActieveKoper; empty for no winner ----
    void GetWinnaar(int Index, TKoperStapStatus& Result);
    void GetSnelsteKoper(int Index, TKoperStapStatus& Result);
    void GetWinnaarEersteStap(int Index, TKoperStapStatus& Result);
    void GetWinnaarMeerdereKopers(int Index, TKoperStapStatus& Result);

    // ---- Set by the engine ----
    // The engine's auction code; stored only.
    std::string Auction;
    bool WaitForPress = false;
    bool SalesTypeD = false;
    bool NoDelay = false;
    int32_t StepPeriod = 0;
    int32_t BadQualityTime = 500;
    // A clock start: StepPeriod := Period, and this list's ring sized to hold the steps of
    // twice BadQualityTime.
    void SizeStepRing(int32_t Period)
    {
        StepPeriod = Period;
        ring_.SizeFromPeriod(BadQualityTime, Period);
    }

    // ---- Notifications, each called only when set ----
    // The owner may free the list inside one: each step that notifies holds a scope of the list's
    // guard and touches nothing of the list once the scope reports it gone.
    std::function<void(TkoperInfo& Koper)> OnFirstPress;
    std::function<void(const std::string& KoperID, int Slot, const TKoperStapStatus& Cell)> OnStapStatus;
    std::function<void(const std::string& KoperID, bool Value)> OnBadPress;
    std::function<void(int Index, int32_t Prijs)> OnStepDecided;

    // ---- Seams: the local time that cells are stamped with, and the draw among equals ----
    std::function<TTijd()> Now = [] { return std::chrono::system_clock::now(); };
    std::function<int(int Count)> Draw = TimeOfDayDraw;
    // An index among Count candidates from Draw, kept inside 0 .. Count - 1 whatever it answers.
    int DrawIndex(int Count) const;

private:
    // The hall's number of pressers and its active buyer at a step; a buyer that the hall counts
    // is not counted again.
    struct THallFilter {
        int32_t Totaal = 0;
        std::string ActieveKoper;
        bool Skips(const TkoperInfo& Koper) const;
    };
    THallFilter HallFilterAt(int Index) const;
    const TKoperStapStatus& CellOf(const TkoperInfo& Koper, int Index) const
    {
        return matrix_.Cell(Koper.MatrixIndex, Index);
    }
    const std::string& KeyAt(int Index) const { return ring_.Stappen()[Index].MsgIdentification; }

    // Calls a notification when set; false when it freed the list.
    template <class Event, class... Args>
    bool Notify(const Event& event, Args&&... args)
    {
        if (!event) return true;
        const auto scope = guard_.Enter();
        const Event handler = event;
        handler(std::forward<Args>(args)...);
        return scope.Alive();
    }

    // Reports; each step that notifies gives false when the list is gone.
    bool JudgeExcludedReport(TkoperInfo& Koper, const std::string& MsgIdentification, int64_t Counter);
    bool StoreReport(TkoperInfo& Koper, int Index, const TKoperStapStatus& Report, int64_t Counter);
    bool IsDoublePress(const TkoperInfo& Koper, int Index) const;
    bool MeasureDelay(TkoperInfo& Koper, int Index, bool FirstReport, int64_t Counter);
    int32_t ReportDelay(int Index, int64_t Counter) const;
    bool TakeInitieleKoop(TkoperInfo& Koper, int Index);
    void DecideStep(int Index, int32_t Prijs);

    // Counts
    int Kandidaten(int Index, TKandidaten& Candidates, bool CountTotals) const;
    int LongestHeld(int Index, TKandidaten& Candidates) const;

    // Winner choice
    TkoperInfo* LongestReleaseWinner(int Index, const TKandidaten& Candidates) const;
    TkoperInfo* UndecidedWinner(int Index, TKandidaten& Candidates);
    void SetResult(const TkoperInfo& Winner, int Index, TKoperStapStatus& Result) const;

    std::vector<std::unique_ptr<TkoperInfo>> kopers_;
    TStapRing ring_;
    TKoperMatrix matrix_;
    int initieleKoperIndex_ = -1;
    std::string initieleKoperID_;
    int32_t initielePrijs_ = 0;
    int64_t frequency_;
    // Last, so that it reports the list gone before any part of it goes.
    platform::CallbackGuard guard_;
};

} // namespace engine
