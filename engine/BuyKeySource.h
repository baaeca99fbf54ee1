#pragma once
// What the engine needs of the buy key: a source that reports the key's down and up under the
// engine's flags. The key filter (engine/keyfilter) sets itself up as the maker of sources when it
// is linked into a program; without it the engine hears no key.

#include "engine/DrukKnopState.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

// The flags under which the key reaches the engine.
struct TBuyKeyFlags {
    // Cleared by a first press in sales type "D"; every clock status sets it again.
    bool HookEnabled = true;
    // Written by the owner while the buyer may not buy on the clock.
    bool BuyerBlocked = false;
};

using TOnDrukToets = std::function<void(uint16_t Key, TDrukKnopState State)>;

class TBuyKeySource {
public:
    virtual ~TBuyKeySource() = default;

    // The press key's virtual-key code; 0 matches no key.
    uint16_t Key = 0;
    // Called with the key and the new state, only when set.
    TOnDrukToets OnDrukToets;
};

// Makes a source that reads Flags, which must outlive it.
using TBuyKeySourceMaker = std::unique_ptr<TBuyKeySource> (*)(const TBuyKeyFlags& Flags);
void SetBuyKeySourceMaker(TBuyKeySourceMaker Maker);
// A new source from the maker set; nullptr while none is.
std::unique_ptr<TBuyKeySource> MakeBuyKeySource(const TBuyKeyFlags& Flags);

} // namespace engine
