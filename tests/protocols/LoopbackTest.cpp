// Two components exchanging real frames over a TCP link on 127.0.0.1: the buyer's login goes to a
// component that plays the server, and the typed answer comes back; no log shows a secret.
#include "messaging/ZMTTransport.h"
#include "platform/RegistryStore.h"
#include "protocols/Qlx2VaDoRi.h"
#include "tests/support/ProcessEvents.h"

#include <gtest/gtest.h>

using namespace protocols;
using namespace zmt;

namespace {

// Runs two TQLX2VaDoRi components in one process, joined by a real socket. The fixture opens the
// listening side first, because the buyer needs its port, and gathers the log text of both sides
// in one list. The test then sends a login; the server's handler records it and answers from
// within the event, and the buyer's handler records that answer. Events are processed until the
// answer is there, and then both records and the logs are checked.
const std::string kLocal = "127.0.0.1";

class LoopbackTest : public ::testing::Test {
protected:
    LoopbackTest()
    {
        for (TQLX2VaDoRi* side : {server.get(), buyer.get()}) {
            side->LeaveWaitMs = 0;
            side->Connections().ConnectionByName("MulticastGeneral")->NetworkPort = 0;
            // One lambda serves three log events on both sides, so a secret logged on sending or
            // on receiving ends up in the same list.
            const auto log = [this](TZMTDataDirection, const std::string&, int32_t, const std::string& text) {
                logs.push_back(text);
            };
            side->OnRawdataLog = log;
            side->OnProcesseddataLog = log;
            side->OnErrorlog = log;
            side->OnUserlevelLog = [this](const std::string&, TZMTDataDirection, const std::string& text) {
                logs.push_back(text);
            };
            side->SetUseUserLevelLogEvent(true);
        }
        // The server listens on 127.0.0.1, on a port of the system's choice, and knows the buyer beforehand.
        TZMTConnectionInfo& listening = *server->Connections().ConnectionByName("UnicastGeneral");
        listening.ConnectionType = TZMTConnectiontype::ctTCPServer;
        listening.NetworkAddress = kLocal;
        listening.NetworkPort = 0;
        server->MasterNetworkId = "DORX01";
        server->AddNetworkId("DORX01", atVEngine);
        server->OpenConnection(listening.ConnectionID());
        // The real port is known only once the connection is open, so it is read back here in
        // place of the 0; the buyer copies it below.
        listening.NetworkPort = listening.Transport()->TcpServer()->LocalPort();
        server->SetApplicationData("DORX01", atInternetBuyer, "BUYER1", kLocal, "", 0, 0);
        server->SetPresence(0, "DORX01", atInternetBuyer, "BUYER1");

        // The buyer logs in as the program does: own id, then the server as its peer.
        TZMTConnectionInfo& link = *buyer->Connections().ConnectionByName("UnicastGeneral");
        link.ConnectionType = TZMTConnectiontype::ctTCPClient;
        link.NetworkAddress = kLocal;
        link.NetworkPort = listening.NetworkPort;
        buyer->MasterNetworkId = "BUYER1";
        buyer->AddNetworkId("BUYER1", atInternetBuyer);
        buyer->SetApplicationData("BUYER1", atVEngine, "DORX01", kLocal, "", 0, 0);
        buyer->SetPresence(0, "BUYER1", atVEngine, "DORX01");
    }

    // Before the components: they still log while they close their links.
    std::vector<std::string> logs;
    // Shared by both components and declared before them, so it is destroyed after them.
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    std::unique_ptr<TQLX2VaDoRi> server = CreateLoaded<TQLX2VaDoRi>(registry.get());
    std::unique_ptr<TQLX2VaDoRi> buyer = CreateLoaded<TQLX2VaDoRi>(registry.get());
};

TEST_F(LoopbackTest, LoginAndAnswerTravelAsTypedMessages)
{
    std::string login;
    server->OnRemoteBuyerLogin = [&](const std::string& sender, const std::string& client, bool IsSlaveClock,
                                     const std::string& ClusterId, int32_t Version, const std::string& PassWord,
                                     bool HasAudio, bool IsForwarded, bool InternetBuyer,
                                     const std::string& IPAddress) {
        // Joins the values so that one comparison covers them all. IsSlaveClock stands straight
        // before ClusterId, so false and BUYER1 read FBUYER1.
        login = sender + "|" + client + "|" + (IsSlaveClock ? "T" : "F") + ClusterId + "|" + std::to_string(Version) +
                "|" + PassWord + "|" + (HasAudio ? "T" : "F") + (IsForwarded ? "T" : "F") +
                (InternetBuyer ? "T" : "F") + "|" + IPAddress;
        server->SendLoginResponseRemoteBuyer(sender, 1, "255.255.255.0", "8002", "239.1.1.1", 2002, 2001, "1.2.3.4",
                                             "10.0.0.1", "http://x/new.exe", "weblogin9", "webpass9", "");
    };
    std::string answer;
    buyer->OnLoginResponseRemoteBuyer =
        [&](const std::string& sender, const std::string& client, int32_t LoginResult, const std::string&,
            const std::string& MultiCastPort, const std::string&, int32_t CurrentVersion, int32_t WorkVersion,
            const std::string&, const std::string&, const std::string& UrlNewVersion, const std::string& WebLogin,
            const std::string& WebPassword, const std::string&) {
            answer = sender + "|" + client + "|" + std::to_string(LoginResult) + "|" + MultiCastPort + "|" +
                     std::to_string(CurrentVersion) + "|" + std::to_string(WorkVersion) + "|" + UrlNewVersion + "|" +
                     WebLogin + "|" + WebPassword;
        };

    // The semicolon in the password is also the character that ends each value on the wire, so the
    // login arrives whole only if it is escaped and restored.
    buyer->SendRemoteBuyerLogin("DORX01", false, "BUYER1", 2001, "pass;word7", false, false, true, "192.168.1.5");
    // A non-empty answer also means that the login handler has run, because that handler sends it.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !answer.empty(); }));
    EXPECT_EQ(login, "BUYER1|DORX01|FBUYER1|2001|pass;word7|FFT|192.168.1.5");
    EXPECT_EQ(answer, "DORX01|BUYER1|1|8002|2002|2001|http://x/new.exe|weblogin9|webpass9");

    // With no lines logged, the loop below would pass without checking a thing.
    ASSERT_FALSE(logs.empty());
    // The password is searched for in two halves, so a line with its escaped form, where other
    // bytes replace the semicolon, is caught as well. The search is case-sensitive: a label such
    // as PassWord does not match pass.
    for (const std::string& line : logs)
        for (const char* secret : {"pass", "word7", "weblogin9", "webpass9"})
            EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in " << line;
}

} // namespace
