#include "engine/KoperInfo.h"

#include <algorithm>
#include <limits>

namespace engine {
namespace {

// The hall reports its number of pressers as it likes: sums are taken wide and cut to an int.
int ClampToInt(int64_t Sum)
{
    return static_cast<int>(std::clamp<int64_t>(Sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool PressesAt(const TKoperStapStatus& Cell, const std::string& Key)
{
    return IsPress(Cell.ButtonPress) && Cell.MsgIdentification == Key;
}

} // namespace

bool TKoperLijst::THallFilter::Skips(const TkoperInfo& Koper) const
{
    return Totaal != 0 && (Totaal < 0 || SameKoperCode(ActieveKoper, Koper.KoperCode));
}

TKoperLijst::THallFilter TKoperLijst::HallFilterAt(int Index) const
{
    const TkoperInfo* hall = FindKoper(ZaalKoperID);
    if (hall == nullptr) return {};
    const TKoperStapStatus& cell = CellOf(*hall, Index);
    return {cell.TotalBuyers, cell.ActieveKoper};
}

int32_t TKoperLijst::ZaalTotaal(int Index) const { return HallFilterAt(Index).Totaal; }

int TKoperLijst::CountDrukkendeKopers(int Index, TKandidaten& Candidates)
{
    Candidates.clear();
    if (!IsStapSlot(Index)) return 0;
    const std::string& key = KeyAt(Index);
    const THallFilter hall = HallFilterAt(Index);
    int64_t total = 0;
    for (const auto& koper : kopers_) {
        const TKoperStapStatus& cell = CellOf(*koper, Index);
        // The oldest step leaves the ring next: whoever has not reported it by now is late.
        if (Index == OudsteStap() && cell.MsgIdentification != key && !SetBadQuality(*koper, true)) return 0;
        if (IsExcluded(*koper) || !PressesAt(cell, key) || hall.Skips(*koper)) continue;
        total += cell.TotalBuyers;
        if (cell.TotalBuyers >= 1) Candidates.push_back(koper.get());
    }
    return ClampToInt(total);
}

int TKoperLijst::AantalDrukkendeKopers(int Index)
{
    TKandidaten candidates;
    return CountDrukkendeKopers(Index, candidates);
}

int TKoperLijst::GetWinnaarKandidaten(int Index, TKandidaten& Candidates) const
{
    return Kandidaten(Index, Candidates, false);
}

int TKoperLijst::GetDrukkersKandidaten(int Index, TKandidaten& Candidates) const
{
    return Kandidaten(Index, Candidates, true);
}

// Pressers that never released the key come first; the count is per buyer, or per presser with
// CountTotals.
int TKoperLijst::Kandidaten(int Index, TKandidaten& Candidates, bool CountTotals) const
{
    Candidates.clear();
    if (!IsStapSlot(Index)) return 0;
    const std::string& key = KeyAt(Index);
    const THallFilter hall = HallFilterAt(Index);
    int64_t result = 0;
    for (const auto& koper : kopers_) {
        const TKoperStapStatus& cell = CellOf(*koper, Index);
        if (IsExcluded(*koper) || !PressesAt(cell, key) || hall.Skips(*koper)) continue;
        if (cell.ReleaseTime != 0 || cell.TotalBuyers < 1) continue;
        Candidates.push_back(koper.get());
        result += CountTotals ? cell.TotalBuyers : 1;
    }
    return result != 0 ? ClampToInt(result) : LongestHeld(Index, Candidates);
}

// Among the buyers that reported the step with a release time, pressing or not, those that held
// the key longest.
int TKoperLijst::LongestHeld(int Index, TKandidaten& Candidates) const
{
    const std::string& key = KeyAt(Index);
    const THallFilter hall = HallFilterAt(Index);
    int32_t longest = 0;
    for (const auto& koper : kopers_) {
        const TKoperStapStatus& cell = CellOf(*koper, Index);
        if (IsExcluded(*koper) || hall.Skips(*koper) || cell.MsgIdentification != key || cell.ReleaseTime < 1) continue;
        if (cell.ReleaseTime > longest) {
            Candidates.clear();
            longest = cell.ReleaseTime;
        }
        if (cell.ReleaseTime == longest) Candidates.push_back(koper.get());
    }
    return static_cast<int>(Candidates.size());
}

} // namespace engine
