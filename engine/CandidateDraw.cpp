/*
 * Picks an index from a generator seeded by the time of day, so calls within one millisecond with
 * the same Count agree.
 */
#include "engine/CandidateDraw.h"

#include <chrono>
#include <cstdint>
#include <random>

namespace engine {

int TimeOfDayDraw(int Count)
{
    if (Count < 2) return 0;
    using namespace std::chrono;
    const auto sinceMidnight = duration_cast<milliseconds>(system_clock::now().time_since_epoch() % days{1});
    std::mt19937 generator(static_cast<uint32_t>(sinceMidnight.count()));
    return std::uniform_int_distribution<int>(0, Count - 1)(generator);
}

} // namespace engine
