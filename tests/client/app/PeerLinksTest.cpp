// Who may speak to the program, and over which link: the server over its link, a clock's gateway
// over its own, even when both share one address; nothing over the datagram port, whatever source
// address a datagram carries; no configuration from a node the program never registered; and,
// at the house's gateway, no clock's status from a buyer that writes the clock's id into it.
#include "tests/client/ProgramFixture.h"

#include "tests/client/app/SimulatedHouse.h"

#include "messaging/frame/OvuceLayout.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <sstream>

namespace clienttest {
namespace {

// One clock whose lot runs down 125 steps of 20 ms: long enough to be spoken to while it runs.
const char* const kLots = R"({"pause_ms": 50, "pause_text": "Pause",
  "clocks": [
    {"clock_id": 1, "name": "Hall one", "short_name": "H1", "cluster_id": "GW1", "clock_speed": 20,
     "sales_type_interval": 20, "sales_price_interval": 20,
     "lots": [{"data": "A#KVA#1#S#1001#VESSEL ONE##600#1850#COD#2##GUTTED#48.5#4#BOX#0###E", "start_price": 1850,
               "min_price": 600, "step": 10, "sales_type": "D"}]}]})";

std::size_t CountContaining(const std::vector<std::string>& Lines, const std::string& Text)
{
    return static_cast<std::size_t>(std::count_if(
        Lines.begin(), Lines.end(), [&](const std::string& line) { return line.find(Text) != std::string::npos; }));
}

// A message's text on the wire: a catalogue message carries its two serial numbers first.
std::string WithSerials(const std::string& Name, const std::string& Text)
{
    return Name.starts_with("_") ? Text : "9;0;" + Text;
}

std::vector<std::string> LinesOf(const std::string& Text)
{
    std::vector<std::string> lines;
    std::istringstream in(Text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The whole program against the simulated house, its gateway on the address Options give.
class HouseLinks : public ProgramFixture {
protected:
    void StartHouse(const std::string& GatewayAddress)
    {
        auction_house::THouseOptions options;
        options.ServerPort = 0;
        options.GatewayAddress = GatewayAddress;
        options.GatewayPort = 0;
        house = StartSimulatedHouse(settings, options, kLots, out, houseErrors);
        Made();
        client::TKlokIntervals intervals = Module().Intervals();
        intervals.ServerPort = house->ServerLink().ListeningPort();
        intervals.GatewayPort = house->GatewayLink(0).ListeningPort();
        Module().SetIntervals(intervals);
    }
    // Logged in, clock 1 shown, its lot running on the buyer's own clock.
    void LogInUntilTheLotRuns()
    {
        ASSERT_TRUE(Main().Session()->ConnectAndLogin()) << Errors() << houseErrors.str();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Screen().GetClockId() == 1 && Module().CycleRunning; }, 10000))
            << Errors() << houseErrors.str();
    }

    std::ostringstream out, houseErrors;
    std::unique_ptr<auction_house::THouse> house;
};

TEST_F(HouseLinks, TheClockRunsAndTheLineIsMeasuredWithTheGatewayOnTheServersAddress)
{
    StartHouse("127.0.0.1");
    LogInUntilTheLotRuns();
    EXPECT_EQ(Module().QLX2Ovu1->Connections().ConnectionById(2)->NetworkAddress, "127.0.0.1");
    // The keep-alive's line check is answered by the gateway, over its own link.
    EXPECT_TRUE(ProcessEventsUntil([&] { return Module().Values.Latency >= 0; })) << Errors();
    EXPECT_TRUE(ProcessEventsUntil([&] { return Module().CheckAliveState == 2; })) << Errors();
    EXPECT_EQ(CountContaining(errors, "not from the peer"), 0u) << Errors();
}

