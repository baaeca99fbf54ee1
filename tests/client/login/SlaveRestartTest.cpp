// A slave clock that an update restarts logs itself in again: the program hands the password it
// was started with to the new program, the real remote_buyer, which logs in to a house of its
// own on port 8527, while neither its command line nor the swap script ever holds the password.
#include "tests/client/DataLinkText.h"
#include "tests/client/KlokFixture.h"
#include "tests/client/SigningKey.h"
#include "tests/client/UpdateFolder.h"

#include "client/settings/StartCommandLine.h"
#include "client/update/UnUpgradeApplication.h"

#include "platform/CommandLine.h"
#include "tools/page_server/PageServer.h"

#include <QTcpServer>

#include <csignal>

namespace clienttest {
namespace {

// The program's server port, which its command line cannot change.
constexpr uint16_t kServerPort = 8527;

// A loopback address on which nothing listens on the server port, for the restarted program's house.
std::string FreeServerAddress()
{
    for (int host = 2; host < 250; ++host) {
        std::string address = "127.0.85." + std::to_string(host);
        QTcpServer probe;
        if (probe.listen(QHostAddress(QString::fromStdString(address)), kServerPort)) return address;
    }
    return {};
}

// Sets environment variables for the processes the test starts, and puts them back.
class Environment {
public:
    void Set(const char* name, const QByteArray& value)
    {
        saved_.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
        qputenv(name, value);
    }
    ~Environment()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (std::get<2>(*it))
                qputenv(std::get<0>(*it), std::get<1>(*it));
            else
                qunsetenv(std::get<0>(*it));
        }
    }

private:
    std::vector<std::tuple<const char*, QByteArray, bool>> saved_;
};

// The slave program's folder and its start: the command line taken as main() takes it.
class SlaveStart {
protected:
    SlaveStart()
    {
        EXPECT_FALSE(serverAddress.empty());
        EXPECT_TRUE(WriteDataLink(scene.Path("SlaveBrv.udl"), "Provider=SQLite;Data Source=auction.db"));
        // An empty file is an empty database to SQLite.
        scene.Write("auction.db", {}, false);
        for (const std::string& parameter : {std::string("Client.exe"), "slave=" + kGatewayId, "password=" + kPassword,
                                             std::string("clusterid=buyer7"), "dorxip=" + serverAddress})
            line_.emplace_back(parameter.begin(), parameter.end()), line_.back().push_back('\0');
        for (std::vector<char>& parameter : line_) argv_.push_back(parameter.data());
        client::TakeCommandLine(static_cast<int>(argv_.size()), argv_.data());
    }
    ~SlaveStart() { platform::SetCommandLine({}); }

    const std::string serverAddress = FreeServerAddress();
    UpdateFolder scene;

private:
    std::vector<std::vector<char>> line_;
    std::vector<char*> argv_;
};

class SlaveRestartTest : protected SlaveStart, public KlokFixture {
protected:
    SlaveRestartTest() : KlokFixture(scene.Folder()) {}
    // A restarted program that a failed check left running.
    ~SlaveRestartTest() override
    {
        if (const pid_t pid = Restarted()) kill(pid, SIGKILL);
    }

    // The restarted program: the process of the program file in the scene's folder.
    pid_t Restarted() const
    {
        const QString program = QFileInfo(scene.Program()).canonicalFilePath();
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
            bool number = false;
            const pid_t pid = entry.toInt(&number);
            if (number && QFileInfo("/proc/" + entry + "/exe").canonicalFilePath() == program) return pid;
        }
        return 0;
    }
};

TEST_F(SlaveRestartTest, TheRestartedSlaveLogsInAgainWithoutThePasswordOnItsCommandLine)
{
    // The restarted program's own house, and settings that keep its hall datagrams on this host.
    HousePeer house{"2201VE01", protocols::atVEngine, serverAddress, true, kServerPort};
    house.Script().Set("LI", {LoginAnswer(1)});
    QTemporaryDir runtime;
    {
        auto store = platform::RegistryStore::InFile(scene.Path("registry.json"));
        const std::string keyPath = "Software\\Varnek\\PZK\\RemoteBuyer";
        store->WriteString(keyPath, "DORX_NETWORKID", "2201VE01");
        store->WriteString(keyPath, "HALL_INTERFACE", "127.0.0.1");
        store->WriteString(keyPath, "HALL_CLOCK1_GROUP", kHallClock1Group);
        store->WriteString(keyPath, "HALL_CLOCK2_GROUP", kHallClock2Group);
    }
    Environment environment;
    environment.Set("RB_REGISTRY_FILE", scene.Path("registry.json").toUtf8());
    environment.Set("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    environment.Set("QT_QPA_PLATFORM", "offscreen");

    // The new version is the real program.
    QFile real(RB_REMOTE_BUYER);
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QByteArray program = real.readAll();
    SigningKey signer;
    tools::PageServer web;
    web.Serve("/Client.exe", tools::ServedPage{.Body = program});
    web.Serve("/Client.exe.sig", tools::ServedPage{.Body = signer.Sign(program)});
    RunningProgram running;
    module->UpdateOptions = [&] {
        client::TUpdateOptions options = client::ProgramUpdateOptions();
        options.ProgramPath = scene.Program();
        options.ProcessId = running.Pid();
        options.PublicKey = signer.publicHex;
        options.SwapWaitMs = 10000;
        return options;
    };
    server.Script().Set("LI", {LoginAnswer(1, 2001, 99999, web.Url("/Client.exe").toStdString())});

    EXPECT_FALSE(LogIn());
    ASSERT_EQ(ended, 1) << boxes.Texts().back();
    // The script names the new program's command line, with the password blanked.
    EXPECT_FALSE(scene.Read("rename.sh").contains(kPassword.c_str()));
    EXPECT_TRUE(scene.Read("rename.sh").contains("'password='"));
    running.End();

    ASSERT_TRUE(ProcessEventsUntil([&] { return !house.Messages("LI").empty(); }, 30000));
    const pid_t restarted = Restarted();
    ASSERT_NE(restarted, 0);
    QFile commandLine("/proc/" + QString::number(restarted) + "/cmdline");
    ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
    const QByteArray line = commandLine.readAll();
    kill(restarted, SIGKILL);

    // LI: slave clock, the buyer, the version, then the password.
    const QList<QByteArray> login = QByteArray::fromStdString(house.Messages("LI").front()).split(';');
    ASSERT_GT(login.size(), 4);
    EXPECT_EQ(login[2], "BUYER7");
    EXPECT_EQ(login[4].toStdString(), kPassword);
    EXPECT_TRUE(line.contains("slave=" + QByteArray::fromStdString(kGatewayId))) << line.toStdString();
    EXPECT_FALSE(line.contains(kPassword.c_str())) << line.toStdString();
}

} // namespace
} // namespace clienttest
