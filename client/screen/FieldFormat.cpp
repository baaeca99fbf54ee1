/*
 * Fills format patterns and lays out numbers and texts for the screen. Format copies plain
 * characters, has ReadDirective parse each directive and Convert check the argument's kind and
 * make its text, then pads that text itself. FormatFixed rounds on a string of decimal digits
 * instead of in binary arithmetic, which is what makes halves go away from zero. Patterns that do
 * not fit end in EFormatError, so no partial result is returned.
 */
#include "client/screen/FieldFormat.h"

#include "platform/Locale.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace client {
namespace {

constexpr int kSignificantDigits = 18;

// Widens but never cuts. A negative width counts as 0, as the cast would otherwise make it huge.
std::string PadLeft(std::string Text, int Width)
{
    const auto width = static_cast<std::size_t>(Width < 0 ? 0 : Width);
    if (Text.size() < width) Text.insert(0, width - Text.size(), ' ');
    return Text;
}

// Adds one to the last digit; a carry out of the first digit prepends a "1".
void RoundUp(std::string& Digits)
{
    // "129" becomes "130", while "999" becomes "1000": the string can grow by one, so callers must
    // take its length afterwards.
    for (auto d = Digits.rbegin(); d != Digits.rend(); ++d) {
        if (*d != '9') {
            ++*d;
            return;
        }
        *d = '0';
    }
    Digits.insert(Digits.begin(), '1');
}

// One "%[-][Width][.Precision]Type" of a pattern.
struct Directive {
    bool left = false;
    int width = 0;
    // Kept apart from 0 because a missing precision has its own default per type: "%f" gives two
    // decimals, "%.0f" none.
    std::optional<int> precision;
    char type = 0;
};

[[noreturn]] void Invalid(const Directive& Wanted)
{
    throw EFormatError(std::string("Format '%") + Wanted.type + "' invalid or incompatible with argument");
}

int ReadNumber(std::string_view Pattern, std::size_t& Pos)
{
    int value = 0;
    // Stopping once the value reaches 100000 limits it to 999999, so the int cannot overflow. With
    // no digit at Pos the result is 0.
    while (Pos < Pattern.size() && Pattern[Pos] >= '0' && Pattern[Pos] <= '9' && value < 100000)
        value = value * 10 + (Pattern[Pos++] - '0');
    return value;
}

// Reads the directive after a "%" at Pos and moves Pos past it.
Directive ReadDirective(std::string_view Pattern, std::size_t& Pos)
{
    Directive directive;
    if (Pos < Pattern.size() && Pattern[Pos] == '-') {
        directive.left = true;
        ++Pos;
    }
    directive.width = ReadNumber(Pattern, Pos);
    if (Pos < Pattern.size() && Pattern[Pos] == '.') directive.precision = ReadNumber(Pattern, ++Pos);
    if (Pos >= Pattern.size()) throw EFormatError("Format '" + std::string(Pattern) + "' ends in a directive");
    // Setting this bit turns an ASCII capital into its small letter, so "%D" works as "%d".
    directive.type = static_cast<char>(Pattern[Pos++] | 0x20);
    return directive;
}

std::string Decimal(int64_t Value, int Digits)
{
    // The magnitude as unsigned, so that the lowest 64-bit value has one too.
    const uint64_t magnitude = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
    std::string digits = std::to_string(magnitude);
    const auto width = static_cast<std::size_t>(Digits);
    // The sign is not counted in the digits: -5 with three digits gives "-005".
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return Value < 0 ? "-" + digits : digits;
}

std::string Convert(const Directive& Wanted, const TFormatArg& Arg)
{
    // Width 0 is passed on in each case, because Format does the padding and alone knows about
    // left alignment.
    switch (Wanted.type) {
    case 'd':
        if (!std::holds_alternative<int64_t>(Arg)) Invalid(Wanted);
        return Decimal(std::get<int64_t>(Arg), Wanted.precision.value_or(0));
    case 'f':
        if (!std::holds_alternative<double>(Arg)) Invalid(Wanted);
        return FormatFixed(std::get<double>(Arg), 0, Wanted.precision.value_or(2));
    case 's': {
        // Numbers are written as their decimal text first.
        if (std::holds_alternative<double>(Arg)) Invalid(Wanted);
        const auto* text = std::get_if<std::string>(&Arg);
        return FormatString(text ? *text : std::to_string(std::get<int64_t>(Arg)), 0,
                            Wanted.precision.value_or(std::numeric_limits<int>::max()));
    }
    default: Invalid(Wanted);
    }
}

} // namespace

