#include "client/FieldFormat.h"

#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <limits>

namespace clienttest {
namespace {

using client::FormatFixed;
using client::FormatString;

TEST(FieldFormatTest, FormatStringCutsAndRightAligns)
{
    struct Case {
        std::string text;
        int width, precision;
        std::string expected;
    };
    // The precision is the most characters kept, the width the least produced, and the cut comes
    // before the padding: "abcdef" with 6 and 2 becomes "ab", then gets four spaces. A width of 0
    // pads nothing.
    const Case cases[] = {
        {"12345", 5, 5, "12345"},   {"123456", 5, 5, "12345"},  {"42", 5, 5, "   42"},
        {"", 5, 5, "     "},        {"AB", 1, 1, "A"},          {"", 1, 1, " "},
        {"ENTIER", 3, 3, "ENT"},    {"7", 2, 2, " 7"},          {"12,5", 6, 6, "  12,5"},
        {"1234567", 6, 6, "123456"}, {"abcdef", 6, 2, "    ab"}, {"abc", 0, 5, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " " + std::to_string(c.width) + "." + std::to_string(c.precision));
        EXPECT_EQ(FormatString(c.text, c.width, c.precision), c.expected);
    }
}

TEST(FieldFormatTest, FormatFixedRoundsHalfAwayWithTheSystemSeparator)
{
    struct Case {
        double value;
        std::string expected; // with "." as separator
    };
    // 0.125 and 0.375 are exact in binary, so they are true halves; rounding half to even would
    // give 0.12 for the first. 2.675 is stored slightly below its half and 0.005 slightly above. A
    // negative value that rounds to zero loses its sign.
    const Case cases[] = {
        {12.3, "12.30"},    {0, "0.00"},         {0.125, "0.13"},   {0.375, "0.38"},
        {1.005, "1.00"},    // 1.00499999999999989... in its 18 digits: below the half
        {9.999, "10.00"},   {2.675, "2.67"},   {0.004, "0.00"},   {0.005, "0.01"},
        {1234.5, "1234.50"}, {-1.5, "-1.50"},    {-0.001, "0.00"},  {1e-20, "0.00"},
        {123456789.0, "123456789.00"},
    };
    for (const char separator : {'.', ','}) {
        platform::SetDecimalSeparator(separator);
        for (const Case& c : cases) {
            std::string expected = c.expected;
            // Each row needs a "." in its expected text, as the result of find is used as an index
            // unchecked.
            expected[expected.find('.')] = separator;
            SCOPED_TRACE(expected);
            // The shortest result, "0.00", already has four characters, so the width of 3 adds no
            // padding here.
            EXPECT_EQ(FormatFixed(c.value, 3, 2), expected);
        }
    }
    platform::SetDecimalSeparator(std::nullopt);
}

TEST(FieldFormatTest, FormatFixedPadsToItsWidth)
{
    platform::SetDecimalSeparator('.');
    EXPECT_EQ(FormatFixed(1, 6, 2), "  1.00");
    // With no decimals the separator goes too. The width is only a minimum: "-3" and "-INF" come
    // out longer than theirs, uncut. Infinity ignores the precision but is still padded.
    EXPECT_EQ(FormatFixed(2.5, 3, 0), "  3");
    EXPECT_EQ(FormatFixed(-2.5, 1, 0), "-3");
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity(), 5, 2), "  INF");
    EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::infinity(), 3, 2), "-INF");
    platform::SetDecimalSeparator(std::nullopt);
}

} // namespace
} // namespace clienttest
