// The main window: its creation with the command line, the clocks' names and switching, the
// commands' enabling, closing, the log-out and the raw-data window.
#include "tests/client/ProgramFixture.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>

namespace clienttest {
namespace {

class MainWindowTest : public ProgramFixture {};

TEST_F(MainWindowTest, CreationTakesTheCommandLine)
{
    struct Case {
        std::vector<std::string> line;
        bool slave;
        std::string slaveCluster;
        bool debug;
        const char* title;
    };
    const Case cases[] = {
        {{}, false, "", false, client::kApplicationTitle},
        {{"slave=2201c03"}, true, "2201C03", false, client::kSlaveApplicationTitle},
        // A blank before "=" is no key; "debug" counts only alone.
        {{"slave =2201c03", "debug=1"}, false, "", false, client::kApplicationTitle},
        {{"Debug", "password=abc"}, false, "", true, client::kApplicationTitle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.empty() ? std::string("none") : c.line.front());
        settings.SlaveMode = true;
        settings.SlaveClusterId.clear();
        Made(client::ReadStartParameters(c.line));

        EXPECT_EQ(settings.SlaveMode, c.slave);
        EXPECT_EQ(settings.AutoLogin, c.slave);
        EXPECT_EQ(settings.SlaveClusterId, c.slaveCluster);
        EXPECT_EQ(Module().DebugMode, c.debug);
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString(c.title));
        EXPECT_EQ(Main().windowTitle(), QString("Criee de Ostrevan"));
        EXPECT_FALSE(Module().LoggedIn);
        Unmake();
    }
    EXPECT_EQ(settings.Password, "ABC");
}

TEST_F(MainWindowTest, FirstAnnouncementSelectsTheClockAndALaterOneOnlyRenamesIt)
{
    Made();
    LogInToClock();

    QAction& item = *Main().mnuKlok[1];
    EXPECT_EQ(item.text(), QString("Ostrevan 1"));
    EXPECT_TRUE(item.isChecked());
    EXPECT_EQ(Main().ClockNames[1], std::make_pair(std::string("OST1"), std::string("Ostrevan 1")));
    EXPECT_TRUE(Module().tmrCheckAlive.Enabled());
    EXPECT_EQ(ClockChanges(), (std::vector<std::string>{"KW;BUYER7;0;1;T;"}));

    SendAndWait(server, "LgU;1;Halle Est;HE;T;127.0.0.2;10.0.0.2;F;" + kGatewayId + ";;",
                [&] { return item.text() == "Halle Est"; });
    // A clock without a tool button only gets its names recorded.
    SendAndWait(server, ClockAnnouncement(2, kSecondGatewayId, "127.0.0.3"),
                [&] { return Main().ClockNames[2].second == "Ostrevan 2"; });
    EXPECT_EQ(Main().mnuKlok[2]->text(), QString("Brevalon 2"));
    EXPECT_EQ(Screen().GetClockId(), 1);
    EXPECT_EQ(ClockChanges(), (std::vector<std::string>{"KW;BUYER7;0;1;T;"}));
}

// The commands follow the login and the clock cycle; closing is refused while a cycle runs.
TEST_F(MainWindowTest, AClockCycleDisablesLogOutAndCloseAndRefusesClosing)
{
    Made();
    Main().AppIdle();
    EXPECT_TRUE(Main().mnuInloggen->isEnabled());
    EXPECT_FALSE(Main().mnuUitloggen->isEnabled());
    LogInToClock();
    Main().AppIdle();
    EXPECT_FALSE(Main().mnuInloggen->isEnabled());
    EXPECT_TRUE(Main().mnuUitloggen->isEnabled());
    EXPECT_TRUE(Main().mnuSluiten->isEnabled());
    EXPECT_TRUE(Main().mnuKlok[1]->isEnabled());

    SendAndWait(gateway, ClockStatus{}.Text(), [&] { return Module().CycleRunning; });
    Main().AppIdle();
    EXPECT_FALSE(Main().mnuUitloggen->isEnabled());
    EXPECT_FALSE(Main().mnuSluiten->isEnabled());
    EXPECT_FALSE(Main().close());
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(server.Messages("LU").empty());

    ClockStatus stopped;
    stopped.mode = 1;
    SendAndWait(gateway, stopped.Text(), [&] { return !Module().CycleRunning; });
    EXPECT_TRUE(Main().close());
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !server.Messages("LU").empty(); }));
    EXPECT_EQ(server.Messages("LU").front(), "LU;BUYER7;T;1;");
}

TEST_F(MainWindowTest, LogOutSendsItsMessageAndForgetsTheClocks)
{
    Made();
    LogInToClock();
    SendAndWait(server, "AO;1;V;S;10;20;", [&] { return Main().ClockButtonImages[1] == 41; });

    Choose(*Main().mnuUitloggen);

    EXPECT_FALSE(Module().LoggedIn);
    EXPECT_FALSE(Main().mnuLijsten->menuAction()->isVisible());
    EXPECT_EQ(Main().ClockButtonImages[1], 1);
    EXPECT_EQ(Main().ClockNames[1].second, "");
    EXPECT_FALSE(Main().Connect()->LoginActive);
    EXPECT_FALSE(Module().tmrCheckAlive.Enabled());
    EXPECT_TRUE(ProcessEventsUntil([&] { return !server.Messages("LU").empty(); }));
    EXPECT_EQ(server.Messages("LU"), (std::vector<std::string>{"LU;BUYER7;T;1;"}));
    Main().AppIdle();
    EXPECT_TRUE(Main().mnuInloggen->isEnabled());
    EXPECT_FALSE(Main().mnuKlok[1]->isVisible());
}