std::string Format(std::string_view Pattern, std::initializer_list<TFormatArg> Args)
{
    std::string result;
    auto next = Args.begin();
    for (std::size_t pos = 0; pos < Pattern.size();) {
        const char c = Pattern[pos++];
        if (c != '%') {
            result += c;
            continue;
        }
        // "%%" uses up no argument. Arguments left over at the end of the pattern are ignored.
        if (pos < Pattern.size() && Pattern[pos] == '%') {
            result += Pattern[pos++];
            continue;
        }
        const Directive directive = ReadDirective(Pattern, pos);
        if (next == Args.end()) throw EFormatError("Format '" + std::string(Pattern) + "' has too few arguments");
        std::string field = Convert(directive, *next++);
        const auto width = static_cast<std::size_t>(directive.width);
        // Blanks go in at the end for left alignment, otherwise at the front: "ab" under "%-5s"
        // becomes "ab" and three blanks.
        if (field.size() < width) field.insert(directive.left ? field.size() : 0, width - field.size(), ' ');
        result += field;
    }
    return result;
}

std::string FormatString(const std::string& Text, int Width, int Precision)
{
    return PadLeft(Text.substr(0, static_cast<std::size_t>(Precision < 0 ? 0 : Precision)), Width);
}

std::string FormatFixed(double Value, int Width, int Decimals)
{
    // Handled first, since the text of an infinity or NaN has no exponent to parse below.
    if (!std::isfinite(Value)) return PadLeft(std::isnan(Value) ? "NAN" : (Value < 0 ? "-INF" : "INF"), Width);
    // "d.ddd...e+XX": the significant digits and the decimal exponent of the first one.
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(Value), std::chars_format::scientific,
                                   kSignificantDigits - 1)
                         .ptr;
    const std::string scientific(buffer, end);
    const auto e = scientific.find('e');
    std::string digits = scientific.substr(0, 1) + scientific.substr(2, e - 2);
    // The exponent plus one is the count of integer digits: 1234.5 has e+03, so 4.
    int integerDigits = std::atoi(scientific.c_str() + e + 1) + 1;
    // Values below 1 get leading zeros up to the units digit. 0.125 has e-01, so one zero makes
    // "0125..."; with two decimals the first dropped digit is 5 and "012" rounds up to "013",
    // giving 0.13.
    if (integerDigits < 1) {
        digits.insert(0, static_cast<std::size_t>(1 - integerDigits), '0');
        integerDigits = 1;
    }
    const auto kept = static_cast<std::size_t>(integerDigits) + static_cast<std::size_t>(Decimals);
    if (digits.size() > kept) {
        const bool up = digits[kept] >= '5';
        digits.resize(kept);
        if (up) RoundUp(digits);
    } else {
        // Places beyond the 18 digits are filled with zeros.
        digits.append(kept - digits.size(), '0');
    }
    // Counted from the end because rounding may have added a digit: 9.999 with two decimals
    // becomes "1000", thus 10.00.
    const auto integers = digits.size() - static_cast<std::size_t>(Decimals);
    std::string text = digits.substr(0, integers);
    if (Decimals > 0) text += std::string(1, platform::DecimalSeparator()) + digits.substr(integers);
    // A value that rounds to zero loses its sign: -0.004 with two decimals gives 0.00.
    const bool negative = Value < 0 && digits.find_first_not_of('0') != std::string::npos;
    return PadLeft((negative ? "-" : "") + text, Width);
}

} // namespace client
