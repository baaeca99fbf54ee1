#include "platform/Locale.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace platform {
namespace {

// With 15 digits 0.1 + 0.2 prints as "0.3"; with 17 it would show its binary rounding,
// 0.30000000000000004.
constexpr int kSignificantDigits = 15;
constexpr int kLowestFixedExponent = -5;

char SystemSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    // A separator outside ASCII cannot stand in a byte string of the wire; the period then.
    if (point.size() != 1 || point.at(0).unicode() > 0x7F) return '.';
    return static_cast<char>(point.at(0).unicode());
}

std::optional<char>& Override()
{
    static std::optional<char> separator;
    return separator;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Sign, digits, optional "." with digits, optional exponent; at least one digit before the exponent.
bool IsPlainNumber(const std::string& Text)
{
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < Text.size() && IsDigit(Text[i])) ++i;
        return i - start;
    };
    if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) ++i;
    std::size_t mantissa = digits();
    if (i < Text.size() && Text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < Text.size() && (Text[i] == 'e' || Text[i] == 'E')) {
        ++i;
        if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) ++i;
        if (digits() == 0) return false;
    }
    return i == Text.size();
}

} // namespace

char DecimalSeparator()
{
    // Read on the first call, even while an override is set, and kept from then on.
    static const char system = SystemSeparator();
    return Override().value_or(system);
}

void SetDecimalSeparator(std::optional<char> separator) { Override() = separator; }

std::optional<double> TextToFloat(const std::string& Text)
{
    const char separator = DecimalSeparator();
    std::string text = Text;
    if (separator != '.') {
        // A period is no mark under another separator.
        if (text.find('.') != std::string::npos) return std::nullopt;
        // Only the first mark is replaced, so a second one fails the check below: "1,2,3" becomes
        // "1.2,3".
        if (const auto p = text.find(separator); p != std::string::npos) text[p] = '.';
    }
    if (!IsPlainNumber(text)) return std::nullopt;
    // std::from_chars takes no leading plus. front() is valid because the check above refuses
    // empty text.
    const char* first = text.data() + (text.front() == '+' ? 1 : 0);
    double value = 0;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    // A number beyond the range of double, such as "1e999", comes back as an error and does not
    // convert.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::string> FloatToText(double Value)
{
    if (!std::isfinite(Value)) return std::nullopt;
    if (Value == 0) return "0";
    // "d.dddddddddddddde+XX": the 15 significant digits and the decimal exponent.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, Value, std::chars_format::scientific, kSignificantDigits - 1);
    const std::string scientific(buffer, result.ptr);
    const auto e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    for (char c : scientific.substr(0, e))
        if (IsDigit(c)) digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exponent = std::atoi(scientific.c_str() + e + 1);

    std::string text = negative ? "-" : "";
    const std::string mark(1, DecimalSeparator());
    if (exponent >= kSignificantDigits || exponent < kLowestFixedExponent) {
        text += digits.substr(0, 1);
        if (digits.size() > 1) text += mark + digits.substr(1);
        return text + "E" + std::to_string(exponent);
    }
    if (exponent < 0) return text + "0" + mark + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= integerDigits) return text + digits + std::string(integerDigits - digits.size(), '0');
    return text + digits.substr(0, integerDigits) + mark + digits.substr(integerDigits);
}

} // namespace platform
