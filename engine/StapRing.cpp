#include "engine/StapRing.h"

#include "platform/MonotonicClock.h"

#include <algorithm>

namespace engine {
TStapRingSettings LimitedStapRingSettings(TStapRingSettings Value)
{
    return {std::clamp(Value.RingSize, 5, MaxStappen), std::clamp(Value.SecondCount, 2, 100)};
}

void TStapRing::SizeFromPeriod(int BadQualityTime, int StepPeriod)
{
    if (StepPeriod <= 0) return;
    // Clamped in 64 bits: 2a + 1 overflows an int for a large BadQualityTime.
    const int64_t a = BadQualityTime / StepPeriod;
    SetSettings({static_cast<int>(std::clamp<int64_t>(2 * a + 1, 0, MaxStappen)),
                 static_cast<int>(std::clamp<int64_t>(a + 1, 0, 100))});
}

int TStapRing::NewStap(const std::string& MsgIdentification)
{
    // The newest index moves first because the lines below write through it; in a ring of 7, entry
    // 6 is followed by 0.
    SetHuidige((huidige_ + 1) % RingSize());
    stappen_[huidige_] = {MsgIdentification, platform::QueryPerformanceCounter()};
    return huidige_;
}

int TStapRing::StapIndex(std::string_view MsgIdentification) const
{
    // An entry without a key holds no step: an empty key names none of them.
    if (MsgIdentification.empty()) return -1;
    for (int i = 0; i < RingSize(); ++i)
        if (stappen_[i].MsgIdentification == MsgIdentification) return i;
    return -1;
}

void TStapRing::VolgendeStap(int& Index, bool& AtNewest) const
{
    if (Index == huidige_ || !IsStapSlot(Index)) {
        AtNewest = true;
        return;
    }
    Index = (Index + 1) % RingSize();
    AtNewest = Index == huidige_;
}

bool TStapRing::VorigeStap(int& Index, bool& AtOldest) const
{
    if (Index == oudste_ || !IsStapSlot(Index)) {
        AtOldest = true;
        return false;
    }
    Index = Index == 0 ? RingSize() - 1 : Index - 1;
    AtOldest = Index == oudste_;
    return true;
}

void TStapRing::SetHuidigeStap(int Index)
{
    if (IsStapSlot(Index)) SetHuidige(Index);
}

void TStapRing::StampHuidigeStap() { stappen_[huidige_].Stamp = platform::QueryPerformanceCounter(); }

void TStapRing::Clear()
{
    // No entry has index -1, so no key is kept.
    ClearKeysBut(-1);
    SetHuidige(0);
}

bool TStapRing::ClearBehalve(int Index)
{
    if (!IsStapSlot(Index)) return false;
    ClearKeysBut(Index);
    SetHuidige(Index);
    return true;
}

// Only keys are emptied: IsStapGeldig tells a used entry by its key, so an old stamp may stay.
void TStapRing::ClearKeysBut(int Kept)
{
    for (int i = 0; i < RingSize(); ++i)
        if (i != Kept) stappen_[i].MsgIdentification.clear();
}

void TStapRing::SetHuidige(int Index)
{
    huidige_ = Index;
    // The oldest entry is always the one after the newest, also after a clear.
    oudste_ = (Index + 1) % RingSize();
}

} // namespace engine
