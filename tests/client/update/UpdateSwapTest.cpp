/*
 * Runs the shell script that puts a downloaded program in the place of the running one, in a
 * folder of its own and against a real process. Plan() ties these together: the script waits for
 * the pid of running to end, moves the program to its .OLD name, moves tmp.exe into its place and
 * starts it. The lock on the folder and the presence of rename.sh show how far the script has
 * come. A test writes tmp.exe before starting the script and calls running.End() when the swap may
 * go ahead.
 */
#include "tests/client/UpdateFolder.h"

#include "client/update/UnUpgradeApplication.h"
#include "client/update/UpdateSwap.h"

#include "tests/support/ProcessEvents.h"
#include "tests/support/RecordingMessageBoxes.h"
#include "tools/page_server/PageServer.h"

#include <gtest/gtest.h>

namespace clienttest {
namespace {

using client::TSwapPlan;

// Nothing can be escaped inside single quotes in sh, so each quote in the text ends the string,
// adds an escaped quote and starts a new string: it's becomes 'it'\''s'.
QString ShellQuoted(QString text) { return "'" + text.replace("'", "'\\''") + "'"; }

class UpdateSwapTest : public ::testing::Test {
protected:
    TSwapPlan Plan(int waitMs) const
    {
        // The arguments cover a plain word, a blank, a single quote and an empty string, which is
        // lost or split first when quoting goes wrong.
        return {folder.Program(), {"slave=2201KL01", "two words", "it's", ""}, running.Pid(), waitMs, {}};
    }
    // Tries to take the lock itself: failing to hold it means that somebody else does. The probe
    // object is gone at the end of the expression.
    bool ScriptWaits() const { return !client::TUpdateLock(folder.Folder()).Held(); }
    bool WaitUntilScriptEnds() const
    {
        // Both signs are needed, because the script file and the lock need not disappear at the
        // same moment.
        return ProcessEventsUntil([this] { return !folder.Exists("rename.sh") && !ScriptWaits(); });
    }

    UpdateFolder folder;
    RunningProgram running;
};

TEST_F(UpdateSwapTest, TheScriptQuotesEveryPathAndRenamesTheProgramToItsNamePlusOld)
{
    const QString text = client::SwapScriptText(Plan(60000));
    EXPECT_TRUE(text.startsWith("#!/bin/sh\n"));
    EXPECT_TRUE(text.contains("mv -f -- " + ShellQuoted(folder.Program()) + " " +
                              ShellQuoted(folder.Program() + ".OLD") + " "));
    EXPECT_TRUE(text.contains("mv -f -- " + ShellQuoted(folder.Path("tmp.exe")) + " " + ShellQuoted(folder.Program())));
    EXPECT_TRUE(text.contains("kill -0 " + QString::number(running.Pid()) + " "));
    EXPECT_TRUE(
        text.contains(ShellQuoted(folder.Program()) + " 'slave=2201KL01' 'two words' 'it'\\''s' '' </dev/null"));
}

TEST_F(UpdateSwapTest, SwapsOnlyOnceTheProgramHasEndedAndStartsTheNewOneWithTheSameCommandLine)
{
    folder.Write("tmp.exe", UpdateFolder::kNewProgram);
    folder.Write("Client.exe.OLD", "from an earlier update");
    ASSERT_EQ(client::StartSwapScript(Plan(10000)), "");
    ASSERT_TRUE(ProcessEventsUntil([this] { return ScriptWaits(); }));

    // While the program runs, its file stays as it is.
    EXPECT_EQ(folder.Read("Client.exe"), UpdateFolder::kOldProgram);
    EXPECT_EQ(folder.Read("Client.exe.OLD"), "from an earlier update");
    running.End();

    ASSERT_TRUE(ProcessEventsUntil([this] { return folder.Exists("started"); }));
    ASSERT_TRUE(WaitUntilScriptEnds());
    // The new program may still be writing when the file appears. Its last argument is empty, so
    // complete output ends in two newlines, one after it's and one for the empty argument.
    EXPECT_TRUE(ProcessEventsUntil([this] { return folder.Read("started").endsWith("\n\n"); }));
    EXPECT_EQ(folder.Read("started"), "slave=2201KL01\ntwo words\nit's\n\n");
    EXPECT_EQ(folder.Read("Client.exe"), UpdateFolder::kNewProgram);
    EXPECT_EQ(folder.Read("Client.exe.OLD"), UpdateFolder::kOldProgram);
    EXPECT_FALSE(folder.Exists("tmp.exe"));
    EXPECT_FALSE(folder.Exists("update.log"));
}

TEST_F(UpdateSwapTest, GivesUpWithALogLineWhenTheProgramDoesNotEndInTime)
{
    folder.Write("tmp.exe", UpdateFolder::kNewProgram);
    // The process is never ended in this test, so the 300 ms have to run out.
    ASSERT_EQ(client::StartSwapScript(Plan(300)), "");

    ASSERT_TRUE(WaitUntilScriptEnds());
    EXPECT_TRUE(folder.Read("update.log").contains("the program did not end within 300 ms"));
    EXPECT_EQ(folder.Read("Client.exe"), UpdateFolder::kOldProgram);
    EXPECT_FALSE(folder.Exists("Client.exe.OLD"));
    EXPECT_FALSE(folder.Exists("tmp.exe"));
    EXPECT_FALSE(folder.Exists("started"));
}

TEST_F(UpdateSwapTest, ASecondUpdateStartedWhileOneWaitsDoesNothing)
{
    folder.Write("tmp.exe", UpdateFolder::kNewProgram);
    ASSERT_EQ(client::StartSwapScript(Plan(10000)), "");
    ASSERT_TRUE(ProcessEventsUntil([this] { return ScriptWaits(); }));

    // Another download asks nothing of its server and shows nothing.
    tools::PageServer server;
    RecordingMessageBoxes boxes;
    client::TUpdateOptions options;
    options.ProgramPath = folder.Program();
    options.PublicKey = std::string(64, '0');
    EXPECT_FALSE(client::DownloadUpdate("", server.Url("/Client.exe").toStdString(), {}, options));
    // The result is not checked: this only gives an unwanted request 100 ms to arrive.
    ProcessEventsUntil([&] { return !server.Received.empty(); }, 100);
    EXPECT_TRUE(server.Received.empty());
    EXPECT_TRUE(boxes.shown.empty());

    // A second script finds the lock taken and leaves everything to the first.
    ASSERT_EQ(client::StartSwapScript(Plan(200)), "");
    ASSERT_TRUE(ProcessEventsUntil([this] { return folder.Read("update.log").contains("does nothing"); }));
    EXPECT_EQ(folder.Read("Client.exe"), UpdateFolder::kOldProgram);
    EXPECT_EQ(folder.Read("tmp.exe"), UpdateFolder::kNewProgram);

    // The first script still has its tmp.exe and its lock, so ending the process completes the
    // swap as if there had been no second one.
    running.End();
    ASSERT_TRUE(WaitUntilScriptEnds());
    EXPECT_EQ(folder.Read("Client.exe"), UpdateFolder::kNewProgram);
}

} // namespace
} // namespace clienttest
