/*
 * Rows, ids and held flags are parallel vectors indexed by slot; a freed slot is reused rather
 * than erased, so the slot numbers of other buyers never shift.
 */
#include "engine/KoperMatrix.h"

#include <algorithm>

namespace engine {

int TKoperMatrix::Occupy(const std::string& KoperID)
{
    const auto free = std::find(held_.begin(), held_.end(), false);
    const int slot = static_cast<int>(free - held_.begin());
    // With none free, slot is the old size, so three held rows give slot 3. Growing may move the
    // rows, which invalidates references and pointers to cells obtained earlier.
    if (free == held_.end()) {
        rows_.emplace_back();
        ids_.emplace_back();
        held_.push_back(true);
    }
    held_[slot] = true;
    ids_[slot] = KoperID;
    return slot;
}

void TKoperMatrix::Release(int Slot, int Steps, TTijd Now)
{
    if (!IsSlot(Slot)) return;
    held_[Slot] = false;
    ids_[Slot].clear();
    // Still works after the slot is freed, as IsSlot tests only the range.
    ClearRow(Slot, -1, Steps, Now);
}

void TKoperMatrix::ClearRow(int Slot, int Kept, int Steps, TTijd Now)
{
    if (!IsSlot(Slot)) return;
    TKoperStapRij& row = rows_[Slot];
    for (int i = 0; i < std::min(Steps, MaxStappen); ++i) {
        // A Kept of -1 matches no index, so the whole range is cleared.
        if (i == Kept) continue;
        TKoperStapStatus& cell = row[i];
        cell.MsgIdentification.clear();
        cell.Prijs = 0;
        cell.ButtonPress = dsReleased;
        cell.ReleaseTime = 0;
        cell.Tijd = Now;
    }
}

const TKoperStapStatus& TKoperMatrix::Cell(int Slot, int Index) const
{
    // Static, because the caller gets a reference that must outlive this call.
    static const TKoperStapStatus empty;
    return IsSlot(Slot) && IsStapSlot(Index) ? rows_[Slot][Index] : empty;
}

TKoperStapStatus* TKoperMatrix::MutableCell(int Slot, int Index)
{
    return IsSlot(Slot) && IsStapSlot(Index) ? &rows_[Slot][Index] : nullptr;
}

} // namespace engine
