#pragma once
// The buy key's state as a press report carries it.

#include <cstdint>

namespace engine {

// Plain enumeration on a 32-bit base: reports carry the state as a 32-bit integer.
enum TDrukKnopState : int32_t { dsReleased = 0, dsPressed = 1, dsReleasedAll = 2, dspressedAll = 3 };

// A report counts as a press in both pressed states.
inline bool IsPress(int32_t ButtonPress) { return ButtonPress == dsPressed || ButtonPress == dspressedAll; }

// The quantity a report takes: -1, the whole lot, in both whole-lot states, else 1.
inline int32_t QuantityOf(int32_t ButtonPress)
{
    return ButtonPress == dsReleasedAll || ButtonPress == dspressedAll ? -1 : 1;
}

} // namespace engine
