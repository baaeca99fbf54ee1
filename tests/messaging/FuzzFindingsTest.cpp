// Inputs that the fuzz targets (fuzz/) found faults with, kept as plain cases.

#include "messaging/ZMTUtil.h"
#include "platform/LineSplitter.h"
#include "tests/messaging/ReceivingNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace linktest;

namespace {

// Feeds a byte stream to a TCP client connection as the TCP port hands it over: line by line at "\r".
void FeedAsTcp(TZMTConnectionInfo& connection, const std::string& stream)
{
    platform::LineSplitter lines;
    for (const platform::LineSplitter::Piece& piece : lines.Feed(stream))
        connection.TCPClientDataIn(piece.text, piece.lineEnd);
    if (const std::string rest = lines.TakeRest(); !rest.empty()) connection.TCPClientDataIn(rest, false);
}

} // namespace

// A value byte 0x03 travels escaped as 0x10 0x03; a "\r" later in the same frame ends a line of
// the TCP port, and that line then holds only escaped end bytes. The frame must not end there.
TEST(FuzzFindings, EscapedEndByteBeforeALineEndKeepsTheFrameWhole)
{
    const std::string values[] = {"\x03\r", "\x03x\ry", "a\x10\x03\r\x03\r"};
    for (const std::string& value : values) {
        SCOPED_TRACE(PrintableText(value));
        Node node;
        TZMTConnectionInfo& connection = node.AddConnection(TZMTConnectiontype::ctTCPClient, 8527);
        FeedAsTcp(connection, node.Hello(connection, value, "b") + "\r");
        EXPECT_EQ(node.Values(), std::vector<std::string>{value + "|b"});
        EXPECT_EQ(connection.Leftover, "");
        EXPECT_TRUE(node.errors.empty());
    }
}

// Where a stream's frame ends must follow from the bytes up to that end alone. The cut takes an
// end byte before the start-of-text byte as the end while no start of text has arrived, but skips
// it once one has; and before the start of text it falls back to an escaped end byte. So the
// same bytes are cut differently by where the TCP port's lines end.
TEST(FuzzFindings, AFrameEndsWhereItsOwnBytesSayWhereverTheLinesEnd)
{
    struct Case {
        const char* what;
        std::string stream;
        std::vector<std::string> values;
        std::string leftover;
    };
    Node node;
    TZMTConnectionInfo& connection = node.AddConnection(TZMTConnectiontype::ctTCPClient, 8527);
    const std::string hello = node.Hello(connection, "1", "a");
    const Case cases[] = {
        // tcp_frame_cutting's input: only escaped end bytes before a line end, no start of text.
        {"escaped end byte, no start of text", ";\x10\x03\r\x03", {}, ";\x10\x03\r\x03"},
        // A stray end byte ends a frame of its own, as the frame reader's rule has it.
        {"stray end byte in the line of a frame", "\x03x" + hello + "\r", {"1|a"}, ""},
        {"stray end byte in a line of its own", "\x03x\r" + hello + "\r", {"1|a"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        node.Forget();
        connection.Leftover.clear();
        FeedAsTcp(connection, c.stream);
        EXPECT_EQ(node.Values(), c.values);
        EXPECT_EQ(PrintableText(connection.Leftover), PrintableText(c.leftover));
    }
}
