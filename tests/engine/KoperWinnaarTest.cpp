/*
 * Checks how the buyer list picks one buyer from the presses stored at its steps: the winner at a
 * step, the fastest presser there, and two searches that walk back over older steps. The fixture
 * makes four steps, Presses sends messages under a step's own key, and the getters are then asked
 * by step index. Keys are read back from the list, so a step has to exist before anyone can press
 * at it.
 */
#include "tests/engine/KoperLijstFixture.h"

#include <climits>

namespace enginetest {
namespace {

class WinnaarTest : public KoperLijstTest {
protected:
    WinnaarTest()
    {
        // The first new step lands on index 1, not 0, so these are steps 1 to 4 and 4 is the
        // newest.
        for (int i = 0; i < 4; ++i) lijst.NewStap(Key("1234", 100 + 10 * i));
        for (const char* id : {"N1", "N2", "N3"}) Buyer(id, std::string("K") + id);
    }
    std::string KeyAt(int index) const { return lijst.Stappen()[index].MsgIdentification; }
    // Presses of the three buyers at a step with these release times; a negative one: no press.
    void Presses(int index, std::initializer_list<int32_t> releases)
    {
        // A value's place names the buyer, so a negative one still moves i on: {-1, 0, -1} is a
        // press of N2 alone. At most three values fit.
        const char* ids[] = {"N1", "N2", "N3"};
        int i = 0;
        for (int32_t release : releases) {
            if (release >= 0) Send({.id = ids[i], .key = KeyAt(index), .release = release, .prijs = 100 + index});
            ++i;
        }
    }
    std::string Winner(int index)
    {
        TKoperStapStatus result;
        // Filled beforehand, so an empty answer proves that GetWinnaar cleared the result.
        result.ActieveKoper = "stale";
        lijst.GetWinnaar(index, result);
        return result.ActieveKoper;
    }
};

TEST_F(WinnaarTest, ByReleaseTimeAPresserThatNeverReleasedWinsElseTheLongestHold)
{
    struct Case {
        std::initializer_list<int32_t> releases;
        const char* winner;
    };
    const Case cases[] = {
        {{50, 0, 80}, "N2"}, // the one that never released, whatever the others' values
        {{0, 900, 80}, "N1"}, {{30, 80, 80}, "N2"}, // the longest hold; the earlier on a tie
        {{80, 30, -1}, "N1"}, {{-1, -1, 20}, "N3"}, // a single presser
    };
    int index = 1;
    for (const Case& c : cases) {
        // Without clearing, the presses of the previous case would still count at index 1.
        lijst.ClearStappen();
        for (int i = 0; i < 4; ++i) lijst.NewStap(Key("1234", 100 + 10 * i));
        Presses(index, c.releases);
        EXPECT_EQ(Winner(index), c.winner);
    }
}

TEST_F(WinnaarTest, TheWinnersCellAtTheStepIsTheResult)
{
    Presses(2, {-1, 0, -1});
    TKoperStapStatus result;
    lijst.GetWinnaar(2, result);
    EXPECT_EQ(result.ActieveKoper, "N2");
    EXPECT_EQ(result.Prijs, 102);
    EXPECT_EQ(result.MsgIdentification, KeyAt(2));
}

TEST_F(WinnaarTest, PressersThatCannotBeToldApartAreDrawn)
{
    // N1 and N3 never released; N2 with 30 is out. Index 0 is then N1 and index 1 is N3, so 7 is
    // brought down to 1 and -3 up to 0.
    Presses(1, {0, 30, 0});
    std::vector<int> counts;
    for (int drawn : {0, 1, 7, -3}) {
        lijst.Draw = [&counts, drawn](int count) {
            counts.push_back(count);
            return drawn;
        };
        // A generator's index outside the candidates is kept inside.
        EXPECT_EQ(Winner(1), drawn == 1 || drawn == 7 ? "N3" : "N1") << drawn;
    }
    EXPECT_EQ(counts, (std::vector<int>{2, 2, 2, 2})) << "the presser with a release time is not drawn";
}

TEST_F(WinnaarTest, OneBuyerPressingAtTheNextStepWinsTheDraw)
{
    Presses(1, {0, 0, -1});
    Presses(2, {-1, 0, -1});
    // Index 0 would give N1, so N2 wins by its press at step 2 and not by the draw.
    lijst.Draw = [](int) { return 0; };
    EXPECT_EQ(Winner(1), "N2");
    Presses(2, {0, -1, -1}); // two at the next step: the draw decides again
    EXPECT_EQ(Winner(1), "N1");
}

TEST_F(WinnaarTest, AtTheNewestStepTheStepItselfIsTheNextStep)
{
    Presses(4, {-1, -1, 0});
    // The release time equals N3's, but the button is reported as released, so N1 must not count
    // as a presser.
    Send({.id = "N1", .key = KeyAt(4), .button = dsReleased, .release = 0});
    EXPECT_EQ(Winner(4), "N3");
}

TEST_F(WinnaarTest, WithoutPressersTheInitialBuyerWinsOrNobody)
{
    EXPECT_EQ(Winner(2), "");
    Send({.id = "N2", .key = KeyAt(2), .initial = true});
    lijst.SalesTypeD = true;
    // A released button gives N2 a cell at the step without making it a presser.
    Send({.id = "N2", .key = KeyAt(3), .button = dsReleased});
    Send({.id = "N2", .key = KeyAt(4), .button = dsReleased});
    TKoperStapStatus result;
    lijst.GetWinnaar(3, result);
    EXPECT_EQ(result.ActieveKoper, "N2");
    EXPECT_EQ(result.MsgIdentification, KeyAt(3)) << "its cell at the step asked for";
}

TEST_F(WinnaarTest, NoStepNoWinnerNotEvenTheInitialBuyer)
{
    Send({.id = "N2", .key = KeyAt(2), .initial = true});
    // INT_MAX also guards the index arithmetic, as adding one to it would overflow.
    for (int index : {-1, 100, INT_MAX}) EXPECT_EQ(Winner(index), "") << index;
}

TEST_F(WinnaarTest, TheFastestIsThePresserWithTheShortestRelease)
{
    // N2 and N3 tie at 20 and the earlier is taken; by the longest hold N1 would win.
    Presses(1, {40, 20, 20});
    TKoperStapStatus result;
    lijst.GetSnelsteKoper(1, result);
    EXPECT_EQ(result.ActieveKoper, "N2");
    lijst.GetSnelsteKoper(2, result);
    EXPECT_EQ(result.ActieveKoper, "");
}

TEST_F(WinnaarTest, TheFirstStepWinnerIsTheFastestAtTheEarliestStepOfTheRun)
{
    // From step 4 the run is 4 and 3, where N3's 5 beats N2's 30. With step 2 pressed it reaches
    // step 1; N1 pressed at both, so the key tells which one was used.
    Presses(1, {10, -1, -1});
    Presses(3, {-1, 30, 5});
    Presses(4, {-1, 0, -1});
    TKoperStapStatus result;
    lijst.GetWinnaarEersteStap(4, result);
    EXPECT_EQ(result.ActieveKoper, "N3") << "the run from step 4 ends before step 2, which has no pressers";
    lijst.GetWinnaarEersteStap(2, result);
    EXPECT_EQ(result.ActieveKoper, "") << "no pressers at the step itself";
    Presses(2, {0, -1, -1});
    lijst.GetWinnaarEersteStap(4, result);
    EXPECT_EQ(result.ActieveKoper, "N1");
    EXPECT_EQ(result.MsgIdentification, KeyAt(1));
}

TEST_F(WinnaarTest, SeveralBuyersWinnerIsChosenAtTheLatestStepWithTwoPressers)
{
    // From step 4 the search passes one presser at 4 and none at 3; at 2 the longer hold wins, 50
    // against 20.
    Presses(2, {20, 50, -1});
    Presses(4, {-1, -1, 0});
    TKoperStapStatus result;
    lijst.GetWinnaarMeerdereKopers(4, result);
    EXPECT_EQ(result.ActieveKoper, "N2");
    EXPECT_EQ(result.MsgIdentification, KeyAt(2));
    lijst.GetWinnaarMeerdereKopers(1, result);
    EXPECT_EQ(result.ActieveKoper, "") << "nobody presses back to the oldest step";
}

TEST_F(WinnaarTest, WalksBackEndWhenTheOldestStepLiesOutsideAShrunkenRing)
{
    lijst.ClearStappen();
    for (int i = 0; i < 105; ++i) lijst.NewStap(Key("1234", 1000 + i));
    ASSERT_EQ(lijst.OudsteStap(), 6);
    // N1 presses at each of these steps, so neither an empty step nor a second presser ends the
    // walk, and index 6 is no longer there to be met.
    for (int index = 0; index < 5; ++index) Presses(index, {index, -1, -1});
    lijst.SetStapRingSettings({5, 2});
    TKoperStapStatus result;
    lijst.GetWinnaarEersteStap(4, result);
    EXPECT_EQ(result.ActieveKoper, "N1");
    lijst.GetWinnaarMeerdereKopers(4, result);
    EXPECT_EQ(result.ActieveKoper, "N1");
}

TEST(TimeOfDayDraw, AnswersAnIndexAmongTheCandidates)
{
    EXPECT_EQ(TimeOfDayDraw(0), 0);
    EXPECT_EQ(TimeOfDayDraw(1), 0);
    for (int count : {2, 3, 10}) {
        const int drawn = TimeOfDayDraw(count);
        EXPECT_GE(drawn, 0);
        EXPECT_LT(drawn, count);
    }
}

} // namespace
} // namespace enginetest
