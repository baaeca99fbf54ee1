// The buyer list and the lot file: the shipped ones load, their errors name the entry, and the
// texts the house derives from them are the program's.
#include "tools/auction_house/BuyerList.h"
#include "tools/auction_house/LotCatalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

using namespace auction_house;

namespace {

// Runs a loader and turns its std::runtime_error into text that a test can compare; a load that
// succeeds gives "no error", so a missing refusal shows up as a plain mismatch. Exceptions of
// other types pass through and fail the test. The tests load lists and catalogues from the shipped
// files or from JSON written in place, then ask the loaded objects for login results, lot fields,
// next-lot texts and prices. No house is started and no links are opened.
std::string ErrorOf(const std::function<void()>& load)
{
    try {
        load();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(HouseFilesTest, TheShippedFilesLoad)
{
    const TBuyerList buyers = TBuyerList::FromFile(RB_HOUSE_DIR "/buyers.json");
    const THouseBuyer* demo = buyers.Find("DEMO");
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->BuyerId, "101");
    EXPECT_TRUE(demo->Allowed);
    EXPECT_EQ(buyers.LoginResult("DEMO", demo->Password), lrOk);

    const TLotCatalogue catalogue = TLotCatalogue::FromFile(RB_HOUSE_DIR "/lots.json");
    ASSERT_EQ(catalogue.Clocks.size(), 2u);
    for (const THouseClock& clock : catalogue.Clocks)
        for (const THouseLot& lot : clock.Lots) {
            // The program reads up to the calibre, field 28; prices in the text are the lot's own.
            EXPECT_EQ(lot.Field(28).empty(), false) << lot.Data;
            // Fields count from 0, so 7 and 8 are the eighth and ninth parts between the # signs.
            // They must hold the plain whole number, such as 1850, without a decimal point.
            EXPECT_EQ(lot.Field(7), std::to_string(lot.MinPrice)) << lot.Data;
            EXPECT_EQ(lot.Field(8), std::to_string(lot.StartPrice)) << lot.Data;
        }
}

TEST(HouseFilesTest, LoginResultsByTheList)
{
    // B1 names no login_result and so gets 1 when its password fits.
    const TBuyerList buyers = TBuyerList::FromJson(
        R"({"buyers": [{"network_id": "B1", "password": "PW", "buyer_id": "1"},
                       {"network_id": "B3", "password": "PW", "buyer_id": "3", "login_result": 3}]})",
        "buyers");
    EXPECT_EQ(buyers.LoginResult("B1", "PW"), 1);
    EXPECT_EQ(buyers.LoginResult("B1", "pw"), 5);
    // Nothing is trimmed or folded: a trailing space or another case makes a different password,
    // and below, "b1" is an unknown id, which gives 4.
    EXPECT_EQ(buyers.LoginResult("B1", "PW "), 5);
    EXPECT_EQ(buyers.LoginResult("B1", ""), 5);
    EXPECT_EQ(buyers.LoginResult("b1", "PW"), 4);
    EXPECT_EQ(buyers.LoginResult("B3", "PW"), 3);
    // A wrong password hides the listed result: B3 gets 5 here, not its 3.
    EXPECT_EQ(buyers.LoginResult("B3", "XX"), 5);
}