// A buyer writes the hall clock's id into a status that stops the lot in its own name.
TEST_F(HouseLinks, AStatusThatClaimsTheHallClocksIdEndsNoLot)
{
    StartHouse("127.0.0.2");
    LogInUntilTheLotRuns();
    const engine::TAuctionParameters& lot = house->Gateway(0).Engine().AuctionParameters();
    ASSERT_EQ(lot.Mode, engine::ksRunning);
    ClockStatus stop;
    stop.sender = "GW1-CLOCK";
    stop.lot = lot.LotNumber;
    stop.price = lot.Price;
    stop.mode = engine::ksStopped;
    stop.buyerNo = "1042#";
    stop.buyerCluster = "BUYER7";
    zmt::TZMTMessageStruc forged;
    forged.MessageName = "ODS";
    forged.ClientNetworkId = "GW1";
    forged.Data = stop.Text().substr(4);

    Module().QLX2Ovu1->Send(2, "BUYER7", forged);

    ASSERT_TRUE(ProcessEventsUntil([&] { return houseErrors.str().find("ODS") != std::string::npos; }))
        << houseErrors.str();
    EXPECT_EQ(lot.Mode, engine::ksRunning);
    EXPECT_NE(lot.BuyerCluster, "BUYER7");
    EXPECT_EQ(CountContaining(LinesOf(houseErrors.str()), "ODS"), 1u) << houseErrors.str();
}

// The program against the scripted house: the server on 127.0.0.1, the gateway on 127.0.0.2.
class ScriptedLinks : public ProgramFixture {
protected:
    // A port of its own for the program's datagram connection, before it is first opened.
    void MadeWithOwnDatagramPort()
    {
        Made();
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        datagramPort = probe.localPort();
        probe.close();
        Module().QLX2Ovu1->Connections().ConnectionByName("MulticastGeneral")->NetworkPort = datagramPort;
    }
    void SendDatagram(const std::string& From, const std::string& To, const std::string& Name, const std::string& Text)
    {
        QUdpSocket socket;
        ASSERT_TRUE(socket.bind(QHostAddress(QString::fromStdString(From)), 0)) << From;
        const std::string frame = zmt::frame::WriteOvuce(Name, WithSerials(Name, Text));
        socket.writeDatagram(frame.data(), static_cast<qint64>(frame.size()), QHostAddress(QString::fromStdString(To)),
                             datagramPort);
    }
    void Idle(int Ms)
    {
        ProcessEventsUntil([] { return false; }, Ms);
    }

    uint16_t datagramPort = 0;
};

// Each from the server's own address and from a foreign one: none changes anything, and each
// leaves one error line.
TEST_F(ScriptedLinks, ForgedDatagramsDriveNothing)
{
    struct Case {
        std::string name;
        std::string text;
        std::size_t copies;
    };
    const Case cases[] = {
        {"LO", "buyer7;", 1},
        {"LgU", "1;Elsewhere;ELS;T;127.0.0.9;127.0.0.9;F;2201GE99;;", 1},
        {"LA", LoginAnswer(1, 2099, 2099, "http://127.0.0.9:9/new.exe").substr(3), 1},
        {"_ACI", "4;2;127.0.0.9;8100;0;NODE;T", 200},
    };
    MadeWithOwnDatagramPort();
    LogInToClock();
    Module().StopKeepAlive();
    Idle(100);
    const int connections = Module().QLX2Ovu1->Connections().Count();
    for (const std::string& from : {std::string("127.0.0.1"), std::string("127.0.0.9")})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + " from " + from);
            const std::size_t before = errors.size();
            // One by one: a burst would overflow the socket's buffer.
            for (std::size_t i = 1; i <= c.copies; ++i) {
                SendDatagram(from, "127.0.0.1", c.name, c.text);
                ASSERT_TRUE(ProcessEventsUntil([&] { return errors.size() >= before + i; })) << Errors();
            }
            Idle(50);
            EXPECT_EQ(errors.size(), before + c.copies) << Errors();
            EXPECT_NE(errors.back().find(c.name + " from "), std::string::npos) << errors.back();
            EXPECT_TRUE(Module().LoggedIn);
            EXPECT_EQ(Module().QLX2Ovu1->Connections().ConnectionById(2)->NetworkAddress, "127.0.0.2");
            EXPECT_EQ(Module().Engine->GatewayClusterID, kGatewayId);
            EXPECT_EQ(Module().QLX2Ovu1->Connections().Count(), connections);
            EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
        }
    EXPECT_EQ(ended, 0);
}

