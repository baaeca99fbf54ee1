// The house process against strangers and floods over loopback: it binds no datagram socket and
// takes no configuration command, believes its hall clock only on its own link to it, gives an id
// to the socket that logs in with it, paces failed logins by its own time, keeps one link's share
// of its error log within a budget, and closes links that stay silent.
#include "tests/tools/HouseProcess.h"
#include "tests/tools/TestBuyer.h"

#include "messaging/frame/OvuceLayout.h"

#include "tests/support/ProcessEvents.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include <unistd.h>

namespace {

// A peer that speaks the frames by hand, from a loopback address of its choice.
class RawLink {
public:
    RawLink(uint16_t Port, const std::string& From = "127.0.0.1", const std::string& To = "127.0.0.1")
    {
        socket.bind(QHostAddress(QString::fromStdString(From)), 0);
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll().toStdString(); });
        socket.connectToHost(QString::fromStdString(To), Port);
    }
    void Send(const std::string& Name, const std::string& Text)
    {
        const std::string frame = zmt::frame::WriteOvuce(Name, Text) + "\r";
        socket.write(frame.data(), static_cast<qint64>(frame.size()));
    }
    std::size_t Got(const std::string& Name) const { return HouseProcess::Count(received, "\x01" + Name + "\x02"); }
    // Reads what has reached the socket already, so that a test may tell that nothing more came.
    void Settle()
    {
        while (socket.waitForReadyRead(20)) {}
    }
    bool Closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }

    QTcpSocket socket;
    std::string received;
};

std::string Login(const std::string& Id, const std::string& Password)
{
    return "0;0;F;" + Id + ";2001;" + Password + ";F;F;T;127.0.0.1;";
}

std::set<std::string> SocketInodes(qint64 Pid)
{
    std::set<std::string> inodes;
    const QDir fds(QString("/proc/%1/fd").arg(Pid));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        char target[128] = {};
        const std::string path = fds.filePath(fd).toStdString();
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        const std::string text(target, length > 0 ? static_cast<std::size_t>(length) : 0);
        if (text.rfind("socket:[", 0) == 0) inodes.insert(text.substr(8, text.size() - 9));
    }
    return inodes;
}

// The datagram sockets of the process: its socket inodes found in the system's UDP table.
int DatagramSockets(qint64 Pid)
{
    const std::set<std::string> inodes = SocketInodes(Pid);
    int count = 0;
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 10 && fields >> field; ++i) {}
        if (inodes.count(field)) ++count;
    }
    return count;
}

class HouseGuardTest : public ::testing::Test {
protected:
    // DEMO of the shipped buyer list, logged in and on clock 1's gateway.
    std::unique_ptr<TestBuyer> Demo(HouseProcess& House)
    {
        auto demo = std::make_unique<TestBuyer>("DEMO", "2201VE01", House.Port("server"), "2201GE01", "127.0.0.2",
                                                House.Port("clock 1 gateway"));
        demo->LogIn("DEMO");
        EXPECT_TRUE(ProcessEventsUntil([&] { return demo->Saw("2201VE01 LA 1 0 0 127.0.0.1 []"); })) << House.out;
        // The gateway answers only the buyers it was told of.
        demo->LineCheck(1);
        EXPECT_TRUE(ProcessEventsUntil([&] { return demo->Saw("2201GE01 LCA DEMO B1 1"); })) << House.out;
        return demo;
    }
};

TEST_F(HouseGuardTest, AStrangerOpensNoSocketAndLogsNobodyOut)
{
    HouseProcess house({});
    ASSERT_TRUE(house.Listening()) << house.errors;
    const auto demo = Demo(house);
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    const std::string port = std::to_string(probe.localPort());
    probe.close();

    RawLink stranger(house.Port("server"), "127.0.0.9");
    stranger.Send("_CPI", "MulticastGeneral;" + port);
    stranger.Send("_ACI", "1;2;127.0.0.1;" + port + ";0;EVIL;F");
    ASSERT_TRUE(ProcessEventsUntil([&] { return HouseProcess::Count(house.errors, "not taken from a link") == 2; }))
        << house.errors;
    // A log-out for DEMO from DEMO's own address, on the port the commands named.
    QUdpSocket udp;
    const std::string logout = zmt::frame::WriteOvuce("LU", "0;0;DEMO;T;1;");
    udp.writeDatagram(logout.data(), static_cast<qint64>(logout.size()), QHostAddress::LocalHost,
                      static_cast<quint16>(std::stoi(port)));
    demo->CheckAlive();
    ASSERT_TRUE(ProcessEventsUntil([&] { return demo->Saw("2201VE01 AC DEMO"); })) << house.out;

    EXPECT_EQ(DatagramSockets(house.Pid()), 0);
    EXPECT_EQ(house.out.find("DEMO logged out"), std::string::npos) << house.out;
}

