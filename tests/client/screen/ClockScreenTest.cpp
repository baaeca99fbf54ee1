/*
 * Drives the clock screen inside a main window, through the logic form and the IKlokScherm
 * interface, and reads the results back from labels, from the lot display and from a recording
 * engine. Calls on the logic pass to the interface, which updates the screen and its LotDisplay.
 * The shared values object holds the state per clock, such as buyers and latency limits, so tests
 * write to it and then call the method that acts on it. Line grading and lot data depend on the
 * selected clock, so SelectClock usually comes first. The buy key is sent to the engine only while
 * the screen is the active form.
 */
#include "client/screen/KlokSchermLogic.h"
#include "client/screen/LotText.h"
#include "client/screen/OldLogFiles.h"
#include "client/screen/WBN_GUI.h"
#include "client/settings/RegInstUnit.h"
#include "client/widgets/ScreenFonts.h"
#include "client/widgets/WidgetColours.h"

#include "platform/Locale.h"
#include "platform/RegistryStore.h"

#include "tests/client/screen/ScreenInWindow.h"
#include "tests/support/ProcessEvents.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace clienttest {
namespace {

using client::TfrmGUI;

// Grey goes with a line that has no grade, orange with the third grade, and dark green with an own
// buyer who is not blocked.
const QColor kGrey(128, 128, 128);
const QColor kOrange(255, 128, 64);
const QColor kDarkGreen(0, 128, 0);

class ClockScreenTest : public ::testing::Test, protected ScreenInWindow {
protected:
    void SetUp() override
    {
        // Make has to come first, because the window and screen used below do not exist before it.
        Make();
        main.activateWindow();
        // Activation arrives through the event loop, so the fixture waits for it. Without an
        // active form, grading would show "OK" whatever the latency and send no key.
        ASSERT_TRUE(ProcessEventsUntil([&] { return Screen().IsActiveForm(); }));
        // Clock numbers index these arrays directly, so entry 1 belongs to clock 1. Each entry
        // holds the id, the full text with the name after '#', and the blocked flag.
        values.ClockBuyers[1] = {"1042", "1042#DUPONT", false};
        values.ClockBuyers[2] = {"2077", "2077#MAREE", false};
        // Upper limits for clock 1 only: up to 100 is good, up to 200 average, up to 400 poor, and
        // anything above is bad.
        values.GoodConnection[1] = 100;
        values.AverageConnection[1] = 200;
        values.PoorConnection[1] = 400;
    }
    void TearDown() override { Dismantle(); }

    // Goes through logic, so it cannot be used once a test has reset logic.
    TfrmGUI& Screen() { return *logic->Screen(); }
    client::IKlokScherm& Interface() { return *logic->ClockScreen(); }
    // A missing label gives a marker with its name, which a comparison cannot confuse with an
    // empty label.
    QString Shown(const char* name)
    {
        auto* label = Screen().findChild<QLabel*>(name);
        return label != nullptr ? label->text() : QString("<missing %1>").arg(name);
    }
    // Selects clock 1 with its line graded as given.
    void SelectWithLatency(int64_t latency)
    {
        // The clock is selected first because the latency is graded against the limits of the
        // selected clock; with none selected the grade is 0.
        Interface().SelectClock(1);
        values.Latency = latency;
        Interface().UpdateLineQuality();
    }
};

TEST_F(ClockScreenTest, LivesBorderlessAndMaximisedInTheMainWindow)
{
    EXPECT_EQ(client::frmGUI, &Screen());
    EXPECT_EQ(client::frmKloklogic, &*logic);
    QMdiSubWindow* window = Screen().SubWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->mdiArea(), area);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(window->geometry(), area->viewport()->rect());
    EXPECT_TRUE(logic->windowTitle().endsWith(" [2.0.0.1] "));
    EXPECT_FALSE(logic->SpaceBlocked);

    EXPECT_TRUE(Screen().pnlClockInfo->isHidden());
    EXPECT_EQ(Screen().LotDisplay->parentWidget(), Screen().pnlClockInfo);
    EXPECT_TRUE(Screen().LotDisplay->Values().NextLotsVisible);
    EXPECT_FALSE(Screen().LotDisplay->Values().TransactionsVisible);
    EXPECT_TRUE(Screen().pnlLocalBuyers->isHidden());
    EXPECT_TRUE(Screen().pnlKTF->isHidden());
    EXPECT_EQ(Shown("pnlGE"), "OK");
    EXPECT_FALSE(Screen().ClockRunning);

    // The logic form is never seen.
    logic->show();
    // The form hides itself only when events are processed, not within show(), so the test has to
    // wait for it.
    EXPECT_TRUE(ProcessEventsUntil([&] { return logic->isHidden(); }));

