// The program as the hall's slave clock, with a keypad receiver on a pseudo terminal: the program
// itself started with the installation's keypad port, and the whole program block along a clock
// cycle, from the receiver's press lines to the main window's caption.
#include "tests/client/ProgramFixture.h"
#include "tests/client/SlaveStart.h"

#include "client/settings/StartCommandLine.h"

#include "tests/support/KeypadReceiverDouble.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace clienttest {
namespace {

using Strings = std::vector<std::string>;

constexpr int kKeypadPort = 41;
// What the keypad component sends the receiver when it is made, in order.
const Strings kOpening = {"SPEED=23",    "COMBINE",    "S",        "CLOCK=1", "POWER=10",
                          "RC6POWER=10", "MAXERROR=1", "SPEED=10", "COMBINE"};

// The program file in a folder of its own beside a data-link file to an empty auction database,
// run with settings, lock and display of the test's own.
class SlaveProgramProcess {
public:
    explicit SlaveProgramProcess(const std::string& KeypadPort)
    {
        const QString program = folder_.filePath("remote_buyer");
        // A second name for the same file where the build is, a copy elsewhere.
        if (link(RB_REMOTE_BUYER, program.toLocal8Bit().constData()) != 0) QFile::copy(RB_REMOTE_BUYER, program);
        EXPECT_TRUE(WriteDataLink(folder_.filePath("SlaveBrv.udl"), "Provider=SQLite;Data Source=auction.db"));
        // An empty file is an empty database.
        QFile database(folder_.filePath("auction.db"));
        EXPECT_TRUE(database.open(QIODevice::WriteOnly));
        const QString registry = folder_.filePath("registry.json");
        const std::string key = "Software\\Varnek\\PZK\\RemoteBuyer";
        const auto store = platform::RegistryStore::InFile(registry);
        store->WriteString(key, "KEYPAD_PORT", KeypadPort);
        // Its login goes where no house listens, and the hall's groups stay on this host.
        store->WriteString(key, "DORX_PUBLIC_ADRES", "127.0.100.1");
        store->WriteString(key, "HALL_INTERFACE", "127.0.0.1");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("RB_REGISTRY_FILE", registry);
        environment.insert("XDG_RUNTIME_DIR", runtime_.path());
        environment.insert("HOME", folder_.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, {QString::fromStdString(kSlaveParameter)});
    }
    ~SlaveProgramProcess()
    {
        process_.kill();
        process_.waitForFinished(10000);
    }
    SlaveProgramProcess(const SlaveProgramProcess&) = delete;
    SlaveProgramProcess& operator=(const SlaveProgramProcess&) = delete;

    bool Running() const { return process_.state() == QProcess::Running; }
    // What the program wrote so far.
    std::string Output() { return process_.readAll().toStdString(); }

private:
    QTemporaryDir folder_{QCoreApplication::applicationDirPath() + "/slave-XXXXXX"};
    QTemporaryDir runtime_;
    QProcess process_;
};

TEST(SlaveProgramStartTest, TheInstallationsKeypadPortCarriesTheReceiversCommands)
{
    KeypadReceiverDouble receiver(kKeypadPort);
    if (!receiver.Ready()) GTEST_SKIP() << "this machine offers no pseudo terminals";
    SlaveProgramProcess program(platform::SerialDeviceForPort(kKeypadPort));
    ASSERT_TRUE(ProcessEventsUntil([&] { return receiver.commands.size() >= kOpening.size(); }, 20000))
        << program.Output();
    EXPECT_EQ(receiver.commands, kOpening);
    EXPECT_TRUE(program.Running());
}

// The whole program block in slave mode against the in-test house; the receiver on the line
// that the settings name.
class SlaveProgramTest : protected AuctionDatabase, public ProgramFixture {
protected:
    SlaveProgramTest() : AuctionDatabase(kSlaveParameter)
    {
        programFolder = Folder();
        settings.KeypadPort = platform::SerialDeviceForPort(kKeypadPort);
    }
    // The program goes before the receiver's line.
    ~SlaveProgramTest() override { Unmake(); }

    void SetUp() override
    {
        if (!receiver.Ready()) GTEST_SKIP() << "this machine offers no pseudo terminals";
        Made(client::ReadStartParameters({kSlaveParameter}));
        LogInToClock();
    }
    // Step marks up to the receiver's next clock step, where it tells its winners.
    void ToNextClockStep()
    {
        client::TRc6& rc6 = *Module().Keypad->Receiver();
        const int next = (rc6.StepCount() / kStepsPerClockStep + 1) * kStepsPerClockStep;
        receiver.Send(std::string(static_cast<std::size_t>(next - rc6.StepCount()), ','));
        ASSERT_TRUE(ProcessEventsUntil([&] { return rc6.StepCount() == next; }));
    }

    static constexpr int kStepsPerClockStep = 23;
    KeypadReceiverDouble receiver{kKeypadPort};
};

TEST_F(SlaveProgramTest, TheHallsPressesCaptionTheMainWindowAndAGarbledEntryIsSkipped)
{
    Strings captions;
    QObject::connect(&Main(), &QWidget::windowTitleChanged,
                     [&](const QString& title) { captions.push_back(title.toStdString()); });
    // The clock starts: the keypad runs and tells its first winners, nobody.
    SendAndWait(gateway, ClockStatus{}.Text(), [&] { return Module().Keypad->Enabled(); });
    EXPECT_EQ(captions, (Strings{".", "0"}));

    // Desks 3 and 12 press on one line, with a garbled entry between them.
    receiver.Send(":003+/0x7+/012+\r");
    ASSERT_TRUE(ProcessEventsUntil([&] { return Module().Keypad->Receiver()->Keypad(12).Kind == '+'; }));
    EXPECT_EQ(Module().Keypad->Receiver()->Keypad(3).Kind, '+');
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("Press line: 1 of 3 entries malformed and skipped, the first is entry 2"),
              std::string::npos)
        << Errors();

    // The first clock step names the earliest press alone, the next one both desks pressing.
    ToNextClockStep();
    ToNextClockStep();
    EXPECT_EQ(captions, (Strings{".", "0", ":3\r\n", "1", ":3/12\r\n", "2"}));
    EXPECT_EQ(Main().windowTitle().toStdString(), "2");
    EXPECT_EQ(Module().Keypad->PressedDesks(), (std::vector<int>{3, 12}));
}

} // namespace
} // namespace clienttest
