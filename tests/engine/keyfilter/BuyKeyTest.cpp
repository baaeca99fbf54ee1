// The buy key through the application's key filter, with real key events to a real window: the
// states it reports, what it ignores, and the press that goes out from inside the key event.
#include "tests/engine/GatewayLink.h"
#include "tests/engine/keyfilter/KeyWindow.h"

#include "engine/keyfilter/UnKeyboardHook.h"

using namespace engine;
using namespace enginetest;

namespace {

class BuyKeyFilterTest : public ::testing::Test {
protected:
    BuyKeyFilterTest()
    {
        filter.Key = 32;
        filter.OnDrukToets = [this](uint16_t key, TDrukKnopState state) {
            states.push_back(std::to_string(key) + ":" + std::to_string(static_cast<int>(state)));
        };
    }

    TBuyKeyFlags flags;
    TBuyKeyFilter filter{flags};
    std::vector<std::string> states;
    KeyWindow window;
};

TEST_F(BuyKeyFilterTest, ReportsDownAndUpWithTheWholeLotModifiers)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> states;
    };
    const std::vector<Case> cases = {
        {Qt::NoModifier, {"32:1", "32:0"}},
        {Qt::ShiftModifier, {"32:3", "32:2"}},
        {Qt::ControlModifier, {"32:3", "32:2"}},
        {Qt::AltModifier, {"32:3", "32:2"}},
    };
    for (const Case& c : cases) {
        states.clear();
        window.seen.clear();
        window.Key(true, Qt::Key_Space, c.modifiers);
        window.Key(false, Qt::Key_Space, c.modifiers);
        EXPECT_EQ(states, c.states) << c.modifiers;
        // The key goes on to the window, once each way.
        EXPECT_EQ(window.seen, (std::vector<std::string>{"+32", "-32"}));
    }
}

// A held key repeats its down, and on X11 arrives as release and press pairs, all flagged as
// repeats: it stays one press.
TEST_F(BuyKeyFilterTest, AHeldKeyIsOnePress)
{
    window.Key(true, Qt::Key_Space);
    for (int repeat = 0; repeat < 3; ++repeat) window.Key(true, Qt::Key_Space, Qt::NoModifier, true);
    for (int repeat = 0; repeat < 3; ++repeat) {
        window.Key(false, Qt::Key_Space, Qt::NoModifier, true);
        window.Key(true, Qt::Key_Space, Qt::NoModifier, true);
    }
    window.Key(false, Qt::Key_Space);
    EXPECT_EQ(states, (std::vector<std::string>{"32:1", "32:0"}));
}

TEST_F(BuyKeyFilterTest, OtherKeysNoKeyAndClosedFlagsReportNothing)
{
    window.Key(true, Qt::Key_A);
    window.Key(false, Qt::Key_A);
    filter.Key = 0;
    for (int key : {Qt::Key_Space, Qt::Key_Escape, Qt::Key_unknown}) {
        window.Key(true, key);
        window.Key(false, key);
    }
    filter.Key = 32;
    flags.BuyerBlocked = true;
    window.Key(true, Qt::Key_Space);
    window.Key(false, Qt::Key_Space);
    flags.BuyerBlocked = false;
    flags.HookEnabled = false;
    window.Key(true, Qt::Key_Space);
    window.Key(false, Qt::Key_Space);
    EXPECT_TRUE(states.empty()) << states.front();
    EXPECT_EQ(window.seen.size(), 12u);
}

// With the key down, the program losing the keyboard, or its window closing, releases the press:
// the release would reach no window of the program.
TEST_F(BuyKeyFilterTest, LosingTheWindowReleasesAHeldKey)
{
    window.Key(true, Qt::Key_Space, Qt::ShiftModifier);
    window.close();
    ProcessEventsUntil([] { return QGuiApplication::focusWindow() == nullptr; }, 500);
    EXPECT_EQ(states, (std::vector<std::string>{"32:3", "32:2"}));
}

TEST(BuyKeyCodeTest, QtKeysAsVirtualKeyCodes)
{
    const std::vector<std::pair<int, int>> cases = {{Qt::Key_Space, 32}, {Qt::Key_A, 65},     {Qt::Key_7, 55},
                                                    {Qt::Key_F1, 0x70},  {Qt::Key_F12, 0x7B}, {Qt::Key_Return, 13},
                                                    {Qt::Key_Escape, 0}, {Qt::Key_Exclam, 0}};
    for (const auto& [key, code] : cases) EXPECT_EQ(VirtualKeyCode(key), code) << key;
}

// The engine on a running downward clock, its buy key the space bar.
class BuyKeyEngineTest : public GatewayLink {
protected:
    BuyKeyEngineTest()
    {
        SimulateTime();
        engine->SetKoperID("B7#extra");
        engine->SetDenderTijd(40);
    }

