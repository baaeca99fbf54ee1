/*
 * Appends each read to held_, cuts out every complete line and keeps the remainder for the next
 * call.
 */
#include "platform/LineSplitter.h"

#include <algorithm>

namespace platform {

void LineSplitter::SetLineEnd(std::string lineEnd) { lineEnd_ = std::move(lineEnd); }

// With a cap of 0, Feed would hand over a piece on every call, even an empty one.
void LineSplitter::SetMaxHeld(std::size_t bytes) { maxHeld_ = std::max<std::size_t>(bytes, 1); }

std::vector<LineSplitter::Piece> LineSplitter::Feed(std::string_view data)
{
    std::vector<Piece> pieces;
    if (lineEnd_.empty()) {
        if (!data.empty()) pieces.push_back({std::string(data), false});
        return pieces;
    }
    // Only the tail of what was held can begin a line end that the new data completes.
    std::size_t searchFrom = held_.size() >= lineEnd_.size() ? held_.size() - (lineEnd_.size() - 1) : 0;
    held_.append(data);
    std::size_t lineStart = 0;
    // After the first cut lineStart moves past searchFrom: with "\r" as line end, "a\rb\rc" gives
    // "a" and "b" and leaves "c" held.
    for (std::size_t end; (end = held_.find(lineEnd_, std::max(searchFrom, lineStart))) != std::string::npos;) {
        pieces.push_back({held_.substr(lineStart, end - lineStart), true});
        lineStart = end + lineEnd_.size();
    }
    held_.erase(0, lineStart);
    if (held_.size() >= maxHeld_) pieces.push_back({TakeRest(), false});
    return pieces;
}

std::string LineSplitter::TakeRest()
{
    std::string rest;
    rest.swap(held_);
    return rest;
}

} // namespace platform
