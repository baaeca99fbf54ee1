// The login against the scripted house: each result of the login answer, the failure message,
// what the login message carries, and the failed-login retry of the log-in command.
#include "tests/client/KlokFixture.h"

#include "tests/support/ClosedPort.h"

#include <QPushButton>
#include <QTimer>

namespace clienttest {
namespace {

using KlokLoginTest = KlokFixture;

TEST_F(KlokLoginTest, CreationSettlesTheComponents)
{
    const protocols::TQLX2VaDoRi& component = *module->QLX2Ovu1;
    EXPECT_EQ(component.Protocolstructure(), zmt::TZMTProtocolstructure::psOvuce);
    EXPECT_EQ(component.MessageDelimiter(), ";");
    EXPECT_EQ(component.ApplicationVersion, 2001);
    const zmt::TZMTConnectionInfo& link = *Connection(1);
    EXPECT_EQ(link.Name, "UnicastGeneral");
    EXPECT_EQ(link.ConnectionType, zmt::TZMTConnectiontype::ctTCPClient);
    EXPECT_EQ(link.NetworkPort, 8527);
    EXPECT_EQ(link.NetworkAddress, "127.0.0.1");
    EXPECT_EQ(link.ConnectionTimeout, 5000);
    EXPECT_EQ(module->Engine->GatewayClusterID, "2201GE01");
    EXPECT_EQ(module->Engine->DrukToets(), 32);
    EXPECT_EQ(module->Engine->DenderTijd(), 40);
    EXPECT_EQ(module->Values.Latency, -1);
    EXPECT_EQ(module->Values.StepValue, 100);
    EXPECT_EQ(module->Values.ClockDownSpeed, 30);
    EXPECT_FALSE(module->tmrCheckAlive.Enabled());
    EXPECT_FALSE(module->LoggedIn);
    // The table of the module, in the settings' language, looked up ignoring case.
    EXPECT_EQ(module->Text("@FORCEDlogoff"), "You are being disconnected by HLVD please try again later.");
    EXPECT_EQ(module->Text("@NoSuchKey"), "@nosuchkey");
}

TEST_F(KlokLoginTest, EachLoginResult)
{
    struct Case {
        int result;
        bool loggedIn;
        std::string message, status;
    };
    const Case cases[] = {
        {1, true, "", "Ok"},
        {2, true, "", "Ok"},
        {3, false, "(Buyer already logged in)", "DCI"},
        {4, false, "(Wrong clusterId)", "NCI"},
        {5, false, "(Wrong password)", "NPW"},
        {6, false, "", "---"},
        // Nothing happens: the wait for the answer runs out.
        {0, false, "", "---"},
        {7, false, "", "---"},
        {9, false, "", "---"},
    };
    // The results that change nothing wait for the answer until it is too late.
    session->Waits.AnswerMs = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        server.Script().Set("LI", {LoginAnswer(c.result)});
        boxes.shown.clear();

        EXPECT_EQ(LogIn(), c.loggedIn) << Errors();

        EXPECT_EQ(Screen().GetServerStatus(), c.status);
        EXPECT_EQ(connect->LoginActive, c.loggedIn);
        if (c.loggedIn) {
            EXPECT_TRUE(boxes.shown.empty());
            EXPECT_TRUE(module->tmrCheckAlive.Enabled());
            session->mnuUitloggenClick();
        } else {
            ASSERT_EQ(boxes.Texts(), (std::vector<std::string>{"Login on dorx not succesful." + c.message +
                                                               "\rCheck your connection and try again."}));
            // A refusal logs out: the link is closed and the own ids are gone.
            EXPECT_EQ(module->QLX2Ovu1->NetworkInfo().Count(), 0);
            EXPECT_FALSE(module->tmrCheckAlive.Enabled());
        }
    }
}

TEST_F(KlokLoginTest, TheLoginMessageAndWhatTheAnswerLeaves)
{
    std::vector<std::string> logs;
    const auto logged = [&](zmt::TZMTDataDirection, const std::string&, int32_t, const std::string& Text) {
        logs.push_back(Text);
    };
    module->QLX2Ovu1->OnRawdataLog = logged;
    module->QLX2Ovu1->OnProcesseddataLog = logged;

    ASSERT_TRUE(LogIn()) << Errors();

    // The id goes in upper case; the id typed keeps its case for the buyer data.
    EXPECT_EQ(module->Login.OwnNetworkId, "BUYER7");
    EXPECT_EQ(settings.LoginBuyerNetworkId, "buyer7");
    ASSERT_EQ(server.Messages("LI").size(), 1u);
    EXPECT_EQ(server.Messages("LI")[0], "LI;F;BUYER7;2001;" + kPassword + ";F;F;T;127.0.0.1;");
    EXPECT_EQ(server.Admitted.at(0), "BUYER7");
    EXPECT_EQ(module->Engine->MyBuyerClusterID, "BUYER7");
    EXPECT_EQ(module->Login.DataServerHost, "127.0.0.1");
    EXPECT_EQ(module->Login.DataServerPort, 1234);
    EXPECT_EQ(module->Login.MulticastMask, "255.255.255.0");
    EXPECT_EQ(module->Login.AdminMulticastGroup, "239.1.1.1");
    // The password reaches only the login message: no log of the module shows it.
    ASSERT_FALSE(logs.empty());
    logs.insert(logs.end(), errors.begin(), errors.end());
    for (const std::string& log : logs) EXPECT_EQ(log.find(kPassword), std::string::npos) << log;
}

TEST_F(KlokLoginTest, AServerHostNameIsResolvedBeforeTheServerIsRegistered)
{
    settings.PublicAddress = "localhost";

    ASSERT_TRUE(LogIn()) << Errors();

    EXPECT_EQ(module->Login.ServerAddress, "127.0.0.1");
    EXPECT_EQ(Connection(1)->NetworkAddress, "127.0.0.1");
}

TEST_F(KlokLoginTest, AServerThatNeverConfirmsTheLinkGetsNoLoginMessage)
{
    session->Waits.ConfirmationMs = 50;
    client::TKlokIntervals intervals = module->Intervals();
    intervals.ServerPort = ClosedTcpPort();
    module->SetIntervals(intervals);

    EXPECT_FALSE(LogIn());

    EXPECT_TRUE(server.Messages("LI").empty());
    // The link's own report of the refused connection comes first.
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.Texts().back(), "Login on dorx not succesful.\rCheck your connection and try again.");
}

