#pragma once
// Where a frame ends in received bytes. A datagram is whole: its last frame may end at its end
// mark. On a stream the check byte after the mark may still be on its way, and the compact mark
// is found by the streams' rule (see StreamEndPosition).

#include "messaging/frame/Escaping.h"

#include <cstddef>
#include <string_view>

namespace zmt::frame {

// The compact layout's end byte, or the tagged layouts' two-byte end mark.
enum class EndMark { Compact, Tagged };
enum class Medium { Datagram, Stream };

// Where the search for an end mark stands on bytes that so far end no frame, so that bytes
// arriving in pieces are looked at once.
struct EndScan {
    StreamScan compact;
    std::size_t tagged = 0;
};

// Length of the frame at the front of Text, through the check byte after its end mark; 0 when
// Text holds no whole frame. Scan (streams only) carries the search from one call to the next on
// the same bytes with more behind them; it is reset when a frame is found.
std::size_t FrameLength(std::string_view Text, EndMark Mark, Medium Through, EndScan* Scan = nullptr);

} // namespace zmt::frame
