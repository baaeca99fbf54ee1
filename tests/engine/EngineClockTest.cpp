// Whole lots on a real link to the test gateway, with the step timer and the performance counter
// on the test's clock: the start with its catch-up report, the steps at the clock speed with
// their press reports, exact prices and keys, and the stop.
#include "tests/engine/GatewayLink.h"

#include <climits>

using namespace engine;
using namespace enginetest;
using namespace std::chrono_literals;

namespace {

class EngineClockTest : public GatewayLink {
protected:
    EngineClockTest()
    {
        SimulateTime();
        engine->SetKoperID("B7#extra");
    }

    // The gateway's status, once the engine has taken it.
    void Gateway(const Status& status)
    {
        engine->OnOmhoogDraaiStatus = [this](auto&&...) { ++statuses; };
        GatewaySendsAndWaits(status.Text());
    }

    // The per-step report of a step that ends at that price.
    static std::string Report(int price, const std::string& buyer = "", int button = 0, int total = 1)
    {
        char key[16];
        std::snprintf(key, sizeof key, "%08d", price);
        return "ODB;BUYER1;KVA;" + buyer + ";" + std::to_string(button) + ";" + std::to_string(price) + ";0;DL1" + key +
               ";F;" + std::to_string(total) + ";";
    }

    // The local clock's price after each advance of the test's clock, in turn.
    void ExpectPrices(const std::vector<std::pair<std::chrono::milliseconds, int>>& Steps)
    {
        std::chrono::milliseconds at{0};
        for (const auto& [by, price] : Steps) {
            Advance(by);
            QCoreApplication::processEvents();
            at += by;
            EXPECT_EQ(engine->AuctionParameters().Price, price) << "after " << at.count() << " ms";
        }
    }

    // Moves time on by By, one running timer's deadline after the other, each tick that falls due
    // delivered: a clock that should have stopped but still runs shows in its price.
    void RunFor(std::chrono::milliseconds By) { clock.RunFor(By); }

    // Whether a timer of the engine still ticks: in the remote buyer only the local clock's does.
    bool LocalClockRuns() const { return clock.NextDeadline() != TTimerClock::TimePoint::max(); }

    std::vector<std::string> Texts(std::size_t count)
    {
        std::vector<std::string> texts;
        for (const Arrived& a : AwaitArrived(count)) texts.push_back(a.text);
        return texts;
    }

    std::size_t statuses = 0;
};

TEST_F(EngineClockTest, ADownwardLotStepsToItsMinimumAndStaysThere)
{
    std::vector<int> prices;
    engine->OnPriceChange = [&](const std::string&, int32_t price, int32_t) { prices.push_back(price); };
    Gateway(Status{});
    prices.clear();
    for (int step = 0; step < 12; ++step) Advance(100ms);

    std::vector<std::string> expected = {"OGM;BUYER1;KVA;BUYER1|L1|0|100;0;1230;"};
    for (int price = 1000; price > 900; price -= 10) expected.push_back(Report(price));
    expected.push_back(Report(900));
    expected.push_back(Report(900));
    EXPECT_EQ(Texts(expected.size()), expected);
    EXPECT_EQ(prices, (std::vector<int>{990, 980, 970, 960, 950, 940, 930, 920, 910, 900, 900, 900}));
    EXPECT_EQ(engine->AuctionParameters().MsgIdentification, "DL100000900");
}

// The catch-up report names the lot whole, however long its number.
TEST_F(EngineClockTest, TheCatchUpReportCarriesALongLotNumberWhole)
{
    Status start;
    start.lot = std::string(80, '7') + "L";
    Gateway(start);
    EXPECT_EQ(Texts(1).front(), "OGM;BUYER1;KVA;BUYER1|" + start.lot + "|0|100;0;1230;");
}

// The gateway's clock stamp of the status lies 501 ms back: five steps go at once, the next is
// due 99 ms later, and then the clock keeps its speed.
TEST_F(EngineClockTest, ALateStartCatchesUpAndKeepsTheGatewaysPhase)
{
    const int64_t own = engine->Compensation().NowMs();
    const int64_t gatewayNow = own + 7'000'000;
    std::string answer;
    engine->OnOmhoogDraaiBuyerLineCheckAnswer = [&](const std::string& cluster, const std::string& buyerId,
                                                    int32_t lastTime, int32_t delay, const std::string& request,
                                                    const std::string& response) {
        answer = cluster + "|" + buyerId + "|" + std::to_string(lastTime) + "|" + std::to_string(delay) + "|" +
                 std::to_string(std::stoll(response) - std::stoll(request));
    };
    GatewaySendsAndWaits("OLCA;BUYER1;B7;4;" + std::to_string(own) + ";" + std::to_string(gatewayNow) + ";");
    ASSERT_TRUE(engine->Compensation().Valid());
    EXPECT_EQ(answer, "BUYER1|B7|4|0|7000000");
    Status late;
    late.timeStamp = std::to_string(gatewayNow - 501);
    Gateway(late);

    std::vector<std::string> expected = {"OGM;BUYER1;KVA;BUYER1|L1|5|99;0;1230;"};
    for (int price = 1000; price > 950; price -= 10) expected.push_back(Report(price));
    EXPECT_EQ(Texts(expected.size()), expected);
    ExpectPrices({{98ms, 950}, {1ms, 940}, {99ms, 940}, {1ms, 930}});
}

// The program's screen works on the start before the local clock is started: that time must
// not put the clock behind the gateway's.
TEST_F(EngineClockTest, TheFirstStepComesAClockSpeedAfterTheStatusHoweverLongItsEventsTake)
{
    engine->OnKlokStart = [&](auto&&...) { clock.Advance(30ms); };
    Gateway(Status{});
    ExpectPrices({{69ms, 1000}, {1ms, 990}, {100ms, 980}});

    // Events that hold the loop for longer than a step let one step out at once, not a burst.
    Status stopped;
    stopped.mode = 1;
    Gateway(stopped);
    engine->OnKlokStart = [&](auto&&...) { clock.Advance(450ms); };
    Gateway(Status{});
    ExpectPrices({{0ms, 990}, {99ms, 990}, {1ms, 980}});
}

// The gateway answers a lot request with the lot's status in mode 0 and its clock's stamp. When
// the lot started between the request and the answer, the clock already runs it and goes on:
// its steps and the buyer's presses count. For another lot, or from another gateway, the answer
// stops it.
TEST_F(EngineClockTest, TheAnswerToALotRequestLeavesTheClockOfThatLotRunning)
{
    Gateway(Status{});
    Status answer;
    answer.mode = 0;
    answer.timeStamp = "7000000";
    Gateway(answer);
    Advance(100ms);
    EXPECT_EQ(engine->AuctionParameters().Price, 990);
    EXPECT_EQ(engine->AuctionParameters().Mode, ksRunning);
    log.clear();
    engine->DrukKnopChanged(32, dsPressed);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "out ODB;BUYER1;KVA;B7#extra;1;990;0;DL100000990;T;1;");