TEST_F(KlokLoginTest, TheDataServerAddressIsSplitAtItsFirstColon)
{
    const std::pair<std::string, std::pair<std::string, int32_t>> cases[] = {
        {"host:1234", {"host", 1234}}, {"host", {"host", 0}}, {"host:abc", {"host", 0}},
        {"host:", {"host", 0}},        {"a:1:2", {"a", 0}},   {"", {"", 0}},
    };
    for (const auto& [address, expected] : cases) EXPECT_EQ(client::SplitDataServerAddress(address), expected);
}

// A refusal arrives inside the server link's data event: the log-out that it runs closes the link
// at once and frees its socket only after the event.
TEST_F(KlokLoginTest, ARefusalFreesTheLinksSocketOnlyAfterItsEvent)
{
    server.Script().Set("LI", {LoginAnswer(5)});
    std::optional<bool> socketDuringLogOut;
    module->OnLogOut = [&] {
        session->mnuUitloggenClick();
        socketDuringLogOut = Connection(1)->Transport() != nullptr;
    };

    EXPECT_FALSE(LogIn());

    ASSERT_TRUE(socketDuringLogOut.has_value());
    EXPECT_TRUE(*socketDuringLogOut);
    EXPECT_TRUE(ProcessEventsUntil([&] { return Connection(1)->Transport() == nullptr; }));
    // The next login opens a new link.
    server.Script().Set("LI", {LoginAnswer(1)});
    EXPECT_TRUE(LogIn()) << Errors();
}

// The log-in command asks again after every failed login, in a loop that ends.
TEST_F(KlokLoginTest, AFailedLoginAsksAgainUpToTheBound)
{
    server.Script().Set("LI", {LoginAnswer(5)});
    session->MaxAttempts = 3;
    int dialogs = 0;
    QTimer confirm;
    QObject::connect(&confirm, &QTimer::timeout, [&] {
        if (!startup->isVisible() || !startup->cmdStart->isEnabled()) return;
        ++dialogs;
        startup->cmdStart->click();
    });
    confirm.start(5);

    session->mnuInloggenClick();

    EXPECT_EQ(dialogs, 3);
    EXPECT_EQ(server.Messages("LI").size(), 3u);
    EXPECT_EQ(boxes.shown.size(), 3u);
    EXPECT_FALSE(module->LoggedIn);
}

TEST_F(KlokLoginTest, TheDialUpSettingEndsTheCommandWithoutALogin)
{
    settings.UseDialUpConnection = "1";
    QTimer confirm;
    QObject::connect(&confirm, &QTimer::timeout, [&] {
        if (startup->isVisible() && startup->cmdStart->isEnabled()) startup->cmdStart->click();
    });
    confirm.start(5);

    session->mnuInloggenClick();

    EXPECT_TRUE(server.Messages("LI").empty());
    EXPECT_TRUE(server.Admitted.empty());
    EXPECT_FALSE(module->LoggedIn);
}

TEST_F(KlokLoginTest, CancellingTheStartupDialogEndsTheCommand)
{
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (startup->isVisible()) startup->cmdStop->click();
    });
    cancel.start(5);

    session->mnuInloggenClick();

    EXPECT_TRUE(server.Messages("LI").empty());
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
} // namespace clienttest