// The datagram port listens on the address the server sees the program at, not on all of them.
TEST_F(ScriptedLinks, TheDatagramPortIsBoundToTheOwnAddressAlone)
{
    MadeWithOwnDatagramPort();
    LogInToClock();
    Module().StopKeepAlive();
    const std::size_t before = errors.size();
    SendDatagram("127.0.0.9", "127.0.0.5", "LO", "buyer7;");
    SendDatagram("127.0.0.9", "127.0.0.1", "LO", "buyer7;");
    ASSERT_TRUE(ProcessEventsUntil([&] { return errors.size() > before; })) << Errors();
    Idle(100);
    EXPECT_EQ(errors.size(), before + 1) << Errors();
}

// Announced before the clock the program follows, a clock numbered 5 is dropped: it is neither
// filed under clock 0 nor followed.
TEST_F(ScriptedLinks, AClockAnnouncementNumberedOutsideTheClocksIsDropped)
{
    server.Script().Set("LI", {LoginAnswer(1), ClockAnnouncement(5, "2201GE55", "127.0.0.9"), ClockAnnouncement(1),
                               "LE;buyer7;1;1042;T;DUPONT;"});
    Made();
    LogInToClock();
    EXPECT_TRUE(Module().ClockCluster[0].empty()) << Module().ClockCluster[0];
    EXPECT_TRUE(Module().FirstClockCluster[0].empty());
    EXPECT_EQ(CountContaining(errors, "LgU names the clock 5"), 1u) << Errors();
    EXPECT_EQ(CountContaining(errors, "127.0.0.9"), 0u) << Errors();
    EXPECT_EQ(Module().Engine->GatewayClusterID, kGatewayId);
}

// A node the program opened a link to but never registered: its configuration commands are
// dropped like its catalogue messages, one error line each.
TEST_F(ScriptedLinks, ANodeNeverRegisteredConfiguresNothing)
{
    Made();
    LogInToClock();
    Module().StopKeepAlive();
    QTcpServer stranger;
    ASSERT_TRUE(stranger.listen(QHostAddress("127.0.0.5"), 0));
    zmt::TZMTConnectionInfo& probe = *Module().QLX2Ovu1->Connections().Add();
    probe.Name = "Probe";
    probe.SetConnectionID(7);
    probe.ConnectionType = zmt::TZMTConnectiontype::ctTCPClient;
    probe.NetworkAddress = "127.0.0.5";
    probe.NetworkPort = stranger.serverPort();
    ASSERT_TRUE(Module().QLX2Ovu1->OpenConnection(7));
    ASSERT_TRUE(ProcessEventsUntil([&] { return stranger.hasPendingConnections(); }));
    QTcpSocket* far = stranger.nextPendingConnection();
    zmt::TZMTMessagesCollectionItem* li = Module().QLX2Ovu1->MessageGroups().MessageByTrigger("LI");
    ASSERT_NE(li, nullptr);
    const int32_t serverPort = Module().QLX2Ovu1->Connections().ConnectionById(1)->NetworkPort;
    const int32_t ttl = li->CertifiedMessagingSettings.TTL;
    struct Case {
        std::string name;
        std::string text;
    };
    const Case cases[] = {
        {"_CPI", "UnicastGeneral;9"},
        {"_CMI", "LI\xC9"
                 "1\xC9"
                 "0\xC9"
                 "0\xC9"
                 "10\xC9"
                 "4\xC9"
                 "1\xC9"
                 "7\xC9\r\n"},
        {"LO", "buyer7;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = errors.size();
        const std::string frame = zmt::frame::WriteOvuce(c.name, WithSerials(c.name, c.text)) + "\r";
        far->write(frame.data(), static_cast<qint64>(frame.size()));

        ASSERT_TRUE(ProcessEventsUntil([&] { return errors.size() > before; })) << Errors();
        Idle(50);
        EXPECT_EQ(errors.size(), before + 1) << Errors();
        EXPECT_EQ(Module().QLX2Ovu1->Connections().ConnectionById(1)->NetworkPort, serverPort);
        EXPECT_EQ(li->CertifiedMessagingSettings.TTL, ttl);
        EXPECT_TRUE(Module().LoggedIn);
    }
}

} // namespace
} // namespace clienttest
