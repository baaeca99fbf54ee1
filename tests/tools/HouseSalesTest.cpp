// The house process selling to remote buyers' engines over loopback, each buyer on an address of
// its own: every lot goes to the buyer that pressed on it, at the price it pressed, with the
// house's clocks stepping at different speeds; and a buyer presses only in its own name.
#include "tests/tools/EngineBuyer.h"
#include "tests/tools/HouseProcess.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

const char* const kBuyers = R"({"buyers": [
    {"network_id": "KVA-21", "password": "PW-A", "buyer_id": "121", "name": "A"},
    {"network_id": "KVA-22", "password": "PW-B", "buyer_id": "122", "name": "B"}]})";

// One clock of the house: its step and how many steps of 10 its lots run down from 1000.
struct Clock {
    int Speed;
    int Steps;
};

// Clocks "GW1", "GW2", ... with Lots lots each, numbered 1001, 1002, ... on clock 1, 2001, ... on
// clock 2.
std::string Lots(const std::vector<Clock>& Clocks, int Lots)
{
    std::ostringstream json;
    json << R"({"pause_ms": 40, "clocks": [)";
    for (std::size_t c = 0; c < Clocks.size(); ++c) {
        json << (c ? "," : "") << R"({"clock_id": )" << c + 1 << R"(, "name": "Hall", "cluster_id": "GW)" << c + 1
             << R"(", "clock_speed": )" << Clocks[c].Speed
             << R"(, "price_decimals": 0, "sales_type_interval": 20, "sales_price_interval": 20, "lots": [)";
        const int minPrice = 1000 - 10 * Clocks[c].Steps;
        for (int l = 1; l <= Lots; ++l)
            json << (l > 1 ? "," : "") << R"({"data": "A#KVA#1#S#)" << (c + 1) * 1000 + l << "#VESSEL##" << minPrice
                 << R"(#1000#COD#2##GUTTED#48.5#4#BOX#0###E", "start_price": 1000, "min_price": )" << minPrice
                 << R"(, "step": 10, "sales_type": "D"})";
        json << "]}";
    }
    json << "]}";
    return json.str();
}

class HouseSalesTest : public ::testing::Test {
protected:
    // The house with these lots and the two buyers, listening on every clock's gateway.
    void StartHouse(const std::string& LotsJson, std::size_t Clocks)
    {
        ASSERT_TRUE(folder.isValid());
        std::ofstream(folder.filePath("buyers.json").toStdString()) << kBuyers;
        std::ofstream(folder.filePath("lots.json").toStdString()) << LotsJson;
        house = std::make_unique<HouseProcess>(
            QStringList{"--buyers", folder.filePath("buyers.json"), "--lots", folder.filePath("lots.json")});
        ASSERT_TRUE(house->Listening()) << house->errors;
        ASSERT_TRUE(ProcessEventsUntil([&] { return house->Port("clock " + std::to_string(Clocks) + " gateway"); }));
    }

    // A buyer from its own address, logged in, on the gateway of its clock and following its lots.
    std::unique_ptr<EngineBuyer> Buyer(const std::string& Id, const std::string& Password, const std::string& BuyerText,
                                       int Clock, const std::string& From)
    {
        const std::string clock = std::to_string(Clock);
        auto buyer = std::make_unique<EngineBuyer>(
            std::make_unique<TestBuyer>(Id, "2201VE01", house->Port("server"), "GW" + clock,
                                        "127.0.0." + std::to_string(1 + Clock),
                                        house->Port("clock " + clock + " gateway"), From),
            BuyerText);
        TestBuyer& links = buyer->Links();
        links.LogIn(Password);
        EXPECT_TRUE(ProcessEventsUntil([&] { return links.Saw("2201VE01 LA 1 0 0 127.0.0.1 []"); })) << house->out;
        // The gateway answers only the buyers it was told of.
        links.LineCheck(1);
        EXPECT_TRUE(ProcessEventsUntil([&] { return links.Saw("GW" + clock + " LCA " + Id + " B1 1"); }))
            << house->errors;
        buyer->Engine().RequestLot();
        return buyer;
    }

    // The house's line of each lot of a clock, in order: "<lot> <winner> <price>".
    std::vector<std::string> Sold(int Clock) const
    {
        std::vector<std::string> sold;
        const std::regex line("clock " + std::to_string(Clock) + " lot (\\S+) start \\S+ winner (\\S+) price (\\S+)");
        const std::string& out = house->out;
        for (std::sregex_iterator at(out.begin(), out.end(), line), end; at != end; ++at)
            sold.push_back((*at)[1].str() + " " + (*at)[2].str() + " " + (*at)[3].str());
        return sold;
    }

