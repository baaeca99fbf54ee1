#pragma once
// A text read as a whole number: an optional "-" and decimal digits, nothing around them.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace client {

inline std::optional<int32_t> WholeNumber(std::string_view Text)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (error != std::errc() || end != Text.data() + Text.size()) return std::nullopt;
    return value;
}

} // namespace client
