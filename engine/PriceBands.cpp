/*
 * Turns the band text into an array filled from the front, and answers step questions from the
 * entries that the last Parse enabled.
 */
#include "engine/PriceBands.h"

#include "messaging/ZMTUtil.h"

#include <charconv>

namespace engine {
namespace {

std::optional<int32_t> Integer(const std::string& Text)
{
    int32_t value = 0;
    const char* begin = Text.data();
    const char* end = begin + Text.size();
    // from_chars takes a minus sign but no plus sign, so a leading plus is skipped here.
    if (begin != end && *begin == '+') ++begin;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || begin == end) return std::nullopt;
    return value;
}

} // namespace

void TPriceBands::Parse(const std::string& Text)
{
    text_ = Text;
    bands_.fill({});
    if (Text.empty()) return;
    std::string rest = Text.back() == '*' ? Text : Text + "*";
    std::size_t next = 0;
    while (!rest.empty()) {
        std::string band;
        zmt::CutFirstToken(rest, "*", band);
        std::string limit;
        zmt::CutFirstToken(band, "/", limit);
        const std::optional<int32_t> value = Integer(limit);
        // The index moves on only for a stored band, so a skipped one leaves no gap.
        if (!value || next >= bands_.size()) continue;
        bands_[next++] = {*value, Integer(band).value_or(1), true};
    }
}

std::optional<int32_t> TPriceBands::StepAt(int32_t Price) const
{
    // With limits 100 and 500 and steps 1 and 5, a price of 100 gives 1, 101 gives 5 and 501 gives
    // none.
    for (const TPriceBand& band : bands_)
        if (band.Enabled && band.Limit >= Price) return band.Step;
    return std::nullopt;
}

std::optional<int32_t> TPriceBands::SmallestStep() const
{
    std::optional<int32_t> smallest;
    for (const TPriceBand& band : bands_)
        if (band.Enabled && (!smallest || band.Step < *smallest)) smallest = band.Step;
    return smallest;
}

} // namespace engine
