// The program as a buyer runs it: the main block with its real parts and message loop, the
// start-up dialog answered as a buyer answers it, against the house on the loopback addresses.
#include "tests/client/ProgramFixture.h"

#include "client/login/frm_Startup.h"
#include "client/screen/KlokSchermLogic.h"

#include <QAction>
#include <QPushButton>

namespace clienttest {
namespace {

class ProgramRunTest : public ProgramFixture {};

TEST_F(ProgramRunTest, ABuyerLogsInBuysSwitchesClocksAndCloses)
{
    // Each clock change is answered with the second clock's announcement, which opens its link
    // once that clock is the one shown.
    server.Script().Set("KW", {ClockAnnouncement(2, kSecondGatewayId, "127.0.0.3")});
    QTemporaryDir lockFolder;
    ASSERT_TRUE(lockFolder.isValid());
    client::TRemoteBuyerProgram& run = Program();
    int dialogs = 0;
    const auto scenario = [&] {
        Tune();
        // The buyer types the password and confirms the dialog that the start timer opens.
        QTimer buyer;
        AnswerStartupDialogs(buyer, dialogs);
        EXPECT_TRUE(ProcessEventsUntil([&] { return Module().LoggedIn; })) << Errors();
        EXPECT_TRUE(ClockShown()) << Errors();
        buyer.stop();

        // A lot runs down and the buyer takes it with the space bar.
        SendAndWait(gateway, LotMessage(), [&] { return Display().Values().LotNumber == 4711; });
        SendAndWait(gateway, ClockStatus{}.Text(), [&] { return Module().CycleRunning; });
        EXPECT_TRUE(ProcessEventsUntil([&] { return run.Logic->LastPrice > 0 && run.Logic->LastPrice < 1000; }));
        Space(true);
        EXPECT_TRUE(ProcessEventsUntil([&] {
            const auto presses = gateway.Messages("ODB");
            return std::any_of(presses.begin(), presses.end(), [](const std::string& t) { return Field(t, 4) == "1"; });
        }));
        Space(false);
        SendAndWait(gateway, "ODW;" + kGatewayId + ";KVA;4711;BUYER7;1042;950;1;",
                    [&] { return Display().Values().Buyer == "1042"; });
        ClockStatus stopped;
        stopped.mode = 1;
        SendAndWait(gateway, stopped.Text(), [&] { return !Module().CycleRunning; });

        // The second clock, through its command.
        Choose(*Main().mnuKlok[2]);
        EXPECT_TRUE(ProcessEventsUntil([&] { return !gateway2.Admitted.empty(); })) << Errors();
        EXPECT_EQ(Screen().GetClockId(), 2);

        // The keep-alive is answered.
        EXPECT_TRUE(ProcessEventsUntil([&] { return Module().CheckAliveState == 2; }));
        EXPECT_TRUE(Module().LoggedIn);

        // A second copy is refused while this one runs.
        {
            RecordingMessageBoxes secondCopy;
            client::SingleInstanceGuard guard(lockFolder.path());
            EXPECT_FALSE(guard.Take());
            EXPECT_EQ(secondCopy.Texts(), (std::vector<std::string>{client::SingleInstanceGuard::AlreadyRunningText}));
        }

        Choose(*Main().mnuUitloggen);
        EXPECT_FALSE(Module().LoggedIn);
        EXPECT_TRUE(ProcessEventsUntil([&] { return !server.Messages("LU").empty(); }));
        Choose(*Main().mnuSluiten);
        EXPECT_FALSE(Main().isVisible());
        return ended;
    };

    const int code =
        client::RunMainBlock(run.Parts(), run.MessageLoop(scenario), {lockFolder.path(), QSize(1280, 1024)});

    EXPECT_EQ(code, 1);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(run.MainWindow, nullptr);
    EXPECT_EQ(server.Messages("LU"), (std::vector<std::string>{"LU;BUYER7;T;2;"}));
    EXPECT_EQ(ClockChanges(), (std::vector<std::string>{"KW;BUYER7;0;1;T;", "KW;BUYER7;1;2;T;"}));
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

} // namespace
} // namespace clienttest
