#pragma once
// Numbers that peers, settings and files give as text.

#include <charconv>
#include <optional>
#include <string_view>

namespace platform {

// The whole text as a decimal Integer; nothing for an empty text, one with anything besides the
// number, or a number out of Integer's range.
template <class Integer>
std::optional<Integer> WholeNumber(std::string_view Text)
{
    Integer value = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    if (error != std::errc() || end != Text.data() + Text.size()) return std::nullopt;
    return value;
}

} // namespace platform
