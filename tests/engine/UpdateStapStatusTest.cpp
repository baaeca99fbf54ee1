#include "tests/engine/KoperLijstFixture.h"

#include <stdexcept>
#include <tuple>

namespace enginetest {
namespace {

class UpdateStapStatusTest : public KoperLijstTest {
protected:
    // Two steps of one lot: the older one lets a buyer join the lot, and step holds the index of
    // the newest, at price 110.
    UpdateStapStatusTest()
    {
        lijst.NewStap(Key("1234", 100));
        step = lijst.NewStap(Key("1234", 110));
    }
    int step = 0;
};

TEST_F(UpdateStapStatusTest, StoresTheReportInTheBuyersCellAndTellsIt)
{
    TkoperInfo& koper = Buyer("N1", "K1");
    std::vector<std::tuple<std::string, int, TKoperStapStatus>> told;
    lijst.OnStapStatus = [&](const std::string& id, int slot, const TKoperStapStatus& cell) {
        told.emplace_back(id, slot, cell);
    };
    Send({.id = "N1",
          .key = Key("1234", 110),
          .button = dspressedAll,
          .release = 35,
          .total = 1,
          .actieve = "A",
          .prijs = 110});

    const TKoperStapStatus& cell = CellOf("N1", step);
    EXPECT_EQ(cell.MsgIdentification, Key("1234", 110));
    EXPECT_EQ(cell.Prijs, 110);
    EXPECT_EQ(cell.ButtonPress, dspressedAll);
    EXPECT_EQ(cell.ReleaseTime, 35);
    EXPECT_EQ(cell.Tijd, now);
    EXPECT_EQ(cell.TotalBuyers, 1);
    EXPECT_EQ(cell.ActieveKoper, "A");
    EXPECT_EQ(koper.MsgIdentification, Key("1234", 110));
    EXPECT_EQ(koper.ButtonPress, dspressedAll);
    EXPECT_EQ(koper.Prijs, 110);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(std::get<0>(told[0]), "N1");
    EXPECT_EQ(std::get<1>(told[0]), koper.MatrixIndex);
    EXPECT_EQ(std::get<2>(told[0]).ReleaseTime, 35);
}

TEST_F(UpdateStapStatusTest, AReportFromAnUnknownBuyerIsIgnored)
{
    bool told = false;
    lijst.OnStapStatus = [&](const std::string&, int, const TKoperStapStatus&) { told = true; };
    lijst.OnFirstPress = [&](TkoperInfo&) { told = true; };
    // Marked as an initial buy to show that even this names nobody when the id is unknown; -1
    // stands for no initial buyer.
    Send({.id = "N9", .key = Key("1234", 110), .initial = true});
    EXPECT_FALSE(told);
    EXPECT_EQ(lijst.InitieleKoperIndex(), -1);
}

TEST_F(UpdateStapStatusTest, TheLotOfAReportDecidesOnlyForStepsOutsideTheRing)
{
    lijst.NewStap(Key("7777", 100)); // a step of another lot, still in the ring
    lijst.NewStap(Key("1234", 120));
    struct Case {
        const char* what;
        std::string key;
        bool stored;
        bool late;
    };
    const Case cases[] = {
        {"in the ring, another lot", Key("7777", 100), true, false},
        {"not in the ring, another lot", Key("5555", 100), false, true},
        {"not in the ring, this lot", Key("1234", 90), false, false},
    };
    for (const Case& c : cases) {
        TkoperInfo& koper = Buyer("N1", "K1");
        Send({.id = "N1", .key = Key("1234", 120)}); // takes part in the current lot
        Send({.id = "N1", .key = c.key, .prijs = 77});
        const int index = lijst.StapIndex(c.key);
        EXPECT_EQ(index >= 0 && CellOf("N1", index).MsgIdentification == c.key, c.stored) << c.what;
        EXPECT_EQ(koper.BadQuality, c.late) << c.what;
        EXPECT_EQ(koper.MsgIdentification, c.key) << c.what;
        EXPECT_EQ(koper.Prijs, 77) << c.what;
    }
}

TEST_F(UpdateStapStatusTest, AnExcludedBuyerCountsOnlyWhenItReportsInTime)
{
    lijst.StepPeriod = 100;
    struct Case {
        int64_t afterStepMs;
        int32_t delay;
        bool stored;
    };
    const Case cases[] = {
        {700, 600, false}, // more than BadQualityTime (500) after the period: stays late
        {600, 500, true}, // exactly BadQualityTime is in time
        {50, -50, true}, // within the step's own period
    };
    for (const Case& c : cases) {
        lijst.ClearStappen();
        const int index = lijst.NewStap(Key("1234", 110));
        TkoperInfo* koper = lijst.AddKoper("N1", "K1", "", false);
        AdvanceMs(c.afterStepMs);
        Send({.id = "N1", .key = Key("1234", 110)});
        EXPECT_EQ(koper->Delay, c.delay) << c.afterStepMs;
        EXPECT_EQ(koper->BadQuality, !c.stored) << c.afterStepMs;
        EXPECT_EQ(CellOf("N1", index).MsgIdentification == Key("1234", 110), c.stored) << c.afterStepMs;
    }
}

TEST_F(UpdateStapStatusTest, AnExcludedBuyersReportForAStepOutsideTheRingIsDropped)
{
    TkoperInfo* koper = lijst.AddKoper("N1", "K1", "", false);
    Send({.id = "N1", .key = Key("1234", 50)});
    EXPECT_TRUE(koper->BadQuality);
    // Unlike a buyer who takes part, an excluded one does not even get the key in its own record.
    EXPECT_EQ(koper->MsgIdentification, "");
}

TEST_F(UpdateStapStatusTest, OnlyTheFirstReportOfAStepIsJudgedForItsDelay)
{
    struct Case {
        const char* what;
        bool salesTypeD;
        bool waitForPress;
        char direction;
        bool late;
    };
    const Case cases[] = {
        {"sales type D", true, false, 'D', true},
        {"waiting for a press, upward", false, true, 'U', true},
        {"waiting for a press, downward", false, true, 'D', false},
        {"neither", false, false, 'U', false},
    };
    lijst.StepPeriod = 100;
    for (const Case& c : cases) {
        lijst.SalesTypeD = c.salesTypeD;
        lijst.WaitForPress = c.waitForPress;
        const std::string key = Key("1234", 200, c.direction);
        lijst.ClearStappen();
        lijst.NewStap(key);
        TkoperInfo& koper = Buyer("N1", "K1");
        Send({.id = "N1", .key = key, .button = dsReleased}); // in time
        AdvanceMs(800);
        Send({.id = "N1", .key = key}); // a further report of the step: measured, not judged
        EXPECT_EQ(koper.Delay, 700) << c.what;
        EXPECT_FALSE(koper.BadQuality) << c.what;

        const std::string next = Key("1234", 210, c.direction);
        lijst.NewStap(next);
        AdvanceMs(800);
        Send({.id = "N1", .key = next});
        EXPECT_EQ(koper.BadQuality, c.late) << c.what;
    }
}

TEST_F(UpdateStapStatusTest, NoDelayMeasuresNothingOnTheFirstReport)
{
    lijst.NoDelay = true;
    lijst.SalesTypeD = true;
    lijst.StepPeriod = 100;
    TkoperInfo& koper = Buyer("N1", "K1");
    AdvanceMs(400);
    Send({.id = "N1", .key = Key("1234", 110)});
    // Without NoDelay this would be 400 - 100 = 300.
    EXPECT_EQ(koper.Delay, 0);
    AdvanceMs(400);
    Send({.id = "N1", .key = Key("1234", 110)});
    // The second report is measured again, from the step's stamp and not from the first report:
    // 400 + 400 - 100. As a further report it is not judged, though 700 is over the limit.
    EXPECT_EQ(koper.Delay, 700);
    EXPECT_FALSE(koper.BadQuality);
}

TEST_F(UpdateStapStatusTest, ASecondNodePressingForTheSameCodeDoesNotCount)
{
    Buyer("N1", "K1");
    TkoperInfo& second = Buyer("N2", "K1");
    Send({.id = "N1", .key = Key("1234", 110)});
    Send({.id = "N2", .key = Key("1234", 110)});
    EXPECT_EQ(lijst.AantalDrukkendeKopers(step), 1);
    // The second press is stored as released, in the cell and in the buyer's record, while the
    // press that came first stands.
    EXPECT_EQ(CellOf("N2", step).ButtonPress, dsReleased);
    EXPECT_EQ(second.ButtonPress, dsReleased);
    EXPECT_EQ(CellOf("N1", step).ButtonPress, dsPressed);
}

TEST_F(UpdateStapStatusTest, TheCancelledPressIsNoFirstReportAndSoNotJudged)
{
    lijst.SalesTypeD = true;
    lijst.StepPeriod = 100;
    Buyer("N1", "K1");
    TkoperInfo& second = Buyer("N2", "K1");
    Send({.id = "N2", .key = Key("1234", 100), .button = dsReleased}); // takes part in the lot
    Send({.id = "N1", .key = Key("1234", 110)});
    AdvanceMs(900);
    Send({.id = "N2", .key = Key("1234", 110)});
    EXPECT_EQ(second.Delay, 800);
    EXPECT_FALSE(second.BadQuality);
}

TEST_F(UpdateStapStatusTest, BuyersWithoutCodeAreNoDoublePresses)
{
    Buyer("N1", "");
    Buyer("N2", "");
    Send({.id = "N1", .key = Key("1234", 110)});
    Send({.id = "N2", .key = Key("1234", 110)});
    // An empty code equals no other code; otherwise the second of two buyers without one would
    // lose its press.
    EXPECT_EQ(lijst.AantalDrukkendeKopers(step), 2);
}

TEST_F(UpdateStapStatusTest, ARemotePressOfTheHallsActiveBuyerDoesNotCount)
{
    Buyer("N1", "K1");
    // The hall reports three pressers and names K1 as its active buyer, the code N1 has as well.
    SendHall(Key("1234", 110), 3, "K1");
    Send({.id = "N1", .key = Key("1234", 110)});
    EXPECT_EQ(CellOf("N1", step).ButtonPress, dsReleased);
    // Still the hall's three: N1 was already among them and must not be counted twice.
    EXPECT_EQ(lijst.AantalDrukkendeKopers(step), 3);
}

TEST_F(UpdateStapStatusTest, AHallReportWithoutActiveBuyerIsNotCancelledByARemotePress)
{
    Buyer("N1", "K1");
    Send({.id = "N1", .key = Key("1234", 110)});
    SendHall(Key("1234", 110), 3);
    EXPECT_EQ(CellOf(std::string(ZaalKoperID), step).ButtonPress, dsPressed);
    // One remote presser plus the hall's three. With no active buyer named there is no code to
    // match, so both reports count.
    EXPECT_EQ(lijst.AantalDrukkendeKopers(step), 4);
}

TEST_F(UpdateStapStatusTest, AnInitialBuyNamesTheBuyerAndClearsTheOtherSteps)
{
    for (bool salesTypeD : {false, true}) {
        lijst.SalesTypeD = salesTypeD;
        lijst.ClearStappen();
        lijst.NewStap(Key("1234", 100));
        const int index = lijst.NewStap(Key("1234", 110));
        // A step after the reported one, so that the newest step and the step of the buy differ.
        lijst.NewStap(Key("1234", 120));
        Buyer("N1", "K1");
        std::vector<std::string> firstPresses;
        lijst.OnFirstPress = [&](TkoperInfo& koper) { firstPresses.push_back(koper.KoperID); };
        Send({.id = "N1", .key = Key("1234", 110), .initial = true, .prijs = 110});
        EXPECT_EQ(firstPresses, std::vector<std::string>{"N1"});
        EXPECT_EQ(lijst.InitielePrijs(), 110);
        // Normally the step of the buy becomes the newest and the others are cleared. In sales
        // type D the ring is left alone, so the newest is still the step after it and the one
        // before keeps its key.
        EXPECT_EQ(lijst.HuidigeStap(), salesTypeD ? index + 1 : index) << salesTypeD;
        EXPECT_EQ(lijst.IsStapGeldig(index - 1), salesTypeD) << salesTypeD;
        EXPECT_TRUE(lijst.IsStapGeldig(index));
    }
}

TEST_F(UpdateStapStatusTest, AFailingStatusHandlerEndsOnlyTheStoring)
{
    Buyer("N1", "K1");
    lijst.OnStapStatus = [](const std::string&, int, const TKoperStapStatus&) {
        throw std::runtime_error("handler failed");
    };
    // The exception must not leave the call. The cell was written before the handler ran, and the
    // naming of the initial buyer still follows.
    EXPECT_NO_THROW(Send({.id = "N1", .key = Key("1234", 110), .initial = true}));
    EXPECT_EQ(lijst.InitieleKoperID(), "N1");
    EXPECT_EQ(CellOf("N1", step).ButtonPress, dsPressed);
}

class StepDecidedTest : public UpdateStapStatusTest {
protected:
    StepDecidedTest()
    {
        lijst.OnStepDecided = [this](int index, int32_t prijs) { decided.emplace_back(index, prijs); };
        Buyer("N1", "K1");
        Buyer("N2", "K2");
        // Everybody reported the step before: all take part in the lot.
        SendHall(Key("1234", 100), 0);
        Send({.id = "N1", .key = Key("1234", 100), .button = dsReleased});
        Send({.id = "N2", .key = Key("1234", 100), .button = dsReleased});
    }
    std::vector<std::pair<int, int32_t>> decided;
};

TEST_F(StepDecidedTest, WaitingForAPressACompleteStepWithAtMostOnePresserIsDecided)
{
    lijst.WaitForPress = true;
    const std::string key = Key("1234", 110);
    // A step is complete once the hall and both taking part have reported it; the hall alone is
    // not enough.
    SendHall(key, 0);
    EXPECT_TRUE(decided.empty()) << "the buyers have not reported yet";
    Send({.id = "N1", .key = key, .prijs = 110});
    EXPECT_TRUE(decided.empty()) << "N2 has not reported yet";
    // The last missing report, and a released one: the step is complete with N1 as its only
    // presser, so it is decided at 110.
    Send({.id = "N2", .key = key, .button = dsReleased, .prijs = 110});
    const std::vector<std::pair<int, int32_t>> once = {{step, 110}};
    EXPECT_EQ(decided, once);
    // N2 changes its report to a press. The step stays complete, but with two pressers no second
    // decision may follow.
    Send({.id = "N2", .key = key, .prijs = 110});
    EXPECT_EQ(decided, once) << "two pressers decide nothing";
}

TEST_F(StepDecidedTest, InSalesTypeDACompleteStepWithAPresserIsDecided)
{
    lijst.SalesTypeD = true;
    const std::string key = Key("1234", 110);
    SendHall(key, 0);
    Send({.id = "N1", .key = key, .button = dsReleased, .prijs = 110});
    Send({.id = "N2", .key = key, .button = dsReleased, .prijs = 110});
    // Complete, but in this mode a step needs at least one presser.
    EXPECT_TRUE(decided.empty()) << "nobody presses";
    // A changed report is weighed again: N2 now presses, and the step that was already complete is
    // decided.
    Send({.id = "N2", .key = key, .prijs = 110});
    const std::vector<std::pair<int, int32_t>> once = {{step, 110}};
    EXPECT_EQ(decided, once);
}

} // namespace
} // namespace enginetest