TEST_F(HouseGuardTest, ALinkFromTheHallClocksAddressIsNoHallClock)
{
    HouseProcess house({});
    ASSERT_TRUE(house.Listening()) << house.errors;
    const auto demo = Demo(house);

    RawLink fake(house.Port("clock 1 gateway"), "127.0.1.1", "127.0.0.2");
    fake.Send("ODS", "9;0;2201GE01;D100100009990;KVA;L9;99990;2;978;2;1;D;600;10;20;0;20;0;20;;;0;0;0;");

    ASSERT_TRUE(ProcessEventsUntil([&] {
        return house.errors.find("on a link that is not its own") != std::string::npos;
    })) << house.errors;
    demo->CheckAlive();
    ASSERT_TRUE(ProcessEventsUntil([&] { return demo->Saw("2201VE01 AC DEMO"); })) << house.out;
    // It came in, and went out to nobody.
    EXPECT_NE(house.out.find("clock 1 gateway in ODS;"), std::string::npos) << house.out;
    EXPECT_FALSE(std::regex_search(house.out, std::regex("gateway out ODS;[^\n]*99990"))) << house.out;
}

TEST_F(HouseGuardTest, ASquatterOfAnIdIsRefusedAndTheBuyerAnswered)
{
    HouseProcess house({});
    ASSERT_TRUE(house.Listening()) << house.errors;
    RawLink squatter(house.Port("server"));
    squatter.Send("_UCI", "DEMO");
    ASSERT_TRUE(ProcessEventsUntil([&] { return squatter.Got("_UCC") == 1; })) << house.out;

    const auto demo = Demo(house);

    ASSERT_TRUE(ProcessEventsUntil([&] { return squatter.Closed(); })) << house.out;
    EXPECT_NE(squatter.received.find("\x01LA\x02"), std::string::npos);
    EXPECT_NE(house.out.find("a second claim of DEMO"), std::string::npos) << house.out;
    // A claim after the login is refused the same way.
    RawLink late(house.Port("server"));
    late.Send("_UCI", "DEMO");
    ASSERT_TRUE(ProcessEventsUntil([&] { return late.Closed(); })) << house.out;
    EXPECT_EQ(late.Got("LA"), 1u);
    EXPECT_EQ(late.Got("_UCC"), 0u);
    demo->CheckAlive();
    EXPECT_TRUE(ProcessEventsUntil([&] { return demo->Saw("2201VE01 AC DEMO"); })) << house.out;
}

TEST_F(HouseGuardTest, FailedLoginsAreAnsweredLaterEachTime)
{
    HouseProcess house({"--manual-time", "--login-delay-ms", "1000"});
    ASSERT_TRUE(house.Listening()) << house.errors;
    RawLink guesser(house.Port("server"), "127.0.0.9");
    guesser.Send("_UCI", "DEMO");
    for (const char* guess : {"ONE", "TWO", "THREE"}) guesser.Send("LI", Login("DEMO", guess));

    // The time the house must move on before each further answer, and the answers by then.
    const struct {
        int64_t Advance;
        std::size_t Answers;
    } steps[] = {{0, 1}, {999, 1}, {1, 2}, {1999, 2}, {1, 3}};
    for (const auto& step : steps) {
        ASSERT_TRUE(house.Advance(step.Advance));
        if (step.Answers > guesser.Got("LA")) {
            ASSERT_TRUE(ProcessEventsUntil([&] { return guesser.Got("LA") == step.Answers; })) << house.out;
        }
        guesser.Settle();
        EXPECT_EQ(guesser.Got("LA"), step.Answers) << "after " << step.Advance;
    }
}