    void Start(const std::string& salesType)
    {
        Status status;
        status.salesType = salesType;
        GatewaySendsAndWaits(status.Text());
    }

    KeyWindow window;
};

TEST_F(BuyKeyEngineTest, APressGoesOutWithinTheKeyEventAndItsReleaseAfterTheDebounce)
{
    Start("DM");
    engine->OnDrukKnopStatus = [&](TDrukKnopState state, int32_t price, int32_t release) {
        log.push_back("state " + std::to_string(static_cast<int>(state)) + " " + std::to_string(price) + " " +
                      std::to_string(release));
    };
    Advance(std::chrono::milliseconds(100));
    log.clear();
    window.Key(true, Qt::Key_Space);
    // Nothing ran between the key and the frame: no event loop pass, no timer.
    EXPECT_EQ(log, (std::vector<std::string>{"out ODB;BUYER1;KVA;B7#extra;1;990;0;DL100000990;T;1;", "state 1 990 0"}));
    clock.Advance(std::chrono::milliseconds(30));
    window.Key(false, Qt::Key_Space);
    EXPECT_EQ(log.size(), 2u);
    ASSERT_TRUE(ProcessEventsUntil([&] { return log.size() == 4; }));
    EXPECT_EQ(log[2], "out ODB;BUYER1;KVA;B7#extra;1;990;30;DL100000990;F;0;");
    EXPECT_EQ(log[3], "state 0 990 30");
    EXPECT_EQ(AwaitArrived(4).back(), (Arrived{kBuyer, "ODB;BUYER1;KVA;B7#extra;1;990;30;DL100000990;F;0;"}));
}

// In sales type "D" without snap protection the first press decides: it carries the time into
// the step, the key rests until the next status, and the local steps raise no events.
TEST_F(BuyKeyEngineTest, TheFirstPressOfSalesTypeDLocksTheKeyUntilTheNextStatus)
{
    Start("D");
    int steps = 0;
    engine->OnInternalKlokStap = [&](TOmhoogDraaiEngine&) { ++steps; };
    Advance(std::chrono::milliseconds(100));
    clock.Advance(std::chrono::milliseconds(25));
    log.clear();
    window.Key(true, Qt::Key_Space);
    window.Key(false, Qt::Key_Space);
    window.Key(true, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(log, (std::vector<std::string>{"out ODB;BUYER1;KVA;B7#extra;1;990;25;DL100000990;T;1;"}));
    EXPECT_FALSE(engine->HookEnabled());
    Advance(std::chrono::milliseconds(75));
    EXPECT_EQ(steps, 1);
    Start("D");
    EXPECT_TRUE(engine->HookEnabled());
}

TEST_F(BuyKeyEngineTest, APressOutsideARunningClockIsAnsweredLocally)
{
    Status stopped;
    stopped.mode = 1;
    GatewaySendsAndWaits(stopped.Text());
    std::vector<int> states;
    engine->OnDrukKnopStatus = [&](TDrukKnopState state, int32_t, int32_t) { states.push_back(state); };
    log.clear();
    window.Key(true, Qt::Key_Space);
    window.Key(false, Qt::Key_Space);
    EXPECT_EQ(states, (std::vector<int>{dsReleased, dsReleased}));
    EXPECT_EQ(engine->DrukStatus(), dsReleased);
    EXPECT_TRUE(log.empty());
}

// The filter goes with the engine, first: a key after that reaches nothing.
TEST_F(BuyKeyEngineTest, NoKeyReachesADestroyedEngine)
{
    Start("DM");
    engine.reset();
    log.clear();
    window.Key(true, Qt::Key_Space);
    window.Key(false, Qt::Key_Space);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(window.seen.size(), 2u);
}

} // namespace

namespace {

// The owner may free the engine from inside any of its events: from a key event, and from a step
// of the step timer.
TEST_F(BuyKeyEngineTest, TheOwnerMayFreeTheEngineInsideItsEvents)
{
    Start("DM");
    engine->OnDrukKnopStatus = [&](TDrukKnopState, int32_t, int32_t) { engine.reset(); };
    window.Key(true, Qt::Key_Space);
    EXPECT_EQ(engine, nullptr);
    window.Key(false, Qt::Key_Space);

    engine = std::make_unique<TOmhoogDraaiEngine>(clock);
    engine->Init(buyer, TEngineRole::erRemoteBuyer, "KVA");
    engine->GatewayClusterID = kGateway;
    GatewaySendsAndWaits(Status{}.Text());
    engine->OnInternalKlokStap = [&](TOmhoogDraaiEngine&) { engine.reset(); };
    clock.Advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(ProcessEventsUntil([&] { return engine == nullptr; }));
    window.Key(true, Qt::Key_Space);
    window.Key(false, Qt::Key_Space);
}

} // namespace
