/*
 * Packs a text in a single zlib call but unpacks it chunk by chunk, as the unpacked size is not
 * known beforehand and must stay bounded; failures surface as EZMTException, never as a partial
 * text.
 */
#include "messaging/ZMTCompression.h"

#include "messaging/ZMTTypes.h"

#include <zlib.h>

#include <algorithm>

namespace zmt {
namespace {

constexpr std::size_t InflateChunk = std::size_t{16} * 1024;

// Ends the inflate stream on every way out of InflateText.
class InflateStream {
public:
    InflateStream()
    {
        // A throw here skips the destructor, so inflateEnd never runs on a stream that did not
        // start.
        if (inflateInit(&stream_) != Z_OK) throw EZMTException("Cannot start inflating the text");
    }
    ~InflateStream() { inflateEnd(&stream_); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    z_stream* operator->() { return &stream_; }
    z_stream* get() { return &stream_; }

private:
    z_stream stream_{};
};

[[noreturn]] void Corrupt() { throw EZMTException("Corrupt compressed text"); }

} // namespace

std::string CompressText(const std::string& Text)
{
    // Worst-case size going in; compress2 overwrites it with the bytes actually written, to which
    // the result is then cut.
    uLongf size = compressBound(static_cast<uLong>(Text.size()));
    std::string result(size, '\0');
    const int rc =
        compress2(reinterpret_cast<Bytef*>(result.data()), &size, reinterpret_cast<const Bytef*>(Text.data()),
                  static_cast<uLong>(Text.size()), Z_BEST_COMPRESSION);
    if (rc != Z_OK) throw EZMTException("Cannot compress the text");
    result.resize(size);
    return result;
}

std::string InflateText(const std::string& Data, std::size_t Limit)
{
    InflateStream stream;
    stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
    stream->avail_in = static_cast<uInt>(Data.size());

    std::string result;
    char chunk[InflateChunk];
    int rc = Z_OK;
    // Each round starts with at most Limit bytes held, so room is at least 1: with a Limit of
    // 65536, four full chunks leave 1 byte for the fifth round.
    while (rc != Z_STREAM_END) {
        // Never ask for more than one byte past the limit: that byte alone proves the text too big.
        const std::size_t room = std::min(InflateChunk, Limit + 1 - result.size());
        stream->next_out = reinterpret_cast<Bytef*>(chunk);
        stream->avail_out = static_cast<uInt>(room);
        rc = inflate(stream.get(), Z_NO_FLUSH);
        // Empty input ends here too, as inflate then reports Z_BUF_ERROR.
        if (rc != Z_OK && rc != Z_STREAM_END) Corrupt();
        result.append(chunk, room - stream->avail_out);
        if (result.size() > Limit) throw EZMTException("Inflated text exceeds " + std::to_string(Limit) + " bytes");
        // A full chunk may leave output pending inside zlib, so only unused room proves that input
        // is lacking.
        if (rc == Z_OK && stream->avail_in == 0 && stream->avail_out != 0) Corrupt(); // truncated
    }
    if (stream->avail_in != 0) Corrupt();
    return result;
}

} // namespace zmt
