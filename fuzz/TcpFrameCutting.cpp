// Fuzzes a stream's decoder as the TCP links and the serial line use it: bytes fed in pieces,
// whole frames out, the unfinished rest held inside. The frames, the line ends skipped between
// them and the rest held make up the stream, byte for byte; each frame ends where a fresh search
// over the bytes from its start finds its end; however the stream is cut into pieces, the decoder
// hands out the same frames and holds the same rest as when it arrives in one piece; and a rest
// past the bound is what the connections drop.
//
// Input: a settings byte (bit 0 the serial line's way: no line ends skipped; bit 1 the tagged end
// mark), a piece count byte (1 to 16 pieces), a length byte for each piece but the last, then the
// stream.

#include "fuzz/FuzzTarget.h"

#include "messaging/ZMTStreamRest.h"
#include "messaging/frame/ControlBytes.h"
#include "messaging/frame/StreamDecoder.h"

#include <algorithm>
#include <string_view>
#include <vector>

using namespace fuzzing;
using zmt::frame::EndMark;
using zmt::frame::StreamDecoder;

namespace {

struct Settings {
    bool lineEnds;
    EndMark mark;
};

struct Outcome {
    std::vector<std::string> frames;
    std::string held;
    // The rest outgrew the bound and was dropped, as the connections do.
    bool dropped = false;
};

// A fresh search over the bytes from the frame's start (all fed so far) ends it where the
// decoder, which saw them in pieces, did.
void CheckEnd(const Settings& settings, std::string_view frame, std::string_view fromFrame)
{
    if (zmt::frame::FrameLength(fromFrame, settings.mark, zmt::frame::Medium::Stream) != frame.size())
        Fail("a frame ends where a fresh search from its start ends it");
}

Outcome Receive(const Settings& settings, const std::vector<std::string_view>& pieces, std::string_view stream)
{
    Outcome outcome;
    StreamDecoder decoder(settings.mark, settings.lineEnds, zmt::TZMTStreamRest::Bound);
    std::size_t fed = 0;
    for (std::string_view piece : pieces) {
        decoder.Feed(piece);
        fed += piece.size();
        while (const auto frame = decoder.Next()) {
            // Held() still starts with the frame being handed out.
            const std::size_t at = fed - decoder.Held().size();
            CheckEnd(settings, *frame, stream.substr(at, fed - at));
            outcome.frames.emplace_back(*frame);
        }
        if (decoder.OverBound()) {
            decoder.Clear();
            outcome.dropped = true;
        }
        if (decoder.Held().size() > zmt::TZMTStreamRest::Bound) Fail("the held rest stays within its bound");
    }
    outcome.held = std::string(decoder.Held());
    return outcome;
}

// Checks that the frames, the line ends skipped between them and the rest are the stream's own
// bytes, in order.
void CheckMadeOfTheStream(const Settings& settings, std::string_view stream, const Outcome& outcome)
{
    std::size_t at = 0;
    const auto skipLineEnds = [&] {
        while (settings.lineEnds && at < stream.size() && stream[at] == zmt::frame::LineEnd) ++at;
    };
    for (const std::string& frame : outcome.frames) {
        skipLineEnds();
        if (stream.substr(at, frame.size()) != frame) Fail("every frame handed on is the next piece of the stream");
        at += frame.size();
    }
    skipLineEnds();
    if (stream.substr(at) != outcome.held) Fail("what is held back is the rest of the stream");
}

std::vector<std::size_t> PieceLengths(InputReader& input)
{
    const std::size_t count = 1 + input.Choice(16);
    std::vector<std::size_t> lengths;
    for (std::size_t i = 1; i < count; ++i) lengths.push_back(input.Byte());
    return lengths;
}

// The stream cut at the given lengths; the last piece takes what is left.
std::vector<std::string_view> Pieces(std::string_view stream, const std::vector<std::size_t>& lengths)
{
    std::vector<std::string_view> pieces;
    for (std::size_t length : lengths) {
        pieces.push_back(stream.substr(0, length));
        stream.remove_prefix(std::min(length, stream.size()));
    }
    pieces.push_back(stream);
    return pieces;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputReader input(data, size);
    const uint8_t choice = input.Byte();
    const Settings settings{(choice & 1u) == 0, (choice & 2u) != 0 ? EndMark::Tagged : EndMark::Compact};
    const std::vector<std::size_t> lengths = PieceLengths(input);
    const std::string stream = input.Rest();

    const Outcome whole = Receive(settings, {stream}, stream);
    const Outcome cut = Receive(settings, Pieces(stream, lengths), stream);
    // A dropped rest depends on where the pieces ended.
    if (whole.dropped || cut.dropped) return 0;
    CheckMadeOfTheStream(settings, stream, whole);
    CheckMadeOfTheStream(settings, stream, cut);
    if (whole.frames != cut.frames || whole.held != cut.held)
        Fail("a stream gives the same frames however it is cut into pieces");
    return 0;
}