TEST_F(HouseGuardTest, OneLinksErrorsStayWithinItsBudget)
{
    HouseProcess house({"--log-budget", "4096"});
    ASSERT_TRUE(house.Listening()) << house.errors;
    const std::size_t before = house.errors.size();
    RawLink flood(house.Port("server"));
    // Frames whose serial numbers do not read: each one an error.
    std::string garbage;
    for (int i = 0; i < 20000; ++i) garbage += zmt::frame::WriteOvuce("X", "not;a;number") + "\r";
    flood.socket.write(garbage.data(), static_cast<qint64>(garbage.size()));
    flood.Send("_UCI", "LAST");
    ASSERT_TRUE(ProcessEventsUntil([&] { return flood.Got("_UCC") == 1; }, 60000)) << house.errors.substr(0, 2000);

    EXPECT_LT(house.errors.size() - before, 4096u + 200u);
    EXPECT_EQ(HouseProcess::Count(house.errors, "further errors of this link suppressed"), 1u);
}

TEST_F(HouseGuardTest, ASilentLinkClosesAndAKeptAliveOneStays)
{
    HouseProcess house({"--manual-time", "--idle-ms", "95000"});
    ASSERT_TRUE(house.Listening()) << house.errors;
    const auto demo = Demo(house);
    RawLink silent(house.Port("server"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return silent.socket.state() == QAbstractSocket::ConnectedState; }));

    // The program's keep-alive every 30 s, for four of them, with its line check to the gateway.
    for (int tick = 1; tick <= 4; ++tick) {
        ASSERT_TRUE(house.Advance(30000));
        const std::size_t answers = HouseProcess::Count(house.out, "server out AC;");
        const std::size_t checks = HouseProcess::Count(house.out, "gateway out LCA;");
        demo->CheckAlive();
        demo->LineCheck(tick);
        ASSERT_TRUE(ProcessEventsUntil([&] {
            return HouseProcess::Count(house.out, "server out AC;") > answers &&
                   HouseProcess::Count(house.out, "gateway out LCA;") > checks;
        })) << house.out;
    }

    ASSERT_TRUE(ProcessEventsUntil([&] { return silent.Closed(); })) << house.errors;
    EXPECT_NE(house.errors.find("closed: silent for 95000 ms"), std::string::npos) << house.errors;
    EXPECT_EQ(HouseProcess::Count(house.errors, "closed: silent"), 1u) << house.errors;
}

// One clock whose long names make each login's answers large, so that a few hundred logins outgrow
// what the system buffers for a socket.
std::string BigAnswersLots(const QTemporaryDir& Dir)
{
    QFile shipped(RB_HOUSE_DIR "/lots.json");
    shipped.open(QIODevice::ReadOnly);
    QJsonObject lots = QJsonDocument::fromJson(shipped.readAll()).object();
    QJsonObject clock = lots["clocks"].toArray().first().toObject();
    clock["name"] = QString(4000, 'N');
    clock["short_name"] = QString(4000, 'S');
    lots["clocks"] = QJsonArray{clock};
    const QString path = Dir.filePath("lots.json");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(lots).toJson());
    return path.toStdString();
}

// The most a socket's send buffer may grow to on this system.
std::size_t LargestSendBuffer()
{
    std::ifstream limits("/proc/sys/net/ipv4/tcp_wmem");
    std::size_t least = 0, initial = 0, largest = 0;
    limits >> least >> initial >> largest;
    return std::max<std::size_t>(largest, 1 << 20);
}

