#pragma once
// One stream's decoder (a TCP link, an accepted socket, a serial line): bytes go in as they come,
// whole frames come out, and the unfinished rest stays inside, each byte looked at once.

#include "messaging/frame/FrameEnd.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zmt::frame {

class StreamDecoder {
public:
    // LineEnds: the carriage returns that a TCP link sends after each frame are skipped between
    // frames. Bound: more unfinished bytes than this are not kept (see Next).
    StreamDecoder(EndMark Mark, bool LineEnds, std::size_t Bound);

    // The end mark may follow the manager's layout from one event to the next.
    void SetEndMark(EndMark Mark);
    void SetLineEnds(bool LineEnds) { lineEnds_ = LineEnds; }

    // Appends received bytes. While a frame from Next is being handled they wait behind it, so
    // that a handler that lets more bytes arrive never disturbs the frame it was given.
    void Feed(std::string_view Bytes);
    // The next whole frame, valid until the next call of Next, Feed or Clear; nullopt when the
    // held bytes finish none.
    std::optional<std::string_view> Next();
    // True between a Next that gave a frame and the next call of Next: the frame is being handled.
    bool Busy() const { return lent_; }

    // The unfinished bytes held, line ends before them skipped once Next has returned nullopt.
    std::string_view Held() const;
    // The held bytes have outgrown the bound.
    bool OverBound() const { return Held().size() > bound_; }
    // Drops everything held.
    void Clear();
    // Drops what is held for later events. Called while a frame is being handled (a handler
    // closing the link) it leaves the bytes of the pass under way: their frames are handled still.
    void ClearHeld();

private:
    EndMark mark_;
    bool lineEnds_;
    std::size_t bound_;
    std::string buffer_;
    // Bytes of buffer_ handed out already.
    std::size_t consumed_ = 0;
    // Bytes fed while a frame was lent out.
    std::string incoming_;
    bool lent_ = false;
    std::size_t lentLength_ = 0;
    EndScan scan_;
};

} // namespace zmt::frame
