// The house's server and gateway links against a remote buyer's links over loopback: the login
// answers, the clocks announced after a login, the keep-alive and line check, the log-out, and
// the gateway's trust in logged-in buyers only.
#include "tests/tools/HouseFixture.h"

#include <algorithm>
#include <vector>

namespace {

// Drives a whole house through real loopback links and judges it from both sides: by the lines a
// TestBuyer records in its events, and by what the house itself holds in Server().LoggedIn and
// Gateway().Admitted. Each test gets its own house from the fixture, joins it with one or more
// buyers, sends a message and runs the event loop until the expected line or state appears.
// Nothing arrives unless that loop runs, so a check made without waiting relies on an earlier wait
// having covered it.
class AuctionServerTest : public HouseFixture {};

TEST_F(AuctionServerTest, EachLoginAnswer)
{
    const struct {
        const char* Id;
        const char* Password;
        int Result;
    } cases[] = {
        {"BUYER1", "S3CRET-ONE", 1}, {"BUYER2", "PW-TWO", 2},     {"BUYER3", "PW-THREE", 3},   {"BUYER6", "PW-SIX", 6},
        {"NOBODY", "S3CRET-ONE", 4}, {"BUYER6", "S3CRET-ONE", 5}, {"BUYER1", "s3cret-one", 5},
    };
    for (const auto& c : cases) {
        const auto buyer = Buyer(c.Id);
        EXPECT_EQ(LogIn(*buyer, c.Password), "2201VE01 LA " + std::to_string(c.Result) + " 0 0 127.0.0.1 []")
            << c.Id << " " << c.Password;
        EXPECT_EQ(house->Server().LoggedIn(c.Id), c.Result <= 2) << c.Id;
        EXPECT_EQ(house->Gateway(1).Admitted(c.Id), c.Result <= 2) << c.Id;
    }
}

TEST_F(AuctionServerTest, ALoginAnnouncesEveryClockWithItsGateway)
{
    const auto buyer = Buyer("BLOCKED");
    ASSERT_EQ(LogIn(*buyer, "PW-BLOCKED"), "2201VE01 LA 1 0 0 127.0.0.1 []");
    // Seven lines are one LA plus three for each of the two clocks: LE, LgU and KIU.
    ASSERT_TRUE(ProcessEventsUntil([&] { return buyer->events.size() == 7; })) << log.str();
    const std::string gateway1 = house->GatewayLink(0).Address();
    const std::string gateway2 = house->GatewayLink(1).Address();
    EXPECT_EQ(gateway1, "127.0.0.2");
    EXPECT_EQ(gateway2, "127.0.0.3");
    // BLOCKED has "allowed" false in the list, which does not spoil its login: the answer is 1,
    // and the flag shows as the F in both LE lines. Clock 1's KIU values come from the lot file;
    // clock 2 sets none there, so its 20 30 10 150 1000 are the defaults. Each value of clock 1 is
    // one higher, so a mix-up of the clocks would show.
    EXPECT_EQ(buyer->events, (std::vector<std::string>{
                                 "2201VE01 LA 1 0 0 127.0.0.1 []",
                                 "2201VE01 LE BLOCKED 1 107 F ",
                                 "2201VE01 LgU 1 Hall one " + gateway1 + " " + gateway1 + " GW1",
                                 "2201VE01 KIU 1 21 31 11 151 1001",
                                 "2201VE01 LE BLOCKED 2 107 F ",
                                 "2201VE01 LgU 2 Hall two " + gateway2 + " " + gateway2 + " GW2",
                                 "2201VE01 KIU 2 20 30 10 150 1000",
                             }));
}

TEST_F(AuctionServerTest, KeepAliveLineCheckAndLogOut)
{
    const auto buyer = Buyer("BUYER1");
    ASSERT_EQ(LogIn(*buyer, "S3CRET-ONE"), "2201VE01 LA 1 0 0 127.0.0.1 []");
    buyer->CheckAlive();
    buyer->LineCheck(41);
    // The two answers come over different links, the server's and the gateway's, so the wait takes
    // them in either order.
    EXPECT_TRUE(ProcessEventsUntil([&] {
        return buyer->Saw("2201VE01 AC BUYER1") && buyer->Saw("GW1 LCA BUYER1 B1 41");
    })) << log.str();

    buyer->LogOut();
    // Only the server's state is waited for. The gateway is asked straight after, so it must have
    // dropped the buyer by the time the server reports it logged out.
    EXPECT_TRUE(ProcessEventsUntil([&] { return !house->Server().LoggedIn("BUYER1"); })) << log.str();
    EXPECT_FALSE(house->Gateway(0).Admitted("BUYER1"));
    // The gateway no longer believes it: its line check is dropped.
    buyer->LineCheck(42);
    // A missing answer cannot be waited for, so the wait is for the error line that the dropped
    // message leaves. The number 42 keeps the earlier answer to 41 from being mistaken for this
    // one.
    EXPECT_TRUE(ProcessEventsUntil([&] { return errors.str().find("Message LC from") != std::string::npos; }));
    EXPECT_FALSE(buyer->Saw("GW1 LCA BUYER1 B1 42"));
    // Logged out, it may log in again.
    EXPECT_EQ(LogIn(*buyer, "S3CRET-ONE"), "2201VE01 LA 1 0 0 127.0.0.1 []");
}

TEST_F(AuctionServerTest, TheGatewayBelievesOnlyBuyersThatLoggedIn)
{
    const auto buyer = Buyer("BUYER1");
    // The line check goes out with no login before it, although BUYER1 is in the list: being
    // listed is not enough for the gateway.
    buyer->LineCheck(40);
    EXPECT_TRUE(ProcessEventsUntil([&] { return errors.str().find("Message LC from") != std::string::npos; }));
    EXPECT_NE(log.str().find("clock 1 gateway intern BUYER1 from"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("is not admitted"), std::string::npos) << log.str();
    EXPECT_FALSE(buyer->Saw("GW1 LCA BUYER1 B1 40"));
}

TEST_F(AuctionServerTest, ABuyerWhoseLinkIsGoneGivesWayToTheNextAtItsAddress)
{
    auto first = Buyer("BUYER1");
    ASSERT_EQ(LogIn(*first, "S3CRET-ONE"), "2201VE01 LA 1 0 0 127.0.0.1 []");
    first.reset();
    // The next node from that address announces itself: the first is logged out everywhere, so
    // that the messages from the address are taken as the next node's.
    const auto next = Buyer("BUYER2");
    // The first buyer never sent a log-out. Waiting here before the next login keeps the two steps
    // apart: first BUYER1 is removed, then BUYER2 gets its own answer.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !house->Server().LoggedIn("BUYER1"); })) << log.str();
    EXPECT_FALSE(house->Gateway(0).Admitted("BUYER1"));
    EXPECT_EQ(LogIn(*next, "PW-TWO"), "2201VE01 LA 2 0 0 127.0.0.1 []");
    next->CheckAlive();
    next->LineCheck(7);
    EXPECT_TRUE(ProcessEventsUntil([&] { return next->Saw("2201VE01 AC BUYER2") && next->Saw("GW1 LCA BUYER2 B1 7"); }))
        << log.str();
}

TEST_F(AuctionServerTest, NoLoginUnderAnotherBuyersId)
{
    const auto buyer = Buyer("BUYER2");
    // The id and password belong together, but the link was opened as BUYER2. The answer is 4, the
    // same as for an id that is not in the list.
    buyer->LogInAs("BUYER1", "S3CRET-ONE");
    EXPECT_TRUE(ProcessEventsUntil([&] { return buyer->Saw("2201VE01 LA 4 0 0 127.0.0.1 []"); })) << log.str();
    EXPECT_FALSE(house->Server().LoggedIn("BUYER1"));
}

TEST_F(AuctionServerTest, NoPasswordReachesALog)
{
    const auto buyer = Buyer("BUYER1");
    EXPECT_EQ(LogIn(*buyer, "WRONG-GUESS"), "2201VE01 LA 5 0 0 127.0.0.1 []");
    EXPECT_EQ(LogIn(*buyer, "S3CRET-ONE"), "2201VE01 LA 1 0 0 127.0.0.1 []");
    const std::string all = log.str() + errors.str() + out.str();
    // These two finds prove that the login was logged at all; without them the search for
    // passwords would also pass on empty logs.
    EXPECT_NE(all.find("server in LI;"), std::string::npos) << all;
    EXPECT_NE(all.find("login of BUYER1 answered 5"), std::string::npos) << all;
    // PW-TWO is never sent in this test. It stands only in the buyer list, so its absence shows
    // that the list is not printed either.
    for (const char* secret : {"WRONG-GUESS", "S3CRET-ONE", "PW-TWO"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " in " << all;
}

TEST_F(AuctionServerTest, APortInUseIsReported)
{
    auction_house::THouseOptions options;
    // The port is taken from the running house, so it is certainly in use. The gateway port stays
    // 0, which leaves the server's port as the intended clash.
    options.ServerPort = house->ServerLink().ListeningPort();
    options.GatewayPort = 0;
    std::ostringstream second;
    std::ostringstream secondErrors;
    const auction_house::THouse other(options, house->Catalogue(), auction_house::TBuyerList(), second, nullptr,
                                      secondErrors);
    // The constructor does not throw on the taken port; the failure comes out here, as false and a
    // line in the error stream, with nothing on the normal output.
    EXPECT_FALSE(other.ReportListening(second, secondErrors));
    EXPECT_EQ(second.str(), "");
    EXPECT_NE(secondErrors.str().find("server cannot listen\n"), std::string::npos) << secondErrors.str();
}

} // namespace
