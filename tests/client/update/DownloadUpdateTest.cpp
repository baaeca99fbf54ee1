#include "tests/client/SigningKey.h"
#include "tests/client/UpdateFolder.h"

#include "client/AppVersionConfig.h"
#include "client/update/UnUpgradeApplication.h"
#include "client/update/UpdateSignature.h"
#include "client/update/UpdateSwap.h"

#include "tests/support/ProcessEvents.h"
#include "tests/support/RecordingMessageBoxes.h"
#include "tools/page_server/PageServer.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace clienttest {
namespace {

using tools::ServedPage;

class DownloadUpdateTest : public ::testing::Test {
protected:
    const QByteArray body = QByteArray(100000, 'n').prepend(UpdateFolder::kNewProgram);

    client::TUpdateOptions Options()
    {
        client::TUpdateOptions options;
        options.ProgramPath = folder.Program();
        options.Arguments = {"debug"};
        options.ProcessId = running.Pid();
        options.PublicKey = key.publicHex;
        options.SwapWaitMs = 10000;
        options.EndProgram = [this] { ++ended; };
        return options;
    }
    client::TGetProgress Progress()
    {
        return {[this](int64_t size) { events.push_back("begin " + std::to_string(size)); },
                [this](int64_t count) { lastCount = count; }, [this] { events.push_back("end"); }};
    }
    void ServeSigned(const QByteArray& path)
    {
        server->Serve(path, ServedPage{.Body = body});
        server->Serve(path + ".sig", ServedPage{.Body = key.Sign(body)});
    }
    // Lets the started swap run to its end, so that nothing works in the folder once it goes.
    bool FinishSwap()
    {
        running.End();
        return ProcessEventsUntil(
            [this] { return !folder.Exists("rename.sh") && client::TUpdateLock(folder.Folder()).Held(); });
    }
    bool Download(const QString& url) { return client::DownloadUpdate("", url.toStdString(), Progress(), Options()); }

