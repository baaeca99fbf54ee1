// The links to the house dropped, restored and gone quiet while lots run: what the buyer is shown,
// and that no press it reported is lost and none is invented.
#include "HouseKlokFixture.h"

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

TEST_F(LinkFaultsTest, TheServerLinkDroppedAndRestoredKeepsTheLogin)
{
    LogInToClockOne();
    ASSERT_TRUE(ProcessEventsUntil([&] { return module->CheckAliveState == 2; })) << Errors();

    serverRelay->Drop();
    serverRelay->Refuse();
    ASSERT_TRUE(ProcessEventsUntil([&] { return module->MissedAnswers >= 1; })) << Errors();
    serverRelay->Accepting();

    ASSERT_TRUE(ProcessEventsUntil([&] { return module->MissedAnswers == 0 && module->CheckAliveState == 2; }))
        << Errors();
    EXPECT_TRUE(module->LoggedIn);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
}

// Three CheckAlives unanswered while another window is active: the login and the program end.
TEST_F(LinkFaultsTest, TheServerLinkGoneForGoodEndsTheSessionWithTheBadConnectionWarning)
{
    LogInToClockOne();

    serverRelay->Drop();
    serverRelay->Refuse();

    ASSERT_TRUE(ProcessEventsUntil([&] { return ended > 0; })) << Errors();
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kBadConnection}));
    EXPECT_FALSE(module->LoggedIn);
    Idle(300);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// The press held when the gateway link goes is let go: the buyer is never told it won a lot
// that the house did not sell it, and the house sells it nothing it did not press for.
TEST_F(LinkFaultsTest, APressHeldWhenTheGatewayLinkDropsIsReleasedAndNeverWins)
{
    LogInToClockOne();
    ASSERT_TRUE(UntilLotRuns()) << Errors();

    gatewayRelay->Drop();
    gatewayRelay->Refuse();
    Press();
    Idle(600);

    EXPECT_EQ(SoldToBuyer(), 0u) << houseOut.str();
    EXPECT_TRUE(won.empty());
    EXPECT_NE(Engine().DrukStatus(), engine::dsPressed);
    EXPECT_EQ(ended, 0);
}

} // namespace
} // namespace faulttest
