#include "messaging/frame/StreamDecoder.h"

#include "messaging/frame/ControlBytes.h"

#include <algorithm>

namespace zmt::frame {

StreamDecoder::StreamDecoder(EndMark Mark, bool LineEnds, std::size_t Bound)
        : mark_(Mark), lineEnds_(LineEnds), bound_(Bound)
{
}

void StreamDecoder::SetEndMark(EndMark Mark)
{
    if (Mark == mark_) return;
    mark_ = Mark;
    scan_ = {};
}

void StreamDecoder::Feed(std::string_view Bytes)
{
    if (lent_)
        incoming_.append(Bytes);
    else
        buffer_.append(Bytes);
}

std::optional<std::string_view> StreamDecoder::Next()
{
    if (lent_) {
        consumed_ += lentLength_;
        lent_ = false;
    }
    // No frame is out now: what waited behind it may join the buffer.
    if (!incoming_.empty()) {
        buffer_.append(incoming_);
        incoming_.clear();
    }
    std::string_view text(buffer_);
    text.remove_prefix(consumed_);
    if (lineEnds_) {
        const std::size_t skipped = std::min(text.find_first_not_of(LineEnd), text.size());
        if (skipped > 0) {
            consumed_ += skipped;
            text.remove_prefix(skipped);
            // The scan's positions count from the front of the text, which has just moved.
            scan_ = {};
        }
    }
    // The scan counts from the first byte not handed out, so taking those out keeps it right.
    const std::size_t length = FrameLength(text, mark_, Medium::Stream, &scan_);
    if (length == 0) {
        // Handed-out bytes are erased only once no whole frame is left, so a burst of frames costs
        // one shift of the buffer.
        buffer_.erase(0, consumed_);
        consumed_ = 0;
        return std::nullopt;
    }
    lent_ = true;
    lentLength_ = length;
    return text.substr(0, length);
}

std::string_view StreamDecoder::Held() const
{
    // While a frame is lent this still begins with that frame, since consumed_ moves past it in
    // the following Next.
    std::string_view text(buffer_);
    text.remove_prefix(consumed_);
    return text;
}

void StreamDecoder::ClearHeld()
{
    if (lent_)
        incoming_.clear();
    else
        Clear();
}

void StreamDecoder::Clear()
{
    buffer_.clear();
    incoming_.clear();
    consumed_ = 0;
    lent_ = false;
    lentLength_ = 0;
    scan_ = {};
}

} // namespace zmt::frame
