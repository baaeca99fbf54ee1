#pragma once
// The two field formats of the lot display, written as the house's screens always wrote them:
// a text cut and right-aligned ("%5.5s"), and a fixed-point number ("%3.2f").

#include <string>

namespace client {

// At most Precision characters of Text, right-aligned in at least Width characters.
std::string FormatString(const std::string& Text, int Width, int Precision);
// Value with Decimals decimals and the system's decimal separator, right-aligned in at least
// Width characters. Rounds half away from zero on the value's 18 significant digits.
std::string FormatFixed(double Value, int Width, int Decimals);

} // namespace client
