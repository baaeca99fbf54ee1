#include "tests/engine/KoperLijstFixture.h"

#include <climits>

namespace enginetest {
namespace {

class StapRingTest : public KoperLijstTest {
protected:
    // Ring size 5.
    StapRingTest() { lijst.SetStapRingSettings({5, 3}); }

    // Makes steps with prices from 100 upward. On a fresh ring the first lands at index 1, so
    // price 100 + i sits at index i + 1 until the ring wraps.
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i) lijst.NewStap(Key("1234", 100 + i));
    }
};

TEST_F(StapRingTest, RingOfFiveWrapsAndOverwritesItsOldestStep)
{
    // The ring starts with 0 as its newest step, so the first new one takes 1 and index 0 is
    // filled only by the fifth.
    const int expected[] = {1, 2, 3, 4, 0, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(lijst.NewStap(Key("1234", 100 + i)), expected[i]);
        EXPECT_EQ(lijst.HuidigeStap(), expected[i]);
        EXPECT_EQ(lijst.OudsteStap(), (expected[i] + 1) % 5);
    }
    // The sixth step, price 105, took index 1 from the first, so the key of price 100 can no
    // longer be found.
    EXPECT_EQ(lijst.StapIndex(Key("1234", 100)), -1);
    EXPECT_EQ(lijst.StapIndex(Key("1234", 105)), 1);
    EXPECT_EQ(lijst.StapIndex(Key("1234", 104)), 0);
}

TEST_F(StapRingTest, NewStapStampsTheCounter)
{
    AdvanceMs(250);
    // Read before the step is made; the exact comparison needs a counter that moves only through
    // AdvanceMs.
    const int64_t stamp = platform::QueryPerformanceCounter();
    EXPECT_EQ(lijst.Stappen()[lijst.NewStap(Key("1234", 100))].Stamp, stamp);
}

