#include "platform/LineSplitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::LineSplitter;
using Piece = LineSplitter::Piece;

namespace {

std::vector<Piece> FeedAll(LineSplitter& splitter, const std::vector<std::string>& chunks)
{
    std::vector<Piece> pieces;
    for (const std::string& chunk : chunks)
        for (Piece& piece : splitter.Feed(chunk)) pieces.push_back(std::move(piece));
    return pieces;
}

LineSplitter WithLineEnd(const std::string& lineEnd)
{
    LineSplitter splitter;
    splitter.SetLineEnd(lineEnd);
    return splitter;
}

struct CutCase {
    std::string lineEnd;
    // Holds bytes of every kind and a byte of a line end that does not end it.
    std::string firstLine;
};

class LineSplitterCutTest : public ::testing::TestWithParam<CutCase> {};

} // namespace

// Two lines and a partial third: wherever the stream is cut, and when it comes byte by byte, the
// same lines come out and the partial line is held.
TEST_P(LineSplitterCutTest, SameLinesWhereverTheStreamIsCut)
{
    const CutCase& c = GetParam();
    const std::string stream = c.firstLine + c.lineEnd + "CD" + c.lineEnd + "EF";
    const std::vector<Piece> expected = {{c.firstLine, true}, {"CD", true}};

    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        LineSplitter splitter = WithLineEnd(c.lineEnd);
        EXPECT_EQ(FeedAll(splitter, {stream.substr(0, cut), stream.substr(cut)}), expected) << "cut at " << cut;
        EXPECT_EQ(splitter.TakeRest(), "EF") << "cut at " << cut;
    }
    LineSplitter splitter = WithLineEnd(c.lineEnd);
    std::vector<std::string> bytes;
    for (char b : stream) bytes.emplace_back(1, b);
    EXPECT_EQ(FeedAll(splitter, bytes), expected);
    EXPECT_EQ(splitter.TakeRest(), "EF");
    EXPECT_EQ(splitter.TakeRest(), "");
}

INSTANTIATE_TEST_SUITE_P(LineEnds, LineSplitterCutTest,
                         ::testing::Values(CutCase{"\r", std::string("A\0\x10\xff\nB", 6)},
                                           CutCase{"\r\n", std::string("A\0\x10\xff\rB", 6)}));

TEST(LineSplitterTest, EmptyLinesAreLinesToo)
{
    LineSplitter splitter;
    EXPECT_EQ(splitter.Feed("\r\rX\r"), (std::vector<Piece>{{"", true}, {"", true}, {"X", true}}));
}

TEST(LineSplitterTest, WithoutLineEndDataPassesAsItComes)
{
    LineSplitter splitter = WithLineEnd("");
    EXPECT_EQ(FeedAll(splitter, {"a\rb", "", "c"}), (std::vector<Piece>{{"a\rb", false}, {"c", false}}));
    EXPECT_EQ(splitter.TakeRest(), "");
}

// A peer that never sends a line end: what is held stays bounded and no byte is lost.
TEST(LineSplitterTest, ALineLongerThanTheBoundGoesOutInPiecesWithoutLoss)
{
    LineSplitter splitter;
    splitter.SetMaxHeld(8);
    const std::string line(30, 'x');
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < line.size(); at += 3) chunks.push_back(line.substr(at, 3));
    chunks.push_back("y\rz");

    std::string joined;
    const std::vector<Piece> pieces = FeedAll(splitter, chunks);
    ASSERT_FALSE(pieces.empty());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].lineEnd, i + 1 == pieces.size()) << i;
        EXPECT_LE(pieces[i].text.size(), 8u + 2u) << i;
        joined += pieces[i].text;
    }
    EXPECT_EQ(joined, line + "y");
    EXPECT_EQ(splitter.TakeRest(), "z");
}
