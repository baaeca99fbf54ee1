#pragma once
// The yes/no question of the program, shown through the program's message boxes.

#include <string>

namespace client {

// The answers as the callers compare them.
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;
// The dialog was closed without an answer; callers treat it as not yes.
inline constexpr int kAnswerClosed = 2;

// Asks Question with the buttons captioned Yes and No (system texts, from the clock data module's
// language table) and returns kAnswerYes, kAnswerNo or kAnswerClosed.
int AskYesNo(const std::string& Question, const std::string& Yes, const std::string& No);

} // namespace client
