#pragma once
// The price bands ("fourchettes des prix"): up to ten limits, each with the step the price moves
// by at or below it. Written as text, each band the limit, "/" and the step, ended by "*":
// "100/1*500/5*99999/10*".

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

struct TPriceBand {
    int32_t Limit = 0;
    int32_t Step = 0;
    bool Enabled = false;
};

class TPriceBands {
public:
    static constexpr int kCount = 10;

    const std::string& Text() const { return text_; }
    // Every band is cleared, then filled from the text: a band whose limit is no integer is
    // skipped, a step that is none reads 1, and bands after the tenth are dropped.
    void Parse(const std::string& Text);
    const std::array<TPriceBand, kCount>& Bands() const { return bands_; }
    // The step of the first enabled band whose limit is not below Price; none when no band matches.
    // Bands are expected in rising order of limit and are not sorted.
    std::optional<int32_t> StepAt(int32_t Price) const;
    // The smallest step of the enabled bands; none without bands.
    std::optional<int32_t> SmallestStep() const;

private:
    std::string text_;
    std::array<TPriceBand, kCount> bands_{};
};

} // namespace engine
