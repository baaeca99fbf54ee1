// The update offers of the login answer, against a local web server with a signed and an
// unsigned program file: a newer work version updates without asking, a newer current version
// asks first; only a signed file is swapped in and ends the program.
#include "tests/client/KlokFixture.h"
#include "tests/client/SigningKey.h"
#include "tests/client/UpdateFolder.h"

#include "client/update/UpdateSwap.h"

#include "tools/page_server/PageServer.h"

namespace clienttest {
namespace {

using platform::MessageReply;

const std::string kForced =
    "There's a new version available and will be downloaded please Choose 'open'  when prompted.";
const std::string kOffered = "There's a new version, do you want to update?";

class KlokUpdateTest : public KlokFixture {
protected:
    KlokUpdateTest()
    {
        web.Serve("/signed.exe", tools::ServedPage{.Body = body});
        web.Serve("/signed.exe.sig", tools::ServedPage{.Body = key.Sign(body)});
        web.Serve("/unsigned.exe", tools::ServedPage{.Body = body});
        module->UpdateOptions = [this] {
            client::TUpdateOptions options;
            options.ProgramPath = folder.Program();
            options.ProcessId = running->Pid();
            options.PublicKey = key.publicHex;
            options.SwapWaitMs = 10000;
            return options;
        };
        // An update that is not taken leaves the login to run out.
        session->Waits.AnswerMs = 300;
    }
    ~KlokUpdateTest() override { FinishSwap(); }

    // Ends the running program and lets a started swap run to its end.
    bool FinishSwap()
    {
        running->End();
        return ProcessEventsUntil(
            [this] { return !folder.Exists("rename.sh") && client::TUpdateLock(folder.Folder()).Held(); });
    }

    const QByteArray body = QByteArray(5000, 'n').prepend(UpdateFolder::kNewProgram);
    SigningKey key;
    tools::PageServer web;
    UpdateFolder folder;
    std::optional<RunningProgram> running{std::in_place};
};

TEST_F(KlokUpdateTest, UpdateOffers)
{
    struct Case {
        const char* name;
        int current, work;
        const char* file;
        std::vector<MessageReply> replies;
        // The question or notice, whether the program ended and the login went on, and the boxes:
        // the notice, the refused download's reason, the failed login (the test's end of the
        // program ends nothing).
        std::string notice;
        bool ended, loggedIn;
        std::size_t boxes;
    };
    const Case cases[] = {
        {"newer work version, signed", 2002, 2002, "/signed.exe", {}, kForced, true, false, 2},
        {"newer work version, unsigned", 2002, 2002, "/unsigned.exe", {}, kForced, false, false, 3},
        {"newer current version, no", 2002, 2001, "/signed.exe", {MessageReply::No}, kOffered, false, true, 1},
        {"newer current version, yes", 2002, 2001, "/signed.exe", {MessageReply::Yes}, kOffered, true, false, 2},
        {"newer current version, yes, unsigned",
         2002,
         2001,
         "/unsigned.exe",
         {MessageReply::Yes},
         kOffered,
         false,
         true,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Script().Set("LI", {LoginAnswer(1, c.current, c.work, web.Url(c.file).toStdString())});
        boxes.shown.clear();
        boxes.replies.assign(c.replies.begin(), c.replies.end());
        ended = 0;
        web.Received.clear();

        EXPECT_EQ(LogIn(), c.loggedIn) << Errors();

        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown[0].text, c.notice);
        // The question's buttons carry the module's texts in the buyer's language.
        if (c.notice == kOffered) {
            EXPECT_EQ(boxes.shown[0].captions.yes + "/" + boxes.shown[0].captions.no, "Yes/No");
        }
        EXPECT_EQ(boxes.shown.size(), c.boxes) << boxes.Texts().back();
        EXPECT_EQ(ended, c.ended ? 1 : 0);
        const bool asked = c.replies.empty() || c.replies[0] == MessageReply::Yes;
        EXPECT_EQ(web.Received.empty(), !asked);
        if (module->LoggedIn) session->mnuUitloggenClick();
        if (c.ended) {
            EXPECT_EQ(folder.Read("tmp.exe"), body);
            ASSERT_TRUE(FinishSwap());
            EXPECT_EQ(folder.Read("Client.exe"), body);
            folder.Write("Client.exe", UpdateFolder::kOldProgram);
            running.emplace();
        }
    }
}

TEST_F(KlokUpdateTest, TheSameVersionAsksNothing)
{
    server.Script().Set("LI", {LoginAnswer(1, 2001, 2000, web.Url("/signed.exe").toStdString())});

    EXPECT_TRUE(LogIn()) << Errors();

    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(web.Received.empty());
}

} // namespace
} // namespace clienttest
