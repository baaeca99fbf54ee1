// The remote buyer's links against the auction peer: the server link answers the login as its
// script says, the gateway link answers the line check; the peer's log shows no secret.
#include "messaging/ZMTTransport.h"
#include "platform/RegistryStore.h"
#include "protocols/Qlx2VaDoRi.h"
#include "tests/support/ProcessEvents.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

using namespace protocols;
using namespace zmt;

namespace {

// Used twice in LogIn: as the address the server link connects to, and as the address registered
// for DORX01. The two have to agree, because the buyer knows a peer by its address.
const std::string kServerAddress = "127.0.0.1";
// A second loopback address: the buyer tells its two peers apart by address, as in the field.
const std::string kGatewayAddress = "127.0.0.2";

class AuctionPeerTest : public ::testing::Test {
protected:
    AuctionPeerTest()
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the peer is started with its path. The two LI lines give one login two
        // answers. In the last line $sender stands for the asking side: the test expects BUYER1 in
        // its place.
        std::ofstream(Path("peer.script"))
            << "# the login answer, then the one clock the buyer may follow\n"
            << "on LI send LA;1;mask;8002;group;2002;2001;1.2.3.4;10.0.0.1;http://x/new.exe;web7;pw7;;\n"
            << "on LI send LgU;1;Urk;URK;T;" << kGatewayAddress << ";10.0.0.2;F;2201GE01;;\n"
            << "on LC send LCA;$sender;B1;42;\n";
        // Connected before the start so that no early line is lost. The text is appended, never
        // replaced, since the tests search the whole log again and again.
        QObject::connect(&peer, &QProcess::readyReadStandardOutput,
                         [this] { output += peer.readAllStandardOutput().toStdString(); });
        // Port 0 lets the system pick free ports, so runs side by side do not collide. The chosen
        // ports are known only from the peer's output, see ListeningPort.
        peer.start(RB_AUCTION_PEER, {"--server-port", "0", "--gateway-port", "0", "--gateway-address",
                                     QString::fromStdString(kGatewayAddress), "--script",
                                     QString::fromStdString(Path("peer.script"))});
    }

    ~AuctionPeerTest() override
    {
        // Done in the destructor's body, while all members are still alive: waiting can deliver a
        // last piece of output to the lambda, which writes to the output member.
        peer.kill();
        peer.waitForFinished();
    }

    std::string Path(const char* name) const { return folder.filePath(name).toStdString(); }

    // The port a side of the peer reports once it listens; 0 while it has not.
    uint16_t ListeningPort(const std::string& role) const
    {
        std::smatch found;
        const std::regex line(role + " listening on [0-9.]+:([0-9]+)");
        return std::regex_search(output, found, line) ? static_cast<uint16_t>(std::stoi(found[1])) : 0;
    }

    // The client's set-up: the server link and the gateway link as TCP clients, the own id, then
    // the server and the gateway as its peers.
    void LogIn(uint16_t serverPort, uint16_t gatewayPort)
    {
        buyer->LeaveWaitMs = 0;
        buyer->Connections().ConnectionByName("MulticastGeneral")->NetworkPort = 0;
        TZMTConnectionInfo& server = *buyer->Connections().ConnectionByName("UnicastGeneral");
        server.ConnectionType = TZMTConnectiontype::ctTCPClient;
        server.NetworkAddress = kServerAddress;
        server.NetworkPort = serverPort;
        TZMTConnectionInfo& gateway = *buyer->Connections().Add();
        // The loaded catalogue already uses the ids 0 and 1, so the added link takes 2.
        gateway.SetConnectionID(2);
        gateway.Name = "GatewayCon";
        gateway.ConnectionType = TZMTConnectiontype::ctTCPClient;
        gateway.NetworkAddress = kGatewayAddress;
        gateway.NetworkPort = gatewayPort;
        TZMTapptypeInfo& own = *buyer->ApplicationTypes().AppTypeByName("InternetBuyer");
        // Entry 1 is the activation for GEngine, the gateway's type; entry 0, for VEngine, stays
        // as loaded.
        own.ActivateTheseConnections.GetItem(1)->connectionName = "GatewayCon";
        // As loaded, this group's single route leads to GEngine over UnicastGeneral. Only the line
        // check is moved to the gateway link; a test that sends another GEngine group, such as
        // BuyMessageUC, to the gateway has to move that route too.
        own.MessageRouting.RoutingByGroup("LineCheckMessage")->SendRoutes.GetItem(0)->ConnectionName = "GatewayCon";

        buyer->MasterNetworkId = "BUYER1";
        buyer->AddNetworkId("BUYER1", atInternetBuyer);
        buyer->SetApplicationData("BUYER1", atVEngine, "DORX01", kServerAddress, "", 0, 0);
        buyer->SetPresence(0, "BUYER1", atVEngine, "DORX01");
        buyer->SetApplicationData("BUYER1", atGEngine, "2201GE01", kGatewayAddress, "", 0, 0);
        buyer->SetPresence(0, "BUYER1", atGEngine, "2201GE01");
    }