    // Destroying the logic clears its global pointer but leaves the screen alive. From here on the
    // test uses the window pointer it took earlier.
    logic.reset();
    EXPECT_EQ(client::frmKloklogic, nullptr);
    EXPECT_NE(client::frmGUI, nullptr); // the main window owns the screen
    // Deleting the subwindow destroys the screen in it, which must clear the screen's global
    // pointer so that it does not dangle.
    delete window;
    EXPECT_EQ(client::frmGUI, nullptr);
}

TEST_F(ClockScreenTest, CreationDeletesTodaysLogFromTheLogFolder)
{
    const QDir folder(client::LogFolder());
    ASSERT_TRUE(folder.mkpath("."));
    const QString today = folder.filePath(QDate::currentDate().toString("yyyyMMdd") + "_3.txt");
    ASSERT_TRUE(QFile(today).open(QIODevice::WriteOnly));
    // The fixture's own logic was created before the file existed, so it is the construction of
    // this second one that removes it. Nothing else is called on it.
    const client::TfrmKloklogic second(*area, values, engine, "2.0.0.1");
    EXPECT_FALSE(QFile::exists(today));
}

TEST_F(ClockScreenTest, TheScreenFontIsInstalled)
{
    // QFontInfo reports the font really in use, so a family that is not installed shows up here as
    // the name of a substitute.
    EXPECT_EQ(QFontInfo(client::ScreenFont(13)).family(), client::kScreenFontFamily);
}

TEST_F(ClockScreenTest, PriceIsShownInWholeSteps)
{
    struct Case {
        int32_t price, step;
        int32_t kept, stepAfter;
        QString shown;
    };
    // Prices count hundredths and are cut towards zero to a multiple of the step: 1234 with step 5
    // gives 1230, and -1234 gives -1230. A step of 0 is replaced by 1 and written back to the
    // shared values, while a negative step stays as it is. The smallest 32-bit price with step -1
    // is there because dividing those two as 32-bit numbers overflows.
    const Case cases[] = {
        {1234, 5, 1230, 5, "12.30"},    {1234, 0, 1234, 1, "12.34"},   {1234, 1, 1234, 1, "12.34"},
        {99, 100, 0, 100, "0.00"},      {1234, -5, 1230, -5, "12.30"}, {INT32_MIN, -1, INT32_MIN, -1, "-21474836.48"},
        {-1234, 5, -1230, 5, "-12.30"},
    };
    Interface().SelectClock(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        values.StepValue = c.step;
        Interface().SetPrice(c.price);
        EXPECT_EQ(Interface().GetPrice(), c.kept);
        EXPECT_EQ(values.StepValue, c.stepAfter);
        EXPECT_EQ(Screen().LotDisplay->Projection()->findChild<QLabel*>("pnlprice")->text(), c.shown);
    }
    // The step is still 5 from the last case, so 777 becomes 775.
    Interface().SetPrice2(777);
    EXPECT_EQ(Interface().GetPrice(), 775);
}

TEST_F(ClockScreenTest, LineQualityGradesTheLatencyAndSetsTheBuyKey)
{
    struct Case {
        int64_t latency;
        int32_t grade;
        QColor colour, text;
        QString caption;
        uint16_t key;
    };
    // The limits are inclusive: a latency of 100 still has grade 1 and 101 has grade 2. Grades 1
    // to 3 give key 32, the space bar, and grade 4 gives 0, which leaves no buy key.
    const Case cases[] = {
        {0, 1, client::kLime, Qt::black, "OK", 32},
        {100, 1, client::kLime, Qt::black, "OK", 32},
        {101, 2, client::kYellow, Qt::black, "MOYENNE", 32},
        {200, 2, client::kYellow, Qt::black, "MOYENNE", 32},
        {201, 3, kOrange, Qt::black, "POUVRE", 32},
        {400, 3, kOrange, Qt::black, "POUVRE", 32},
        {401, 4, client::kRed, client::kYellow, "MAUVAIS", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latency);
        SelectWithLatency(c.latency);
        EXPECT_EQ(logic->LineQuality, c.grade);
        EXPECT_EQ(Shown("pnlGE"), c.caption);
        EXPECT_EQ(client::Background(Screen().pnlGE), c.colour);
        EXPECT_EQ(client::TextColour(Screen().pnlGE), c.text);
        // An assertion rather than an expectation, since back() on an empty list is undefined.
        ASSERT_FALSE(engine.keys.empty());
        EXPECT_EQ(engine.keys.back(), c.key);
        EXPECT_EQ(Interface().CanBuy(), c.grade != 4);
    }

    // Nothing measured yet: nothing changes.
    const std::size_t keys = engine.keys.size();
    // A negative latency means there is no measurement, so the caption of the last case stays and
    // no key is sent.
    values.Latency = -1;
    Interface().UpdateLineQuality();
    EXPECT_EQ(engine.keys.size(), keys);
    EXPECT_EQ(Shown("pnlGE"), "MAUVAIS");

    // No clock selected grades 0.
    Interface().SelectClock(0);
    values.Latency = 10;
    Interface().UpdateLineQuality();
    EXPECT_EQ(logic->LineQuality, 0);
    EXPECT_EQ(Shown("pnlGE"), "--");
    EXPECT_EQ(client::Background(Screen().pnlGE), kGrey);
}

