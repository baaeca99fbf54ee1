#pragma once
// The clock data module's values that the clock screen and its logic read and write: per clock
// its line-quality thresholds and own buyer, the price display values and the clock flags.
// Per-clock arrays are indexed by clock number; index 0 stands for no clock.

#include <array>
#include <cstdint>
#include <string>

namespace client {

inline constexpr int kClockCount = 3;

// A clock number the program knows: 1 to kClockCount.
inline constexpr bool ValidClock(int Clock) { return Clock >= 1 && Clock <= kClockCount; }

template <typename T>
using TPerClock = std::array<T, kClockCount + 1>;

// The own buyer's data for one clock.
struct ClockBuyer {
    std::string BuyerId;
    // BuyerId, "#" and the buyer's extra data.
    std::string BuyerText;
    // The buyer may not buy on this clock.
    bool Blocked = false;
};

struct TClockValues {
    // Line-quality thresholds in ms and the maximum input time, from each clock's settings.
    TPerClock<int32_t> GoodConnection{}, AverageConnection{}, PoorConnection{}, MaxInputTime{};
    // The last measured line delay in ms; negative while none was measured.
    int64_t Latency = -1;
    int32_t PriceMode = 0;
    // The step of the last price change; the screen shows prices as whole steps.
    int32_t StepValue = 0;
    int32_t CurrentPrice = 0;
    int32_t ClockUpSpeed = 0, ClockDownSpeed = 0, SetbackSteps = 0;
    TPerClock<ClockBuyer> ClockBuyers{};
    // The server reported this client out of step with the central clock.
    bool SyncLost = false;
    TPerClock<bool> ClockAvailable{};
    // The next offer of the clock highlights its tool button.
    TPerClock<bool> NewOfferMark{};

    // The hall panel's value in slave mode.
    static std::string HallValue() { return "0"; }

    // Index of Clock into the per-clock arrays; anything outside 1 to 3 is index 0.
    static std::size_t Index(int Clock) { return ValidClock(Clock) ? static_cast<std::size_t>(Clock) : 0; }
};

} // namespace client
