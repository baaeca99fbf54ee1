/*
 * Runs TfrmConnect through the real event loop, with the login and the data server set-up replaced
 * by lambdas. Showing the window starts a delay, after which OnLogin runs; if it returns true,
 * OnSetupDataServer follows, and then the window closes. StartupDelay must be set before show():
 * one millisecond lets the login run, one hour holds it off.
 */
#include "client/login/Connect.h"

#include "client/settings/RegInstUnit.h"

#include "platform/RegistryStore.h"
#include "tests/support/ProcessEvents.h"
#include "tests/support/RecordingMessageBoxes.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace clienttest {
namespace {

using namespace std::chrono_literals;
using client::TfrmConnect;
using client::TRegInst;

class ConnectWindowTest : public ::testing::Test {
protected:
    // Must stay declared before settings, whose initializer dereferences it; members are built in
    // declaration order.
    std::unique_ptr<platform::RegistryStore> store = platform::RegistryStore::InMemory();
    TRegInst settings{*store, [] { return std::string("127.0.0.1"); }};
};

TEST_F(ConnectWindowTest, ShownItRunsTheLoginInItsLanguageSetsUpTheDataServerAndCloses)
{
    struct Case {
        bool loggedIn;
        const char* setupError; // what the data server's set-up throws, if anything
        int setups;
        std::vector<std::string> boxes;
    };
    // A refused login skips the set-up, and a set-up that throws ends in a message box. The window
    // closes as Accepted in all three cases.
    const Case cases[] = {
        {true, nullptr, 1, {}},
        {false, nullptr, 0, {}},
        {true, "no list base", 1, {"Fout bij inloggen Asta: no list base"}},
    };
    settings.Language = 2;
    for (const Case& c : cases) {
        RecordingMessageBoxes boxes;
        TfrmConnect window(settings);
        window.StartupDelay = 1ms;
        QString shownDuringLogin;
        int setups = 0;
        window.OnLogin = [&] {
            window.ShowMelding("@msgDorxLogin");
            // Captured during the login, because the window is hidden again by the time the checks
            // run.
            shownDuringLogin = window.lblMelding->isVisible() ? window.lblMelding->text() : QString();
            return c.loggedIn;
        };
        window.OnSetupDataServer = [&] {
            ++setups;
            if (c.setupError) throw std::runtime_error(c.setupError);
        };

        EXPECT_FALSE(window.lblMelding->isVisible());
        window.show();
        EXPECT_EQ(window.lblMelding->text(), "Please wait, loging on ...");
        ASSERT_TRUE(ProcessEventsUntil([&] { return !window.isVisible(); }));
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_EQ(shownDuringLogin, "Connecting to Dorx....");
        EXPECT_EQ(setups, c.setups);
        EXPECT_EQ(boxes.Texts(), c.boxes);
    }
}

TEST_F(ConnectWindowTest, HidingStopsBothTimersAndAWindowFreedByItsLoginIsLeftAlone)
{
    TfrmConnect window(settings);
    window.StartupDelay = 1h;
    window.show();
    // Started by hand, so that hide() has two running timers to stop.
    window.tmrTimeout->start();
    ASSERT_TRUE(window.tmStartup->isActive());
    window.hide();
    EXPECT_FALSE(window.tmStartup->isActive());
    EXPECT_FALSE(window.tmrTimeout->isActive());
    EXPECT_FALSE(window.LoginActive);
    EXPECT_FALSE(window.Refused);

    auto* freed = new TfrmConnect(settings);
    freed->StartupDelay = 1ms;
    bool setUp = false;
    freed->OnLogin = [&] {
        // Destroys the window inside its own login handler. Although the login then returns true,
        // the set-up must not run. The QPointer turns null at this moment, whereas the raw pointer
        // would dangle.
        delete freed;
        return true;
    };
    freed->OnSetupDataServer = [&] { setUp = true; };
    QPointer<TfrmConnect> watch(freed);
    freed->show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return watch.isNull(); }));
    EXPECT_FALSE(setUp);
}

} // namespace
} // namespace clienttest