TEST(HouseFilesTest, BadFilesNameWhatIsWrong)
{
    // The second argument, "b", is the name that opens each message. Entries are counted from 1 in
    // the messages.
    const auto buyers = [](const std::string& json) { return ErrorOf([&] { TBuyerList::FromJson(json, "b"); }); };
    EXPECT_EQ(buyers("[]"), "b: not a JSON object");
    EXPECT_EQ(buyers("{"), "b: unterminated object at offset 1");
    EXPECT_EQ(buyers(R"({"buyers": 1})"), "b: \"buyers\" is not a list");
    EXPECT_EQ(buyers(R"({"buyers": [{"network_id": "B1", "buyer_id": "1"}]})"), "b: buyer 1: \"password\" is missing");
    EXPECT_EQ(buyers(R"({"buyers": [{"network_id": "B1", "password": 5, "buyer_id": "1"}]})"),
              "b: buyer 1: \"password\" is not a text");
    // An empty password counts as present, so the load gets as far as the second entry and stops
    // at the repeated id.
    EXPECT_EQ(buyers(R"({"buyers": [{"network_id": "B", "password": "", "buyer_id": "1"},
                                    {"network_id": "B", "password": "", "buyer_id": "2"}]})"),
              "b: buyer 2: network id B is listed twice");

    // The lot lacks its closing brace on purpose: the cases that use it add "}]}", which closes
    // the lot, the list and the clock. The lambda below closes the clock list and the whole
    // object.
    const std::string lot = R"({"data": "A#K#1#S#77#V", "start_price": 500, "min_price": 100, "sales_type": "D")";
    const auto lots = [](const std::string& clock) {
        return ErrorOf([&] { TLotCatalogue::FromJson(R"({"clocks": [)" + clock + "]}", "l"); });
    };
    EXPECT_EQ(lots(R"({"clock_id": 4, "name": "N", "cluster_id": "G", "lots": [)" + lot + "}]}"),
              "l: clock 1: \"clock_id\" must be 1 to 3");
    EXPECT_EQ(lots(R"({"clock_id": 1, "name": "N", "cluster_id": "G", "lots": []})"),
              "l: clock 1: \"lots\" is not a list with an entry");
    EXPECT_EQ(lots(R"({"clock_id": 1, "name": "N", "cluster_id": "G", "clock_speed": 0, "lots": [)" + lot + "}]}"),
              "l: clock 1: \"clock_speed\" must be above 0");
    // "7x" begins with a digit but is still refused: the whole field has to be a number.
    EXPECT_EQ(lots(R"({"clock_id": 1, "name": "N", "cluster_id": "G", "lots": [{"data": "A#K#1#S#7x", "start_price": 5,
                      "min_price": 1, "sales_type": "D"}]})"),
              "l: clock 1, lot 1: field 4 of \"data\" is no lot number");
    EXPECT_EQ(lots(R"({"clock_id": 1, "name": "N", "cluster_id": "G", "lots": [{"data": "A#K#1#S#7", "start_price": 5,
                      "min_price": 6, "sales_type": "D"}]})"),
              "l: clock 1, lot 1: needs 0 <= min_price <= start_price");
    // The clock ids 1 and 2 differ here; the shared cluster id G alone is enough for the refusal.
    EXPECT_EQ(lots(R"({"clock_id": 1, "name": "N", "cluster_id": "G", "lots": [)" + lot +
                   R"(}]}, {"clock_id": 2, "name": "M", "cluster_id": "G", "lots": [)" + lot + "}]}"),
              "l: clock 2 repeats the clock id or cluster id of another clock");
}

// A lot's data with the given fields set, the others empty.
std::string LotData(const std::map<std::size_t, std::string>& fields)
{
    // Thirty fields reach past field 28, the last one the program reads. The positions are not
    // checked, so a key must stay below 30.
    std::vector<std::string> all(30);
    for (const auto& [at, value] : fields) all[at] = value;
    std::string data;
    for (std::size_t i = 0; i < all.size(); ++i) data += (i ? "#" : "") + all[i];
    return data;
}

TEST(HouseFilesTest, NextLotsFollowInTheCycle)
{
    THouseClock clock;
    for (const std::string& data :
         {LotData({{4, "1"}, {5, "V1"}, {9, "SP1"}, {10, "10"}, {12, "P1"}, {13, "1.5"}, {14, "2"}, {19, "Q1"}}),
          LotData({{4, "2"}, {5, "V2"}, {10, "11"}}), LotData({{4, "3"}})})
        clock.Lots.push_back({data, "", 0, 0, 1, "D"});
    // Lot number, vessel, species, size, quality, presentation, box count, weight.
    EXPECT_EQ(clock.NextLotsText(0), "2#V2##11####|3#######");
    // From the last lot the list wraps round to lots 1 and 2 and leaves out the lot itself. The
    // order is not that of the data: quality, field 19, comes before presentation, field 12, and
    // the box count, field 14, before the weight, field 13.
    EXPECT_EQ(clock.NextLotsText(2), "1#V1#SP1#10#Q1#P1#2#1.5|2#V2##11####");
    // A clock of one lot has no next lots.
    clock.Lots.resize(1);
    EXPECT_EQ(clock.NextLotsText(0), "");
}

TEST(HouseFilesTest, PricesWithTheClocksDecimals)
{
    THouseClock clock;
    // Prices are whole numbers of the smallest unit. With 2 decimals, 5 is padded to 0.05; with 3,
    // -1500 becomes -1.500, the sign staying in front; with 0 there is no point at all.
    const struct {
        int32_t Decimals;
        int32_t Price;
        const char* Text;
    } cases[] = {{2, 1250, "12.50"}, {2, 5, "0.05"}, {2, 0, "0.00"}, {0, 17, "17"}, {3, -1500, "-1.500"}};
    for (const auto& c : cases) {
        clock.PriceDecimals = c.Decimals;
        EXPECT_EQ(clock.PriceText(c.Price), c.Text);
    }
}

} // namespace
