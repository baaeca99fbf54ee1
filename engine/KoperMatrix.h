#pragma once
// Per buyer and per step of the ring, the buyer's last press report for that step: one row of
// cells per matrix slot, and the id of the buyer that holds each slot.

#include "engine/DrukKnopState.h"
#include "engine/StapRing.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// A time point rather than a day count: one exact instant, shown as local time only where shown.
using TTijd = std::chrono::system_clock::time_point;

struct TKoperStapStatus {
    std::string MsgIdentification;
    int32_t Prijs = 0;
    int32_t ButtonPress = dsReleased;
    int32_t ReleaseTime = 0;
    TTijd Tijd{};
    int32_t TotalBuyers = 0;
    std::string ActieveKoper;
};

using TKoperStapRij = std::array<TKoperStapStatus, MaxStappen>;
using TKoperStatusMatrix = std::vector<TKoperStapRij>;
using TKoperIndex = std::vector<std::string>;

class TKoperMatrix {
public:
    const TKoperStatusMatrix& StatusMatrix() const { return rows_; }
    const TKoperIndex& KoperIndex() const { return ids_; }

    // The first free slot, else a new one at the end; the slot then names the buyer. Rows are
    // reused and never given back.
    int Occupy(const std::string& KoperID);
    // Frees the slot and clears its row over the ring's Steps entries.
    void Release(int Slot, int Steps, TTijd Now);
    // In the first Steps entries of the row (the ring's size) but Kept: no key, no price, press
    // or release time, Tijd := Now. TotalBuyers and ActieveKoper stay. A slot outside the matrix
    // is left alone.
    void ClearRow(int Slot, int Kept, int Steps, TTijd Now);

    // A cell outside the matrix reads as an empty cell and cannot be written.
    const TKoperStapStatus& Cell(int Slot, int Index) const;
    TKoperStapStatus* MutableCell(int Slot, int Index);

private:
    bool IsSlot(int Slot) const { return Slot >= 0 && Slot < static_cast<int>(rows_.size()); }

    TKoperStatusMatrix rows_;
    TKoperIndex ids_;
    // Kept apart from the ids: a buyer whose id is empty still holds its slot.
    std::vector<bool> held_;
};

} // namespace engine
