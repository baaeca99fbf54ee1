/*
 * Checks how a buyer list adds up the pressers of a step, marks those who missed the oldest step,
 * tells when a step is complete and picks the candidates to win it. The tests feed press reports
 * through Send or SendHall and then ask the list by step index. A report finds its step by key, so
 * NewStap has to come before the reports that are meant to count. The fixtures build on each
 * other: one holds a single step, one adds four buyers to it, and one fills a small ring until it
 * is full.
 */
#include "tests/engine/KoperLijstFixture.h"

namespace enginetest {
namespace {

class CountsTest : public KoperLijstTest {
protected:
    // The member initialisers run before this body, so step ends up as the index that NewStap
    // returned, which is 1 for the first step of a new list.
    CountsTest() { step = lijst.NewStap(Key("1234", 110)); }
    const std::string key = Key("1234", 110);
    int step = 0;
};

// Hall pressers and remote pressers are added together, unless the remote buyer's code is the
// hall's active one. With N1 pressing under code K1 and a hall total of 3, active K2 gives 3 + 1 =
// 4, but active K1 gives 3 and leaves the hall as the one candidate.
TEST_F(CountsTest, TheHallCountsWithItsPressersAndItsActiveBuyerOnlyWithinIt)
{
    struct Case {
        int32_t hallTotal;
        std::string hallActive;
        int expected;
        std::size_t candidates;
    };
    const Case cases[] = {
        {3, "", 4, 2}, // the hall's three and the remote buyer
        {3, "K1", 3, 1}, // the remote buyer is the hall's active buyer: counted within the hall
        {3, "K2", 4, 2}, {0, "", 1, 1}, // the hall does not press
        {-2, "", 0, 0}, // a negative hall total counts nobody
    };
    for (const Case& c : cases) {
        SendHall(key, 0); // no active buyer left over from the case before
        // Adding N1 again empties its row, so the press of the previous case cannot leak into this
        // one.
        Buyer("N1", "K1");
        Send({.id = "N1", .key = key});
        SendHall(key, c.hallTotal, c.hallActive);
        TKandidaten candidates;
        EXPECT_EQ(lijst.CountDrukkendeKopers(step, candidates), c.expected) << c.hallTotal << " " << c.hallActive;
        EXPECT_EQ(candidates.size(), c.candidates) << c.hallTotal << " " << c.hallActive;
        // The total comes back as reported, so -2 stays -2 here even though the count for that
        // case is 0 in spite of N1's press.
        EXPECT_EQ(lijst.ZaalTotaal(step), c.hallTotal);
        EXPECT_EQ(lijst.AantalDrukkendeKopersNu(), c.expected);
    }
}

TEST_F(CountsTest, ExcludedAndReleasedBuyersAndOtherStepsDoNotCount)
{
    Buyer("N1", "K1");
    Buyer("N2", "K2").Excluded = true;
    Buyer("N3", "K3");
    Buyer("N4", "K4");
    Send({.id = "N1", .key = key});
    Send({.id = "N2", .key = key});
    Send({.id = "N3", .key = key, .button = dsReleasedAll});
    Send({.id = "N4", .key = Key("1234", 100)}); // a step not in the ring
    TKandidaten candidates;
    // The hall has sent no report in this test, so it adds neither pressers nor a candidate.
    EXPECT_EQ(lijst.CountDrukkendeKopers(step, candidates), 1);
    EXPECT_EQ(candidates, TKandidaten{lijst.FindKoper("N1")});
}

TEST_F(CountsTest, AStepOutsideTheMatrixCountsNobody)
{
    Buyer("N1", "K1");
    Send({.id = "N1", .key = key});
    for (int index : {-1, 100}) {
        // The candidates start filled to show that a bad index also empties the caller's list, and
        // does not just return 0.
        TKandidaten candidates{lijst.FindKoper("N1")};
        EXPECT_EQ(lijst.CountDrukkendeKopers(index, candidates), 0);
        EXPECT_TRUE(candidates.empty());
        EXPECT_EQ(lijst.ZaalTotaal(index), 0);
        candidates = {lijst.FindKoper("N1")};
        EXPECT_EQ(lijst.GetWinnaarKandidaten(index, candidates), 0);
        EXPECT_TRUE(candidates.empty());
    }
}

TEST_F(CountsTest, WithoutTheHallBuyerTheHallTotalIsZero)
{
    // The total is stored first, so the later 0 comes from the missing hall buyer and not from a
    // step without a report.
    SendHall(key, 3);
    lijst.RemoveKoper(ZaalKoperID);
    EXPECT_EQ(lijst.ZaalTotaal(step), 0);
}

class RingOfFiveTest : public KoperLijstTest {
protected:
    // A full ring of five: entries 1, 2, 3, 4, 0 in that order, the oldest is 1.
    RingOfFiveTest()
    {
        // Prices 100 to 103 go into entries 1 to 4, and 104 wraps round to entry 0. That leaves
        // entry 1 as the next to be overwritten.
        lijst.SetStapRingSettings({5, 3});
        for (int i = 0; i < 5; ++i) lijst.NewStap(Key("1234", 100 + i));
        Buyer("N1", "K1");
        Buyer("N2", "K2");
    }
    std::string KeyAt(int index) const { return lijst.Stappen()[index].MsgIdentification; }
};

TEST_F(RingOfFiveTest, CountingTheOldestStepMarksWhoDidNotReportItLate)
{
    ASSERT_EQ(lijst.OudsteStap(), 1);
    Send({.id = "N1", .key = KeyAt(1)});
    Send({.id = "N2", .key = KeyAt(2)});
    // Buyer itself causes notices when it adds a buyer and clears its late mark, so they are
    // dropped before the counting starts.
    badPresses.clear();
    lijst.AantalDrukkendeKopers(2);
    EXPECT_TRUE(badPresses.empty()) << "only the oldest step marks";
    lijst.AantalDrukkendeKopers(1);
    // Notices follow list order, with the hall first. N2 did report, but for entry 2, and that
    // does not stand in for entry 1.
    const std::vector<std::pair<std::string, bool>> expected = {{std::string(ZaalKoperID), true}, {"N2", true}};
    EXPECT_EQ(badPresses, expected);
    EXPECT_FALSE(lijst.FindKoper("N1")->BadQuality);
}

TEST_F(RingOfFiveTest, AStepIsCompleteWhenEveryBuyerThatTakesPartReportedIt)
{
    // These reports carry a released button on purpose: a step is complete through reports,
    // whether or not anybody presses.
    for (const std::string& id : {std::string(ZaalKoperID), std::string("N1"), std::string("N2")})
        Send({.id = id, .key = KeyAt(2), .button = dsReleased});
    for (const std::string& id : {std::string(ZaalKoperID), std::string("N1")})
        Send({.id = id, .key = KeyAt(3), .button = dsReleased});
    Send({.id = "N1", .key = KeyAt(4), .button = dsReleased});
    Send({.id = "N2", .key = KeyAt(4), .button = dsReleased});

    EXPECT_TRUE(lijst.IsStapCompleet(1)) << "the oldest step, though nobody reported it";
    EXPECT_TRUE(lijst.IsStapCompleet(2));
    EXPECT_FALSE(lijst.IsStapCompleet(3)) << "N2 is missing";
    EXPECT_FALSE(lijst.IsStapCompleet(4)) << "the hall is missing and is never excluded";
    EXPECT_FALSE(lijst.IsStapCompleet(7)) << "no step there";
    EXPECT_FALSE(lijst.IsStapCompleet(-1));
    EXPECT_FALSE(lijst.IsStapCompleet(100));
    lijst.FindKoper("N2")->Excluded = true;
    EXPECT_TRUE(lijst.IsStapCompleet(3)) << "an excluded buyer is not waited for";
}

class CandidatesTest : public CountsTest {
protected:
    CandidatesTest()
    {
        for (const char* id : {"N1", "N2", "N3", "N4"}) Buyer(id, std::string("K") + id);
    }
};

// A release time of 0 on a pressed button means the key is still held, and such buyers win over N2
// with its 40. Both calls give the same two candidates, but the return values differ: 2 counts
// entries, while 4 is the hall's 3 pressers plus N1.
TEST_F(CandidatesTest, PressersThatNeverReleasedComeFirst)
{
    SendHall(key, 3);
    Send({.id = "N1", .key = key});
    Send({.id = "N2", .key = key, .release = 40});
    TKandidaten candidates;
    const TKandidaten expected{lijst.FindKoper(ZaalKoperID), lijst.FindKoper("N1")};
    EXPECT_EQ(lijst.GetWinnaarKandidaten(step, candidates), 2);
    EXPECT_EQ(candidates, expected);
    EXPECT_EQ(lijst.GetDrukkersKandidaten(step, candidates), 4) << "the hall with its three pressers";
    EXPECT_EQ(candidates, expected);
}

// With no presser at release time 0, the highest time wins: N1 has 40, N2 and N3 tie at 60, and
// N4's 90 is ignored because it is excluded. N2 stays in although its button is up.
TEST_F(CandidatesTest, ElseThoseThatHeldTheKeyLongestPressingOrNot)
{
    Send({.id = "N1", .key = key, .release = 40});
    Send({.id = "N2", .key = key, .button = dsReleased, .release = 60});
    Send({.id = "N3", .key = key, .release = 60});
    Send({.id = "N4", .key = key, .release = 90});
    lijst.FindKoper("N4")->Excluded = true;
    const TKandidaten expected{lijst.FindKoper("N2"), lijst.FindKoper("N3")};
    TKandidaten candidates;
    EXPECT_EQ(lijst.GetWinnaarKandidaten(step, candidates), 2);
    EXPECT_EQ(candidates, expected);
    EXPECT_EQ(lijst.GetDrukkersKandidaten(step, candidates), 2);
    EXPECT_EQ(candidates, expected);
}

TEST_F(CandidatesTest, NobodyWithoutPressesOrReleaseTimes)
{
    // A released button with time 0 is neither a held key nor a longest hold, so N1 drops out of
    // the list it was put in.
    Send({.id = "N1", .key = key, .button = dsReleased});
    TKandidaten candidates{lijst.FindKoper("N1")};
    EXPECT_EQ(lijst.GetWinnaarKandidaten(step, candidates), 0);
    EXPECT_TRUE(candidates.empty());
}

} // namespace
} // namespace enginetest