    SigningKey key;
    std::unique_ptr<tools::PageServer> server = std::make_unique<tools::PageServer>();
    UpdateFolder folder;
    RunningProgram running;
    RecordingMessageBoxes boxes;
    int ended = 0;
    std::vector<std::string> events;
    int64_t lastCount = 0;
};

TEST_F(DownloadUpdateTest, ASignedWholeDownloadIsSwappedInOnceTheProgramEnds)
{
    ServeSigned("/v2/Client.exe");

    ASSERT_TRUE(Download(server->Url("/v2/Client.exe")));

    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(events, (std::vector<std::string>{"begin " + std::to_string(body.size()), "end"}));
    EXPECT_EQ(lastCount, body.size());
    ASSERT_EQ(server->Received.size(), 2u);
    EXPECT_EQ(server->Received[1].Target, "/v2/Client.exe.sig");
    for (const tools::ServedRequest& request : server->Received) {
        EXPECT_EQ(request.Method, "GET");
        EXPECT_EQ(request.Headers["user-agent"], "Mozilla/3.0 (compatible; Indy Library)");
        EXPECT_EQ(request.Headers["accept"], "text/html, */*");
        EXPECT_EQ(request.Headers["content-type"], "text/html");
    }
    EXPECT_EQ(folder.Read("tmp.exe"), body);

    ASSERT_TRUE(FinishSwap());
    EXPECT_EQ(folder.Read("Client.exe"), body);
    EXPECT_EQ(folder.Read("Client.exe.OLD"), UpdateFolder::kOldProgram);
}

TEST_F(DownloadUpdateTest, ARedirectOnTheSameServerIsFollowed)
{
    ServeSigned("/v2/Client.exe");
    server->Serve("/new", ServedPage::Redirect("/v2/Client.exe"));
    server->Serve("/new.sig", ServedPage::Redirect(server->Url("/v2/Client.exe.sig")));

    EXPECT_TRUE(Download(server->Url("/new")));
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(folder.Read("tmp.exe"), body);
    EXPECT_TRUE(FinishSwap());
}

TEST_F(DownloadUpdateTest, AnythingButASignedWholeDownloadKeepsTheProgramAndSaysWhy)
{
    struct Case {
        const char* name;
        std::function<void()> serve;
        QString url;
        const char* problem;
        // What the buyer may be told instead, where the HTTP layer decides which it sees.
        const char* orProblem = nullptr;
    };
    const auto signedBy = [this](const QByteArray& signature) {
        server->Serve("/Client.exe", ServedPage{.Body = body});
        server->Serve("/Client.exe.sig", ServedPage{.Body = signature});
    };
    const Case cases[] = {
        {"missing file", [] {}, "/Client.exe", "erreur HTTP 404"},
        {"unsigned", [this] { server->Serve("/Client.exe", ServedPage{.Body = body}); }, "/Client.exe",
         "signature manque"},
        {"signature of another file", [&] { signedBy(key.Sign("another program")); }, "/Client.exe",
         "signature n'est pas valable"},
        {"signed by another key", [&] { signedBy(SigningKey().Sign(body)); }, "/Client.exe",
         "signature n'est pas valable"},
        {"signature cut short", [&] { signedBy(key.Sign(body).left(63)); }, "/Client.exe",
         "signature n'est pas valable"},
        {"server stops in the middle",
         [this] {
             server->Serve("/Client.exe", ServedPage{.Body = body, .CutAfter = 40000});
             server->Serve("/Client.exe.sig", ServedPage{.Body = key.Sign(body)});
         },
         "/Client.exe", "incomplet"},
        {"chunks cut short",
         [this] {
             server->Serve("/Client.exe", ServedPage{.Body = body, .Chunked = true, .CutAfter = 40000});
             server->Serve("/Client.exe.sig", ServedPage{.Body = key.Sign(body)});
         },
         // Qt 6.4 at times takes the link's close inside a chunk for the body's end: the cut body
         // then fails its signature.
         "/Client.exe", "incomplet", "signature n'est pas valable"},
        {"size above the limit",
         [this] {
             server->Serve(
                 "/Client.exe",
                 ServedPage{.Body = body, .Headers = {{"Content-Length", "600000000"}}, .AnnounceLength = false});
         },
         "/Client.exe", "trop grand"},
        {"redirect to another host",
         [this] {
             ServeSigned("/v2/Client.exe");
             const QString elsewhere = QString("http://localhost:%1/v2/Client.exe").arg(server->Port());
             server->Serve("/Client.exe", ServedPage::Redirect(elsewhere));
         },
         "/Client.exe", "renvoie vers un autre serveur"},
        {"not a web address", [] {}, "file:///etc/passwd", "adresse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server = std::make_unique<tools::PageServer>();
        c.serve();
        boxes.shown.clear();
        ended = 0;

        EXPECT_FALSE(Download(c.url.startsWith("/") ? server->Url(c.url) : c.url));

        EXPECT_EQ(ended, 0);
        ASSERT_EQ(boxes.shown.size(), 1u);
        const std::string& text = boxes.shown[0].text;
        EXPECT_TRUE(text.find(c.problem) != std::string::npos ||
                    (c.orProblem != nullptr && text.find(c.orProblem) != std::string::npos))
            << text;
        EXPECT_EQ(boxes.shown[0].icon, platform::MessageIcon::Warning);
        EXPECT_FALSE(folder.Exists("tmp.exe"));
        EXPECT_FALSE(folder.Exists("rename.sh"));
        EXPECT_EQ(folder.Read("Client.exe"), UpdateFolder::kOldProgram);
    }
}

TEST_F(DownloadUpdateTest, ADownloadWithoutASizeIsTakenUpToTheBound)
{
    const qsizetype size = body.size();
    struct Case {
        const char* name;
        ServedPage page;
        int64_t bound;
        // Empty when the download is taken.
        const char* problem;
    };
    const Case cases[] = {
        {"ending with the link", ServedPage{.Body = body, .AnnounceLength = false}, size, ""},
        {"in chunks", ServedPage{.Body = body, .Chunked = true}, size, ""},
        {"ending with the link, too long", ServedPage{.Body = body, .AnnounceLength = false}, size - 1, "trop grand"},
        {"in chunks, too long", ServedPage{.Body = body, .Chunked = true}, size - 1, "trop grand"},
        {"link ending early", ServedPage{.Body = body, .AnnounceLength = false, .CutAfter = 40000}, size,
         "signature n'est pas valable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateFolder scene;
        RunningProgram program;
        server->Serve("/Client.exe", c.page);
        server->Serve("/Client.exe.sig", ServedPage{.Body = key.Sign(body)});
        boxes.shown.clear();
        client::TUpdateOptions options = Options();
        options.ProgramPath = scene.Program();
        options.ProcessId = program.Pid();
        options.MaxProgramBytes = c.bound;

        const bool taken = client::DownloadUpdate("", server->Url("/Client.exe").toStdString(), Progress(), options);

        EXPECT_EQ(taken, *c.problem == '\0');
        if (!taken) {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_NE(boxes.shown[0].text.find(c.problem), std::string::npos) << boxes.shown[0].text;
            EXPECT_FALSE(scene.Exists("tmp.exe"));
            continue;
        }
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
        EXPECT_EQ(scene.Read("tmp.exe"), body);
        program.End();
        EXPECT_TRUE(ProcessEventsUntil(
            [&] { return !scene.Exists("rename.sh") && client::TUpdateLock(scene.Folder()).Held(); }));
        EXPECT_EQ(scene.Read("Client.exe"), body);
    }
}

TEST_F(DownloadUpdateTest, AServerThatStallsEndsTheDownloadAfterTheTransferTimeout)
{
    server->Serve("/Client.exe", ServedPage{.Body = body, .CutAfter = 1000, .Stall = true});
    client::TUpdateOptions options = Options();
    options.TransferTimeoutMs = 300;
    EXPECT_FALSE(client::DownloadUpdate("", server->Url("/Client.exe").toStdString(), Progress(), options));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(folder.Exists("tmp.exe"));
    EXPECT_EQ(events.back(), "end"); // the progress window closes before the box
}

TEST_F(DownloadUpdateTest, ABadKeyInTheSettingsRefusesEveryUpdate)
{
    ServeSigned("/Client.exe");
    key.publicHex = "not a key";
    EXPECT_FALSE(Download(server->Url("/Client.exe")));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("publique"), std::string::npos);
    EXPECT_FALSE(folder.Exists("tmp.exe"));
}

TEST_F(DownloadUpdateTest, TheBuildsDefaultKeyTakesNoUpdateAndSaysSo)
{
    // Whatever is offered as a signature: one of a real key, and forgeries for a key of small
    // order (a small-order point R and S = 0, which such a key lets pass for some messages).
    const auto forgery = [](const QByteArray& r) { return r + QByteArray(32, '\0'); };
    const QByteArray zero(32, '\0');
    QByteArray one = zero, minusOne(32, '\xff'), zeroNegated = zero;
    one[0] = 1;
    minusOne[0] = '\xec';
    minusOne[31] = '\x7f';
    zeroNegated[31] = '\x80';
    const QByteArray signatures[] = {
        SigningKey().Sign(body), QByteArray(64, '\0'), forgery(one),
        forgery(minusOne),       forgery(zeroNegated), QByteArray(64, '\x5a'),
    };
    for (const QByteArray& signature : signatures)
        for (const QByteArray& content : {body, QByteArray("a"), QByteArray("b"), QByteArray("c"), QByteArray()})
            EXPECT_NE(client::CheckUpdateSignature(content, signature, client::kDefaultUpdatePublicKey),
                      client::TSignatureCheck::Valid);

    // The program asks no server and tells the buyer why.
    ServeSigned("/Client.exe");
    client::TUpdateOptions options = Options();
    options.PublicKey = client::kDefaultUpdatePublicKey;
    EXPECT_FALSE(client::DownloadUpdate("", server->Url("/Client.exe").toStdString(), Progress(), options));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("aucune cl"), std::string::npos) << boxes.shown[0].text;
    EXPECT_NE(boxes.shown[0].text.find("UPDATE_PUBLIC_KEY"), std::string::npos);
    EXPECT_EQ(boxes.shown[0].icon, platform::MessageIcon::Warning);
    EXPECT_TRUE(server->Received.empty());
    EXPECT_FALSE(folder.Exists("tmp.exe"));
    EXPECT_EQ(ended, 0);
}

TEST_F(DownloadUpdateTest, AFolderThatTakesNoFileRefusesTheUpdateAndSaysSo)
{
    ServeSigned("/Client.exe");
    client::TUpdateOptions options = Options();
    options.ProgramPath = folder.Path("gone/Client.exe");
    EXPECT_FALSE(client::DownloadUpdate("", server->Url("/Client.exe").toStdString(), Progress(), options));
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(server->Received.empty());
    EXPECT_EQ(ended, 0);
}

TEST_F(DownloadUpdateTest, ALinkPlantedUnderAFileOfTheUpdateIsRefusedAndNotFollowed)
{
    ServeSigned("/Client.exe");
    QTemporaryDir elsewhere;
    for (const char* name : {"update.lock", "update.log", "rename.sh"}) {
        // A link to a file that exists, and one to a file that does not yet.
        for (const char* target : {"kept", "absent"}) {
            SCOPED_TRACE(std::string(name) + " -> " + target);
            UpdateFolder scene;
            QFile kept(elsewhere.filePath("kept"));
            ASSERT_TRUE(kept.open(QIODevice::WriteOnly | QIODevice::Truncate));
            kept.write("someone else's file");
            kept.close();
            ASSERT_TRUE(QFile::link(elsewhere.filePath(target), scene.Path(name)));
            boxes.shown.clear();
            client::TUpdateOptions options = Options();
            options.ProgramPath = scene.Program();

            EXPECT_FALSE(client::DownloadUpdate("", server->Url("/Client.exe").toStdString(), Progress(), options));

            EXPECT_EQ(ended, 0);
            EXPECT_EQ(boxes.shown.size(), 1u);
            for (const auto& box : boxes.shown)
                EXPECT_NE(box.text.find(std::string(name) + " du dossier du programme est un lien symbolique"),
                          std::string::npos)
                    << box.text;
            QFile readBack(elsewhere.filePath("kept"));
            ASSERT_TRUE(readBack.open(QIODevice::ReadOnly));
            EXPECT_EQ(readBack.readAll(), "someone else's file");
            EXPECT_FALSE(QFile::exists(elsewhere.filePath("absent")));
            EXPECT_TRUE(QFileInfo(scene.Path(name)).isSymLink());
            EXPECT_EQ(scene.Read("Client.exe"), UpdateFolder::kOldProgram);
            EXPECT_FALSE(scene.Exists("tmp.exe"));
        }
    }
}

TEST_F(DownloadUpdateTest, TheSignatureComesFromTheWholeAddressWithSigAppended)
{
    server->Serve("/get?file=Client.exe", ServedPage{.Body = body});
    server->Serve("/get?file=Client.exe.sig", ServedPage{.Body = key.Sign(body)});
    EXPECT_TRUE(Download(server->Url("/get?file=Client.exe")));
    EXPECT_TRUE(FinishSwap());
}

TEST_F(DownloadUpdateTest, ADownloadLeftBehindIsReplacedNotAppendedTo)
{
    folder.Write("tmp.exe", "rest of an update that never ran");
    ServeSigned("/Client.exe");
    EXPECT_TRUE(Download(server->Url("/Client.exe")));
    EXPECT_EQ(folder.Read("tmp.exe"), body);
    EXPECT_TRUE(FinishSwap());
}

} // namespace
} // namespace clienttest
