// The typed receive methods: values, who gets an event, forwarding, and handlers that change
// the own ids while a message is being delivered.
#include "tests/protocols/ComponentFixture.h"

#include <tuple>

using namespace protocols;
using namespace protocolstest;
using namespace zmt;

namespace {

class ReceiveTest : public ComponentFixture {
protected:
    // Counts the events of CheckAliveAnswer ("AC"), with the addressee each carried.
    void CountAnswers()
    {
        clock->OnCheckAliveAnswer = [this](const std::string& s, const std::string& c, const std::string& id) {
            answers.push_back({s, c, id});
        };
    }

    // A second own node, and the server joined to it (not to BUYER1) on connection 1.
    void SecondOwnNodeWithJoinedServer()
    {
        clock->AddNetworkId("BUYER2", atInternetBuyer);
        TZMTClientConnectionInfo& entry = *clock->Connections().ConnectionById(1)->ClientConnections.Add();
        entry.NetworkID = "BUYER2";
        entry.JoinedRemoteHosts.Add()->RemoteHostNetworkID = kServer;
    }

    std::vector<std::tuple<std::string, std::string, std::string>> answers;
};

TEST_F(ReceiveTest, PartsReachTheEventTypedAndInOrder)
{
    std::vector<std::string> texts;
    std::vector<int32_t> numbers;
    clock->OnLoginResponseRemoteBuyer =
        [&](const std::string& s, const std::string& c, int32_t LoginResult, const std::string& MultiCastMask,
            const std::string& MultiCastPort, const std::string& AdminMulticastgroup, int32_t CurrentVersion,
            int32_t WorkVersion, const std::string& AstaPublicIP, const std::string& AstaPrivateIP,
            const std::string& UrlNewVersion, const std::string& WebLogin, const std::string& WebPassword,
            const std::string& ExtraData) {
            texts = {s,
                     c,
                     MultiCastMask,
                     MultiCastPort,
                     AdminMulticastgroup,
                     AstaPublicIP,
                     AstaPrivateIP,
                     UrlNewVersion,
                     WebLogin,
                     WebPassword,
                     ExtraData};
            numbers = {LoginResult, CurrentVersion, WorkVersion};
        };
    Receive("LA;1;mask;8002;group;2001;-7;1.2.3.4;10.0.0.1;http://x/new.exe;web;p\x10\xC9w;;");
    EXPECT_EQ(texts, (std::vector<std::string>{kServer, kBuyer, "mask", "8002", "group", "1.2.3.4", "10.0.0.1",
                                               "http://x/new.exe", "web", "p;w", ""}));
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2001, -7}));

    std::vector<int32_t> stacks;
    clock->OnAdditionalCurrentLotInformation =
        [&](const std::string&, const std::string&, int32_t ClockId, int32_t RestBox, int32_t BoxContent,
            int32_t MaxBoxes, const std::string& SaleMethod, int32_t S1, int32_t S2, int32_t S3, int32_t S4, int32_t S5,
            int32_t S6, int32_t S7, int32_t S8, int32_t S9, int32_t S10, int32_t S11, int32_t S12) {
            stacks = {ClockId, RestBox, BoxContent, MaxBoxes, SaleMethod == "DM", S1, S2, S3, S4, S5, S6, S7, S8,
                      S9,      S10,     S11,        S12};
        };
    Receive("ACI;3;4;5;6;DM;11;12;13;14;15;16;17;18;19;20;21;22;");
    EXPECT_EQ(stacks, (std::vector<int32_t>{3, 4, 5, 6, 1, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}));
}

