// The links to the house dropped, restored and gone quiet while lots run: what the buyer is shown,
// and that no press it reported is lost and none is invented.
#include "tests/faults/HouseKlokFixture.h"

namespace faulttest {
namespace {

const std::string kBadConnection = "Bad connection, for safety reasons this session will be closed.";

class LinkFaultsTest : public HouseKlokFixture {
protected:
    LinkFaultsTest()
    {
        module->SetDrukToets(32);
        // The lots this buyer won, as its engine heard them.
        Engine().OnWinnaar = [this](const std::string&, const std::string& Lot, const std::string& Cluster,
                                    const std::string&, int32_t, int32_t, int32_t) {
            if (Cluster == kBuyer) won.push_back(Lot);
        };
    }
    // The lots the house sold this buyer, from its lines "... winner <buyer text> ...".
    std::size_t SoldToBuyer() const
    {
        std::size_t sold = 0;
        for (std::size_t at = houseOut.str().find("winner 101"); at != std::string::npos;
             at = houseOut.str().find("winner 101", at + 1))
            ++sold;
        return sold;
    }
    void DropServerLink(bool Restored)
    {
        LogInToClockOne();
        ASSERT_TRUE(ProcessEventsUntil([&] { return module->CheckAliveState == 2; })) << Errors();

        serverRelay->Drop();
        serverRelay->Refuse();
        if (Restored) {
            ASSERT_TRUE(ProcessEventsUntil([&] { return module->MissedAnswers >= 1; })) << Errors();
            serverRelay->Accepting();
        }

        ASSERT_TRUE(ProcessEventsUntil([&] { return ended > 0; })) << Errors();
        EXPECT_FALSE(module->LoggedIn);
        Idle(300);
        EXPECT_EQ(ended, 1);
        // Each CheckAlive that finds the port closed shows the socket's error, as the message
        // manager reports it; the warning comes last, once.
        std::vector<std::string> texts = boxes.Texts();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), kBadConnection);
        texts.pop_back();
        for (const std::string& text : texts) EXPECT_EQ(text, " Connection refused.");
    }
    void Press() { Engine().DrukKnopChanged(32, engine::dsPressed); }
    void Release() { Engine().DrukKnopChanged(32, engine::dsReleased); }

    std::vector<std::string> won;
};

TEST_F(LinkFaultsTest, APressOnAWholeLinkBuysTheLot)
{
    LogInToClockOne();
    ASSERT_TRUE(UntilLotRuns()) << Errors();

    Press();

    ASSERT_TRUE(ProcessEventsUntil([&] { return SoldToBuyer() == 1; })) << houseOut.str() << Errors();
    Release();
    EXPECT_TRUE(ProcessEventsUntil([&] { return won.size() == 1; })) << Errors();
}

// The house answers a buyer only on the socket the buyer announced itself on, and the buyer does
// not announce itself again: whether the server link comes back or not, three missed answers end
// the session once, with the warning.
TEST_F(LinkFaultsTest, TheServerLinkDroppedForGoodEndsTheSessionOnceWithTheWarning) { DropServerLink(false); }

TEST_F(LinkFaultsTest, TheServerLinkDroppedAndRestoredEndsTheSessionOnceWithTheWarning) { DropServerLink(true); }

// The link stays, the answers stop: the same end, with the warning alone.
TEST_F(LinkFaultsTest, MissedCheckAliveAnswersEndTheSessionWithTheWarningAlone)
{
    LogInToClockOne();
    ASSERT_TRUE(ProcessEventsUntil([&] { return module->CheckAliveState == 2; })) << Errors();

    house->ServerLink().Component().OnCheckAlive = nullptr;

    ASSERT_TRUE(ProcessEventsUntil([&] { return ended > 0; })) << Errors();
    EXPECT_FALSE(module->LoggedIn);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kBadConnection}));
    EXPECT_FALSE(module->tmrCheckAlive.Enabled());
}

// A press held while the gateway link is gone, then let go: it never reaches the house once the
// link is back, and the buyer is never told it won.
TEST_F(LinkFaultsTest, APressHeldWhenTheGatewayLinkDropsIsReleasedAndNeverWins)
{
    LogInToClockOne();
    ASSERT_TRUE(UntilLotRuns()) << Errors();

    gatewayRelay->Drop();
    gatewayRelay->Refuse();
    Press();
    Idle(100);
    Release();
    gatewayRelay->Accepting();
    Idle(600);

    EXPECT_EQ(SoldToBuyer(), 0u) << houseOut.str();
    EXPECT_TRUE(won.empty());
    EXPECT_EQ(ended, 0);
}

// The line check goes out on every keep-alive tick, 700 ms apart here, above the clock's 600 ms
// of a poor line: a gateway that never answers leaves the latency at the time since the last
// check, and the line shows as bad; answered, it shows as good.
TEST_F(LinkFaultsTest, ALineCheckAnswerThatNeverComesShowsTheLineAsBad)
{
    client::TKlokIntervals intervals = module->Intervals();
    intervals.CheckAliveMs = 700;
    module->SetIntervals(intervals);
    LogInToClockOne();
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "never answered");
        if (!answered) {
            house->GatewayLink(0)
                .Component()
                .MessageGroups()
                .GroupByTrigger("OLC")
                ->Messages.ItemByTrigger("OLC")
                ->Ontrigger = nullptr;
        }
        const std::size_t before = errors.size();
        logic->LineQuality = 0;

        ASSERT_TRUE(ProcessEventsUntil([&] { return logic->LineQuality != 0; })) << Errors();
        Idle(800);

        EXPECT_EQ(logic->LineQuality, answered ? 1 : 4) << module->Values.Latency;
        EXPECT_TRUE(module->LoggedIn);
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(errors.size(), before) << Errors();
    }
}

} // namespace
} // namespace faulttest
