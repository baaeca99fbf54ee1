/*
 * Checks the buyer list itself: adding, finding and removing buyers, the matrix row each one
 * holds, the late mark, exclusion, the initial buyer and the reset at a lot's start. Most tests
 * run on the shared fixture, whose list already contains the hall buyer at position 0, so the
 * first buyer a test adds is at position 1. The matrix has a row per buyer and a column per step,
 * and rows outlive the buyers that used them. The last test builds bare lists of its own and frees
 * them from inside their notices.
 */
#include "tests/engine/KoperLijstFixture.h"

namespace enginetest {
namespace {

using BuyersTest = KoperLijstTest;

// A second AddKoper with a known id replaces the buyer's state but not its place: the count stays
// at 2, the hall and N1, and the row number is unchanged while its cells are emptied.
TEST_F(BuyersTest, ABuyerAddedTwiceKeepsOneEntryAndAFreshRow)
{
    lijst.NewStap(Key("1234", 100));
    TkoperInfo& first = Buyer("N1", "K1");
    const int slot = first.MatrixIndex;
    Send({.id = "N1", .key = Key("1234", 100)});
    // Proves there is a press in the cell to lose; without it the checks after the second add
    // could pass on a row that was never filled.
    ASSERT_EQ(CellOf("N1", 1).ButtonPress, dsPressed);

    TkoperInfo* again = lijst.AddKoper("N1", "K1", "extra", false);
    EXPECT_EQ(lijst.Count(), 2);
    EXPECT_EQ(lijst.FindKoper("N1"), again);
    EXPECT_EQ(again->MatrixIndex, slot);
    EXPECT_EQ(CellOf("N1", 1).MsgIdentification, "");
    EXPECT_EQ(CellOf("N1", 1).ButtonPress, dsReleased);
    EXPECT_EQ(again->ButtonPress, dsReleased);
}

// Both forms of AddKoper mark a remote buyer late and tell it at once, while a hall buyer gets
// neither mark nor notice. N2 has list index 2, after the fixture's hall buyer and N1.
TEST_F(BuyersTest, ANewRemoteBuyerStartsLateAndTheNoticeCarriesItsId)
{
    lijst.AddKoper("N1", false);
    lijst.AddKoper("N2", "K2", "extra", false);
    lijst.AddKoper("HALL2", true);
    const std::vector<std::pair<std::string, bool>> expected = {{"N1", true}, {"N2", true}};
    EXPECT_EQ(badPresses, expected);
    EXPECT_TRUE(lijst.FindKoper("N2")->BadQuality);
    EXPECT_EQ(lijst.FindKoper("N2")->KoperCode, "K2");
    EXPECT_EQ(lijst.FindKoper("N2")->KoperExtra, "extra");
    EXPECT_FALSE(lijst.FindKoper("HALL2")->BadQuality);
    EXPECT_EQ(lijst.FindKoper("N2")->Lijst, &lijst);
    EXPECT_EQ(lijst.FindKoper("N2")->ListIndex, 2);
}

// Removing a buyer blanks its name in KoperIndex but keeps the row, so the row numbers of the
// others stay valid. The hall and N1 to N3 make four rows, and it stays at four through every
// later removal and add.
TEST_F(BuyersTest, RemovedBuyersLeaveTheirRowToTheNextAndTheMatrixNeverShrinks)
{
    Buyer("N1", "K1");
    const int slotOfN2 = Buyer("N2", "K2").MatrixIndex;
    Buyer("N3", "K3");
    lijst.RemoveKoper("N2");
    EXPECT_EQ(lijst.FindKoper("N2"), nullptr);
    EXPECT_EQ(lijst.KoperIndex()[slotOfN2], "");
    // Removing an unknown id changes nothing: the hall, N1 and N3 remain.
    lijst.RemoveKoper("N9");
    EXPECT_EQ(lijst.Count(), 3);

    EXPECT_EQ(Buyer("N4", "K4").MatrixIndex, slotOfN2);
    EXPECT_EQ(lijst.KoperIndex()[slotOfN2], "N4");
    lijst.RemoveKoper("N3");
    lijst.RemoveKoper("N4");
    EXPECT_EQ(lijst.StatusMatrix().size(), 4u);
    EXPECT_EQ(lijst.KoperIndex().size(), 4u);
    // The rows of both N3 and N4 are free at this point, and the new buyer gets the one that N2
    // had first.
    EXPECT_EQ(Buyer("N5", "K5").MatrixIndex, slotOfN2);
}

// A free row is also named with an empty string in KoperIndex, so the name alone cannot tell a
// free row from this buyer's. If it did, N1 would be given a row that is in use.
TEST_F(BuyersTest, ABuyerWithAnEmptyIdStillHoldsItsOwnRow)
{
    const int empty = lijst.AddKoper("", false)->MatrixIndex;
    EXPECT_NE(lijst.AddKoper("N1", false)->MatrixIndex, empty);
}

TEST_F(BuyersTest, LookUpsCompareExactlyAndAnswerNullOutsideTheList)
{
    TkoperInfo& koper = Buyer("N1", "K1");
    EXPECT_EQ(lijst.FindKoper("N1"), &koper);
    EXPECT_EQ(lijst.FindKoper("n1"), nullptr);
    EXPECT_EQ(lijst.FindKoper("N1 "), nullptr);
    EXPECT_EQ(lijst.GetKoper(1), &koper);
    EXPECT_EQ(lijst.GetKoper(-1), nullptr);
    // The list holds two buyers, so 2 is the first index past its end.
    EXPECT_EQ(lijst.GetKoper(2), nullptr);
}

// A remote buyer is out when it is late, excluded by the engine, or its last key is not of the
// current lot. Only the lot part of the key counts: a last key with direction D and price 90 still
// matches the step with direction U and price 100, since both have lot 1234. The hall stays in
// whatever its marks say.
TEST_F(BuyersTest, ExclusionOfABuyer)
{
    lijst.NewStap(Key("1234", 100));
    struct Case {
        const char* what;
        bool isZaal;
        bool badQuality;
        bool excluded;
        std::string lastKey;
        bool expected;
    };
    const Case cases[] = {
        {"reported this lot", false, false, false, Key("1234", 90, 'D'), false},
        {"late", false, true, false, Key("1234", 100), true},
        {"excluded by the engine", false, false, true, Key("1234", 100), true},
        {"reported another lot", false, false, false, Key("1235", 100), true},
        {"never reported", false, false, false, "", true},
        {"short key of the same lot", false, false, false, "X1234", false},
        {"the hall, late and excluded", true, true, true, "", false},
    };
    for (const Case& c : cases) {
        TkoperInfo koper;
        koper.IsZaal = c.isZaal;
        koper.BadQuality = c.badQuality;
        koper.Excluded = c.excluded;
        koper.MsgIdentification = c.lastKey;
        EXPECT_EQ(lijst.IsExcluded(koper), c.expected) << c.what;
    }
}

// Four calls give two notices, because the first and third set the value that is already there.
TEST_F(BuyersTest, OnlyAChangeOfBadQualityIsTold)
{
    TkoperInfo& koper = Buyer("N1", "K1");
    badPresses.clear();
    lijst.SetBadQuality(koper, false);
    lijst.SetBadQuality(koper, true);
    lijst.SetBadQuality(koper, true);
    lijst.SetBadQuality(koper, false);
    const std::vector<std::pair<std::string, bool>> expected = {{"N1", true}, {"N1", false}};
    EXPECT_EQ(badPresses, expected);
}

TEST_F(BuyersTest, TheInitialBuyerIsLookedUpByItsId)
{
    const int index = lijst.NewStap(Key("1234", 100));
    EXPECT_EQ(lijst.GetInitieleKoper(), nullptr);
    Buyer("N0", "K0");
    Buyer("N1", "K1");
    // The report's price of 120 differs from the 100 in its key, which shows that InitielePrijs is
    // taken from the report.
    Send({.id = "N1", .key = Key("1234", 100), .initial = true, .prijs = 120});
    ASSERT_EQ(lijst.GetInitieleKoper(), lijst.FindKoper("N1"));
    EXPECT_EQ(lijst.InitieleKoperIndex(), 2);
    EXPECT_EQ(lijst.InitieleKoperID(), "N1");
    EXPECT_EQ(lijst.InitielePrijs(), 120);
    EXPECT_EQ(lijst.HuidigeStap(), index);
    lijst.RemoveKoper("N1");
    // The id is looked up afresh on each call, so a removed buyer gives null and not a pointer to
    // an entry that is gone.
    EXPECT_EQ(lijst.GetInitieleKoper(), nullptr);
}

TEST_F(BuyersTest, ResetKopersStartsALotButKeepsRingAndMatrix)
{
    lijst.NewStap(Key("1234", 100));
    TkoperInfo& koper = Buyer("N1", "K1");
    lijst.StepPeriod = 100;
    // The report comes 200 ms after the step, twice StepPeriod, ahead of the check that the reset
    // leaves Delay at 0.
    AdvanceMs(200);
    Send({.id = "N1", .key = Key("1234", 100), .initial = true});
    lijst.SetBadQuality(koper, true);
    lijst.WaitForPress = true;
    badPresses.clear();

    lijst.ResetKopers();
    EXPECT_EQ(koper.ButtonPress, dsReleased);
    EXPECT_EQ(koper.Delay, 0);
    EXPECT_FALSE(koper.BadQuality);
    EXPECT_FALSE(lijst.WaitForPress);
    EXPECT_EQ(lijst.GetInitieleKoper(), nullptr);
    EXPECT_EQ(lijst.InitieleKoperIndex(), -1);
    EXPECT_EQ(lijst.InitieleKoperID(), "");
    EXPECT_EQ(lijst.InitielePrijs(), 0);
    // Just N1 was late, so clearing the marks tells of N1 alone; the hall had nothing to change.
    const std::vector<std::pair<std::string, bool>> expected = {{"N1", false}};
    EXPECT_EQ(badPresses, expected);
    EXPECT_TRUE(lijst.IsStapGeldig(1));
    // The buyer's own button is reset while its cell keeps the press, so after a reset the two may
    // differ.
    EXPECT_EQ(CellOf("N1", 1).ButtonPress, dsPressed);
}

// Only the first hash splits, so later ones stay in the extra part. BuyerID writes the hash even
// when the extra is empty: 123 comes back as 123#, which splits into the same two parts again.
TEST(SplitBuyerID, AtTheFirstHashOrAllOfItIsTheCode)
{
    struct Case {
        const char* buyerID;
        const char* code;
        const char* extra;
    };
    const Case cases[] = {
        {"123#Dupont", "123", "Dupont"},
        {"123#a#b", "123", "a#b"},
        {"123", "123", ""},
        {"#x", "", "x"},
        {"", "", ""},
        {"123#", "123", ""},
    };
    for (const Case& c : cases) {
        const TBuyerID id = SplitBuyerID(c.buyerID);
        EXPECT_EQ(id.KoperCode, c.code) << c.buyerID;
        EXPECT_EQ(id.KoperExtra, c.extra) << c.buyerID;
    }
    TkoperInfo koper;
    koper.KoperCode = "123";
    EXPECT_EQ(koper.BuyerID(), "123#");
    koper.KoperExtra = "Dupont";
    EXPECT_EQ(koper.BuyerID(), "123#Dupont");
}

// The hall buyer has the same code and comes earlier in the list, yet it is passed over. An empty
// code finds nobody, even though N3 has one.
TEST_F(BuyersTest, ByCodeTheFirstRemoteBuyerIsFound)
{
    lijst.FindKoper(std::string(ZaalKoperID))->KoperCode = "K1";
    TkoperInfo& first = Buyer("N1", "K1");
    Buyer("N2", "K1");
    Buyer("N3", "");
    EXPECT_EQ(lijst.FindKoperByCode("K1"), &first);
    EXPECT_EQ(lijst.FindKoperByCode("k1"), nullptr);
    EXPECT_EQ(lijst.FindKoperByCode(""), nullptr);
}

// The engine's owner may free the engine, and with it the list, inside any notice: the step of
// the list that gave it touches nothing of the list after it.
TEST(KoperLijstFreedInsideANotice, TheStepThatToldItTouchesNothingMore)
{
    // Direction D, lot 1234 and price 100 in eight digits, written out because this test does not
    // use the fixture and its Key helper.
    const std::string key = "D123400000100";
    struct Case {
        const char* name;
        // Sets the notice that frees the list, then runs the step.
        std::function<void(std::unique_ptr<TKoperLijst>& Lijst, const std::function<void()>& Free)> run;
    };
    const auto report = [&](TKoperLijst& Lijst, bool Initial) {
        Lijst.UpdateStapStatus("N1", key, 100, dsPressed, 0, Initial, 1, "");
    };
    const std::vector<Case> cases = {
        {"a lot's start clears the late marks",
         [](auto& Lijst, const auto& Free) {
             // Both buyers are still late from being added, so going on to the second after this
             // notice would use a freed list. The lambda does nothing after Free, as its own
             // captures may go with the list that holds it.
             Lijst->OnBadPress = [&](const std::string&, bool) { Free(); };
             Lijst->ResetKopers();
         }},
        {"counting marks the buyers late that missed the oldest step",
         [](auto& Lijst, const auto& Free) {
             // A ring of five that has gone round: its oldest step leaves next.
             Lijst->SetStapRingSettings({5, 3});
             // The loop makes five steps, at 90, 80, 70, 60 and 50. The prices must have two
             // digits to fill up the eight of the key.
             for (int price = 90; price > 40; price -= 10) Lijst->NewStap("D1234000000" + std::to_string(price));
             // Only a change is told, so the late marks must be cleared for the counting to set
             // them again. This happens before OnBadPress is set, or the list would be freed here
             // already.
             for (const char* id : {"N1", "N2"}) Lijst->SetBadQuality(*Lijst->FindKoper(id), false);
             Lijst->OnBadPress = [&](const std::string&, bool) { Free(); };
             TKoperStapStatus result;
             Lijst->GetWinnaar(Lijst->OudsteStap(), result);
         }},
        {"the first press names the initial buyer",
         [&](auto& Lijst, const auto& Free) {
             Lijst->OnFirstPress = [&](TkoperInfo&) { Free(); };
             report(*Lijst, true);
         }},
        {"the report is stored",
         [&](auto& Lijst, const auto& Free) {
             Lijst->OnStapStatus = [&](const std::string&, int, const TKoperStapStatus&) { Free(); };
             report(*Lijst, false);
         }},
        {"the report decides the step",
         [&](auto& Lijst, const auto& Free) {
             // Both flags are on so that this one press settles the step and brings the notice.
             Lijst->WaitForPress = Lijst->SalesTypeD = true;
             Lijst->OnStepDecided = [&](int, int32_t) { Free(); };
             report(*Lijst, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a list of its own, since the one before ended freed. N1 and N2 are both
        // added so that a loop over the buyers still has one to go when the first notice comes.
        auto lijst = std::make_unique<TKoperLijst>();
        lijst->NewStap(key);
        lijst->AddKoper("N1", "K1", "", false);
        lijst->AddKoper("N2", "K2", "", false);
        int notices = 0;
        c.run(lijst, [&] {
            ++notices;
            lijst.reset();
        });
        // One notice and no more: a second would mean that the step went on after the list was
        // gone. Touching freed memory need not fail a plain run, so a memory checker such as
        // AddressSanitizer makes this test tell more.
        EXPECT_EQ(notices, 1);
        EXPECT_EQ(lijst, nullptr);
    }
}

} // namespace
} // namespace enginetest
