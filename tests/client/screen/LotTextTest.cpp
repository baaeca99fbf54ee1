/*
 * Checks how the '#'-separated lot texts become fields and typed lots. ParseFields does the
 * cutting, ReadCurrentLot picks fields by their number and converts them, and ReadNextLots first
 * cuts rows at '|' and then fields at '#'. Prices and weights depend on the shared decimal
 * separator, so the tests that look at them set it before reading and reset it afterwards.
 */
#include "client/screen/LotText.h"

#include "platform/Locale.h"

#include <gtest/gtest.h>

namespace clienttest {
namespace {

using client::ELotTextError;
using client::ParseFields;
using client::ReadCurrentLot;
using client::ReadNextLots;

// A current lot with Fields at their numbers, empty fields between them.
std::string Lot(std::initializer_list<std::pair<int, std::string>> Fields, int Count = 29)
{
    // The field numbers must lie from 0 to Count - 1, as the indexing below is not checked.
    std::vector<std::string> all(static_cast<std::size_t>(Count));
    for (const auto& [number, text] : Fields) all[static_cast<std::size_t>(number)] = text;
    std::string text;
    // The separator goes before each field but the first, so Count fields give Count - 1
    // separators: field 2 set to "1" with a Count of 3 gives "##1".
    for (std::size_t i = 0; i < all.size(); ++i) text += (i ? "#" : "") + all[i];
    return text;
}

TEST(LotTextTest, ParseFieldsCutsAtEverySeparator)
{
    struct Case {
        std::string text;
        std::vector<std::string> expected; // the first fields; the rest must be empty
    };
    // A separator always opens another field, even at the end or next to another one: "a##b" has
    // an empty field in the middle and "a#" an empty second one.
    const Case cases[] = {
        {"", {""}}, {"a", {"a"}}, {"a#b", {"a", "b"}}, {"a##b", {"a", "", "b"}}, {"a#", {"a", ""}}, {"#", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const client::TLotFields fields = ParseFields(c.text, '#');
        // Goes through the whole result, so that fields past the end of the text are proved empty
        // as well.
        for (std::size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(fields[i], i < c.expected.size() ? c.expected[i] : "") << i;
    }
    // 49 separators make 50 fields, so "last" lands at index 49. One more separator makes a 51st
    // field, which is refused.
    const std::string fifty = std::string(49, '#');
    EXPECT_EQ(ParseFields(fifty + "last", '#')[49], "last");
    EXPECT_THROW(ParseFields(fifty + "#", '#'), ELotTextError);
}

TEST(LotTextTest, CurrentLotConvertsItsFields)
{
    // The comma matters twice below: the price "1230,5" is read with it, and the weight "30.010"
    // comes back as "30,010".
    platform::SetDecimalSeparator(',');
    const client::TCurrentLot lot = ReadCurrentLot(Lot(
        {{0, "Ostrevan"}, {1, "BV"},      {2, "12"},   {3, "Matin"}, {4, "345"},    {5, "L'ESPERANCE"}, {6, "x"},
         {7, "950"},      {8, "1230,5"},  {9, "SOLE"}, {10, "3"},    {11, "y"},     {12, "VID"},        {13, "30.010"},
         {14, "10"},      {15, "CAISSE"}, {16, "250"}, {17, "no"},   {19, "EXTRA"}, {23, "Peche"},      {28, "2/3"}}));
    EXPECT_EQ(lot.AuctionName, "Ostrevan");
    EXPECT_EQ(lot.AuctionCode, "BV");
    EXPECT_EQ(lot.SaleCode, 12);
    EXPECT_EQ(lot.SaleName, "Matin");
    EXPECT_EQ(lot.LotNumber, 345);
    EXPECT_EQ(lot.Vessel, "L'ESPERANCE");
    EXPECT_EQ(lot.Extra6, "x");
    // Prices arrive in hundredths: "950" becomes 9.5 and "1230,5" becomes 12.305. An absent price
    // turns into -1 here and fails the comparison instead of throwing.
    EXPECT_DOUBLE_EQ(lot.MinPrice.value_or(-1), 9.5);
    EXPECT_DOUBLE_EQ(lot.Price.value_or(-1), 12.305);
    EXPECT_EQ(lot.Species, "SOLE");
    EXPECT_EQ(lot.Size, 3);
    EXPECT_EQ(lot.Extra11, "y");
    EXPECT_EQ(lot.Presentation, "VID");
    EXPECT_EQ(lot.Weight, "30,010");
    EXPECT_EQ(lot.BoxCount, 10);
    EXPECT_EQ(lot.BoxType, "CAISSE");
    EXPECT_EQ(lot.LimitValue, 250);
    EXPECT_EQ(lot.Quality, "EXTRA");
    EXPECT_EQ(lot.Info, "Peche");
    EXPECT_EQ(lot.Calibre, "2/3");
    platform::SetDecimalSeparator(std::nullopt);
}

// A text must be a number as a whole: "4a" gives 0 and not 4, and "1.5" is no box count. A leading
// plus is accepted. Prices stay without a value, so that an unreadable price differs from a price
// of zero.
TEST(LotTextTest, NumbersThatAreNoneCountAsZeroOrLeaveThePrice)
{
    platform::SetDecimalSeparator('.');
    const client::TCurrentLot lot =
        ReadCurrentLot(Lot({{2, "+7"}, {4, "4a"}, {7, "n/a"}, {8, ""}, {10, "3x"}, {14, "1.5"}, {16, "x"}}));
    EXPECT_EQ(lot.SaleCode, 7);
    EXPECT_EQ(lot.LotNumber, 0);
    EXPECT_FALSE(lot.MinPrice.has_value());
    EXPECT_FALSE(lot.Price.has_value());
    EXPECT_EQ(lot.Size, 0);
    EXPECT_EQ(lot.BoxCount, 0);
    EXPECT_EQ(lot.LimitValue, 0);

    // This text stops after field 4; the fields that did not arrive read as empty and are no
    // error.
    const client::TCurrentLot shortLot = ReadCurrentLot("A#B#12#C#345");
    EXPECT_EQ(shortLot.LotNumber, 345);
    EXPECT_EQ(shortLot.Vessel, "");
    platform::SetDecimalSeparator(std::nullopt);
}

TEST(LotTextTest, CurrentLotWithoutASaleCodeIsRefused)
{
    // The sale code is field 2. In turn it is missing, empty, a word and too large a number. The
    // last text has a good code, 1, but 51 fields, one more than ParseFields takes.
    for (const std::string& text : {std::string("A#B"), std::string("A#B#"), std::string("A#B#douze#C"),
                                    std::string("A#B#99999999999#C"), Lot({{2, "1"}}, 51)}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ReadCurrentLot(text), ELotTextError);
    }
}

TEST(LotTextTest, NextLotsFillFifteenRowsInWireOrder)
{
    platform::SetDecimalSeparator(',');
    // The second row stops after its species, so its later fields must stay empty. The weights use
    // both a point and a comma, and both must come out with the comma set above.
    auto lots = ReadNextLots("1#V1#SOLE#3#E#VID#10#30.5|2#V2#BAR|3#V3#LIEU#1#A#ENT#4#7,25");
    EXPECT_EQ(lots[0].LotNumber, "1");
    EXPECT_EQ(lots[0].Vessel, "V1");
    EXPECT_EQ(lots[0].Species, "SOLE");
    EXPECT_EQ(lots[0].Size, "3");
    EXPECT_EQ(lots[0].Quality, "E");
    EXPECT_EQ(lots[0].Presentation, "VID");
    EXPECT_EQ(lots[0].BoxCount, "10");
    EXPECT_EQ(lots[0].Weight, "30,5");
    EXPECT_EQ(lots[1].Species, "BAR");
    EXPECT_EQ(lots[1].Size, "");
    EXPECT_EQ(lots[1].Weight, "");
    EXPECT_EQ(lots[2].Weight, "7,25");
    for (std::size_t i = 3; i < lots.size(); ++i) EXPECT_EQ(lots[i].LotNumber, "") << i;

    // Builds "1|2|...|17". The row at index 14 must hold "15", and the two rows beyond it are
    // dropped without an error.
    std::string seventeen;
    for (int i = 1; i <= 17; ++i) seventeen += (i > 1 ? "|" : "") + std::to_string(i);
    lots = ReadNextLots(seventeen);
    EXPECT_EQ(lots[14].LotNumber, "15");
    // 50 bars make 51 rows. That exceeds what the cutting itself accepts, so it throws, unlike the
    // 17 rows above.
    EXPECT_THROW(ReadNextLots(std::string(50, '|')), ELotTextError);
    platform::SetDecimalSeparator(std::nullopt);
}

} // namespace
} // namespace clienttest