    const auto stopsTheClock = [&](const Status& other) {
        Gateway(Status{});
        Gateway(other);
        RunFor(500ms);
        EXPECT_EQ(engine->AuctionParameters().Price, other.price);
        EXPECT_FALSE(LocalClockRuns());
    };
    answer.price = 2000;
    Status fromAnother = answer;
    fromAnother.sender = "2201GE02";
    stopsTheClock(fromAnother);
    answer.lot = "L2";
    stopsTheClock(answer);
}

// An upward step while a release waits for its debounce: the step's report (still a press), the
// release, and only then the price rises.
TEST_F(EngineClockTest, AnUpwardStepReportsThePendingReleaseBeforeTheRise)
{
    engine->SetDenderTijd(60'000);
    Status down;
    down.salesType = "DM";
    Gateway(down);
    engine->DrukKnopChanged(32, dsPressed);
    Status up = down;
    up.direction = 2;
    Gateway(up);
    engine->OnBeforePriceChange = [&](const std::string&, int32_t price, int32_t) {
        log.push_back("before " + std::to_string(price));
    };
    engine->DrukKnopChanged(32, dsReleased);
    log.clear();
    Advance(100ms);
    EXPECT_EQ(log,
              (std::vector<std::string>{"out ODB;BUYER1;KVA;B7#extra;1;1000;0;UL100001000;F;1;",
                                        "out ODB;BUYER1;KVA;B7#extra;1;1000;100;UL100001000;F;0;", "before 1010"}));
    EXPECT_EQ(engine->AuctionParameters().Price, 1010);
    EXPECT_EQ(engine->AuctionParameters().MsgIdentification, "UL100001010");
}

TEST_F(EngineClockTest, ALotRequestForgetsTheOffset)
{
    const int64_t own = engine->Compensation().NowMs();
    GatewaySendsAndWaits("OLCA;BUYER1;B7;0;" + std::to_string(own) + ";" + std::to_string(own + 5) + ";");
    ASSERT_TRUE(engine->Compensation().Valid());
    engine->RequestLot();
    EXPECT_FALSE(engine->Compensation().Valid());
    EXPECT_EQ(AwaitArrived(1), (std::vector<Arrived>{{kBuyer, "ODL;BUYER1;KVA;-1;;"}}));
}

TEST_F(EngineClockTest, StatusEventsComeInTheirOrder)
{
    std::vector<std::string> events;
    const auto note = [&](const std::string& name) { return [&events, name](auto&&...) { events.push_back(name); }; };
    engine->OnKlokMode = note("mode");
    engine->OnSalesTypeChange = note("salestype");
    engine->OnKlokSpeedChange = note("speed");
    engine->OnKlokStepSizeChange = note("stepsize");
    engine->OnCurrencyChange = note("currency");
    engine->OnPriceChange = note("price");
    engine->OnKlokStart = note("start");
    engine->OnKlokStop = note("stop");
    engine->OnLotChanged = note("lot");
    engine->OnDirectionChange = note("direction");
    engine->OnWinnaar = note("winner");
    engine->OnWaitForPress = note("wait");
    engine->OnBolIndicatie = note("balls");
    engine->OnInternalKlokStap = note("step");
    GatewaySendsAndWaits(Status{}.Text());
    EXPECT_EQ(events, (std::vector<std::string>{"mode", "speed", "stepsize", "currency", "price", "start", "lot",
                                                "direction"}));
    events.clear();
    Status waiting;
    waiting.lot = "L2";
    waiting.price = 950;
    waiting.mode = 3;
    waiting.direction = 0;
    waiting.salesType = "DM";
    waiting.stepSize = 5;
    waiting.clockSpeed = 50;
    waiting.currency = 1;
    waiting.minimumIndication = 2;
    waiting.buyerCluster = "CL1";
    int32_t balls = -1;
    engine->OnBolIndicatie = [&](TBolIdentificatie b) {
        events.push_back("balls");
        balls = b;
    };
    engine->OnOmhoogDraaiStatus = note("status");
    GatewaySendsAndWaits(waiting.Text());
    EXPECT_EQ(events, (std::vector<std::string>{"mode", "salestype", "speed", "stepsize", "currency", "price", "lot",
                                                "direction", "winner", "wait", "price", "balls", "status"}));
    EXPECT_EQ(balls, 2);
}

// A sold lot's status again with its buyer cluster cleared, and nothing else changed: no winner
// is announced, nor is any other change (the price event of every stop is no change).
TEST_F(EngineClockTest, AStatusThatOnlyClearsTheBuyerClusterRaisesNoChange)
{
    std::vector<std::string> winners;
    engine->OnWinnaar = [&](const std::string&, const std::string&, const std::string& cluster,
                            const std::string& buyerNo, int32_t, int32_t,
                            int32_t) { winners.push_back(cluster + " " + buyerNo); };
    int changes = 0;
    const auto count = [&](auto&&...) { ++changes; };
    engine->OnKlokMode = count;
    engine->OnSalesTypeChange = count;
    engine->OnKlokSpeedChange = count;
    engine->OnKlokStepSizeChange = count;
    engine->OnCurrencyChange = count;
    engine->OnKlokStart = count;
    engine->OnKlokStop = count;
    engine->OnWaitForPress = count;
    engine->OnLotChanged = count;
    engine->OnDirectionChange = count;
    Status sold;
    sold.mode = 1;
    sold.buyerNo = "B7#extra";
    sold.buyerCluster = "BUYER1";
    Gateway(sold);
    EXPECT_EQ(winners, std::vector<std::string>{"BUYER1 B7#extra"});
    changes = 0;
    sold.buyerCluster.clear();
    Gateway(sold);
    EXPECT_EQ(winners.size(), 1u);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(engine->AuctionParameters().BuyerCluster, "");
}

TEST_F(EngineClockTest, AnUpwardFirstStatusRunsNoLocalClock)
{
    bool started = false;
    engine->OnKlokStart = [&](auto&&...) { started = true; };
    Status up;
    up.direction = 2;
    Gateway(up);
    EXPECT_TRUE(started);
    EXPECT_EQ(statuses, 0u);
    EXPECT_FALSE(engine->DownwardStartSeen());
    EXPECT_FALSE(LocalClockRuns());
    EXPECT_TRUE(log.empty()) << log.front();
}

// A status without a lot stops a running local clock; a stop takes back the press of a lot that
// has its buyer.
TEST_F(EngineClockTest, ModeZeroAndModeOneStopTheLocalClock)
{
    Gateway(Status{});
    Advance(100ms);
    Status none;
    none.mode = 0;
    Gateway(none);
    RunFor(500ms);
    EXPECT_EQ(engine->AuctionParameters().Price, 1000);
    EXPECT_FALSE(LocalClockRuns());

    Gateway(Status{});
    engine->DrukKnopChanged(32, dspressedAll);
    Status sold;
    sold.mode = 1;
    sold.buyerNo = "B7#extra";
    sold.buyerCluster = "BUYER1";
    Gateway(sold);
    RunFor(500ms);
    EXPECT_EQ(engine->DrukStatus(), dsReleasedAll);
    EXPECT_EQ(engine->AuctionParameters().Price, 1000);
    // A step in mode 1 would change nothing: what shows the stop is the timer that no longer ticks.
    EXPECT_FALSE(LocalClockRuns());
}

TEST_F(EngineClockTest, RefusedPressesReportTheRefusedFormUntilTheNextStart)
{
    int badChanges = 0;
    engine->OnBadDrukStatus = [&](TOmhoogDraaiEngine& sender) {
        EXPECT_EQ(&sender, engine.get());
        ++badChanges;
    };
    Gateway(Status{});
    engine->DrukKnopChanged(32, dsPressed);
    GatewaySendsAndWaits("ODBS;2201GE01;KVA;3;;");
    ASSERT_TRUE(engine->BlockedForLot());
    log.clear();
    Advance(100ms);
    Advance(100ms);
    EXPECT_EQ(log, (std::vector<std::string>{"out ODB;BUYER1;KVA;;0;1000;0;DL100001000;F;0;",
                                             "out ODB;BUYER1;KVA;;0;990;0;DL100000990;F;0;"}));
    EXPECT_EQ(badChanges, 1);
    EXPECT_TRUE(engine->BadDrukStatus());

    Status stopped;
    stopped.mode = 1;
    Gateway(stopped);
    Gateway(Status{});
    EXPECT_FALSE(engine->BlockedForLot());
}

TEST_F(EngineClockTest, APriceThatWouldOverflowStopsTheClock)
{
    Gateway(Status{});
    Status up;
    up.direction = 2;
    up.price = INT_MAX - 5;
    Gateway(up);
    errors.clear();
    clock.Advance(100ms);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(engine->AuctionParameters().Price, INT_MAX - 5);
    EXPECT_FALSE(engine->SuppressStepEvents());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot take the next step"), std::string::npos) << errors[0];
}

} // namespace

