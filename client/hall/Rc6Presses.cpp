/*
 * Keeps one record per keypad from the receiver's press lines and works out from them who pressed
 * first. Parse cuts a line into entries, checks each with WellFormed and lets Apply update the
 * keypad's record; Winners only reads the records. Clear starts a new round, without which old
 * presses would go on competing. Steps count receiver steps, and a value of -1 stands for an entry
 * that came without one.
 */
#include "client/hall/Rc6Presses.h"

#include <algorithm>

namespace client {
namespace {

constexpr std::string_view kKinds = "+-=*B";
constexpr std::size_t kNumberDigits = 3;

bool Digits(std::string_view Text)
{
    return std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// -1 for no digits; the callers have checked that there are at most three.
int Number(std::string_view Text)
{
    if (Text.empty()) return -1;
    int value = 0;
    for (const char c : Text) value = value * 10 + (c - '0');
    return value;
}

// An empty entry names no keypad and is let through; the receiver sends one for a bare ":".
bool WellFormed(std::string_view Entry)
{
    if (Entry.empty()) return true;
    // Four characters, as in "012+", or seven, as in "012+034"; a value of one or two digits is
    // refused.
    const bool sized = Entry.size() == kNumberDigits + 1 || Entry.size() == 2 * kNumberDigits + 1;
    return sized && Digits(Entry.substr(0, kNumberDigits)) && kKinds.find(Entry[kNumberDigits]) != kKinds.npos &&
           Digits(Entry.substr(kNumberDigits + 1));
}

} // namespace

void TRc6Presses::Clear()
{
    for (TKeypadRecord& record : records_) {
        TKeypadRecord cleared;
        cleared.BMark = record.BMark;
        cleared.ErrorCount = record.ErrorCount;
        record = cleared;
    }
}

TRc6Presses::TParseResult TRc6Presses::Parse(std::string_view Line, int StepCount, int MaxError,
                                             TKeypadRecord::TTime Now)
{
    TParseResult result;
    // The first character is dropped unchecked. An empty line still counts as one empty,
    // well-formed entry.
    std::string_view rest = Line.empty() ? Line : Line.substr(1);
    for (;;) {
        const std::size_t slash = rest.find('/');
        const std::string_view entry = rest.substr(0, slash);
        ++result.EntryCount;
        if (WellFormed(entry)) {
            Apply(entry, StepCount, MaxError, Now);
        } else if (++result.BadEntries == 1) {
            // Set at the first bad entry only: ":001+005/0x2+/003-" gives 3 entries, 1 bad and
            // first bad entry 2.
            result.FirstBadEntry = result.EntryCount;
        }
        if (slash == rest.npos) return result;
        rest.remove_prefix(slash + 1);
    }
}

void TRc6Presses::Apply(std::string_view Entry, int StepCount, int MaxError, TKeypadRecord::TTime Now)
{
    // An empty entry gives -1 and returns on the next line, before the reads at position 3 and
    // beyond, which need a full entry. Keypad "000" is dropped there as well.
    const int keypad = Number(Entry.substr(0, std::min(Entry.size(), kNumberDigits)));
    if (keypad < kFirstKeypad || keypad > kLastKeypad) return;
    const int value = Number(Entry.substr(kNumberDigits + 1));
    TKeypadRecord& record = records_[keypad - kFirstKeypad];
    record.LastSeen = Now;
    record.Kind = Entry[kNumberDigits];
    if (!record.FirstSeen) record.FirstSeen = Now;
    switch (record.Kind) {
    case '+':
        record.PressStep = StepCount;
        record.PressValue = value;
        // The release fields take the press's own step and value. "012+" leaves ReleaseValue at
        // -1, which Winners reads as still pressed; "012+034" leaves 34, which it does not.
        record.ReleaseStep = StepCount;
        record.ReleaseValue = value;
        record.ErrorCount = 0;
        break;
    case '-':
    case '=':
        // A release without its press counts as pressed from the first step.
        if (record.PressStep == -1) {
            // At step count 0 this gives 0, and Winners passes over such a record.
            record.PressStep = std::min(1, StepCount);
            record.PressValue = 0;
        }
        record.ReleaseStep = StepCount;
        record.ReleaseValue = value;
        record.ErrorCount = 0;
        break;
    case '*':
        // Counts errors since the last press or release, even across Clear. With MaxError 3 the
        // third one sets the release value to 0, so the keypad is no longer listed as pressed; its
        // press stays and can still win.
        if (++record.ErrorCount >= MaxError) {
            record.ReleaseStep = StepCount;
            record.ReleaseValue = 0;
        }
        break;
    case 'B': record.BMark = true; break;
    }
}

std::string TRc6Presses::Winners(int Speed, int StepsPerClockStep, int Cycle) const
{
    int best = 0;
    int winner = 0;
    int winnerClockStep = 0;
    std::string listed;
    for (int keypad = kFirstKeypad; keypad <= kLastKeypad; ++keypad) {
        const TKeypadRecord& record = Keypad(keypad);
        if (record.PressStep <= 0) continue;
        // The value tells how far into the step the key went down, in receiver steps.
        const int start = record.PressStep - record.PressValue / Speed;
        // Speed 10, press step 5 and value 23 give start 5 - 2 = 3 and moment 30 - 3 = 27, the
        // same as 50 - 23. The smallest moment is the earliest press.
        const int moment = start * Speed - record.PressValue % Speed;
        // A strict comparison: of two equal moments the lower keypad number wins.
        if (best == 0 || moment < best) {
            best = moment;
            winner = keypad;
            winnerClockStep = start / StepsPerClockStep;
        }
        if (record.ReleaseValue < 0) listed += (listed.empty() ? ":" : "/") + std::to_string(keypad);
    }
    // The winner replaces the whole list. With start 3 and StepsPerClockStep 3 the winner's clock
    // step is 1, so it is named in cycle 2; in other cycles the pressed keypads are given.
    if (winner > 0 && Cycle - 1 == winnerClockStep) listed = ":" + std::to_string(winner);
    return listed.empty() ? "." : listed + "\r\n";
}

} // namespace client