TEST_F(ClockScreenTest, ShownGradesBeyondTheMeasuredOne)
{
    SelectWithLatency(50);
    // Shows a given grade without measuring. Grade 4 reads "DELAY" here and "MAUVAIS" when it
    // comes from a measurement.
    Interface().ShowLineQuality(4);
    EXPECT_EQ(Shown("pnlGE"), "DELAY");
    EXPECT_EQ(engine.keys.back(), 0);
    Interface().ShowLineQuality(7);
    EXPECT_EQ(Shown("pnlGE"), "--");
    EXPECT_EQ(client::Background(Screen().pnlGE), client::kRed);
    EXPECT_EQ(client::TextColour(Screen().pnlGE), QColor(Qt::white));
    // An unknown grade refuses buying although key 32 is sent: the key and CanBuy are decided
    // separately, so both are checked.
    EXPECT_FALSE(Interface().CanBuy());
    EXPECT_EQ(engine.keys.back(), 32);
}

TEST_F(ClockScreenTest, ABlockedBuyerOrALostSyncNeverBuys)
{
    SelectWithLatency(50);
    values.ClockBuyers[1].Blocked = true;
    Interface().UpdateLineQuality();
    // A blocked buyer loses the key as well as the right to buy, even on a good line. A lost sync,
    // tested next, refuses in CanBuy alone and leaves the key at 32.
    EXPECT_EQ(engine.keys.back(), 0);
    EXPECT_FALSE(Interface().CanBuy());
    values.ClockBuyers[1].Blocked = false;
    values.SyncLost = true;
    Interface().UpdateLineQuality();
    EXPECT_EQ(engine.keys.back(), 32);
    EXPECT_FALSE(Interface().CanBuy());
}

TEST_F(ClockScreenTest, AResetLineBuysAgainOnlyOnceAGradeIsShown)
{
    SelectWithLatency(50);
    EXPECT_TRUE(Interface().CanBuy());
    // The latency of 50 remains in the shared values, but after a reset an old reading does not
    // count until it is graded again.
    Interface().ResetStatus();
    EXPECT_FALSE(Interface().CanBuy());
    Interface().UpdateLineQuality();
    EXPECT_TRUE(Interface().CanBuy());
}

TEST_F(ClockScreenTest, WithAnotherWindowActiveTheLineShowsOkAndTheBuyKeyStays)
{
    SelectWithLatency(50);
    QWidget other;
    other.show();
    other.activateWindow();
    // The change of active window also comes through the event loop; grading before it arrived
    // would still treat the screen as active.
    ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::activeWindow() == &other; }));
    EXPECT_FALSE(Screen().IsActiveForm());
    const std::size_t keys = engine.keys.size();
    values.Latency = 900;
    Interface().UpdateLineQuality();
    // The true grade is kept in the logic even though the label shows "OK". 900 is above the poor
    // limit of 400, so it is grade 4.
    EXPECT_EQ(logic->LineQuality, 4);
    EXPECT_EQ(Shown("pnlGE"), "OK");
    EXPECT_EQ(client::Background(Screen().pnlGE), client::kLime);
    EXPECT_EQ(engine.keys.size(), keys);
}

TEST_F(ClockScreenTest, SlaveModeNeverGetsTheSpaceBarThroughTheLine)
{
    settings.SlaveMode = true;
    // These latencies fall in grades 1, 2 and 3, each of which gives key 32 outside slave mode.
    for (const int64_t latency : {0, 150, 300}) {
        SelectWithLatency(latency);
        EXPECT_EQ(engine.keys.back(), 0) << latency;
    }
    // Unblocking also sets the key, so this path has to respect slave mode as well.
    Interface().SetBlocked(false);
    EXPECT_EQ(engine.keys.back(), 0);
}