    QTemporaryDir folder;
    QProcess peer;
    std::string output;
    // Declared before the buyer, which is created with a plain pointer to it, so that the buyer is
    // destroyed first.
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    std::unique_ptr<TQLX2VaDoRi> buyer = CreateLoaded<TQLX2VaDoRi>(registry.get());
};

TEST_F(AuctionPeerTest, LoginClockAndLineCheck)
{
    ASSERT_TRUE(ProcessEventsUntil([&] { return ListeningPort("server") && ListeningPort("gateway"); }, 20000))
        << output;
    LogIn(ListeningPort("server"), ListeningPort("gateway"));
    // The peer takes the buyer on both links once it has announced itself there.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return output.find("server intern BUYER1 joined") != std::string::npos &&
               output.find("gateway intern BUYER1 joined") != std::string::npos;
    })) << output;

    // Filled in order of arrival by the three handlers, so the final comparison checks the order
    // as well as the values.
    std::vector<std::string> events;
    buyer->OnLoginResponseRemoteBuyer = [&](const std::string& sender, const std::string&, int32_t LoginResult,
                                            const std::string&, const std::string&, const std::string&,
                                            int32_t CurrentVersion, int32_t WorkVersion, const std::string&,
                                            const std::string&, const std::string& UrlNewVersion,
                                            const std::string& WebLogin, const std::string&, const std::string&) {
        events.push_back(sender + " LA " + std::to_string(LoginResult) + " " + std::to_string(CurrentVersion) + " " +
                         std::to_string(WorkVersion) + " " + UrlNewVersion + " " + WebLogin);
    };
    buyer->OnClockInfoUnicast = [&](const std::string& sender, const std::string&, int32_t ClockId,
                                    const std::string& AuctionName, const std::string&, bool AuctionHasLists,
                                    const std::string& IPAddressClock, const std::string&, bool Stacks,
                                    const std::string& ClusterId, const std::string&) {
        events.push_back(sender + " LgU " + std::to_string(ClockId) + " " + AuctionName + " " +
                         (AuctionHasLists ? "T" : "F") + (Stacks ? "T" : "F") + " " + IPAddressClock + " " + ClusterId);
    };
    buyer->OnLineCheckAnswer = [&](const std::string& sender, const std::string&, const std::string& ClusterID,
                                   const std::string& BuyerID, int32_t LastTime) {
        events.push_back(sender + " LCA " + ClusterID + " " + BuyerID + " " + std::to_string(LastTime));
    };

    buyer->SendRemoteBuyerLogin("DORX01", false, "BUYER1", 2001, "s3cretpass", false, false, true, "192.168.1.5");
    // One LI brings two answers. Waiting for both before the line check is sent keeps LCA in third
    // place.
    ASSERT_TRUE(ProcessEventsUntil([&] { return events.size() == 2; })) << output;
    // Sends 41 while the script answers 42, so the number in the event must come from the peer's
    // answer and cannot be the request's own value.
    buyer->SendLineCheck("2201GE01", "BUYER1", "B1", 41);
    ASSERT_TRUE(ProcessEventsUntil([&] { return events.size() == 3; })) << output;

    EXPECT_EQ(events, (std::vector<std::string>{"DORX01 LA 1 2002 2001 http://x/new.exe web7",
                                                "DORX01 LgU 1 Urk TF 127.0.0.2 2201GE01",
                                                "2201GE01 LCA BUYER1 B1 42"}));
    // Shows that the login was logged at all; with an empty log the search for secrets below would
    // pass without proving anything.
    EXPECT_NE(output.find("server in LI;"), std::string::npos) << output;
    // The first secret travels from buyer to peer, the other two from peer to buyer, so both
    // directions are covered.
    for (const char* secret : {"s3cretpass", "web7", "pw7"})
        EXPECT_EQ(output.find(secret), std::string::npos) << secret << " in " << output;
}

} // namespace
