/*
 * Cuts a compact frame into views of the caller's bytes and measures the bytes it takes; nothing
 * is copied or unescaped here.
 */
#include "messaging/frame/OvuceLayout.h"

namespace zmt::frame {

OvucePieces SplitOvuce(std::string_view Frame)
{
    OvucePieces pieces;
    const std::string_view afterStart = Frame.empty() ? Frame : Frame.substr(1);
    const auto stx = afterStart.find(STX);
    if (stx == std::string_view::npos || stx + 1 == afterStart.size()) return pieces;
    pieces.valid = true;
    pieces.name = afterStart.substr(0, stx);
    pieces.afterName = afterStart.substr(stx + 1);
    const std::size_t end = UnescapedPosition(ETX, pieces.afterName);
    pieces.ended = end > 0;
    pieces.escapedText = end > 0 ? pieces.afterName.substr(0, end - 1) : std::string_view();
    return pieces;
}

std::size_t OvuceFrameLength(std::string_view Bytes)
{
    // The position counts from 1, so one more takes in the check byte; an end byte at 5 of 5 gives
    // 5, not 6.
    return std::min(UnescapedPosition(ETX, Bytes) + 1, Bytes.size());
}

} // namespace zmt::frame
