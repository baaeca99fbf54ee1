// The remote buyer's links against the house in its scripted mode: the server link answers the
// login as its script says, the gateway link answers the line check as its script says and the
// engine's line check as a gateway does; the log shows no secret.
#include "tests/tools/TestBuyer.h"

#include "engine/UnOmhoogDraaiEngine.h"

#include "tests/support/ProcessEvents.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace {

// A second loopback address: the buyer tells its two peers apart by address, as in the field.
const std::string kGatewayAddress = "127.0.0.2";

class ScriptedHouseTest : public ::testing::Test {
protected:
    ScriptedHouseTest()
    {
        std::ofstream(Path("peer.script"))
            << "# the login answer, then the one clock the buyer may follow\n"
            << "on LI send LA;1;mask;8002;group;2002;2001;1.2.3.4;10.0.0.1;http://x/new.exe;web7;pw7;;\n"
            << "on LI send LgU;1;Urk;URK;T;" << kGatewayAddress << ";10.0.0.2;F;2201GE01;;\n"
            << "on LC send LCA;$sender;B1;42;\n";
        QObject::connect(&peer, &QProcess::readyReadStandardOutput,
                         [this] { output += peer.readAllStandardOutput().toStdString(); });
        peer.start(RB_AUCTION_HOUSE,
                   {"--server-id", "DORX01", "--server-port", "0", "--gateway-port", "0", "--gateway-address",
                    QString::fromStdString(kGatewayAddress), "--script", QString::fromStdString(Path("peer.script"))});
    }

    ~ScriptedHouseTest() override
    {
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

    // Waits until the peer listens, then links the buyer to both sides and waits until the peer
    // has taken it there.
    void Join()
    {
        ASSERT_TRUE(ProcessEventsUntil([&] { return ListeningPort("server") && ListeningPort("gateway"); }, 20000))
            << output;
        buyer = std::make_unique<TestBuyer>("BUYER1", "DORX01", ListeningPort("server"), "2201GE01", kGatewayAddress,
                                            ListeningPort("gateway"));
        ASSERT_TRUE(ProcessEventsUntil([&] {
            return output.find("server intern BUYER1 joined") != std::string::npos &&
                   output.find("gateway intern BUYER1 joined") != std::string::npos;
        })) << output;
    }

    QTemporaryDir folder;
    QProcess peer;
    std::string output;
    std::unique_ptr<TestBuyer> buyer;
};

TEST_F(ScriptedHouseTest, LoginClockAndLineCheck)
{
    ASSERT_NO_FATAL_FAILURE(Join());

    buyer->buyer->SendRemoteBuyerLogin("DORX01", false, "BUYER1", 2001, "s3cretpass", false, false, true,
                                       "192.168.1.5");
    ASSERT_TRUE(ProcessEventsUntil([&] { return buyer->events.size() == 2; })) << output;
    buyer->LineCheck(41);
    ASSERT_TRUE(ProcessEventsUntil([&] { return buyer->events.size() == 3; })) << output;

    EXPECT_EQ(buyer->events,
              (std::vector<std::string>{"DORX01 LA 1 2002 2001 1.2.3.4 [http://x/new.exeweb7pw7]",
                                        "DORX01 LgU 1 Urk 127.0.0.2 10.0.0.2 2201GE01", "2201GE01 LCA BUYER1 B1 42"}));
    EXPECT_NE(output.find("server in LI;"), std::string::npos) << output;
    for (const char* secret : {"s3cretpass", "web7", "pw7"})
        EXPECT_EQ(output.find(secret), std::string::npos) << secret << " in " << output;
}

// No script line answers it: the gateway's engine does, with the buyer's request time and its
// own.
TEST_F(ScriptedHouseTest, TheGatewaysEngineAnswersTheEnginesLineCheck)
{
    ASSERT_NO_FATAL_FAILURE(Join());
    engine::TOmhoogDraaiEngine own;
    own.Init(buyer->buyer, engine::TEngineRole::erRemoteBuyer, "");
    own.AddSendRoute(2, "InternetBuyer", "GEngine");
    std::vector<std::string> answers;
    own.OnOmhoogDraaiBuyerLineCheckAnswer = [&](const std::string& ClusterId, const std::string& BuyerId,
                                                int32_t LastTime, int32_t, const std::string& Request,
                                                const std::string& Response) {
        answers.push_back(ClusterId + " " + BuyerId + " " + std::to_string(LastTime) + " " +
                          (Request.empty() || Response.empty() ? "without" : "with") + " times");
    };

    own.SendBuyerLineCheck("2201GE01", "BUYER1", "B1", 41);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !answers.empty(); })) << output;
    ProcessEventsUntil([] { return false; }, 50);

    EXPECT_EQ(answers, (std::vector<std::string>{"BUYER1 B1 41 with times"})) << output;
    EXPECT_NE(output.find("gateway in OLC;"), std::string::npos) << output;
}

} // namespace