TEST_F(ClockScreenTest, BlockedColoursTheOwnBuyer)
{
    struct Case {
        bool blocked, buyerBlocked;
        int64_t latency;
        QColor colour;
    };
    // Any one of three reasons turns the own buyer red: the screen is blocked, the buyer is
    // blocked, or the line has grade 4, as 900 does. Green needs all three to be absent.
    const Case cases[] = {
        {false, false, 50, kDarkGreen},
        {true, false, 50, client::kRed},
        {false, true, 50, client::kRed},
        {false, false, 900, client::kRed},
    };
    for (const Case& c : cases) {
        SelectWithLatency(c.latency);
        values.ClockBuyers[1].Blocked = c.buyerBlocked;
        // Called last because it is the step that recolours the label, from the latency and the
        // buyer flag set just before.
        Interface().SetBlocked(c.blocked);
        EXPECT_EQ(Screen().Blocked, c.blocked);
        EXPECT_EQ(client::Background(Screen().pnlownbuyerid), c.colour) << c.blocked << c.buyerBlocked << c.latency;
    }
    Interface().ClockStarted();
    EXPECT_FALSE(Screen().Blocked);
    EXPECT_TRUE(Screen().ClockRunning);
}

TEST_F(ClockScreenTest, OwnBuyerOfTheSelectedClock)
{
    // No clock has been selected yet, and the buyer of clock 1 is shown.
    Interface().ShowOwnBuyer();
    EXPECT_EQ(Shown("pnlownbuyerid"), "1042");
    EXPECT_EQ(Screen().pnlownbuyerid->toolTip(), "1042#DUPONT");
    // The label has only the id, while the tooltip and the engine receive the whole text.
    EXPECT_EQ(engine.buyerTexts.back(), "1042#DUPONT");
    EXPECT_EQ(Interface().GetOwnBuyerId(), 1042);

    // Must be set before SelectClock, which asks for the name and shows it after a leading space.
    Screen().ClockName = [](int32_t clock) { return "Cadran " + std::to_string(clock); };
    Interface().SelectClock(2);
    EXPECT_FALSE(Screen().pnlClockInfo->isHidden());
    EXPECT_EQ(Interface().GetClockId(), 2);
    EXPECT_EQ(Shown("pnlVeiling"), " Cadran 2");
    Interface().RefreshHeader();
    EXPECT_EQ(Shown("pnlownbuyerid"), "2077");

    settings.SlaveMode = true;
    Interface().ShowOwnBuyer();
    EXPECT_EQ(Shown("pnlownbuyerid"), "ESCLAVE");
    // Neither "ESCLAVE" nor an emptied label can be read as a number, so callers must expect this
    // exception in slave mode and after a reset.
    EXPECT_THROW(Interface().GetOwnBuyerId(), std::invalid_argument);
    Interface().ResetStatus();
    EXPECT_THROW(Interface().GetOwnBuyerId(), std::invalid_argument);
}

TEST_F(ClockScreenTest, ServerStatusAndMessage)
{
    // "OK" and "Ok" both count as good; the other statuses tried turn the label red. The text
    // itself is shown exactly as received.
    const std::pair<std::string, QColor> cases[] = {
        {"OK", client::kLime}, {"Ok", client::kLime}, {"DCI", client::kRed}, {"---", client::kRed}};
    for (const auto& [status, colour] : cases) {
        Interface().SetServerStatus(status);
        EXPECT_EQ(Interface().GetServerStatus(), status);
        EXPECT_EQ(Shown("pnlVE"), QString::fromStdString(status));
        EXPECT_EQ(client::Background(Screen().pnlVE), colour) << status;
    }
    Interface().SetMessage("(Mauvais mot de passe)");
    EXPECT_EQ(Interface().GetMessage(), "(Mauvais mot de passe)");
}