TEST_F(ReceiveTest, ValuesConvertByFieldType)
{
    std::vector<std::tuple<int32_t, std::string, bool, int32_t>> limits;
    clock->OnCreditLimit = [&](const std::string&, const std::string&, int32_t ClockId, const std::string& BuyerId,
                               bool Locked, int32_t Limit) { limits.emplace_back(ClockId, BuyerId, Locked, Limit); };
    Receive("BL;x1;B;Yes;99999999999;");
    Receive("BL;2;C;0;-5;");
    // Fewer values than parts: the later parts keep what the last message left in them.
    Receive("BL;3;D;");
    EXPECT_EQ(limits, (std::vector<std::tuple<int32_t, std::string, bool, int32_t>>{
                          {0, "B", true, 0}, {2, "C", false, -5}, {3, "D", false, -5}}));

    int outOfSync = 0;
    clock->OnOutOfSync = [&](const std::string& s, const std::string& c) { outOfSync += s == kServer && c == kBuyer; };
    Receive("OS;");
    EXPECT_EQ(outOfSync, 1);
}

TEST_F(ReceiveTest, NoEventWithoutAnOwnNetworkId)
{
    CountAnswers();
    clock->RemoveAllNetworkIds();
    for (const char* destination : {"BUYER1", "ALL", ""}) Receive("AC;x;", kServer, destination);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(errors.empty());
}

// Only a peer the application registered, with its type, is believed: an address that matches
// nobody, or a node that only announced itself, gets no event and one report.
TEST_F(ReceiveTest, SenderMustBeARegisteredPeer)
{
    CountAnswers();
    clock->NetworkInfo().SetApplicationData(kBuyer, "", "ANNOUNCED", "10.0.0.9", "", 0, 0);
    clock->SetApplicationData(kBuyer, atGEngine, "2201GE01", "10.0.0.2", "", 0, 0);
    struct Case {
        std::string sender;
        bool delivered;
    };
    for (const Case& c : {Case{"", false}, Case{"STRANGER", false}, Case{"ANNOUNCED", false}, Case{"dorx01", false},
                          Case{kServer, true}, Case{"2201GE01", true}}) {
        SCOPED_TRACE(c.sender);
        answers.clear();
        errors.clear();
        Receive("AC;x;", c.sender);
        EXPECT_EQ(answers.size(), c.delivered ? 1u : 0u);
        ASSERT_EQ(errors.size(), c.delivered ? 0u : 1u);
        if (!c.delivered) {
            EXPECT_NE(errors[0].find("AC"), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find(kServerIp), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find("TQLX2VaDoRi.ProcessCheckAliveAnswer"), std::string::npos) << errors[0];
        }
    }
}

TEST_F(ReceiveTest, SingleDestinationRaisesOnceWithTheDestination)
{
    CountAnswers();
    SecondOwnNodeWithJoinedServer();
    Receive("AC;x;", kServer, "all");
    // No own node of that id: the event still comes, since another own node knows the sender.
    Receive("AC;y;", kServer, "NOBODY");
    using Answer = std::tuple<std::string, std::string, std::string>;
    EXPECT_EQ(answers, (std::vector<Answer>{{kServer, "all", "x"}, {kServer, "NOBODY", "y"}}));
}

TEST_F(ReceiveTest, AllRaisesOncePerOwnNodeWithTheJoinedOneAddressed)
{
    CountAnswers();
    SecondOwnNodeWithJoinedServer();
    Receive("AC;x;", kServer, "ALL");
    // A connection id that no connection has: nobody is addressed.
    Receive("AC;y;", kServer, "ALL", 7);
    using Answer = std::tuple<std::string, std::string, std::string>;
    EXPECT_EQ(answers, (std::vector<Answer>{
                           {kServer, "", "x"}, {kServer, "BUYER2", "x"}, {kServer, "", "y"}, {kServer, "", "y"}}));
}

