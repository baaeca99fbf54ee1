// Whole lots between the hall clock, the gateway and remote buyers on real links, on a simulated
// clock: who wins, at which price, and that the gateway decides each lot once.
#include "tests/engine/LotHall.h"

using namespace engine;
using namespace enginetest;
using namespace std::chrono_literals;

namespace {

// Every buyer's engine learns the lot's result from the gateway's status, as the hall clock does.
class ThreeBuyers : public LotHall {
protected:
    ThreeBuyers() : LotHall(3)
    {
        for (int b = 0; b < 3; ++b)
            Buyer(b).OnWinnaar = [this, b](const std::string&, const std::string&, const std::string& cluster,
                                           const std::string& buyer, int32_t price, int32_t, int32_t) {
                buyerResults[b].push_back(cluster + " " + buyer + " " + std::to_string(price));
            };
    }
    std::vector<std::string> buyerResults[3];
};

// The buyers' clocks run one step behind the gateway's: a press at their 990 is reported under
// the key of 990, and that step is complete once every buyer and the hall have reported it.
TEST_F(ThreeBuyers, OnePressInSalesTypeDWinsAtTheFirstCompleteStep)
{
    StartLot(Lot("D"));
    RunFor(100ms);
    ASSERT_EQ(Buyer(1).AuctionParameters().Price, 990);
    Buyer(1).DrukKnopChanged(32, dsPressed);
    Quiet();
    EXPECT_TRUE(results.empty());
    RunFor(100ms);
    EXPECT_EQ(results, (std::vector<std::string>{"KVA-23 23#b 990 1"}));
    for (int b = 0; b < 3; ++b) EXPECT_EQ(buyerResults[b], (std::vector<std::string>{"KVA-23 23#b 990"})) << b;
    EXPECT_EQ(Gateway().AuctionParameters().Mode, ksStopped);
    // Nothing that comes after the decision decides the lot again.
    Buyer(2).DrukKnopChanged(32, dsPressed);
    RunFor(1000ms);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(Clock().AuctionParameters().Mode, ksStopped);
    EXPECT_EQ(Buyer(0).AuctionParameters().Price, 990);
}

class TwoBuyers : public LotHall {
protected:
    // Down from 50 to a minimum price of 0 in "D".
    static TAuctionParameters LotToZero()
    {
        TAuctionParameters lot = Lot("D");
        lot.Price = 50;
        lot.MinPrice = 0;
        return lot;
    }

