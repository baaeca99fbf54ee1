// A clock's lots at the house, round and round: the pause, the offer, the lot handed to the lot
// cycle with its next lots, the result printed and a sale agreed with every buyer.
#include "tests/tools/HouseFixture.h"

#include <algorithm>
#include <vector>

namespace {

// Holds each lot until the test decides it.
class HeldLotCycle : public auction_house::TLotCycle {
public:
    void StartLot(const auction_house::THouseLot& Lot, const std::string& NextLots) override
    {
        started.push_back(Lot.LotNumber + " after " + NextLots);
    }
    void Decide(const auction_house::TLotResult& Result) { OnResult(Result); }

    std::vector<std::string> started;
};

// Constructed before the house, whose construction makes the cycles.
struct HeldCycles {
    std::vector<HeldLotCycle*> cycles;
};

class ClockScheduleTest : protected HeldCycles, public HouseFixture {
protected:
    ClockScheduleTest()
            : HouseFixture(
                  [this](const auction_house::THouseClock&, auction_house::TClockGateway&, std::optional<uint32_t>) {
                      auto cycle = std::make_unique<HeldLotCycle>();
                      cycles.push_back(cycle.get());
                      return cycle;
                  })
    {
    }
};

TEST_F(ClockScheduleTest, LotsOneAfterAnotherWithAPauseBetween)
{
    const auto buyer = Buyer("BUYER1");
    ASSERT_EQ(LogIn(*buyer, "S3CRET-ONE"), "2201VE01 LA 1 0 0 127.0.0.1 []");
    ASSERT_EQ(cycles.size(), 2u);
    HeldLotCycle& cycle = *cycles[0];
    house->Start();

    ASSERT_TRUE(ProcessEventsUntil([&] { return cycle.started.size() == 1; }));
    EXPECT_EQ(cycle.started[0], "1001 after 1002#VESSEL TWO#SOLE#3#A#WHOLE#2#22");
    ASSERT_TRUE(ProcessEventsUntil([&] { return buyer->Saw("GW1 AO 1 VESSEL ONE COD 48 1001"); })) << log.str();
    EXPECT_TRUE(buyer->Saw("GW1 PAM 1 Pause"));
    EXPECT_TRUE(buyer->Saw("GW1 PAM 1 "));

    cycle.Decide({"BUYER1", "101#Jansen", 1500, 1});
    ASSERT_TRUE(ProcessEventsUntil([&] { return cycle.started.size() == 2; }));
    EXPECT_EQ(cycle.started[1], "1002 after 1001#VESSEL ONE#COD#2#E#GUTTED#4#48.5");
    EXPECT_TRUE(ProcessEventsUntil([&] { return buyer->Saw("GW1 KB 1 1500 101#Jansen 0 BUYER1"); })) << log.str();
    // A lot that no one buys, and the cycle starts again.
    cycle.Decide({"MINPRICE", "MINPRICE", 900, 1});
    ASSERT_TRUE(ProcessEventsUntil([&] { return cycle.started.size() == 3; }));
    EXPECT_EQ(cycle.started[2], cycle.started[0]);

    const std::string lines = out.str();
    EXPECT_NE(lines.find("clock 1 lot 1001 start 18.50 winner 101#Jansen price 15.00\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("clock 1 lot 1002 start 24.00 winner none price -\n"), std::string::npos) << lines;
    // Clock 2 has its own cycle, with one lot and so no next lots.
    EXPECT_EQ(cycles[1]->started.front(), "2001 after ");
}

class EngineLotTest : public HouseFixture {
protected:
    // The remote-buyer engine of the buyer's program on its links, as BUYER1 "101#Jansen".
    void FollowClock(TestBuyer& Buyer)
    {
        buyerEngine.Init(Buyer.buyer, engine::TEngineRole::erRemoteBuyer, "KVA");
        buyerEngine.GatewayClusterID = "GW1";
        buyerEngine.MyBuyerClusterID = Buyer.id;
        buyerEngine.SetKoperID("101#Jansen");
        buyerEngine.AddSendRoute(2, "InternetBuyer", "GEngine");
        buyerEngine.OnOmhoogDraaiLot = [this](const std::string& SenderID, const std::string&,
                                              const std::string& LotNumber,
                                              const std::string&) { shown.push_back(SenderID + " lot " + LotNumber); };
        buyerEngine.OnOmhoogDraaiNextLots = [this](const std::string& SenderID, const std::string&,
                                                   const std::string& NextLotData) {
            shown.push_back(SenderID + " next " + NextLotData);
        };
        buyerEngine.OnKlokStart = [this](const std::string&, const std::string& LotNumber, int32_t Price) {
            shown.push_back("start " + LotNumber + " " + std::to_string(Price));
        };
    }

    bool Shown(const std::string& Line) const { return std::find(shown.begin(), shown.end(), Line) != shown.end(); }

    engine::TOmhoogDraaiEngine buyerEngine;
    std::vector<std::string> shown;
};

// The engine's roles decide the lots: a buyer that follows the clock, sees the lot and presses
// wins it; a lot nobody presses for ends at its minimum price unsold.
TEST_F(EngineLotTest, ABuyerFollowsALotPressesAndIsToldItWon)
{
    const auto buyer = Buyer("BUYER1");
    FollowClock(*buyer);
    ASSERT_EQ(LogIn(*buyer, "S3CRET-ONE"), "2201VE01 LA 1 0 0 127.0.0.1 []");
    house->Start();

    ASSERT_TRUE(ProcessEventsUntil([&] { return Shown("start 1001 1850"); })) << log.str() << errors.str();
    EXPECT_TRUE(Shown("GW1 lot 1001"));
    EXPECT_TRUE(Shown("GW1 next 1002#VESSEL TWO#SOLE#3#A#WHOLE#2#22"));
    buyerEngine.DrukKnopChanged(32, engine::dsPressed);
    ASSERT_TRUE(ProcessEventsUntil([&] { return out.str().find("clock 1 lot 1001") != std::string::npos; }))
        << log.str() << errors.str();
    EXPECT_NE(out.str().find("clock 1 lot 1001 start 18.50 winner 101#Jansen price "), std::string::npos) << out.str();
    // Told twice: the gateway's status names the buyer, and the clock's agreement follows.
    EXPECT_EQ(buyerEngine.AuctionParameters().BuyerCluster, "BUYER1");
    const int32_t price = buyerEngine.AuctionParameters().Price;
    EXPECT_TRUE(ProcessEventsUntil([&] {
        return buyer->Saw("GW1 KB 1 " + std::to_string(price) + " 101#Jansen 0 BUYER1");
    })) << log.str();
    buyerEngine.DrukKnopChanged(32, engine::dsReleased);

    ASSERT_TRUE(ProcessEventsUntil([&] { return out.str().find("clock 1 lot 1002") != std::string::npos; }))
        << log.str() << errors.str();
    EXPECT_NE(out.str().find("clock 1 lot 1002 start 24.00 winner none price -\n"), std::string::npos) << out.str();
    EXPECT_EQ(buyerEngine.AuctionParameters().BuyerCluster, "MINPRICE");
}

// What the buyer's engine asks of the gateway on its own: its line check, and the lot that runs
// when it comes to the clock.
TEST_F(EngineLotTest, TheGatewayAnswersTheBuyersEngine)
{
    const auto buyer = Buyer("BUYER1");
    FollowClock(*buyer);
    int32_t lastTime = -1;
    buyerEngine.OnOmhoogDraaiBuyerLineCheckAnswer = [&](const std::string&, const std::string&, int32_t LastTime,
                                                        int32_t, const std::string&,
                                                        const std::string&) { lastTime = LastTime; };
    ASSERT_EQ(LogIn(*buyer, "S3CRET-ONE"), "2201VE01 LA 1 0 0 127.0.0.1 []");
    buyerEngine.SendBuyerLineCheck("GW1", "BUYER1", "101", 33);
    EXPECT_TRUE(ProcessEventsUntil([&] { return lastTime == 33; })) << log.str() << errors.str();

    house->Start();
    ASSERT_TRUE(ProcessEventsUntil([&] { return Shown("GW1 lot 1001"); })) << log.str() << errors.str();
    shown.clear();
    buyerEngine.RequestLot();
    EXPECT_TRUE(ProcessEventsUntil([&] {
        return Shown("GW1 lot 1001") && Shown("GW1 next 1002#VESSEL TWO#SOLE#3#A#WHOLE#2#22");
    })) << log.str()
        << errors.str();
}

} // namespace
