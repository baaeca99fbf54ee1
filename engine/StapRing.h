#pragma once
// The ring of the last clock steps: each entry holds a step's key and the counter stamp of the
// moment the step began. Each ring has its own size, which follows its engine's step period.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

struct TStapInfo {
    std::string MsgIdentification;
    int64_t Stamp = 0;
};

// The ring and every matrix row have room for this many steps; the ring size uses the first ones.
constexpr int MaxStappen = 100;
using TStappenIndex = std::array<TStapInfo, MaxStappen>;

inline bool IsStapSlot(int Index) { return Index >= 0 && Index < MaxStappen; }

// A ring's two settings: its size (every loop over steps runs over that many entries) and a
// second count that the engine reads and the list does not.
struct TStapRingSettings {
    int RingSize = 100;
    int SecondCount = 10;
    bool operator==(const TStapRingSettings&) const = default;
};
// Each value limited to its range: the ring size to 5..100, the second count to 2..100.
TStapRingSettings LimitedStapRingSettings(TStapRingSettings Settings);

// Characters 2 to 5 of a step key, the lot number; what a short key lacks is left out.
inline std::string_view StapLot(std::string_view Key) { return Key.empty() ? Key : Key.substr(1, 4); }

class TStapRing {
public:
    const TStapRingSettings& Settings() const { return settings_; }
    int RingSize() const { return settings_.RingSize; }
    void SetSettings(TStapRingSettings Settings) { settings_ = LimitedStapRingSettings(Settings); }
    // a := BadQualityTime div StepPeriod; ring size 2a + 1, second count a + 1. A period of 0 or
    // less has no steps to count and leaves both as they are.
    void SizeFromPeriod(int BadQualityTime, int StepPeriod);

    const TStappenIndex& Stappen() const { return stappen_; }
    int HuidigeStap() const { return huidige_; }
    int OudsteStap() const { return oudste_; }
    const std::string& HuidigeKey() const { return stappen_[huidige_].MsgIdentification; }

    // Enters a step at the entry after the newest, stamped with the counter now; answers that entry.
    int NewStap(const std::string& MsgIdentification);
    // The first entry of the ring with that key; -1 when none or the key is empty.
    int StapIndex(std::string_view MsgIdentification) const;
    // An index outside 0..99 does not move and answers the end of the ring.
    void VolgendeStap(int& Index, bool& AtNewest) const;
    bool VorigeStap(int& Index, bool& AtOldest) const;
    bool IsStapGeldig(int Index) const { return IsStapSlot(Index) && !stappen_[Index].MsgIdentification.empty(); }

    // Makes Index the newest entry, the one after it the oldest; an index outside 0..99 is ignored.
    void SetHuidigeStap(int Index);
    // The newest entry begins again now: what is measured against its stamp counts from here.
    void StampHuidigeStap();

    // Empties the keys of the ring's entries and starts again at entry 0.
    void Clear();
    // The same for all entries but Index, which becomes the newest; false (and nothing done) for
    // an index outside 0..99.
    bool ClearBehalve(int Index);

private:
    void ClearKeysBut(int Kept);
    void SetHuidige(int Index);

    TStapRingSettings settings_;
    TStappenIndex stappen_;
    int huidige_ = 0;
    int oudste_ = 1;
};

} // namespace engine
