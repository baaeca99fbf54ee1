/*
 * Builds the display texts by hand from decimal digits. FormatFixed has std::to_chars write the
 * value in scientific form, turns that into a plain digit string, cuts and rounds the string, then
 * puts in the separator and the sign. Both formats end in PadLeft, which widens a short text but
 * never cuts a long one.
 */
#include "FieldFormat.h"

#include "platform/Locale.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace client {
namespace {

constexpr int kSignificantDigits = 18;

std::string PadLeft(std::string Text, int Width)
{
    const auto width = static_cast<std::size_t>(Width < 0 ? 0 : Width);
    if (Text.size() < width) Text.insert(0, width - Text.size(), ' ');
    return Text;
}

// Adds one to the last digit; a carry out of the first digit prepends a "1".
void RoundUp(std::string& Digits)
{
    for (auto d = Digits.rbegin(); d != Digits.rend(); ++d) {
        if (*d != '9') {
            ++*d;
            return;
        }
        *d = '0';
    }
    Digits.insert(Digits.begin(), '1');
}

} // namespace

std::string FormatString(const std::string& Text, int Width, int Precision)
{
    return PadLeft(Text.substr(0, static_cast<std::size_t>(Precision < 0 ? 0 : Precision)), Width);
}

std::string FormatFixed(double Value, int Width, int Decimals)
{
    if (!std::isfinite(Value)) return PadLeft(std::isnan(Value) ? "NAN" : (Value < 0 ? "-INF" : "INF"), Width);
    // "d.ddd...e+XX": the significant digits and the decimal exponent of the first one.
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(Value), std::chars_format::scientific,
                                   kSignificantDigits - 1).ptr;
    const std::string scientific(buffer, end);
    const auto e = scientific.find('e');
    // Dropping the point leaves bare digits: 12.5 comes as "1.2500...e+01", giving "12500..." with
    // integerDigits 2.
    std::string digits = scientific.substr(0, 1) + scientific.substr(2, e - 2);
    int integerDigits = std::atoi(scientific.c_str() + e + 1) + 1;
    // A value below 1 needs its leading zeros: 0.05 has exponent -2, so integerDigits is -1 and
    // two zeros go in front, giving "0050...", one of them the integer digit.
    if (integerDigits < 1) {
        digits.insert(0, static_cast<std::size_t>(1 - integerDigits), '0');
        integerDigits = 1;
    }
    const auto kept = static_cast<std::size_t>(integerDigits + Decimals);
    if (digits.size() > kept) {
        const bool up = digits[kept] >= '5';
        digits.resize(kept);
        if (up) RoundUp(digits);
    } else {
        digits.append(kept - digits.size(), '0');
    }
    // Counted from the digits again, since a carry can add one: 9.996 with two decimals keeps
    // "999", rounds to "1000" and so has two integer digits, "10.00".
    const auto integers = digits.size() - static_cast<std::size_t>(Decimals);
    std::string text = digits.substr(0, integers);
    if (Decimals > 0) text += std::string(1, platform::DecimalSeparator()) + digits.substr(integers);
    // The sign follows the rounded digits, so -0.001 with two decimals shows "0.00" without a
    // minus.
    const bool negative = Value < 0 && digits.find_first_not_of('0') != std::string::npos;
    return PadLeft((negative ? "-" : "") + text, Width);
}

} // namespace client
