#pragma once
// The one formatter of the client's screens: the house's format patterns ("%5.5s", "%3.3d",
// "%3.2f") with their rules, and the two field formats they rest on.

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace client {

// At most Precision characters of Text, right-aligned in at least Width characters.
std::string FormatString(const std::string& Text, int Width, int Precision);
// Value with Decimals decimals and the system's decimal separator, right-aligned in at least
// Width characters. Rounds half away from zero on the value's 18 significant digits.
std::string FormatFixed(double Value, int Width, int Decimals);

// A pattern that does not fit its arguments.
class EFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

using TFormatArg = std::variant<int64_t, double, std::string>;

// Pattern with each "%[-][Width][.Precision]Type" replaced by the next argument, "%%" by "%":
// "d" a whole number with at least Precision digits (leading zeros); "f" a floating-point number
// with Precision decimals (2 when none) and the system's decimal separator; "s" a text cut to
// Precision characters, a number being written as its decimal text first. Width right-aligns in
// blanks, "-" left-aligns. A missing argument, an unknown type, or an argument of another kind
// (a text or float for "d", a text or whole number for "f", a float for "s") throws EFormatError.
std::string Format(std::string_view Pattern, std::initializer_list<TFormatArg> Args);

} // namespace client
