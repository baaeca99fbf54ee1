#pragma once
// Escaping with 0x10, the two end-of-frame rules and the check byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zmt::frame {

// Text with a DLE before every control byte, appended to Out.
void AppendEscaped(std::string_view Text, std::string& Out);
// Most bytes Text takes escaped: counted for a long text, so that a large frame does not reserve
// twice its size.
std::size_t EscapedRoom(std::string_view Text);
// Text with every DLE that escapes 0x01 to 0x05, 0x10 or "#" dropped, appended to Out.
void AppendUnescaped(std::string_view Text, std::string& Out);

// The datagrams' rule (the reader's too): position (from 1) of the first Character that no DLE
// precedes, or of the last one when a DLE precedes every one; 0 when Text holds none.
std::size_t UnescapedPosition(char Character, std::string_view Text);
// The streams' rule for a compact frame: position (from 1) of its end byte, 0 while it has not
// arrived. Before the start of text an end byte ends the frame unless a DLE precedes it; after it
// each DLE escapes the byte after it. The cut thus depends only on the bytes up to the end.
// Scan carries where an earlier call on fewer of the same bytes stopped, so that bytes arriving
// in pieces are each looked at once.
struct StreamScan {
    std::size_t at = 0; // next byte to look at
    std::size_t textStart = 0; // position after the start of text; 0 while not seen
};
std::size_t StreamEndPosition(std::string_view Text, StreamScan& Scan);

// 0xFF combined by exclusive-or with every byte of Text; Start carries a sum over earlier bytes.
uint8_t Checksum(std::string_view Text, uint8_t Start = 0xFF);

} // namespace zmt::frame
