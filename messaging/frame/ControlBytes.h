#pragma once
// The bytes that give a frame its shape, for both layouts: nothing else in the tree spells them.

#include <cstdint>
#include <string_view>

namespace zmt::frame {

inline constexpr char SOH = 0x01; // start of header
inline constexpr char STX = 0x02; // start of text
inline constexpr char ETX = 0x03; // end of text
inline constexpr char DLE = 0x10; // escape, and the first byte of every tag
// A TCP link sends a carriage return after every frame.
inline constexpr char LineEnd = '\r';

// Tag bytes of the tagged layouts, each sent after a DLE.
inline constexpr char FlagsTag = '\xBD';
inline constexpr char RemoteConnectionTag = '\xBE';
inline constexpr char SenderTag = '\xBF';
inline constexpr char ClientTag = '\xC0';
inline constexpr char GlobalSerialTag = '\xC1';
inline constexpr char PriorityTag = '\xC2';
inline constexpr char MessageSerialTag = '\xC3';
inline constexpr char BodyTag = '\xC5';
inline constexpr char CheckTag = '\xC6';
inline constexpr char AddressTag = '\xC7';
inline constexpr char PortTag = '\xC8';
// The end mark of a tagged frame; the check byte follows it.
inline constexpr std::string_view TaggedEnd{"\x10\xC6", 2};
// Inside a part value a delimiter byte travels as DLE and this byte.
inline constexpr char EscapedDelimiterByte = '\xC9';
inline constexpr std::string_view EscapedDelimiter{"\x10\xC9", 2};

// Bits of a tagged frame's flags.
inline constexpr uint8_t CompressedFlag = 0x01;
inline constexpr uint8_t EncryptedFlag = 0x02;

// The bytes that the compact layout escapes with a DLE.
constexpr bool IsControlByte(char c) { return c == SOH || c == STX || c == ETX || c == DLE; }

} // namespace zmt::frame
