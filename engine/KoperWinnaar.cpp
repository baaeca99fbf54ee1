#include "engine/KoperInfo.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace engine {

void TKoperLijst::GetWinnaar(int Index, TKoperStapStatus& Result)
{
    Result = {};
    // No step, no winner: not even the initial buyer.
    if (!IsStapSlot(Index)) return;
    // Counting may mark a buyer late, which the owner hears of: the list may be gone after it.
    const auto scope = guard_.Enter();
    TKandidaten candidates;
    CountDrukkendeKopers(Index, candidates);
    if (!scope.Alive()) return;
    const std::ptrdiff_t released = std::count_if(
        candidates.begin(), candidates.end(), [&](const TkoperInfo* c) { return CellOf(*c, Index).ReleaseTime > 0; });
    const std::ptrdiff_t held = std::ssize(candidates) - released;
    TkoperInfo* winner =
        released > 0 && held <= 1 ? LongestReleaseWinner(Index, candidates) : UndecidedWinner(Index, candidates);
    if (scope.Alive() && winner != nullptr) SetResult(*winner, Index, Result);
}

// A candidate that never released wins; else the one that held longest, the earlier on a tie.
TkoperInfo* TKoperLijst::LongestReleaseWinner(int Index, const TKandidaten& Candidates) const
{
    TkoperInfo* taken = nullptr;
    int32_t takenRelease = 0;
    for (TkoperInfo* candidate : Candidates) {
        const int32_t release = CellOf(*candidate, Index).ReleaseTime;
        if (taken == nullptr || release > takenRelease || release == 0) {
            taken = candidate;
            takenRelease = release;
        }
        if (takenRelease == 0) break;
    }
    return taken;
}

// The candidates cannot be told apart by release time: the next step decides when one buyer
// presses there, else the initial buyer when nobody presses here, else a draw among those that
// never released.
TkoperInfo* TKoperLijst::UndecidedWinner(int Index, TKandidaten& Candidates)
{
    int next = Index;
    bool atNewest = false;
    VolgendeStap(next, atNewest);
    TKandidaten atNext;
    const auto scope = guard_.Enter();
    const int pressers = CountDrukkendeKopers(next, atNext);
    if (!scope.Alive()) return nullptr;
    if (pressers == 1 && !atNext.empty()) return atNext.front();
    if (Candidates.empty()) return GetInitieleKoper();
    std::erase_if(Candidates, [&](const TkoperInfo* c) { return CellOf(*c, Index).ReleaseTime > 0; });
    return Candidates[DrawIndex(static_cast<int>(Candidates.size()))];
}

// Whatever the generator answers, the index stays among the candidates.
int TKoperLijst::DrawIndex(int Count) const
{
    const int drawn = Draw ? Draw(Count) : TimeOfDayDraw(Count);
    return std::clamp(drawn, 0, Count - 1);
}

void TKoperLijst::SetResult(const TkoperInfo& Winner, int Index, TKoperStapStatus& Result) const
{
    Result = CellOf(Winner, Index);
    Result.ActieveKoper = Winner.KoperID;
}

void TKoperLijst::GetSnelsteKoper(int Index, TKoperStapStatus& Result)
{
    Result = {};
    const auto scope = guard_.Enter();
    TKandidaten candidates;
    CountDrukkendeKopers(Index, candidates);
    if (!scope.Alive()) return;
    const auto fastest = std::min_element(candidates.begin(), candidates.end(), [&](const auto* a, const auto* b) {
        return CellOf(*a, Index).ReleaseTime < CellOf(*b, Index).ReleaseTime;
    });
    if (fastest != candidates.end()) SetResult(**fastest, Index, Result);
}

// Back from Index to the first of the steps in a row that have pressers. The walk visits each
// entry of the ring at most once, even when the oldest step lies outside a shrunken ring.
void TKoperLijst::GetWinnaarEersteStap(int Index, TKoperStapStatus& Result)
{
    Result = {};
    int index = Index;
    int remembered = -1;
    bool atOldest = false;
    const auto scope = guard_.Enter();
    for (int visited = 0; visited < RingSize(); ++visited) {
        const int pressers = AantalDrukkendeKopers(index);
        if (!scope.Alive()) return;
        if (pressers <= 0) break;
        remembered = index;
        if (!VorigeStap(index, atOldest)) break;
    }
    if (remembered >= 0) GetSnelsteKoper(remembered, Result);
}

// Back from Index to the latest step where two or more buyers press, at most to the oldest step.
void TKoperLijst::GetWinnaarMeerdereKopers(int Index, TKoperStapStatus& Result)
{
    int index = Index;
    bool atOldest = false;
    const auto scope = guard_.Enter();
    for (int visited = 1; visited < RingSize(); ++visited) {
        const int pressers = AantalDrukkendeKopers(index);
        if (!scope.Alive()) return;
        if (pressers >= 2 || !VorigeStap(index, atOldest)) break;
    }
    GetWinnaar(index, Result);
}

} // namespace engine