TEST_F(StapRingTest, RingSizeFollowsBadQualityTimeAndPeriod)
{
    struct Case {
        int badQualityTime;
        int period;
        int ringSize;
        int secondCount;
    };
    const Case cases[] = {
        {500, 100, 11, 6}, // a = 5
        {499, 100, 9, 5}, // a = 4: whole periods only
        {200, 100, 5, 3}, // the smallest ring
        {0, 100, 5, 2}, // a = 0: both at their lower limits
        {-500, 100, 5, 2}, // a negative a as well
        {10'000, 10, 100, 100}, // a = 1000: both at their upper limits
        {INT_MAX, 1, 100, 100}, // 2a + 1 would overflow
        {490, 10, 99, 50}, // just under the upper limit
    };
    for (const Case& c : cases) {
        TStapRing ring;
        ring.SizeFromPeriod(c.badQualityTime, c.period);
        EXPECT_EQ(ring.RingSize(), c.ringSize) << c.badQualityTime << " / " << c.period;
        EXPECT_EQ(ring.Settings().SecondCount, c.secondCount) << c.badQualityTime << " / " << c.period;
    }
}

TEST_F(StapRingTest, TheListSizesTheRingFromItsBadQualityTimeAndTakesThePeriod)
{
    lijst.BadQualityTime = 500;
    lijst.SizeStepRing(40);
    EXPECT_EQ(lijst.RingSize(), 25);
    EXPECT_EQ(lijst.StepPeriod, 40);
    lijst.SizeStepRing(1000); // a = 0: clamped to the smallest ring
    EXPECT_EQ(lijst.RingSize(), 5);
    EXPECT_EQ(lijst.StepPeriod, 1000);
}

TEST_F(StapRingTest, PeriodWithoutLengthLeavesTheSettings)
{
    TStapRing ring;
    ring.SizeFromPeriod(500, 100);
    ring.SizeFromPeriod(500, 0);
    ring.SizeFromPeriod(500, -100);
    EXPECT_EQ(ring.Settings(), (TStapRingSettings{11, 6}));
}

TEST_F(StapRingTest, SettingsAreLimitedWhenSetDirectly)
{
    lijst.SetStapRingSettings({0, 0});
    EXPECT_EQ(lijst.StapRingSettings(), (TStapRingSettings{5, 2}));
    lijst.SetStapRingSettings({1000, 1000});
    EXPECT_EQ(lijst.StapRingSettings(), (TStapRingSettings{100, 100}));
}

TEST_F(StapRingTest, MovingStopsAtTheEndsOfTheRing)
{
    Steps(3); // newest 3, oldest 4
    struct Case {
        int from;
        bool forward;
        int to;
        bool atEnd;
        bool moved;
    };
    const Case cases[] = {
        {3, true, 3, true, false}, // at the newest: stays
        {2, true, 3, true, true}, // onto the newest
        {1, true, 2, false, true},      {4, true, 0, false, true}, // forward past the ring's end
        {4, false, 4, true, false}, // at the oldest: stays and answers false
        {0, false, 4, true, true}, // back past 0 onto the oldest
        {2, false, 1, false, true},     {-1, true, -1, true, false}, // outside 0..99: no move in either direction
        {100, false, 100, true, false}, {INT_MAX, true, INT_MAX, true, false},
    };
    for (const Case& c : cases) {
        int index = c.from;
        bool atEnd = !c.atEnd;
        bool moved = true;
        if (c.forward)
            lijst.VolgendeStap(index, atEnd);
        else
            moved = lijst.VorigeStap(index, atEnd);
        EXPECT_EQ(index, c.to) << c.from << (c.forward ? " forward" : " back");
        EXPECT_EQ(atEnd, c.atEnd) << c.from << (c.forward ? " forward" : " back");
        if (!c.forward) {
            EXPECT_EQ(moved, c.moved) << c.from << " back";
        }
    }
}

TEST_F(StapRingTest, StapIndexFindsTheFirstEqualKeyWithinTheRing)
{
    lijst.SetStapRingSettings({100, 10});
    for (int i = 0; i < 7; ++i) lijst.NewStap(i == 2 ? Key("1234", 101) : Key("1234", 100 + i));
    EXPECT_EQ(lijst.StapIndex(Key("1234", 101)), 2) << "entry 3 holds the key as well";
    EXPECT_EQ(lijst.StapIndex(Key("1234", 106)), 7);
    EXPECT_EQ(lijst.StapIndex(Key("1234", 999)), -1);
    EXPECT_EQ(lijst.StapIndex(Key("1234", 106, 'D')), -1); // exact: the direction counts
    EXPECT_EQ(lijst.StapIndex(""), -1) << "no key names an entry that holds none";
    // A shrunken ring no longer searches the entries behind it.
    lijst.SetStapRingSettings({5, 2});
    EXPECT_EQ(lijst.StapIndex(Key("1234", 106)), -1);
}

TEST_F(StapRingTest, AValidStepIsInsideTheRingStorageAndHasAKey)
{
    Steps(1);
    EXPECT_TRUE(lijst.IsStapGeldig(1));
    // Index 2 is within the ring but has no key yet; -1 and 100 fall outside the storage and must
    // be refused before an entry is read.
    EXPECT_FALSE(lijst.IsStapGeldig(2));
    EXPECT_FALSE(lijst.IsStapGeldig(-1));
    EXPECT_FALSE(lijst.IsStapGeldig(100));
}

TEST(StapLot, CharactersTwoToFiveOrWhatTheKeyHas)
{
    // The character before the lot is the direction. A key with fewer than four characters after
    // it gives what is there, and an empty key gives an empty lot.
    const std::pair<std::string, std::string> cases[] = {
        {"U123400000100", "1234"}, {"D1234", "1234"}, {"U12", "12"}, {"U", ""}, {"", ""}};
    for (const auto& [key, lot] : cases) EXPECT_EQ(StapLot(key), lot) << '"' << key << '"';
}

TEST_F(StapRingTest, ClearStappenEmptiesKeysAndRowsButKeepsTheHallsTotals)
{
    Buyer("N1", "K1");
    Steps(3);
    Send({.id = "N1", .key = Key("1234", 101), .release = 40, .total = 1, .actieve = "X"});
    // Moves the clock on, so the time found in the cell is that of the clearing and not of the
    // report.
    now += std::chrono::seconds(5);
    lijst.ClearStappen();
    EXPECT_EQ(lijst.HuidigeStap(), 0);
    EXPECT_EQ(lijst.OudsteStap(), 1);
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(lijst.IsStapGeldig(i)) << i;
    const TKoperStapStatus& cell = CellOf("N1", 2);
    EXPECT_EQ(cell.MsgIdentification, "");
    EXPECT_EQ(cell.Prijs, 0);
    EXPECT_EQ(cell.ButtonPress, dsReleased);
    EXPECT_EQ(cell.ReleaseTime, 0);
    EXPECT_EQ(cell.Tijd, now);
    // The total and the active buyer outlive the clearing, while the key, price, press and release
    // time of the same cell are reset.
    EXPECT_EQ(cell.TotalBuyers, 1);
    EXPECT_EQ(cell.ActieveKoper, "X");
}

TEST_F(StapRingTest, ClearStappenBehalveKeepsOneStepAsTheNewest)
{
    Buyer("N1", "K1");
    Steps(4);
    Send({.id = "N1", .key = Key("1234", 101)});
    Send({.id = "N1", .key = Key("1234", 102)});
    // Index 2 holds price 101. It becomes the newest step, and the cells of the other steps lose
    // their reports, as the one for 102 at index 3 shows.
    lijst.ClearStappenBehalve(2);
    EXPECT_EQ(lijst.HuidigeStap(), 2);
    EXPECT_EQ(lijst.OudsteStap(), 3);
    EXPECT_TRUE(lijst.IsStapGeldig(2));
    EXPECT_FALSE(lijst.IsStapGeldig(3));
    EXPECT_EQ(CellOf("N1", 2).MsgIdentification, Key("1234", 101));
    EXPECT_EQ(CellOf("N1", 3).MsgIdentification, "");
}

TEST_F(StapRingTest, ClearStappenBehalveOutsideTheStorageChangesNothing)
{
    Steps(3);
    for (int index : {-1, 100}) {
        lijst.ClearStappenBehalve(index);
        EXPECT_EQ(lijst.HuidigeStap(), 3);
        EXPECT_TRUE(lijst.IsStapGeldig(1));
    }
}

TEST_F(StapRingTest, SettingHuidigeStapMovesTheOldestWithItAndKeepsTheKeys)
{
    Steps(4);
    lijst.SetHuidigeStap(2);
    EXPECT_EQ(lijst.HuidigeStap(), 2);
    EXPECT_EQ(lijst.OudsteStap(), 3);
    EXPECT_EQ(lijst.Stappen()[4].MsgIdentification, Key("1234", 103));
    lijst.SetHuidigeStap(4);
    EXPECT_EQ(lijst.OudsteStap(), 0);
    EXPECT_EQ(lijst.NewStap(Key("1234", 200)), 0); // the ring goes on from the set step
    for (int index : {-1, 100}) {
        lijst.SetHuidigeStap(index);
        EXPECT_EQ(lijst.HuidigeStap(), 0);
    }
}

// A wait phase ends by stamping the newest step again: a report of it is judged from then on.
TEST_F(StapRingTest, RestampingTheNewestStepMeasuresDelaysFromThen)
{
    // In this sales type the first report of a step is judged for lateness, so a wrong stamp would
    // show in BadQuality.
    lijst.SalesTypeD = true;
    lijst.StepPeriod = 100;
    Steps(2);
    TkoperInfo& koper = Buyer("N1", "K1");
    const int64_t before = lijst.Stappen()[1].Stamp;
    AdvanceMs(900);
    lijst.StampHuidigeStap();
    EXPECT_EQ(lijst.Stappen()[2].Stamp, platform::QueryPerformanceCounter());
    EXPECT_EQ(lijst.Stappen()[1].Stamp, before);
    AdvanceMs(300);
    Send({.id = "N1", .key = Key("1234", 101)});
    // 300 ms since the new stamp less the period of 100. Measured from the first stamp it would be
    // 1200 - 100 = 1100, well past the limit of 500.
    EXPECT_EQ(koper.Delay, 200);
    EXPECT_FALSE(koper.BadQuality);
}

} // namespace
} // namespace enginetest
