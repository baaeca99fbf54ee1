#pragma once
// Small text and timing routines shared by the message manager, the engine and the client.

#include <cstdint>
#include <string>

namespace zmt {

// Whole milliseconds since a performance-counter stamp, cut toward zero.
int64_t ElapsedMilliseconds(int64_t Start);
// A fresh performance-counter stamp for ElapsedMilliseconds.
int64_t CounterStamp();

// ASCII upper case: only a to z change.
std::string UpperCase(std::string Text);
// Equal ignoring case by the ASCII rule.
bool SameText(const std::string& A, const std::string& B);
// Text contains Sub, ignoring case; an empty Sub is never contained.
bool ContainsNoCase(const std::string& Sub, const std::string& Text);
// Index (from 1) of the first command-line parameter containing Word ignoring case; 0 when none.
int ParamIndexOf(const std::string& Word);

// Cuts the first token up to Separator off Text; Done is only ever set, never cleared.
void CutToken(std::string& Text, const std::string& Separator, bool& Done, std::string& Token);
void CutFirstToken(std::string& Text, const std::string& Separator, std::string& Token);

// Bytes other than the blank and "0" to "z" as "#" and their decimal code.
std::string PrintableText(const std::string& Data);
// Drops every 0x10 that escapes 0x01 to 0x05, 0x10 or "#".
std::string RemoveDLE(const std::string& Data);

std::string IfThenStr(bool Condition, const std::string& A, const std::string& B);
bool SameString(const std::string& A, const std::string& B);

} // namespace zmt