TEST_F(ClockScreenTest, AgreementsShowOnlyWhileACycleRuns)
{
    Interface().SelectClock(1);
    Screen().OwnNetworkId = [] { return std::string("B1042"); };
    const client::TClockInfo& lot = *Screen().LotDisplay;
    // The clock has been selected but not started, so this agreement must leave both the buyer and
    // the highlight alone.
    Interface().ShowAgreement("DUPONT#Poissonnerie", 1, 0, 1230, "B1042");
    EXPECT_EQ(lot.Values().Buyer, "");
    EXPECT_FALSE(lot.Values().OwnBuyerHighlight);

    Interface().ClockStarted();
    struct Case {
        int32_t displayType;
        std::string buyerText, cluster;
        std::string shown;
        bool highlight;
    };
    // Display type 0 shows the part before '#', and type 1 the part after it, or the front part
    // when nothing follows. Names are cut to ten characters: "Poissonnerie" becomes "Poissonner".
    // The highlight needs an exact match with the own network id, so "b1042" fails. MINPRICE keeps
    // the name already shown and changes only the highlight, so the last case depends on the one
    // before it.
    const Case cases[] = {
        {0, "DUPONT#Poissonnerie", "B1042", "DUPONT", true},
        {1, "DUPONT#Poissonnerie", "b1042", "Poissonner", false},
        {1, "DUPONT#", "B1042", "DUPONT", true},
        {2, "ABCDEFGHIJKLMN", "X", "ABCDEFGHIJ", false},
        {0, "MINPRICE#x", "B1042", "ABCDEFGHIJ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buyerText);
        engine.displayType = c.displayType;
        Interface().ShowAgreement(c.buyerText, 1, 0, 1230, c.cluster);
        EXPECT_EQ(lot.Values().Buyer, c.shown);
        EXPECT_EQ(lot.Values().OwnBuyerHighlight, c.highlight);
    }
}

TEST_F(ClockScreenTest, CurrentLotReachesTheLotDisplay)
{
    Interface().SelectClock(1);
    std::vector<std::tuple<std::string, std::string, int32_t>> checks;
    Screen().CheckPurchaseLimit = [&](const std::string& buyer, const std::string& boxType, int32_t value) {
        checks.emplace_back(buyer, boxType, value);
        return true;
    };
    // Kind 0 is the current lot, with its fields separated by '#'. Prices arrive in hundredths, so
    // 950 becomes 9.5 and 1230 becomes 12.3, and the comma in the weight "30,010" becomes a point.
    Interface().ShowLotData(1, 0,
                            "Ostrevan#BV#12#Matin#345#L'ESPERANCE#x#950#1230#SOLE#3#y#VID#30,010#10#CAISSE#250###"
                            "EXTRA####Peche#####2/3");
    // A reference to the display's values, so the later checks through v see each new lot without
    // fetching it again.
    const client::TLotValues& v = Screen().LotDisplay->Values();
    EXPECT_EQ(v.AuctionName, "Ostrevan");
    EXPECT_EQ(v.AuctionCode, "BV");
    EXPECT_EQ(v.SaleCode, 12);
    EXPECT_EQ(v.LotNumber, 345);
    EXPECT_DOUBLE_EQ(v.MinPrice, 9.5);
    EXPECT_DOUBLE_EQ(v.Price, 12.3);
    EXPECT_EQ(v.Weight, "30.010");
    EXPECT_EQ(v.Quality, "EXTRA");
    EXPECT_EQ(v.Info, "Peche");
    EXPECT_EQ(v.Calibre, "2/3");
    auto* form = Screen().LotDisplay->Projection();
    EXPECT_EQ(form->pnllotnumber->text(), "  345");
    EXPECT_EQ(form->pnlvessel->text(), "L'ESPERANCE");
    EXPECT_EQ(form->pnlspecies->text(), "SOLE");
    ASSERT_EQ(checks.size(), 1u);
    // The check receives the own buyer's id, the box type and the value 250 from the lot text.
    EXPECT_EQ(checks[0], std::make_tuple(std::string("1042"), std::string("CAISSE"), 250));
    EXPECT_EQ(client::Background(Screen().pnlownbuyerid), kDarkGreen);

    // A refusing check blocks the buyer for the clock; a blocked buyer is not asked again.
    Screen().CheckPurchaseLimit = [&](const std::string&, const std::string&, int32_t) { return false; };
    Interface().ShowLotData(1, 0, "A#B#12#C#346");
    EXPECT_TRUE(values.ClockBuyers[1].Blocked);
    EXPECT_TRUE(Screen().Blocked);
    EXPECT_EQ(client::Background(Screen().pnlownbuyerid), client::kRed);
    Screen().CheckPurchaseLimit = nullptr;
    // A new lot does not lift the block, even with no check installed.
    Interface().ShowLotData(1, 0, "A#B#12#C#347");
    EXPECT_TRUE(values.ClockBuyers[1].Blocked);
    EXPECT_EQ(v.LotNumber, 347);
    // Fields left out at the end are emptied, so the vessel of an earlier lot does not linger
    // beside the new number.
    EXPECT_EQ(form->pnlvessel->text(), "");
    // Prices that are no number leave the shown ones.
    EXPECT_DOUBLE_EQ(v.Price, 12.3);

    // An empty text is a valid way to clear the lot; it does not throw.
    Interface().ShowLotData(1, 0, "");
    EXPECT_EQ(v.LotNumber, 0);
}

TEST_F(ClockScreenTest, AMalformedLotChangesNothingAndLeavesOneErrorLine)
{
    Interface().SelectClock(1);
    std::vector<std::string> errors;
    Screen().OnErrorlog = [&](const std::string& text) { errors.push_back(text); };
    // A valid lot and next lot go in first, to give the malformed texts something they could
    // damage.
    Interface().ShowLotData(1, 0, "Ostrevan#BV#12#Matin#345#L'ESPERANCE");
    Interface().ShowLotData(1, -1, "1#V1#SOLE");
    const int renders = Screen().LotDisplay->RenderCount();
    // Two separators in the front part and 48 more make 50, which is 51 fields.
    const std::string fiftyOne = "A#B#1" + std::string(48, '#');
    // The three texts fail in different ways: too few fields, a sale code that is not a number,
    // and too many fields. In each case the whole text must be refused before any value is stored
    // or rendered, which is why the auction name "Ostrevan" must survive "Autre".
    for (const std::string& text : {std::string("Autre#XX"), std::string("A#B#douze#C#999"), fiftyOne}) {
        SCOPED_TRACE(text);
        errors.clear();
        EXPECT_THROW(Interface().ShowLotData(1, 0, text), client::ELotTextError);
        // The error is logged once and still reaches the caller as an exception.
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_EQ(Screen().LotDisplay->RenderCount(), renders);
        EXPECT_EQ(Screen().LotDisplay->Values().AuctionName, "Ostrevan");
        EXPECT_EQ(Screen().LotDisplay->Values().LotNumber, 345);
    }
    errors.clear();
    // Fifty bars make 51 rows. The refusal must come before the stored rows are touched, so the
    // species from the valid text remains.
    EXPECT_THROW(Interface().ShowLotData(1, -1, std::string(50, '|')), client::ELotTextError);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(Screen().LotDisplay->NextLots[0].Species, "SOLE");
    // Other kinds are not looked at.
    Interface().ShowLotData(1, 3, "x");
    EXPECT_EQ(Screen().LotDisplay->RenderCount(), renders);
}

TEST_F(ClockScreenTest, SlaveModeHandsEachLotToTheDeskButtons)
{
    settings.SlaveMode = true;
    Interface().SelectClock(1);
    std::vector<std::tuple<int32_t, int32_t, double>> loads;
    Screen().LoadDeskButtons = [&](int32_t sale, int32_t lot, double price) { loads.emplace_back(sale, lot, price); };
    // The callback fails the test if it is called at all: in slave mode the lot goes to the desk
    // buttons instead of being checked against a limit.
    Screen().CheckPurchaseLimit = [](const std::string&, const std::string&, int32_t) -> bool {
        ADD_FAILURE() << "no purchase check in slave mode";
        return false;
    };
    Interface().ShowLotData(1, 0, "A#B#12#C#345#V#x#950#1230");
    ASSERT_EQ(loads.size(), 1u);
    // The sale, the lot and the current price are handed over, with 1230 already turned into 12.3;
    // the minimum price of 950 is not.
    EXPECT_EQ(loads[0], std::make_tuple(12, 345, 12.3));
}

TEST_F(ClockScreenTest, NextLotsFillTheCells)
{
    Interface().SelectClock(1);
    // Kind -1 is the list of next lots: '|' separates rows and '#' fields. The weight is the
    // eighth field but lands in column index 2, and the species, the third field, lands in index
    // 4. Short rows such as "13" leave their other cells empty.
    Interface().ShowLotData(1, -1, "11#V1#SOLE#3#E#VID#10#30,5|12#V2#BAR|13");
    const auto& cells = Screen().LotDisplay->Cells();
    EXPECT_EQ(cells[0][0]->text(), "11");
    EXPECT_EQ(cells[0][2]->text(), "30.5");
    EXPECT_EQ(cells[1][4]->text(), "BAR");
    EXPECT_EQ(cells[1][5]->text(), "");
    EXPECT_EQ(cells[2][0]->text(), "13");
    EXPECT_EQ(cells[3][0]->text(), "");
}

TEST_F(ClockScreenTest, ClockClosedAndResetStatusEmptyTheScreen)
{
    settings.SlaveMode = false;
    Interface().SelectClock(1);
    Interface().ClockStarted();
    Interface().ShowLotData(1, 0, "A#B#12#C#345#V#x#950#1230");
    Interface().ShowLotData(1, -1, "11#V1");
    Interface().SetLedCount(2);
    Interface().ShowClockMessage(1, "Pause");
    // A message for a clock that is not selected must not replace the one on screen.
    Interface().ShowClockMessage(2, "ignored");
    EXPECT_EQ(Screen().LotDisplay->Values().Message, "Pause");
    EXPECT_EQ(Screen().LotDisplay->Values().LedCount, 2);

    // Closing empties the lot, the next lots, the message and the lamps, and also drops the
    // selection. The own buyer stays visible, unlike after ResetStatus.
    Interface().ClockClosed(1);
    const client::TLotValues& v = Screen().LotDisplay->Values();
    EXPECT_EQ(v.LotNumber, 0);
    EXPECT_EQ(v.Message, "");
    EXPECT_EQ(v.LedCount, 0);
    EXPECT_EQ(Screen().LotDisplay->NextLots[0].LotNumber, "");
    EXPECT_EQ(Interface().GetPrice(), 0);
    EXPECT_EQ(Interface().GetClockId(), 0);
    EXPECT_FALSE(Screen().ClockRunning);
    EXPECT_EQ(Shown("pnlownbuyerid"), "1042");

    // Gives ResetStatus a local buyer to remove, as the check for an empty list would prove little
    // otherwise.
    Screen().lblocalbuyers->addItem("003 DUPONT ( B0042 )");
    // The closed clock is no longer selected, so it is chosen again to give the reset a header and
    // a visible panel to clear.
    Interface().SelectClock(1);
    Interface().ResetStatus();
    EXPECT_EQ(Screen().lblocalbuyers->count(), 0);
    EXPECT_EQ(Shown("pnlownbuyerid"), "");
    EXPECT_EQ(Shown("pnlVeiling"), "");
    EXPECT_TRUE(Screen().pnlClockInfo->isHidden());
    for (const char* panel : {"pnlVE", "pnlGE"}) {
        EXPECT_EQ(Shown(panel), "--");
        EXPECT_EQ(client::Background(Screen().findChild<QLabel*>(panel)), client::kRed);
    }
}

TEST_F(ClockScreenTest, SlaveViewShowsTheHallColumnAndPanel)
{
    settings.SlaveMode = true;
    // The screen was already shown in normal mode by SetUp. The slave layout is applied when it is
    // shown, so it has to be hidden and shown again after the setting changes.
    Screen().hide();
    Screen().show();
    EXPECT_FALSE(Screen().pnlLocalBuyers->isHidden());
    EXPECT_FALSE(Screen().pnlKTF->isHidden());
    EXPECT_FALSE(Screen().lblKTF->isHidden());
    EXPECT_EQ(Shown("pnlKTF"), "0");
    EXPECT_EQ(client::Background(Screen().pnlLocalBuyers), QColor(Qt::black));
}

TEST_F(ClockScreenTest, LogicPassesOnlyTheSelectedClock)
{
    Interface().SelectClock(1);
    int keepAlives = 0;
    logic->StartKeepAlive = [&] { ++keepAlives; };

    // Clock 1 is selected, so messages for clock 2, and for 0, which stands for no clock, must
    // leave prices, limits and the keep-alive untouched.
    logic->PriceChange(2, 500, 10);
    logic->PriceChange(0, 500, 10);
    logic->ClockSettings(2, 1, 2, 3, 1, 0, 10, 20, 30, 40, 0);
    EXPECT_EQ(logic->LastPrice, 0);
    EXPECT_EQ(keepAlives, 0);
    EXPECT_EQ(values.GoodConnection[2], 0);

    // The logic and the shared values keep the raw 1234, while the interface returns 1230 after
    // cutting to the step of 5.
    logic->PriceChange(1, 1234, 5);
    EXPECT_EQ(logic->LastPrice, 1234);
    EXPECT_EQ(values.CurrentPrice, 1234);
    EXPECT_EQ(values.StepValue, 5);
    EXPECT_EQ(Interface().GetPrice(), 1230);

    // Speeds, setback steps and price mode are stored once for the running clock, but the
    // connection limits and input time go to the entry of clock 1. The call also starts the
    // keep-alive and sets the current price back to 0.
    logic->ClockSettings(1, 7, 8, 9, 1, 0, 11, 22, 33, 44, 0);
    EXPECT_EQ(keepAlives, 1);
    EXPECT_EQ(values.ClockUpSpeed, 7);
    EXPECT_EQ(values.ClockDownSpeed, 8);
    EXPECT_EQ(values.SetbackSteps, 9);
    EXPECT_EQ(values.PriceMode, 1);
    EXPECT_EQ(values.GoodConnection[1], 11);
    EXPECT_EQ(values.AverageConnection[1], 22);
    EXPECT_EQ(values.PoorConnection[1], 33);
    EXPECT_EQ(values.MaxInputTime[1], 44);
    EXPECT_EQ(values.CurrentPrice, 0);

    // Agreements show only during a running cycle; without this call the check for clock 1 would
    // fail, and the one for clock 2 would pass for the wrong reason.
    Interface().ClockStarted();
    logic->Agreement("DUPONT", 2, 0, 900, "X");
    EXPECT_EQ(Screen().LotDisplay->Values().Buyer, "");
    logic->Agreement("DUPONT", 1, 0, 905, "X");
    EXPECT_EQ(Screen().LotDisplay->Values().Buyer, "DUPONT");
    // The agreement also carries its own price, which replaces the shown one.
    EXPECT_EQ(Interface().GetPrice(), 905);

    logic->ClearLot();
    EXPECT_EQ(logic->LastPrice, 0);
    EXPECT_EQ(Screen().LotDisplay->Values().Buyer, "");
}

TEST_F(ClockScreenTest, LogicMarksOffersAndClearsAll)
{
    std::vector<std::pair<int32_t, bool>> marks;
    logic->MarkClockButton = [&](int32_t clock, bool highlighted) { marks.emplace_back(clock, highlighted); };
    // Only clock 2 has a waiting mark. The first offer passes it on as true, the second finds it
    // used up and passes false, and the offer for clock 4 reaches no button.
    values.NewOfferMark[2] = true;
    logic->ActualOffer(2);
    logic->ActualOffer(2);
    logic->ActualOffer(4);
    EXPECT_EQ(marks, (std::vector<std::pair<int32_t, bool>>{{2, true}, {2, false}}));
    EXPECT_FALSE(values.NewOfferMark[2]);

    // Every clock starts as available, so comparing with a default-built array proves that
    // ClearAll resets each entry.
    values.ClockAvailable = {true, true, true, true};
    Interface().SelectClock(1);
    logic->ClearAll();
    EXPECT_EQ(values.ClockAvailable, (client::TPerClock<bool>{}));
    EXPECT_TRUE(Screen().pnlClockInfo->isHidden());
    EXPECT_FALSE(Screen().Blocked);
}

// Every text label that shows shows whole: no text is wider than its label.
void ExpectNoCutText(const QWidget& Root)
{
    for (const QLabel* label : Root.findChildren<QLabel*>()) {
        // isVisibleTo asks whether the label would show along with Root, so labels in hidden
        // panels are passed over; their widths may never have been laid out.
        if (!label->isVisibleTo(&Root) || label->text().isEmpty()) continue;
        // contentsRect leaves out the frame and margins, which text cannot use. The comparison
        // takes the text as one line.
        const int room = label->contentsRect().width();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), room)
            << label->objectName().toStdString() << " '" << label->text().toStdString() << "'";
    }
}

