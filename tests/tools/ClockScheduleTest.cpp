// A clock's lots at the house, round and round: the pause, the offer, the lot handed to the lot
// cycle with its next lots, the result printed and a sale agreed with every buyer.
#include "HouseFixture.h"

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
        : HouseFixture([this](const auction_house::THouseClock&, auction_house::TClockGateway&,
                              std::optional<uint32_t>) {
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

class RunDownTest : public HouseFixture {};

// Without engine roles every lot is shown to the buyers' engines and runs down unsold at the
// clock's speed.
TEST_F(RunDownTest, EveryLotIsShownAndEndsUnsold)
{
    const auto buyer = Buyer("BUYER1");
    engine::TOmhoogDraaiEngine buyerEngine;
    buyerEngine.Init(buyer->buyer, engine::TEngineRole::erRemoteBuyer, "KVA");
    std::vector<std::string> shown;
    buyerEngine.OnOmhoogDraaiLot = [&](const std::string& SenderID, const std::string& Auction,
                                       const std::string& LotNumber, const std::string& LotData) {
        shown.push_back(SenderID + " " + Auction + " " + LotNumber + " " + LotData);
    };
    buyerEngine.OnOmhoogDraaiNextLots = [&](const std::string& SenderID, const std::string&,
                                            const std::string& NextLotData) {
        shown.push_back(SenderID + " next " + NextLotData);
    };
    ASSERT_EQ(LogIn(*buyer, "S3CRET-ONE"), "2201VE01 LA 1 0 0 127.0.0.1 []");
    house->Start();

    EXPECT_TRUE(ProcessEventsUntil([&] { return out.str().find("clock 1 lot 1002") != std::string::npos; }))
        << out.str();
    EXPECT_NE(out.str().find("clock 1 lot 1001 start 18.50 winner none price -\n"), std::string::npos) << out.str();
    ASSERT_GE(shown.size(), 4u) << log.str();
    const auto& lots = house->Catalogue().Clocks[0].Lots;
    EXPECT_EQ(shown[0], "GW1 KVA 1001 " + lots[0].Data + "##");
    EXPECT_EQ(shown[1], "GW1 next 1002#VESSEL TWO#SOLE#3#A#WHOLE#2#22");
    EXPECT_EQ(shown[2], "GW1 KVA 1002 " + lots[1].Data + "##");
}

} // namespace
