#include "SigningKey.h"
#include "UpdateFolder.h"

#include "client/UnUpgradeApplication.h"
#include "client/UpdateSwap.h"

#include "support/ProcessEvents.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TestHttpServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace clienttest {
namespace {

class DownloadUpdateTest : public ::testing::Test {
protected:
    // The marker of the new program followed by 100000 letters, long enough for the server to stop
    // in the middle of it.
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
                [this](int64_t count) { lastCount = count; },
                [this] { events.push_back("end"); }};
    }
    void ServeSigned(const QByteArray& path)
    {
        server->Set(path, TestHttpServer::Ok(body));
        server->Set(path + ".sig", TestHttpServer::Ok(key.Sign(body)));
    }
    // Lets the started swap run to its end, so that nothing works in the folder once it goes.
    bool FinishSwap()
    {
        running.End();
        return ProcessEventsUntil([this] {
            return !folder.Exists("rename.sh") && client::TUpdateLock(folder.Folder()).Held();
        });
    }
    bool Download(const QString& url) { return client::DownloadUpdate("", url.toStdString(), Progress(), Options()); }

    SigningKey key;
    std::unique_ptr<TestHttpServer> server = std::make_unique<TestHttpServer>();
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
    ASSERT_EQ(server->requests.size(), 2u);
    EXPECT_EQ(server->requests[1].path, "/v2/Client.exe.sig");
    for (const TestHttpServer::Request& request : server->requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.headers["user-agent"], "Mozilla/3.0 (compatible; Indy Library)");
        EXPECT_EQ(request.headers["accept"], "text/html, */*");
        EXPECT_EQ(request.headers["content-type"], "text/html");
    }
    EXPECT_EQ(folder.Read("tmp.exe"), body);

    ASSERT_TRUE(FinishSwap());
    EXPECT_EQ(folder.Read("Client.exe"), body);
    EXPECT_EQ(folder.Read("Client.exe.OLD"), UpdateFolder::kOldProgram);
}

TEST_F(DownloadUpdateTest, ARedirectOnTheSameServerIsFollowed)
{
    ServeSigned("/v2/Client.exe");
    server->Set("/new", TestHttpServer::Redirect("/v2/Client.exe"));
    server->Set("/new.sig", TestHttpServer::Redirect(server->Url("/v2/Client.exe.sig")));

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
    };
    const auto signedBy = [this](const QByteArray& signature) {
        server->Set("/Client.exe", TestHttpServer::Ok(body));
        server->Set("/Client.exe.sig", TestHttpServer::Ok(signature));
    };
    const Case cases[] = {
        {"missing file", [] {}, "/Client.exe", "erreur HTTP 404"},
        {"unsigned", [this] { server->Set("/Client.exe", TestHttpServer::Ok(body)); }, "/Client.exe", "signature manque"},
        {"signature of another file", [&] { signedBy(key.Sign("another program")); }, "/Client.exe",
         "signature n'est pas valable"},
        {"signed by another key", [&] { signedBy(SigningKey().Sign(body)); }, "/Client.exe",
         "signature n'est pas valable"},
        {"signature cut short", [&] { signedBy(key.Sign(body).left(63)); }, "/Client.exe",
         "signature n'est pas valable"},
        {"server stops in the middle",
         [this] {
             server->Set("/Client.exe", TestHttpServer::Cut(body, 40000));
             server->Set("/Client.exe.sig", TestHttpServer::Ok(key.Sign(body)));
         },
         "/Client.exe", "incomplet"},
        {"no size announced",
         [this] {
             server->Set("/Client.exe", TestHttpServer::Unannounced(body));
             server->Set("/Client.exe.sig", TestHttpServer::Ok(key.Sign(body)));
         },
         "/Client.exe", "incomplet"},
        {"size above the limit",
         [this] {
             TestHttpServer::Answer huge = TestHttpServer::Unannounced(body);
             huge.headers = {"Content-Length: 600000000"};
             server->Set("/Client.exe", huge);
         },
         "/Client.exe", "trop grand"},
        {"redirect to another host",
         [this] {
             ServeSigned("/v2/Client.exe");
             server->Set("/Client.exe", TestHttpServer::Redirect(QString("http://localhost:%1/v2/Client.exe").arg(server->Port())));
         },
         "/Client.exe", "renvoie vers un autre serveur"},
        {"not a web address", [] {}, "file:///etc/passwd", "adresse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server = std::make_unique<TestHttpServer>();
        c.serve();
        boxes.shown.clear();
        ended = 0;

        EXPECT_FALSE(Download(c.url.startsWith("/") ? server->Url(c.url) : c.url));

        EXPECT_EQ(ended, 0);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].text.find(c.problem), std::string::npos) << boxes.shown[0].text;
        EXPECT_EQ(boxes.shown[0].icon, platform::MessageIcon::Warning);
        EXPECT_FALSE(folder.Exists("tmp.exe"));
        EXPECT_FALSE(folder.Exists("rename.sh"));
        EXPECT_EQ(folder.Read("Client.exe"), UpdateFolder::kOldProgram);
    }
}

TEST_F(DownloadUpdateTest, AServerThatStallsEndsTheDownloadAfterTheTransferTimeout)
{
    server->Set("/Client.exe", TestHttpServer::Stalled(body, 1000));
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
    // Options() reads the key at each download, so this change takes effect. The file itself is
    // signed properly, which leaves the setting as the reason for the refusal.
    key.publicHex = "not a key";
    EXPECT_FALSE(Download(server->Url("/Client.exe")));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("publique"), std::string::npos);
    EXPECT_FALSE(folder.Exists("tmp.exe"));
}

TEST_F(DownloadUpdateTest, AFolderThatTakesNoFileRefusesTheUpdateAndSaysSo)
{
    ServeSigned("/Client.exe");
    client::TUpdateOptions options = Options();
    options.ProgramPath = folder.Path("gone/Client.exe");
    EXPECT_FALSE(client::DownloadUpdate("", server->Url("/Client.exe").toStdString(), Progress(), options));
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(server->requests.empty());
    EXPECT_EQ(ended, 0);
}

TEST_F(DownloadUpdateTest, TheSignatureComesFromTheWholeAddressWithSigAppended)
{
    server->Set("/get?file=Client.exe", TestHttpServer::Ok(body));
    server->Set("/get?file=Client.exe.sig", TestHttpServer::Ok(key.Sign(body)));
    EXPECT_TRUE(Download(server->Url("/get?file=Client.exe")));
    EXPECT_TRUE(FinishSwap());
}

TEST_F(DownloadUpdateTest, ADownloadLeftBehindIsReplacedNotAppendedTo)
{
    folder.Write("tmp.exe", "rest of an update that never ran");
    ServeSigned("/Client.exe");
    EXPECT_TRUE(Download(server->Url("/Client.exe")));
    // Equal to the body alone: the old text is neither kept in front nor left at the end.
    EXPECT_EQ(folder.Read("tmp.exe"), body);
    EXPECT_TRUE(FinishSwap());
}

} // namespace
} // namespace clienttest
