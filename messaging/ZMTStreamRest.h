#pragma once
// The unfinished rest of one stream as a connection shows it: the stream's decoder, readable as
// the text it holds.

#include "messaging/frame/StreamDecoder.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace zmt {

class TZMTStreamRest {
public:
    // More held bytes than this are dropped: a peer that never ends a frame cannot fill the memory.
    static constexpr std::size_t Bound = 65536;

    explicit TZMTStreamRest(frame::EndMark Mark = frame::EndMark::Compact, bool LineEnds = true)
            : decoder_(Mark, LineEnds, Bound)
    {
    }

    frame::StreamDecoder& Decoder() { return decoder_; }
    std::string_view View() const { return decoder_.Held(); }
    std::size_t size() const { return View().size(); }
    bool empty() const { return View().empty(); }
    // What a handler does while the stream's frames are being handed out leaves that pass alone.
    void clear() { decoder_.ClearHeld(); }
    operator std::string() const { return std::string(View()); }

    friend bool operator==(const TZMTStreamRest& Rest, std::string_view Text) { return Rest.View() == Text; }
    friend std::ostream& operator<<(std::ostream& Out, const TZMTStreamRest& Rest) { return Out << Rest.View(); }

private:
    frame::StreamDecoder decoder_;
};

} // namespace zmt
