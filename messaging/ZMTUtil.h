#pragma once
// Small text and timing routines shared by the message manager, the engine and the client.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace zmt {

// Whole milliseconds since a performance-counter stamp, cut toward zero.
int64_t ElapsedMilliseconds(int64_t Start);
// A fresh performance-counter stamp for ElapsedMilliseconds.
int64_t CounterStamp();

// ASCII upper case: only a to z change.
std::string UpperCase(std::string Text);
// Equal ignoring case by the ASCII rule. Inline: every look-up by name runs it for each item.
inline bool SameText(std::string_view A, std::string_view B)
{
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i) {
        const int a = static_cast<unsigned char>(A[i]);
        const int b = static_cast<unsigned char>(B[i]);
        // Two different bytes match only as the two cases of one letter.
        if (a != b && ((a | 0x20) != (b | 0x20) || (a | 0x20) < 'a' || (a | 0x20) > 'z')) return false;
    }
    return true;
}
// Text contains Sub, ignoring case; an empty Sub is never contained.
bool ContainsNoCase(const std::string& Sub, const std::string& Text);
// Index (from 1) of the first command-line parameter containing Word ignoring case; 0 when none.
int ParamIndexOf(const std::string& Word);

// Cuts the first token up to Separator off Text; Done is only ever set, never cleared.
void CutToken(std::string& Text, const std::string& Separator, bool& Done, std::string& Token);
// The same cut on a view: Text moves past the token and its separator, nothing is copied. Inline:
// reading a message cuts every field with it.
inline std::string_view CutToken(std::string_view& Text, std::string_view Separator, bool& Done)
{
    // The delimiter is one byte nearly always: a plain byte search.
    const auto p = Separator.size() == 1 ? Text.find(Separator.front())
                   : Separator.empty()   ? std::string_view::npos
                                         : Text.find(Separator);
    if (p == std::string_view::npos) {
        const std::string_view token = Text;
        Text = {};
        Done = true;
        return token;
    }
    const std::string_view token = Text.substr(0, p);
    Text.remove_prefix(p + Separator.size());
    if (Text.empty()) Done = true;
    return token;
}

void CutFirstToken(std::string& Text, const std::string& Separator, std::string& Token);

// A decimal number and nothing else (an optional "-" and digits) read into Value; false for
// anything else. Every number field of a frame or a command is read by this rule.
inline bool ReadDecimal(std::string_view Text, int32_t& Value)
{
    const char* end = Text.data() + Text.size();
    const auto [ptr, ec] = std::from_chars(Text.data(), end, Value);
    return ec == std::errc() && ptr == end;
}

// Bytes other than the blank and "0" to "z" as "#" and their decimal code.
std::string PrintableText(const std::string& Data);
// Drops every 0x10 that escapes 0x01 to 0x05, 0x10 or "#".
std::string RemoveDLE(const std::string& Data);

std::string IfThenStr(bool Condition, const std::string& A, const std::string& B);
bool SameString(const std::string& A, const std::string& B);

} // namespace zmt
