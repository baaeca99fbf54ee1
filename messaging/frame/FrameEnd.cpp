#include "messaging/frame/FrameEnd.h"

#include "messaging/frame/ControlBytes.h"

namespace zmt::frame {
namespace {

// Position after the end mark, 0 while there is none.
std::size_t MarkEnd(std::string_view Text, EndMark Mark, Medium Through, EndScan& Scan)
{
    if (Mark == EndMark::Tagged) {
        // The mark's first byte may be the last byte looked at before.
        const auto at = Text.find(TaggedEnd, Scan.tagged);
        if (at != std::string_view::npos) return at + TaggedEnd.size();
        Scan.tagged = Text.empty() ? 0 : Text.size() - 1;
        return 0;
    }
    if (Through == Medium::Stream) return StreamEndPosition(Text, Scan.compact);
    return UnescapedPosition(ETX, Text);
}

} // namespace

std::size_t FrameLength(std::string_view Text, EndMark Mark, Medium Through, EndScan* Scan)
{
    EndScan fresh;
    EndScan& scan = Scan ? *Scan : fresh;
    const std::size_t markEnd = MarkEnd(Text, Mark, Through, scan);
    if (markEnd == 0) return 0;
    if (markEnd < Text.size()) {
        scan = {};
        return markEnd + 1;
    }
    if (Through == Medium::Datagram) return markEnd;
    // The mark has come, its check byte not yet: look again from the mark next time.
    if (Mark == EndMark::Tagged)
        scan.tagged = markEnd - TaggedEnd.size();
    else
        scan.compact.at = markEnd - 1;
    return 0;
}

} // namespace zmt::frame
