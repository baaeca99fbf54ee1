#pragma once
// The compact layout: 0x01, the name as it is, 0x02, the escaped text, 0x03 and the check byte
// over the escaped text and the end byte. Writing and reading; what the text holds is the
// manager's business.

#include "messaging/frame/ControlBytes.h"
#include "messaging/frame/Escaping.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zmt::frame {

// Writes the escaped text into a buffer sized for the worst case, summing every byte written.
class OvuceTextWriter {
public:
    explicit OvuceTextWriter(char* At) : at_(At) {}
    void Escaped(std::string_view Text)
    {
        for (char c : Text) {
            if (IsControlByte(c)) Byte(DLE);
            Byte(c);
        }
    }
    // Digits and a sign never need escaping.
    void Number(int32_t Value)
    {
        const auto [end, ec] = std::to_chars(at_, at_ + MaxDigits, Value);
        for (char* c = at_; c != end; ++c) sum_ = static_cast<uint8_t>(sum_ ^ static_cast<uint8_t>(*c));
        at_ = end;
    }
    // The end byte and the check byte after it; the end of what was written.
    char* Close()
    {
        Byte(ETX);
        *at_++ = static_cast<char>(sum_);
        return at_;
    }
    static constexpr std::size_t MaxDigits = 11;

private:
    void Byte(char c)
    {
        *at_++ = c;
        sum_ = static_cast<uint8_t>(sum_ ^ static_cast<uint8_t>(c));
    }
    char* at_;
    uint8_t sum_ = 0xFF;
};

// The frame of Name and the text that Write puts through an OvuceTextWriter; Room is the most
// bytes the escaped text can take. One byte more is left for the carriage return of a TCP link.
template <class Write>
std::string WriteOvuce(std::string_view Name, std::size_t Room, Write write)
{
    std::string frame(1 + Name.size() + 1 + Room + 2 + 1, '\0');
    char* const begin = frame.data();
    char* at = begin;
    *at++ = SOH;
    at = std::copy(Name.begin(), Name.end(), at);
    *at++ = STX;
    OvuceTextWriter text(at);
    write(text);
    frame.resize(static_cast<std::size_t>(text.Close() - begin));
    return frame;
}

// The frame of a name and a text given whole.
inline std::string WriteOvuce(std::string_view Name, std::string_view Text)
{
    return WriteOvuce(Name, EscapedRoom(Text), [Text](OvuceTextWriter& writer) { writer.Escaped(Text); });
}

// The pieces of a compact frame. The first byte is dropped unseen; the name runs to the first
// 0x02; the escaped text runs to its end byte by the reader's rule (all of it when none).
struct OvucePieces {
    // False when there is no 0x02 or nothing after it: the frame reads as empty.
    bool valid = false;
    std::string_view name;
    std::string_view escapedText;
    // The escaped text's end byte was found; the check byte may follow it.
    bool ended = false;
    // What follows the name and its 0x02: escaped text, end byte, check byte and anything later.
    std::string_view afterName;
};
OvucePieces SplitOvuce(std::string_view Frame);

// Bytes of Bytes the frame at their front takes: through the check byte after the first
// standing end byte; the bytes after that are not read.
std::size_t OvuceFrameLength(std::string_view Bytes);

} // namespace zmt::frame