TEST_F(ClockScreenTest, EveryTextFitsAtTheFormsSizeAndMaximised)
{
    for (const bool slave : {false, true}) {
        SCOPED_TRACE(slave);
        settings.SlaveMode = slave;
        Screen().hide();
        Screen().show();
        Screen().ClockName = [](int32_t) {
            // The literal is split because a hex escape takes every hex digit that follows it:
            // written together, the 'e' after E9 would become part of the escape.
            return std::string("Cri\xE9"
                               "e d'Ostrevan");
        };
        Interface().SetServerStatus("OK");
        Interface().SelectClock(1);
        Interface().ShowOwnBuyer();
        Interface().ShowLotData(1, 0,
                                "O#BV#12#M#123456#L'ESPERANCE II#x#950#1230#BAR DE LIGNE#3#y#VID#130.010#1000#"
                                "CAISSE 40#0###EXTRA####Peche du jour#####Calibre 2/3");
        std::string next;
        // Fills 15 rows with long texts. Each row ends with a bar, so the list also has a trailing
        // separator, which must be accepted.
        for (int i = 1; i <= 15; ++i)
            next += std::to_string(47000 + i) + "#NAVIRE " + std::to_string(i) + "#BAR DE LIGNE#8#E#VID#1000#130,5|";
        Interface().ShowLotData(1, -1, next);
        Screen().LotDisplay->SetDirection(1);
        Interface().SetLedCount(3);
        // The larger price, 99999999 hundredths, makes a text of nine characters such as
        // 999999.99, to test the width of the price label.
        for (const int32_t price : {88888, 99999999}) {
            Interface().SetPrice(price);
            for (const QSize size : {QSize(800, 680), QSize(1920, 1080)}) {
                main.resize(size);
                // The new size reaches the nested layouts through events, so measuring before this
                // call could use the old label widths.
                QApplication::processEvents();
                SCOPED_TRACE(size.width());
                ExpectNoCutText(main);
            }
        }
    }
}

} // namespace
} // namespace clienttest
