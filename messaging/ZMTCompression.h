#pragma once
// Compression of message texts: one standard zlib stream per text.

#include <cstddef>
#include <string>

namespace zmt {

// A received text may not inflate past this size: far beyond the largest datagram (16384 bytes),
// small enough that a hostile stream cannot exhaust memory.
inline constexpr std::size_t MaxInflatedTextSize = std::size_t{64} * 1024;

// The whole text as one zlib stream at level 9; throws EZMTException when zlib fails.
std::string CompressText(const std::string& Text);
// The text of one complete zlib stream; throws EZMTException for a corrupt or truncated stream,
// for bytes after its end, and for output that would grow past Limit.
std::string InflateText(const std::string& Data, std::size_t Limit = MaxInflatedTextSize);

} // namespace zmt
