#include "ZMTUtil.h"

#include "platform/CommandLine.h"
#include "platform/MonotonicClock.h"

namespace zmt {

int64_t CounterStamp() { return platform::QueryPerformanceCounter(); }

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

// Compared in place: look-ups by name run for every part of every message.
bool SameText(const std::string& A, const std::string& B)
{
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (UpperChar(A[i]) != UpperChar(B[i])) return false;
    return true;
}

bool ContainsNoCase(const std::string& Sub, const std::string& Text)
{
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
    const auto p = Separator.empty() ? std::string::npos : Text.find(Separator);
    if (p == std::string::npos) {
        Token = Text;
        Text.clear();
        Done = true;
        return;
    }
    Token = Text.substr(0, p);
    Text.erase(0, p + Separator.size());
    if (Text.empty()) Done = true;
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
    for (size_t i = 0; i < Data.size(); ++i) {
        const unsigned char next = i + 1 < Data.size() ? static_cast<unsigned char>(Data[i + 1]) : 0;
        const bool escapes = (next >= 0x01 && next <= 0x05) || next == 0x10 || next == '#';
        if (Data[i] == 0x10 && i + 1 < Data.size() && escapes) {
            result += Data[++i];
            continue;
        }
        result += Data[i];
    }
    return result;
}

std::string IfThenStr(bool Condition, const std::string& A, const std::string& B) { return Condition ? A : B; }

bool SameString(const std::string& A, const std::string& B) { return A == B; }

} // namespace zmt
