#pragma once
// The press records of the hall keypads, kept from the receiver's press lines, and the winner
// chosen from them. No I/O: the receiver driver feeds it lines and step counts.

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace client {

struct TKeypadRecord {
    using TTime = std::chrono::system_clock::time_point;

    std::optional<TTime> FirstSeen;
    std::optional<TTime> LastSeen;
    // Kind of the latest entry; 0 while none came.
    char Kind = 0;
    int PressStep = -1;
    int PressValue = -1;
    int ReleaseStep = -1;
    int ReleaseValue = -1;
    // Both survive Clear.
    bool BMark = false;
    int ErrorCount = 0;
};

class TRc6Presses {
public:
    static constexpr int kFirstKeypad = 1;
    static constexpr int kLastKeypad = 999;

    struct TParseResult {
        int EntryCount = 0;
        // The entries without a valid form, which changed no record, and the first of them (1-based).
        int BadEntries = 0;
        int FirstBadEntry = 0;
    };

    // Every field but the B mark and the error count back to empty.
    void Clear();

    // Line: ":" or ";" and entries separated by "/", each a keypad of three digits, a kind
    // ("+" press, "-" "=" release, "*" error, "B") and a value of three digits or none. Each entry
    // is read on its own: one damaged on the way changes no keypad, and the others still count.
    TParseResult Parse(std::string_view Line, int StepCount, int MaxError, TKeypadRecord::TTime Now);

    // The winners text: ":" and the winner when its clock step is the previous cycle, else the
    // keypads still pressed as ":a/b/c", each with a carriage return and line feed; "." for none.
    // Speed and StepsPerClockStep must be above 0.
    std::string Winners(int Speed, int StepsPerClockStep, int Cycle) const;

    // Number from kFirstKeypad to kLastKeypad.
    const TKeypadRecord& Keypad(int Number) const { return records_.at(Number - kFirstKeypad); }

private:
    void Apply(std::string_view Entry, int StepCount, int MaxError, TKeypadRecord::TTime Now);

    std::array<TKeypadRecord, kLastKeypad - kFirstKeypad + 1> records_{};
};

} // namespace client