    // The house's lines of a clock from the first lot that Buyer pressed on, as many as it pressed.
    std::vector<std::string> SoldFromFirstPress(int Clock, const EngineBuyer& Buyer) const
    {
        std::vector<std::string> sold = Sold(Clock);
        const std::string first = Buyer.presses.front().substr(0, Buyer.presses.front().find(' '));
        std::erase_if(sold, [&, seen = false](const std::string& s) mutable {
            seen = seen || s.rfind(first + " ", 0) == 0;
            return !seen;
        });
        sold.resize(std::min(sold.size(), Buyer.presses.size()));
        return sold;
    }

    QTemporaryDir folder;
    std::unique_ptr<HouseProcess> house;
};

// Each lot as the presser's engine reported it, with the winner's buyer text in its place.
std::vector<std::string> Expected(const EngineBuyer& Buyer, const std::string& BuyerText)
{
    std::vector<std::string> expected;
    for (const std::string& press : Buyer.presses) {
        const std::size_t space = press.find(' ');
        expected.push_back(press.substr(0, space) + " " + BuyerText + press.substr(space));
    }
    return expected;
}

// The clocks step at 100 ms and 20 ms, so their gateways keep rings of 11 and 51 steps; the buyer
// on the fast clock presses further into its lots than the slow clock's ring reaches, while the
// slow clock starts its lots meanwhile, and every lot goes to its presser at its price.
TEST_F(HouseSalesTest, EachLotIsSoldToItsPresserAtThePricePressedWithClocksOfTwoSpeeds)
{
    constexpr std::size_t kLots = 9;
    StartHouse(Lots({{100, 5}, {20, 30}}, 12), 2);
    const auto a = Buyer("KVA-21", "PW-A", "121#A", 1, "127.0.0.21");
    const auto b = Buyer("KVA-22", "PW-B", "122#B", 2, "127.0.0.22");
    a->PressSteps = {1, 3, 2, 4};
    b->PressSteps = {12, 16, 20, 14, 18};

    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            return a->presses.size() >= kLots && b->presses.size() >= kLots &&
                   SoldFromFirstPress(1, *a).size() >= kLots && SoldFromFirstPress(2, *b).size() >= kLots;
        },
        60000))
        << house->out.substr(house->out.size() - std::min<std::size_t>(house->out.size(), 4000)) << house->errors;
    a->presses.resize(kLots);
    b->presses.resize(kLots);

    EXPECT_EQ(SoldFromFirstPress(1, *a), Expected(*a, "121#A"));
    EXPECT_EQ(SoldFromFirstPress(2, *b), Expected(*b, "122#B"));
}

// Buyer A reports a press in B's name at a step of the running lot: the house files nothing
// under B, says so once in its error log, and the lot runs on to its end unsold.
TEST_F(HouseSalesTest, APressReportedInAnotherBuyersNameBuysNothing)
{
    StartHouse(Lots({{100, 5}}, 2), 1);
    const auto a = Buyer("KVA-21", "PW-A", "121#A", 1, "127.0.0.21");
    const auto b = Buyer("KVA-22", "PW-B", "122#B", 1, "127.0.0.22");
    std::string spoofed;
    a->Engine().OnInternalKlokStap = [&](engine::TOmhoogDraaiEngine& Engine) {
        const engine::TAuctionParameters& p = Engine.AuctionParameters();
        if (!spoofed.empty() || p.Price > 980) return;
        spoofed = p.LotNumber;
        a->SendRaw("ODB;KVA-22;KVA;122#B;1;" + std::to_string(p.Price) + ";0;" + p.MsgIdentification + ";T;1;");
    };

    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            const std::vector<std::string> sold = Sold(1);
            return !spoofed.empty() && std::any_of(sold.begin(), sold.end(),
                                                   [&](const std::string& s) { return s.rfind(spoofed, 0) == 0; });
        },
        20000))
        << house->errors;

    const std::vector<std::string> sold = Sold(1);
    EXPECT_NE(std::find(sold.begin(), sold.end(), spoofed + " none -"), sold.end()) << house->out;
    EXPECT_EQ(HouseProcess::Count(house->errors, "in the name of"), 1u) << house->errors;
    EXPECT_EQ(HouseProcess::Count(house->errors, "Message ODB from KVA#4521 in the name of"), 1u) << house->errors;
}

} // namespace
