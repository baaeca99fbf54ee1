/*
 * Text and timing helpers. Case-insensitive search folds both sides to upper case first, and the
 * string forms of token cutting and unescaping delegate to the view-based cutter and the frame
 * code, so both forms follow one rule. Nothing here keeps state between calls.
 */
#include "messaging/ZMTUtil.h"

#include "messaging/frame/Escaping.h"

#include "platform/CommandLine.h"
#include "platform/MonotonicClock.h"

namespace zmt {

int64_t CounterStamp() { return platform::QueryPerformanceCounter(); }

// With 10,000,000 ticks a second, 25,000 ticks give 0 + 25,000 * 1000 / 10,000,000 = 2.
int64_t ElapsedMilliseconds(int64_t Start)
{
    const int64_t ticks = platform::QueryPerformanceCounter() - Start;
    const int64_t frequency = platform::QueryPerformanceFrequency();
    // Integer arithmetic, in two steps so that nothing overflows: floating point would make an exact
    // 2 ms come out as 1.999... and cut to 1. Both divisions truncate toward zero, not rounding.
    return ticks / frequency * 1000 + ticks % frequency * 1000 / frequency;
}

namespace {
char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
} // namespace

std::string UpperCase(std::string Text)
{
    for (char& c : Text) c = UpperChar(c);
    return Text;
}

bool ContainsNoCase(const std::string& Sub, const std::string& Text)
{
    // find would report an empty Sub at position 0, hence the test before it.
    return !Sub.empty() && UpperCase(Text).find(UpperCase(Sub)) != std::string::npos;
}

int ParamIndexOf(const std::string& Word)
{
    for (int i = 1; i <= platform::ParamCount(); ++i)
        if (ContainsNoCase(Word, platform::ParamStr(i))) return i;
    return 0;
}

void CutToken(std::string& Text, const std::string& Separator, bool& Done, std::string& Token)
{
    std::string_view rest(Text);
    // The returned view points into Text, so it is copied to Token before the erase. Token must be
    // a different string from Text. "a;b" cut at ";" gives "a" and erases two bytes.
    Token = CutToken(rest, Separator, Done);
    Text.erase(0, Text.size() - rest.size());
}

void CutFirstToken(std::string& Text, const std::string& Separator, std::string& Token)
{
    bool done = false;
    CutToken(Text, Separator, done, Token);
}

std::string PrintableText(const std::string& Data)
{
    std::string result;
    result.reserve(Data.size());
    // Unsigned, so bytes above 127 print as 128 to 255 and not as negative numbers. "#" lies
    // outside the kept range and itself becomes "#35".
    for (unsigned char c : Data) {
        if (c == ' ' || (c >= '0' && c <= 'z'))
            result += static_cast<char>(c);
        else
            result += '#' + std::to_string(static_cast<unsigned>(c));
    }
    return result;
}

std::string RemoveDLE(const std::string& Data)
{
    std::string result;
    result.reserve(Data.size());
    frame::AppendUnescaped(Data, result);
    return result;
}

std::string IfThenStr(bool Condition, const std::string& A, const std::string& B) { return Condition ? A : B; }

bool SameString(const std::string& A, const std::string& B) { return A == B; }

} // namespace zmt
