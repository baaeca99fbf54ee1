#pragma once
// The draw among buyers that cannot be told apart.

namespace engine {

// An index from 0 to Count - 1, each equally likely, from a generator seeded anew with the UTC
// time of day in milliseconds since midnight; 0 when Count is below 2.
int TimeOfDayDraw(int Count);

} // namespace engine