namespace {

// Presses on a running clock, reported at once or at the next step as the rules say.
TEST_F(EngineClockTest, PressesAndTheirPerStepReports)
{
    Status down;
    down.salesType = "DM";
    Gateway(down);
    log.clear();
    // A whole-lot press: every step reports it as such until the key comes up.
    engine->DrukKnopChanged(32, dspressedAll);
    EXPECT_EQ(engine->AfnameAantal(), -1);
    Advance(100ms);
    engine->DrukKnopChanged(32, dsReleasedAll);
    Advance(100ms);
    // Released and pressed again within the debounce time: a new press, and no release report.
    engine->DrukKnopChanged(32, dsPressed);
    engine->DrukKnopChanged(32, dsReleased);
    engine->DrukKnopChanged(32, dsPressed);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "out ODB;BUYER1;KVA;B7#extra;3;1000;0;DL100001000;T;1;",
                       "out ODB;BUYER1;KVA;B7#extra;3;1000;0;DL100001000;F;1;",
                       // The release waits for its debounce: the step still reports the press.
                       "out ODB;BUYER1;KVA;B7#extra;3;990;0;DL100000990;F;1;",
                       "out ODB;BUYER1;KVA;B7#extra;1;980;0;DL100000980;T;1;",
                       "out ODB;BUYER1;KVA;B7#extra;1;980;0;DL100000980;T;1;",
                   }));
    // The debounce ends with the key down again: the release is dropped.
    ProcessEventsUntil([] { return false; }, 3 * engine->DenderTijd());
    EXPECT_EQ(log.size(), 5u);
}

TEST_F(EngineClockTest, AnUpwardPressWaitsForTheNextStep)
{
    Gateway(Status{});
    Status up;
    up.direction = 2;
    Gateway(up);
    log.clear();
    engine->DrukKnopChanged(32, dsPressed);
    EXPECT_TRUE(log.empty());
    Advance(100ms);
    EXPECT_EQ(log, (std::vector<std::string>{"out ODB;BUYER1;KVA;B7#extra;1;1000;0;UL100001000;F;1;"}));
}

// In slave mode the number of hall keypads pressed stands in for the key: a change of the number
// is a new press, reported with the number.
TEST_F(EngineClockTest, TheHallKeypadCountPressesForTheBuyer)
{
    Gateway(Status{});
    log.clear();
    engine->SetAantalGedrukt(2);
    engine->SetAantalGedrukt(3);
    Advance(100ms);
    EXPECT_EQ(log, (std::vector<std::string>{"out ODB;BUYER1;KVA;B7#extra;1;1000;0;DL100001000;T;2;",
                                             "out ODB;BUYER1;KVA;B7#extra;1;1000;0;DL100001000;T;3;",
                                             "out ODB;BUYER1;KVA;B7#extra;1;1000;0;DL100001000;F;3;"}));
}

} // namespace
