/*
 * Escapes and unescapes frame text, finds where a frame ends and computes its check byte. The
 * writer and reader work on runs between escapes and append to the caller's string. Finding the
 * end follows two rules: one looks only at the byte before a candidate, the other counts the whole
 * run of DLEs and resumes through the caller's scan state.
 */
#include "messaging/frame/Escaping.h"

#include "messaging/frame/ControlBytes.h"

#include <algorithm>

namespace zmt::frame {
namespace {

// Wider than the set AppendEscaped escapes: 0x04, 0x05 and "#" are accepted too.
bool EscapedOnRead(unsigned char c) { return (c >= 0x01 && c <= 0x05) || c == 0x10 || c == '#'; }

} // namespace

void AppendEscaped(std::string_view Text, std::string& Out)
{
    // Copied in runs between the control bytes: most texts hold none.
    std::size_t from = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (!IsControlByte(Text[i])) continue;
        Out.append(Text.substr(from, i - from));
        Out += DLE;
        // The control byte itself opens the next run, so it is copied right after its DLE.
        from = i;
    }
    Out.append(Text.substr(from));
}

std::size_t EscapedRoom(std::string_view Text)
{
    // Doubling is the upper bound and spares a short text the count.
    if (Text.size() <= 64) return 2 * Text.size();
    return Text.size() + static_cast<std::size_t>(std::count_if(Text.begin(), Text.end(), IsControlByte));
}

void AppendUnescaped(std::string_view Text, std::string& Out)
{
    std::size_t from = 0;
    // A DLE in last place has nothing to escape and is kept.
    for (auto at = Text.find(DLE); at != std::string_view::npos && at + 1 < Text.size(); at = Text.find(DLE, at)) {
        if (!EscapedOnRead(static_cast<unsigned char>(Text[at + 1]))) {
            ++at;
            continue;
        }
        Out.append(Text.substr(from, at - from));
        Out += Text[at + 1];
        // Skipping both bytes keeps an escaped DLE from acting as an escape: 10 10 03 becomes 10
        // 03.
        from = at += 2;
    }
    Out.append(Text.substr(from));
}

std::size_t UnescapedPosition(char Character, std::string_view Text)
{
    auto p = Text.find(Character);
    if (p == std::string_view::npos) return 0;
    // Only one byte back is checked, so DLE DLE ETX counts as escaped here, unlike in
    // StreamEndPosition.
    while (p > 0 && Text[p - 1] == DLE) {
        const auto next = Text.find(Character, p + 1);
        if (next == std::string_view::npos) break;
        p = next;
    }
    return p + 1;
}

std::size_t StreamEndPosition(std::string_view Text, StreamScan& Scan)
{
    if (Scan.textStart == 0) {
        // Before the start of text: short, read byte by byte.
        for (; Scan.at < Text.size(); ++Scan.at) {
            const char c = Text[Scan.at];
            if (c == STX) {
                Scan.textStart = ++Scan.at;
                break;
            }
            if (c == ETX && (Scan.at == 0 || Text[Scan.at - 1] != DLE)) return Scan.at + 1;
        }
        if (Scan.textStart == 0) return 0;
    }
    // In the text an end byte stands when an even number of DLEs runs up to it.
    for (auto p = Text.find(ETX, Scan.at); p != std::string_view::npos; p = Text.find(ETX, p + 1)) {
        std::size_t escapes = 0;
        while (p - escapes > Scan.textStart && Text[p - escapes - 1] == DLE) ++escapes;
        // One DLE before ETX escapes it; two are an escaped DLE, so ETX ends the frame.
        if (escapes % 2 == 0) return p + 1;
    }
    // Every end byte so far was rejected, so the next call starts at the new bytes. Escapes are
    // counted backwards, so a DLE closing the earlier piece still counts.
    Scan.at = Text.size();
    return 0;
}

uint8_t Checksum(std::string_view Text, uint8_t Start)
{
    uint8_t sum = Start;
    for (char c : Text) sum = static_cast<uint8_t>(sum ^ static_cast<uint8_t>(c));
    return sum;
}

} // namespace zmt::frame
