#pragma once
// The system's number format: its decimal separator, and the text-to-float conversions that follow it.

#include <optional>
#include <string>

namespace platform {

// The decimal separator of the system locale (read once), or the one a test set.
char DecimalSeparator();
// Replaces the separator (std::nullopt restores the system's); for tests.
void SetDecimalSeparator(std::optional<char> separator);

// A plain decimal number written with DecimalSeparator() as its mark (sign, digits, an optional
// mark with digits, an optional exponent); nothing else converts, and neither does an infinite result.
std::optional<double> TextToFloat(const std::string& Text);
// The general form with up to 15 significant digits and DecimalSeparator() as its mark:
// fixed while the number has at most 15 integer digits and is not below 1E-5, else "1.5E20".
// A value that is not finite has no such form: std::nullopt.
std::optional<std::string> FloatToText(double Value);

} // namespace platform