    TwoBuyers()
    {
        for (int b = 0; b < 2; ++b) Buyer(b).SetDenderTijd(60'000);
        Buyer(0).OnWaitForPress = [this](const std::string&, const std::string&, int32_t balls, int32_t price) {
            phases.push_back("wait " + std::to_string(balls) + " at " + std::to_string(price));
        };
        Buyer(0).OnBolIndicatie = [this](TBolIdentificatie balls) {
            phases.push_back("balls " + std::to_string(balls));
        };
        Buyer(0).OnDirectionChange = [this](const std::string&, const std::string&, TSpinDirection direction,
                                            int32_t price) {
            phases.push_back("direction " + std::to_string(direction) + " at " + std::to_string(price));
        };
    }
    std::vector<std::string> phases;
};

// Both press at 990: the clock waits, lights its balls one by one, and with two pressers when
// the third ball is due runs upward until one of them is left; the one who held on wins.
TEST_F(TwoBuyers, TwoPressersInSalesTypeDMRunUpwardAndTheLastPresserWins)
{
    std::set<std::string> counts;
    Clock().OnOmhoogDraaiDrukkendeKopers = [&](const std::string&, const std::string&, int32_t home, int32_t inHall,
                                               const std::string&) {
        counts.insert(std::to_string(home) + " at home, " + std::to_string(inHall) + " in the hall");
    };
    StartLot(Lot("DM"));
    RunFor(100ms);
    Buyer(0).DrukKnopChanged(32, dsPressed);
    Buyer(1).DrukKnopChanged(32, dsPressed);
    Quiet();
    EXPECT_EQ(Gateway().AuctionParameters().Mode, ksWaitForPress);
    RunFor(400ms);
    EXPECT_EQ(Gateway().AuctionParameters().Direction, sdUp);
    RunFor(300ms);
    ASSERT_EQ(Buyer(0).AuctionParameters().Price, 1020);
    Buyer(0).DrukKnopChanged(32, dsReleased);
    RunFor(500ms);
    // The release of 17 reaches the gateway as the last press of the step it let go in.
    EXPECT_EQ(results, (std::vector<std::string>{"KVA-23 23#b 1020 1"}));
    // The upward run told the hall how many pressed.
    EXPECT_TRUE(counts.contains("2 at home, 0 in the hall"));
    // With two pressers the third ball is not shown: the clock turns upward at once.
    EXPECT_EQ(phases, (std::vector<std::string>{"direction 1 at 1000", "direction 0 at 990", "wait 1 at 990", "balls 1",
                                                "balls 2", "direction 2 at 990", "balls 0"}));
}

TEST_F(TwoBuyers, NoPressDownToAMinimumOfZeroEndsWithMinPrice)
{
    StartLot(LotToZero());
    RunFor(2000ms);
    EXPECT_EQ(results, (std::vector<std::string>{"MINPRICE MINPRICE 0 0"}));
    EXPECT_EQ(Buyer(0).AuctionParameters().BuyerCluster, "MINPRICE");
    EXPECT_EQ(Buyer(1).AuctionParameters().Mode, ksStopped);
}

// The gateway waits at the minimum price for the reports still on their way: a press at the
// buyers' 10, reported after the gateway reached 0, takes the lot.
TEST_F(TwoBuyers, ALateReportWithinTheBadQualityTimeStillCounts)
{
    StartLot(LotToZero());
    RunFor(400ms);
    ASSERT_EQ(Gateway().AuctionParameters().Price, 0);
    RunFor(50ms);
    ASSERT_EQ(Buyer(0).AuctionParameters().Price, 10);
    Buyer(0).DrukKnopChanged(32, dsPressed);
    Quiet();
    RunFor(1000ms);
    EXPECT_EQ(results, (std::vector<std::string>{"KVA-17 17#a 10 1"}));
}

TEST_F(TwoBuyers, ABlockedBuyersLotRequestIsAnsweredWithItsBlockBeforeTheLot)
{
    StartLot(Lot("DM"));
    std::vector<std::string> events;
    Buyer(0).OnOmhoogDraaiBlockStatus = [&](const std::string&, const std::string&, int32_t mode,
                                            const std::string& koper) {
        events.push_back("block " + std::to_string(mode) + " " + koper);
    };
    Buyer(0).OnOmhoogDraaiLot = [&](const std::string&, const std::string&, const std::string& lot,
                                    const std::string& data) { events.push_back("lot " + lot + " " + data); };
    Buyer(0).OnOmhoogDraaiNextLots = [&](auto&&...) { events.push_back("next lots"); };
    Buyer(0).OnOmhoogDraaiFourchettes = [&](auto&&...) { events.push_back("bands"); };
    Buyer(0).OnKlokMode = [&](const std::string&, TKlokStatus mode) {
        events.push_back("mode " + std::to_string(mode));
    };
    // The auction blocks buyer 17: the gateway keeps it and tells the buyer.
    Clock().SendBlockStatus(kHallGateway, "KVA", 1, "17");
    Quiet();
    EXPECT_EQ(Gateway().BlockedBuyers(), (std::vector<std::string>{"KVA-17"}));
    EXPECT_EQ(events, (std::vector<std::string>{"block 1 17"}));
    events.clear();
    Buyer(0).RequestLot();
    Buyer(1).RequestLot();
    Quiet();
    // The answer's status (mode 0) is not taken: the buyer already follows the running lot.
    EXPECT_EQ(events, (std::vector<std::string>{"block 1 17", "lot L1 L1#Cod#12 kg", "next lots", "bands"}));
    EXPECT_TRUE(Buyer(0).BlockedByAuction());
    EXPECT_FALSE(Buyer(1).BlockedByAuction());
}

} // namespace