// A press held on one clock is released there before the program changes to another.
TEST_F(MainWindowTest, ASwitchWhileAPressIsHeldReleasesItOnTheOldClockFirst)
{
    server.Script().Set("KW", {ClockAnnouncement(2, kSecondGatewayId, "127.0.0.3")});
    Made();
    LogInToClock();
    SendAndWait(server, ClockAnnouncement(2, kSecondGatewayId, "127.0.0.3"),
                [&] { return Module().Values.ClockAvailable[2]; });
    SendAndWait(gateway, ClockStatus{}.Text(), [&] { return Module().CycleRunning; });
    const auto presses = [&](const std::string& State) {
        std::size_t count = 0;
        for (const std::string& text : gateway.Messages("ODB")) count += Field(text, 4) == State ? 1 : 0;
        return count;
    };
    Space(true);
    // The press goes out at once, and each step reports it again.
    ASSERT_TRUE(ProcessEventsUntil([&] { return presses("1") >= 2; }));

    Main().mnuKlokClick(2);
    const std::size_t pressed = presses("1");

    EXPECT_EQ(Module().Engine->DrukStatus(), engine::dsReleased);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Field(gateway.Messages("ODB").back(), 4) == "0"; }));
    ProcessEventsUntil([] { return false; }, 200);
    EXPECT_EQ(presses("1"), pressed);
    EXPECT_EQ(Screen().GetClockId(), 2);
    EXPECT_TRUE(Main().mnuKlok[2]->isChecked());
    EXPECT_FALSE(Module().EngineEventsOn);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !gateway2.Admitted.empty(); })) << Errors();
    EXPECT_EQ(Module().Engine->GatewayClusterID, kSecondGatewayId);
    EXPECT_EQ(ClockChanges(), (std::vector<std::string>{"KW;BUYER7;0;1;T;", "KW;BUYER7;1;2;T;"}));
    Space(false);
}

// A widget that records the keys that reach it.
class KeyProbe : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<std::string> keys;

protected:
    void keyPressEvent(QKeyEvent* Event) override { keys.push_back("down " + std::to_string(Event->key())); }
    void keyReleaseEvent(QKeyEvent* Event) override { keys.push_back("up " + std::to_string(Event->key())); }
};

// Shift and the release of Alt never reach a widget, nor the space bar while it is blocked; the
// window's own delivery, where the engine takes the buy key, is never swallowed.
TEST_F(MainWindowTest, TheKeyFilterKeepsSomeKeysFromTheWidgetsOnly)
{
    Made();
    auto* probe = new KeyProbe(&Main());
    struct Case {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool spaceBlocked;
        bool reaches;
    };
    const Case cases[] = {
        {QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, false, false},
        {QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, false, false},
        {QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier, false, false},
        {QEvent::KeyRelease, Qt::Key_Space, Qt::AltModifier, false, true},
        {QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, true, false},
        {QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, false, true},
        {QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key));
        program->Logic->SpaceBlocked = c.spaceBlocked;
        probe->keys.clear();
        QKeyEvent key(c.type, c.key, c.modifiers);
        QCoreApplication::sendEvent(probe, &key);
        EXPECT_EQ(probe->keys.size(), c.reaches ? 1u : 0u);
    }
    program->Logic->SpaceBlocked = false;
}

// Boxes that close the main window while they are up, as a user may.
class ClosingBoxes : public RecordingMessageBoxes {
public:
    explicit ClosingBoxes(QWidget& Window) : window_(Window) {}
    platform::MessageReply Show(const std::string& text, const std::string& caption, platform::MessageButtons buttons,
                                platform::MessageIcon icon) override
    {
        window_.close();
        return RecordingMessageBoxes::Show(text, caption, buttons, icon);
    }

private:
    QWidget& window_;
};

// The forced log-off shows its box inside the server link's handler; the window closed meanwhile
// frees nothing, and the handler's log-out runs to its end.
TEST_F(MainWindowTest, ClosingWhileAHandlerShowsABoxFreesNothingInUse)
{
    Made();
    LogInToClock();
    ClosingBoxes closing(Main());

    SendAndWait(server, "LO;BUYER7;", [&] { return !closing.shown.empty() && !Module().LoggedIn; });

    EXPECT_EQ(closing.Texts(),
              (std::vector<std::string>{"You are being disconnected by HLVD please try again later."}));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(Main().isVisible());
    EXPECT_EQ(Module().QLX2Ovu1->NetworkInfo().Count(), 0);
    ProcessEventsUntil([] { return false; }, 50);
}

// The raw-data window shows what the links carry, the login's password masked.
TEST_F(MainWindowTest, TheRawDataWindowShowsTheLinksWithoutThePassword)
{
    Made();
    Main().DEBUG1->trigger();
    ASSERT_NE(Main().DebugMemo, nullptr);
    EXPECT_TRUE(Main().DebugWindow->isVisible());
    LogInToClock();

    const QString shown = Main().DebugMemo->toPlainText();
    EXPECT_TRUE(shown.contains(" RAWDATA:Addr:")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(" Port:"));
    EXPECT_FALSE(shown.contains(QString::fromStdString(kPassword))) << shown.toStdString();

    Main().DEBUG1->trigger();
    EXPECT_FALSE(Main().DebugWindow->isVisible());
    const int lines = Main().DebugMemo->blockCount();
    SendAndWait(server, "PAM;1;Pause;", [&] { return Display().Values().Message == "Pause"; });
    EXPECT_EQ(Main().DebugMemo->blockCount(), lines);
}

} // namespace
} // namespace clienttest
