#include "client/settings/RegValue.h"

#include <charconv>
#include <stdexcept>

namespace client {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int32_t ParseDecimal(const std::string& Text)
{
    const char* begin = Text.data();
    const char* end = begin + Text.size();
    const char* digits = begin != end && (*begin == '+' || *begin == '-') ? begin + 1 : begin;
    int32_t number = 0;
    if (digits != end && IsDigit(*digits)) {
        // from_chars takes a "-" but not a "+"; nothing may follow the digits.
        const auto [stop, error] = std::from_chars(*begin == '+' ? digits : begin, end, number);
        if (error == std::errc() && stop == end) return number;
    }
    throw std::invalid_argument("\"" + Text + "\" is not a number");
}

} // namespace

int32_t ToInteger(const TRegValue& Value)
{
    if (const auto* number = std::get_if<int32_t>(&Value)) return *number;
    if (const auto* text = std::get_if<std::string>(&Value)) return ParseDecimal(*text);
    throw std::invalid_argument("The value is not a number");
}

bool ToBoolean(const TRegValue& Value) { return ToInteger(Value) != 0; }

std::string ToText(const TRegValue& Value)
{
    if (const auto* text = std::get_if<std::string>(&Value)) return *text;
    if (const auto* number = std::get_if<int32_t>(&Value)) return std::to_string(*number);
    throw std::invalid_argument("The value is not a text");
}

} // namespace client
