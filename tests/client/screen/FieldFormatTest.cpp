/*
 * Runs tables of values through the three formatters and compares the exact text, padding
 * included. FormatString and FormatFixed are tested directly; Format is tested through patterns
 * that combine a width, a precision and a conversion letter with an argument of a given kind. The
 * decimal separator is shared state behind platform::SetDecimalSeparator, so a test whose result
 * depends on it sets it first and gives it back with std::nullopt at the end. A failed EXPECT does
 * not leave the test, so that last step is still reached.
 */
#include "client/screen/FieldFormat.h"

#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace clienttest {
namespace {

using client::EFormatError;
using client::Format;
using client::FormatFixed;
using client::FormatString;

// The precision cuts first and keeps the leading characters, then the width pads on the left:
// "abcdef" with 6 and 2 becomes "ab" and then "    ab". A width of 0 adds nothing, and an empty
// text still fills its width with spaces.
TEST(FieldFormatTest, FormatStringCutsAndRightAligns)
{
    struct Case {
        std::string text;
        int width, precision;
        std::string expected;
    };
    const Case cases[] = {
        {"12345", 5, 5, "12345"},    {"123456", 5, 5, "12345"},  {"42", 5, 5, "   42"},
        {"", 5, 5, "     "},         {"AB", 1, 1, "A"},          {"", 1, 1, " "},
        {"ENTIER", 3, 3, "ENT"},     {"7", 2, 2, " 7"},          {"12,5", 6, 6, "  12,5"},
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
    // 0.125 and 0.375 are exact in binary, so they are true halves and go away from zero, to 0.13
    // and 0.38. 2.675 is stored slightly below its half and gives 2.67. A negative value that
    // rounds to zero loses its sign: -0.001 gives "0.00".
    const Case cases[] = {
        {12.3, "12.30"},  {0, "0.00"},         {0.125, "0.13"},
        {0.375, "0.38"},  {1.005, "1.00"}, // 1.00499999999999989... in its 18 digits: below the half
        {9.999, "10.00"}, {2.675, "2.67"},     {0.004, "0.00"},
        {0.005, "0.01"},  {1234.5, "1234.50"}, {-1.5, "-1.50"},
        {-0.001, "0.00"}, {1e-20, "0.00"},     {123456789.0, "123456789.00"},
    };
    for (const char separator : {'.', ','}) {
        platform::SetDecimalSeparator(separator);
        for (const Case& c : cases) {
            std::string expected = c.expected;
            // Each expected text must contain a '.', because find would otherwise return npos and
            // the index would lie outside the string.
            expected[expected.find('.')] = separator;
            SCOPED_TRACE(expected);
            // The width of 3 is less than the shortest expected text, "0.00", so no padding mixes
            // with the rounding here.
            EXPECT_EQ(FormatFixed(c.value, 3, 2), expected);
        }
    }
    platform::SetDecimalSeparator(std::nullopt);
}

TEST(FieldFormatTest, FormatFixedPadsToItsWidth)
{
    platform::SetDecimalSeparator('.');
    EXPECT_EQ(FormatFixed(1, 6, 2), "  1.00");
    // Without decimals the separator goes too, and the half still rounds away from zero: 2.5 gives
    // 3 and -2.5 gives -3.
    EXPECT_EQ(FormatFixed(2.5, 3, 0), "  3");
    EXPECT_EQ(FormatFixed(-2.5, 1, 0), "-3");
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity(), 5, 2), "  INF");
    // The width is a minimum: "-INF" has four characters and stays whole in a width of 3.
    EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::infinity(), 3, 2), "-INF");
    platform::SetDecimalSeparator(std::nullopt);
}

TEST(FieldFormatTest, FormatAppliesEachPatternOfTheScreens)
{
    platform::SetDecimalSeparator(',');
    struct Case {
        const char* pattern;
        client::TFormatArg arg;
        std::string expected;
    };
    // Literal characters come on top of the width, so " %4.4s" with 30 gives one space and then "
    // 30". The minus sign does not count as a digit: "%5.5d" with -42 gives "-00042". A bare "%f"
    // shows two decimals, and "%%" uses up no argument.
    const Case cases[] = {
        // Texts and numbers as texts: cut to the precision, right-aligned in the width.
        {"%5.5s", int64_t{345}, "  345"},
        {"%5.5s", int64_t{123456}, "12345"},
        {"%5.5s", int64_t{-12}, "  -12"},
        {" %2.2s", int64_t{7}, "  7"},
        {" %4.4s", int64_t{30}, "   30"},
        {" %1.1s", std::string("EXTRA"), " E"},
        {" %3.3s", std::string(""), "    "},
        {"    %6.6s", std::string("30,010"), "    30,010"},
        {"%s", std::string("tel quel"), "tel quel"},
        {"%-4s|", std::string("ab"), "ab  |"},
        // Whole numbers: at least the precision in digits, leading zeros.
        {"%3.3d", int64_t{7}, "007"},
        {"%3.3d", int64_t{1234}, "1234"},
        {"%5.5d", int64_t{42}, "00042"},
        {"%5.5d", int64_t{-42}, "-00042"},
        {"%d", int64_t{0}, "0"},
        {"%4d", int64_t{5}, "   5"},
        // Fixed point with the system's separator.
        {"%3.2f", 12.3, "12,30"},
        {"%3.2f", 0.0, "0,00"},
        {"%3.2f", 1234.567, "1234,57"},
        {"%8.1f", -2.25, "    -2,3"},
        {"%f", 1.5, "1,50"},
        {"100%% %d", int64_t{3}, "100% 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Format(c.pattern, {c.arg}), c.expected);
    }
    // Several arguments are taken from left to right, and the text between the conversions,
    // brackets and spaces included, is copied as it stands.
    EXPECT_EQ(Format("%3.3d %s ( %s )", {int64_t{12}, "DUPONT", "B0042"}), "012 DUPONT ( B0042 )");
    platform::SetDecimalSeparator(std::nullopt);
}

TEST(FieldFormatTest, FormatRefusesWhatDoesNotFitItsPattern)
{
    struct Case {
        const char* pattern;
        std::vector<client::TFormatArg> args;
    };
    // Kinds are not converted into each other: "%d" refuses the text "12" and "%f" refuses the
    // integer 1. "%x" is no known conversion, and "%5." ends before its letter.
    const Case cases[] = {
        {"%d", {std::string("12")}}, {"%d", {1.5}},         {"%f", {int64_t{1}}},
        {"%f", {std::string("1")}},  {"%s", {1.5}},         {"%x", {int64_t{1}}},
        {"%d %d", {int64_t{1}}},     {"%5.", {int64_t{1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Each case holds one argument, so "%d %d" fails at its second conversion, for which
        // nothing is left.
        const auto format = [&] { return c.args.size() == 1 ? Format(c.pattern, {c.args[0]}) : Format(c.pattern, {}); };
        EXPECT_THROW(format(), EFormatError);
    }
}

} // namespace
} // namespace clienttest