// A peer that sends a burst of logins, each followed by a keep-alive with its number, and reads
// nothing until the house has had to stop: every login is answered, in order, and nothing is
// dropped or reported, as the house takes no further frame while its answers wait.
TEST_F(HouseGuardTest, PipelinedLoginsOfASlowReaderAreAllAnsweredInOrder)
{
    const QTemporaryDir dir;
    HouseProcess house({"--manual-time", "--lots", QString::fromStdString(BigAnswersLots(dir))});
    ASSERT_TRUE(ProcessEventsUntil([&] { return house.Port("server") != 0; }, 20000)) << house.errors;
    QTcpSocket link;
    link.bind(QHostAddress::LocalHost, 0);
    // A small window, so that what waits for the reader stays in the house's buffers.
    link.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    link.setReadBufferSize(4096);
    link.connectToHost("127.0.0.1", house.Port("server"));
    const int logins = static_cast<int>(3 * LargestSendBuffer() / 8000);
    std::string burst = zmt::frame::WriteOvuce("_UCI", "DEMO") + "\r";
    for (int i = 0; i < logins; ++i) {
        burst += zmt::frame::WriteOvuce("LI", Login("DEMO", "DEMO")) + "\r";
        burst += zmt::frame::WriteOvuce("CA", "0;0;K" + std::to_string(i) + ";") + "\r";
    }
    link.write(burst.data(), static_cast<qint64>(burst.size()));
    const auto handled = [&] { return HouseProcess::Count(house.out, "server in CA;"); };
    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            return house.out.find("read no further until its answers have left") != std::string::npos ||
                   handled() == static_cast<std::size_t>(logins);
        },
        60000))
        << handled() << " of " << logins << " handled\n"
        << house.errors;

    std::string received;
    std::vector<std::string> answers;
    // An answer's name, and a keep-alive answer's number after the serial numbers.
    const std::regex frame("\x01(LA|AC)\x02(?:[0-9]*;[0-9]*;(K[0-9]+))?");
    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            received += link.readAll().toStdString();
            return HouseProcess::Count(received, "\x01"
                                                 "AC\x02") == static_cast<std::size_t>(logins) ||
                   house.errors.find("not sent") != std::string::npos;
        },
        60000))
        << HouseProcess::Count(received, "\x01LA\x02") << " logins answered of " << logins << "\n"
        << house.errors;
    for (auto at = std::sregex_iterator(received.begin(), received.end(), frame); at != std::sregex_iterator(); ++at)
        answers.push_back((*at)[1].str() == "LA" ? "LA" : (*at)[2].str());
    std::vector<std::string> expected;
    for (int i = 0; i < logins; ++i) {
        expected.push_back("LA");
        expected.push_back("K" + std::to_string(i));
    }
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(house.errors.find("not sent"), std::string::npos) << house.errors.substr(0, 2000);
}

// Clock ticks the process has run for, in user and system mode.
long CpuTicks(qint64 Pid)
{
    std::ifstream stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stol(field);
        if (i == 15) system = std::stol(field);
    }
    return user + system;
}

// Out of descriptors the house waits without trying again and again, and once silent links are
// closed it takes the links that waited meanwhile. The release build runs: the sanitizers'
// runtime itself fails once descriptors run out.
TEST_F(HouseGuardTest, OutOfDescriptorsTheHouseWaitsQuietlyForALinkToClose)
{
    if (!QFile::exists(RB_RELEASE_HOUSE)) GTEST_SKIP() << "no release build of the house: " << RB_RELEASE_HOUSE;
    // The house's own descriptors (its listeners, timers, notifiers) take fewer than half of it, so
    // the links taken free enough for all that wait.
    constexpr int limit = 80;
    HouseProcess house({"--manual-time"}, "prlimit", {"--nofile=" + QString::number(limit), RB_RELEASE_HOUSE});
    ASSERT_TRUE(house.Listening()) << house.errors;
    // More links than descriptors are left; each announces itself at once.
    std::vector<std::unique_ptr<RawLink>> links;
    for (int i = 0; i < limit; ++i) {
        links.push_back(std::make_unique<RawLink>(house.Port("server")));
        links.back()->Send("_UCI", "L" + std::to_string(i));
    }
    const auto answered = [&] {
        return std::count_if(links.begin(), links.end(), [](const auto& link) { return link->Got("_UCC") == 1; });
    };
    const char* const full = "has no descriptor left";
    EXPECT_TRUE(ProcessEventsUntil([&] { return house.errors.find(full) != std::string::npos; }, 20000))
        << house.errors;

    // Many turns of the house's event loop: one report of the limit, and hardly any time spent.
    const long before = CpuTicks(house.Pid());
    for (int turn = 0; turn < 50; ++turn) ASSERT_TRUE(house.Advance(0));
    QThread::msleep(500);
    ASSERT_TRUE(house.Advance(0));
    const long spent = CpuTicks(house.Pid()) - before;
    const long accepted = answered();
    EXPECT_EQ(HouseProcess::Count(house.errors, full), 1u) << house.errors.substr(0, 2000);
    EXPECT_LT(spent, sysconf(_SC_CLK_TCK) / 4) << "ticks in half a second at the limit";
    EXPECT_LT(accepted, limit);

    // The links that were taken stay silent and are closed; the ones that waited are answered.
    ASSERT_TRUE(house.Advance(95000));
    EXPECT_TRUE(ProcessEventsUntil([&] { return answered() == limit; }, 20000))
        << answered() << " of " << limit << " answered, " << accepted << " before\n"
        << house.errors.substr(0, 2000);
}

} // namespace