// A log-off inside a handler removes the own ids (and may drop connections) while the passes of
// a message to "ALL" are still to come: the later passes see what is left, never what is gone.
TEST_F(ReceiveTest, HandlerThatRemovesOwnIdsEndsTheDelivery)
{
    struct Case {
        const char* what;
        std::function<void(TQLX2VaDoRi&)> change;
        std::vector<std::string> addressees;
    };
    const Case cases[] = {
        {"log-off", [](TQLX2VaDoRi& c) { c.RemoveAllNetworkIds(); }, {""}},
        {"first node removed", [](TQLX2VaDoRi& c) { c.NetworkInfo().Delete(0); }, {"", "BUYER2"}},
        {"connections dropped", [](TQLX2VaDoRi& c) { c.Connections().Clear(); }, {"", ""}},
        {"handler cleared", [](TQLX2VaDoRi& c) { c.OnCheckAliveAnswer = nullptr; }, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshClock();
        SecondOwnNodeWithJoinedServer();
        std::vector<std::string> addressees;
        clock->OnCheckAliveAnswer = [&](const std::string&, const std::string& addressee, const std::string&) {
            addressees.push_back(addressee);
            c.change(*clock);
        };
        Receive("AC;x;", kServer, "ALL");
        EXPECT_EQ(addressees, c.addressees);
    }
}

// The login answer's template names the web login; the relay of the user-level log masks it.
TEST_F(ReceiveTest, UserLevelLogShowsNoSecrets)
{
    std::vector<std::string> lines;
    clock->OnUserlevelLog = [&](const std::string&, TZMTDataDirection, const std::string& line) {
        lines.push_back(line);
    };
    clock->SetUseUserLevelLogEvent(true);
    Receive("LA;1;mask;8002;group;2001;2001;1.2.3.4;10.0.0.1;http://x/new.exe;weblogin1;webpass1;;");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("WebLogin : ***** "), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("weblogin1"), std::string::npos);
    EXPECT_EQ(lines[0].find("webpass1"), std::string::npos);
    EXPECT_NE(lines[0].find("UrlNewVersion : http://x/new.exe "), std::string::npos);
}

// Forwarding runs along the configured receive routes only, from the addressed node, once per
// peer of the route's type; the event is raised besides.
TEST_F(ReceiveTest, ForwardsAlongMatchingReceiveRoutes)
{
    TZMTapptypeInfo& buyer = *clock->ApplicationTypes().AppTypeByName("InternetBuyer");
    TZMTMessageRoutingInfo& entry = *buyer.MessageRouting.Add();
    entry.MessageGroup = "CheckAliveAnswerMessage";
    const auto route = [&](const char* receive, const char* send, const char* type) {
        TZMTReceiveRouteInfo& r = *entry.ReceiveRoutes.Add();
        r.ReceiveConnectionName = receive;
        r.SendConnectionName = send;
        r.ApplicationType = type;
    };
    route("MulticastGeneral", "UnicastGeneral", "Clock"); // arrives elsewhere: skipped
    route("unicastgeneral", "Missing", "Clock"); // no such send connection: skipped
    route("UnicastGeneral", "MulticastGeneral", "Clock"); // this one
    TZMTAppTypeNetworkInfo& clocks =
        *clock->NetworkInfo().NetworkInfoById(kBuyer)->OtherApplicationLocations.AppTypeNetworkInfoByType("Clock");
    clocks.Networkid = {"C1", "C2", "C3"};
    CountAnswers();

    Receive("AC;x;");
    ASSERT_EQ(sent.size(), 3u);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].connectionId, 0);
        EXPECT_EQ(sent[i].message.SenderNetworkId, kBuyer);
        EXPECT_EQ(sent[i].message.ClientNetworkId, clocks.Networkid[i]);
        EXPECT_EQ(sent[i].message.MessageName, "AC");
        EXPECT_EQ(sent[i].message.Data, "x;");
    }
    EXPECT_EQ(answers.size(), 1u);

    // Without a handler forwarding still runs; from a node that is not addressed nothing goes.
    clock->OnCheckAliveAnswer = nullptr;
    sent.clear();
    Receive("AC;x;");
    EXPECT_EQ(sent.size(), 3u);
    sent.clear();
    Receive("AC;x;", kServer, "ALL");
    EXPECT_TRUE(sent.empty());
}

} // namespace
