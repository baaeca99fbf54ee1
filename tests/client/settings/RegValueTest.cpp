#include "client/settings/RegValue.h"

#include <gtest/gtest.h>

#include <optional>

namespace clienttest {
namespace {

using client::TRegValue;

TEST(RegValueTest, ATextConvertsToAnIntegerOnlyWhenItIsPlainDecimal)
{
    struct Case {
        std::string text;
        std::optional<int32_t> number; // none: the conversion fails
    };
    const Case cases[] = {
        {"3", 3},
        {"-7", -7},
        {"+7", 7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt}, // beyond 32 bits
        {"", std::nullopt},
        {"x", std::nullopt},
        {"3x", std::nullopt},
        {" 3", std::nullopt},
        {"3 ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-3", std::nullopt},
        {"--3", std::nullopt},
        {"0x10", std::nullopt},
        {"1.0", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        if (c.number)
            EXPECT_EQ(client::ToInteger(c.text), *c.number);
        else
            EXPECT_ANY_THROW(client::ToInteger(c.text));
    }
}

TEST(RegValueTest, BooleansAreOnForAnyNumberButZero)
{
    EXPECT_FALSE(client::ToBoolean(std::string("0")));
    EXPECT_TRUE(client::ToBoolean(std::string("2")));
    EXPECT_FALSE(client::ToBoolean(0));
    EXPECT_TRUE(client::ToBoolean(-1));
    EXPECT_ANY_THROW(client::ToBoolean(std::string("T")));
}

TEST(RegValueTest, NullAndOtherKindsDoNotConvert)
{
    for (const TRegValue& value : {TRegValue(), TRegValue(true), TRegValue(1.5)}) {
        EXPECT_ANY_THROW(client::ToInteger(value));
        EXPECT_ANY_THROW(client::ToText(value));
    }
    EXPECT_EQ(client::ToText(-42), "-42");
}

} // namespace
} // namespace clienttest
