// The keep-alive against the scripted house, its timers in milliseconds: missed answers, the
// clock screen as the active window, the line check with the shown clock's gateway, log-out.
#include "tests/client/KlokFixture.h"

namespace clienttest {
namespace {

const std::string kBadConnection = "Bad connection, for safety reasons this session will be closed.";

class KlokKeepAliveTest : public KlokFixture {
protected:
    std::size_t CheckAlives() const { return server.Messages("CA").size(); }
    // Events run for a while in which nothing is expected to happen.
    void Idle(int ms)
    {
        ProcessEventsUntil([] { return false; }, ms);
    }
};

TEST_F(KlokKeepAliveTest, ThreeMissedAnswersWithAnotherWindowActiveEndTheProgram)
{
    ASSERT_TRUE(LogIn()) << Errors();

    ASSERT_TRUE(ProcessEventsUntil([&] { return ended > 0; })) << Errors();

    // Missed at the answer time of the first, second and third CheckAlive.
    EXPECT_EQ(CheckAlives(), 3u);
    EXPECT_EQ(server.Messages("CA")[0], "CA;BUYER7;");
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().text, kBadConnection);
    EXPECT_EQ(boxes.shown.back().icon, platform::MessageIcon::Warning);
    EXPECT_FALSE(module->LoggedIn);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !server.Messages("LU").empty(); }));
    EXPECT_EQ(server.Messages("LU"), (std::vector<std::string>{"LU;BUYER7;T;0;"}));
    EXPECT_FALSE(module->tmrCheckAlive.Enabled());
    EXPECT_FALSE(module->tmrTimeout.Enabled());
    Idle(200);
    EXPECT_EQ(ended, 1);
}

TEST_F(KlokKeepAliveTest, WithTheClockScreenActiveUnansweredChecksRepeatAndTheLoginStays)
{
    client::TKlokIntervals intervals = module->Intervals();
    intervals.CheckAliveMs = 500;
    module->SetIntervals(intervals);
    ASSERT_TRUE(LogIn()) << Errors();
    // Before the first CheckAlive; the connection window was the active one until now.
    main.show();
    main.activateWindow();
    ASSERT_TRUE(ProcessEventsUntil([&] { return logic->Screen()->IsActiveForm(); }));

    ASSERT_TRUE(ProcessEventsUntil([&] { return CheckAlives() >= 6; })) << Errors();

    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(module->LoggedIn);
    EXPECT_LE(module->MissedAnswers, 1);
}

TEST_F(KlokKeepAliveTest, AnsweredChecksKeepTheLogin)
{
    server.Script().Set("CA", {"AC;$sender;"});
    ASSERT_TRUE(LogIn()) << Errors();

    ASSERT_TRUE(ProcessEventsUntil([&] { return CheckAlives() >= 4; })) << Errors();
    ASSERT_TRUE(ProcessEventsUntil([&] { return module->CheckAliveState == 2; }));

    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(module->MissedAnswers, 0);
    EXPECT_FALSE(module->tmrTimeout.Enabled());
}

// A deliberate log-out with a CheckAlive unanswered: no answer timer, no bad connection later.
TEST_F(KlokKeepAliveTest, TheKeepAliveStopsAtLogOut)
{
    ASSERT_TRUE(LogIn()) << Errors();
    ASSERT_TRUE(ProcessEventsUntil([&] { return CheckAlives() == 1; }));

    session->mnuUitloggenClick();

    EXPECT_FALSE(module->tmrCheckAlive.Enabled());
    EXPECT_FALSE(module->tmrTimeout.Enabled());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !server.Messages("LU").empty(); }));
    EXPECT_EQ(server.Messages("LU")[0], "LU;BUYER7;T;0;");
    Idle(600);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(CheckAlives(), 1u);
    EXPECT_FALSE(module->LoggedIn);
    EXPECT_EQ(Screen().GetServerStatus(), "---");
}

TEST_F(KlokKeepAliveTest, TheLineCheckGoesToTheShownClocksGatewayAndItsAnswerGivesTheLatency)
{
    server.Script().Set("LI", {LoginAnswer(1), ClockAnnouncement(1), "LE; buyer7 ;1;1042;T;DUPONT;"});
    LogInAndWait([&] { return module->Values.ClockBuyers[1].BuyerId == "1042" && !gateway.Admitted.empty(); });
    ASSERT_EQ(Screen().GetClockId(), 1);

    module->StartKeepAlive();
    module->Values.Latency = -5;

    ASSERT_TRUE(ProcessEventsUntil([&] { return module->Values.Latency >= 0; })) << Errors();
    // The login's own start of the keep-alive may have asked already.
    ASSERT_FALSE(gateway.Messages("OLC").empty());
    EXPECT_EQ(gateway.Messages("OLC").back().rfind("OLC;BUYER7;1042;", 0), 0u) << gateway.Messages("OLC").back();
}

TEST_F(KlokKeepAliveTest, OnTheHousesOwnNetworkNoLineCheckGoes)
{
    settings.LanBuyer = true;
    settings.PrivateAddress = "127.0.0.1";
    server.Script().Set("LI", {LoginAnswer(1), "LgU;1;Ostrevan;OST;T;127.0.0.9;127.0.0.2;F;" + kGatewayId + ";;",
                               "LE;buyer7;1;1042;T;DUPONT;"});
    LogInAndWait([&] { return module->Values.ClockBuyers[1].BuyerId == "1042" && !gateway.Admitted.empty(); });

    module->StartKeepAlive();
    server.Script().Set("CA", {"AC;$sender;"});
    ASSERT_TRUE(ProcessEventsUntil([&] { return CheckAlives() >= 2; }));

    // The gateway's private address was taken, and it is never asked for the line.
    EXPECT_EQ(module->GatewayAddress[1], "127.0.0.2");
    EXPECT_TRUE(gateway.Messages("OLC").empty());
}

} // namespace
} // namespace clienttest
