#include "engine/KoperInfo.h"

#include <algorithm>

namespace engine {

bool TKoperLijst::IsStapCompleet(int Index) const
{
    if (!IsStapGeldig(Index)) return false;
    // Reports for the oldest step may never come: it leaves the ring with the next step.
    if (Index == OudsteStap()) return true;
    const std::string& key = KeyAt(Index);
    return std::all_of(kopers_.begin(), kopers_.end(), [&](const auto& koper) {
        return IsExcluded(*koper) || CellOf(*koper, Index).MsgIdentification == key;
    });
}

void TKoperLijst::ClearStappen()
{
    for (const auto& koper : kopers_) ClearKoperRij(koper->MatrixIndex);
    ring_.Clear();
}

void TKoperLijst::ClearStappenBehalve(int Index)
{
    if (!ring_.ClearBehalve(Index)) return;
    for (const auto& koper : kopers_) ClearKoperRijBehalve(koper->MatrixIndex, Index);
}

} // namespace engine
