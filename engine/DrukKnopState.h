#pragma once
// The buy key's state as a press report carries it.

#include <cstdint>

namespace engine {

// Plain enumeration on a 32-bit base: reports carry the state as a 32-bit integer.
enum TDrukKnopState : int32_t { dsReleased = 0, dsPressed = 1, dsReleasedAll = 2, dspressedAll = 3 };

// A report counts as a press in both pressed states.
inline bool IsPress(int32_t ButtonPress) { return ButtonPress == dsPressed || ButtonPress == dspressedAll; }

} // namespace engine
