#include "messaging/ZMTUtil.h"

#include "platform/CommandLine.h"
#include "platform/MonotonicClock.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace zmt;
using namespace std::string_literals;

namespace {

class ElapsedMillisecondsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetPerformanceCounterSource([this] { return now_; });
    }
    void TearDown() override { platform::SetPerformanceCounterSource(nullptr); }

    int64_t now_ = 0;
};

TEST_F(ElapsedMillisecondsTest, WholeMillisecondsCutTowardZero)
{
    const int64_t perMs = platform::QueryPerformanceFrequency() / 1000;
    struct Case {
        int64_t start;
        int64_t now;
        int64_t expected;
    };
    const Case cases[] = {
        {0, perMs * 19999 / 10000, 1}, // 1.9999 ms is not rounded up
        {5, 5 + 2 * perMs, 2}, // exactly two
        {7, 7, 0}, // no time at all
        {1'000, 1'000 + perMs - 1, 0}, // just short of one
        {3 * perMs / 2, 0, -1}, // a stamp in the future: -1.5 cut toward zero
        {0, 3'600'000 * perMs, 3'600'000}, // an hour stays exact
        {-perMs, perMs, 2}, // stamps below zero subtract the same way
    };
    for (const Case& c : cases) {
        now_ = c.now;
        EXPECT_EQ(ElapsedMilliseconds(c.start), c.expected) << "start " << c.start << " now " << c.now;
    }
}

TEST_F(ElapsedMillisecondsTest, CounterStampReadsTheSameCounter)
{
    now_ = 123456789;
    EXPECT_EQ(CounterStamp(), 123456789);
}

struct Cut {
    std::string token;
    bool done;
    std::string textAfter;
};

struct CutCase {
    std::string text;
    std::string separator;
    std::vector<Cut> cuts;
};

TEST(CutTokenTest, CutsTokenByToken)
{
    const CutCase cases[] = {
        {"Li;x;", ";", {{"Li", false, "x;"}, {"x", true, ""}}},
        {"abc", ";", {{"abc", true, ""}}},
        {"", ";", {{"", true, ""}}},
        {"a##b", "##", {{"a", false, "b"}, {"b", true, ""}}},
        {"a;;b", ";", {{"a", false, ";b"}, {"", false, "b"}, {"b", true, ""}}},
        {"a#b", "##", {{"a#b", true, ""}}}, // half a separator is no separator
        {"a;b", "", {{"a;b", true, ""}}}, // an empty separator never matches
        {";", ";", {{"", true, ""}}},
    };
    for (const CutCase& c : cases) {
        std::string text = c.text;
        bool done = false;
        for (const Cut& expected : c.cuts) {
            std::string token = "stale";
            CutToken(text, c.separator, done, token);
            EXPECT_EQ(token, expected.token) << c.text;
            EXPECT_EQ(done, expected.done) << c.text << " token " << expected.token;
            EXPECT_EQ(text, expected.textAfter) << c.text;
        }
    }
}

TEST(CutTokenTest, DoneIsNeverCleared)
{
    std::string text = "a;b";
    bool done = true;
    std::string token;
    CutToken(text, ";", done, token);
    EXPECT_EQ(token, "a");
    EXPECT_TRUE(done);
}

TEST(CutTokenTest, CutFirstTokenCutsTheSameWay)
{
    std::string text = "a##b##";
    std::string token;
    CutFirstToken(text, "##", token);
    EXPECT_EQ(token, "a");
    EXPECT_EQ(text, "b##");
}

class ParamIndexOfTest : public ::testing::Test {
protected:
    void TearDown() override { platform::SetCommandLine({}); }
};

TEST_F(ParamIndexOfTest, FindsTheFirstParameterContainingTheWord)
{
    struct Case {
        std::vector<std::string> commandLine;
        std::string word;
        int expected;
    };
    const Case cases[] = {
        {{"rb.exe", "debug", "SLAVE=2201C1"}, "slave", 2},
        {{"rb.exe", "xSlAvEx", "slave=1"}, "SLAVE", 1}, // contained, either case, first one wins
        {{"rb.exe"}, "slave", 0}, // no parameters
        {{}, "slave", 0}, // not even a program path
        {{"C:\\slave\\rb.exe", "debug"}, "slave", 0}, // the program path is never examined
        {{"rb.exe", "debug"}, "", 0}, // an empty word is never contained
        {{"rb.exe", "debug", "astaip=1.2.3.4"}, "dorxip", 0},
    };
    for (const Case& c : cases) {
        platform::SetCommandLine(c.commandLine);
        EXPECT_EQ(ParamIndexOf(c.word), c.expected) << c.word;
    }
}

TEST(TextCaseTest, AsciiRuleOnly)
{
    EXPECT_EQ(UpperCase("abz AZ09 \xe9\xff"s), "ABZ AZ09 \xe9\xff"s); // bytes above 0x7F stay
    EXPECT_TRUE(SameText("Slave=2201c1", "SLAVE=2201C1"));
    EXPECT_FALSE(SameText("\xe9", "\xc9"));
    EXPECT_FALSE(SameText("Slave", "SLAVE=")); // a prefix is not the same text
    EXPECT_TRUE(ContainsNoCase("AVE", "slave"));
    EXPECT_FALSE(ContainsNoCase("", "slave"));
    EXPECT_FALSE(ContainsNoCase("slaves", "slave"));
    EXPECT_FALSE(SameString("abc", "ABC"));
}

TEST(PrintableTextTest, RendersOtherBytesAsDecimalCodes)
{
    const std::pair<std::string, std::string> cases[] = {
        {"\x01"
         "A\x02",
         "#1A#2"},
        {"Lot 42 abc XYZ", "Lot 42 abc XYZ"},
        {"{", "#123"},
        {"/", "#47"}, // just below "0"
        {"0z", "0z"}, // both ends of the copied range
        {"X;1;", "X;1;"}, // the delimiter lies inside "0" to "z" and is copied
        {"\r\n", "#13#10"},
        {"\xC9", "#201"},
        {"\xFF", "#255"},
        {"\0"s, "#0"},
        {"", ""},
    };
    for (const auto& [data, expected] : cases) EXPECT_EQ(PrintableText(data), expected) << expected;
}

TEST(RemoveDLETest, DropsOnlyEscapingDLEs)
{
    const std::pair<std::string, std::string> cases[] = {
        {"\x10\x10\x02", "\x10\x02"},
        {"ab\x10", "ab\x10"}, // a final 0x10 is kept
        {"\x10"
         "A",
         "\x10"
         "A"}, // 0x10 before an ordinary byte is kept
        {"\x10#", "#"},
        {"\x10\x01\x10\x05", "\x01\x05"},
        {"\x10\x06", "\x10\x06"},
        {"\x10\0"s, "\x10\0"s},
        {"\x10\x10\x10\x03", "\x10\x03"}, // an escaped 0x10 then an escaped 0x03
        {"\x10\x10\x10", "\x10\x10"}, // the pair, then a final 0x10
        {"", ""},
    };
    for (const auto& [data, expected] : cases) EXPECT_EQ(RemoveDLE(data), expected) << PrintableText(data);
}

} // namespace
