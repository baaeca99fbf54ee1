// The program against the simulated house's own process, which is stopped while a lot runs and
// started again: the boxes the buyer is shown meanwhile (the program's own dialogs), that the
// program rests once the session has ended, and that "Connecter" then logs in again.
#include "tests/client/ProgramFixture.h"

#include "client/login/frm_Startup.h"
#include "client/screen/KlokSchermLogic.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <set>

namespace clienttest {
namespace {

// One clock whose lots run down in 50 ms steps, one after the other.
const char* const kLots = R"({"pause_ms": 200, "pause_text": "Pause",
  "clocks": [{"clock_id": 1, "name": "Hall one", "short_name": "H1", "cluster_id": "2201GE01", "clock_speed": 50,
    "lots": [{"data": "A#KVA#1#S#1001#VESSEL ONE##600#1000#COD#2##GUTTED#48.5#4#BOX#0###E", "start_price": 1000,
              "min_price": 600, "step": 10, "sales_type": "D"}]}]})";

const std::string kRefused = " Connection refused.";

uint16_t FreePort(const char* Address)
{
    QTcpServer probe;
    return probe.listen(QHostAddress(Address), 0) ? probe.serverPort() : 0;
}

// Milliseconds of processor time this process has used.
int64_t ProcessorMs()
{
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    const auto ms = [](const timeval& t) { return int64_t(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(used.ru_utime) + ms(used.ru_stime);
}

std::vector<QMessageBox*> OpenBoxes()
{
    std::vector<QMessageBox*> open;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) open.push_back(box);
    return open;
}

class OutageRunTest : public ProgramFixture {
protected:
    OutageRunTest()
    {
        settings.DorxNetworkId = "2201VE01";
        settings.BuyerNetworkId = "DEMO";
        settings.LoginBuyerNetworkId = "DEMO";
        QFile file(folder.filePath("lots.json"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(kLots) > 0);
    }
    ~OutageRunTest() override { StopHouse(); }

    // The house on the ports of this test, as its program starts it.
    bool StartHouse()
    {
        house.setProcessChannelMode(QProcess::MergedChannels);
        house.start(RB_AUCTION_HOUSE, {"--server-port", QString::number(serverPort), "--gateway-port",
                                       QString::number(gatewayPort), "--buyers", QString(RB_HOUSE_DIR) + "/buyers.json",
                                       "--lots", folder.filePath("lots.json"), "--seed", "1"});
        QByteArray said;
        while (!said.contains("gateway listening") && house.waitForReadyRead(5000)) said += house.readAll();
        return said.contains("gateway listening");
    }
    void StopHouse()
    {
        house.kill();
        house.waitForFinished();
    }

    // The program's parts, pointed at the house, with its keep-alive in milliseconds.
    client::TRemoteBuyerProgram& AtHouse()
    {
        client::TRemoteBuyerProgram& run = Program();
        const auto tune = run.OnModuleMade;
        run.OnModuleMade = [this, tune](client::TdmKlok& module) {
            tune(module);
            client::TKlokIntervals intervals = module.Intervals();
            intervals.CheckAliveMs = 1000;
            intervals.AnswerMs = 500;
            intervals.ConnectionTimeoutMs = 500;
            intervals.ServerPort = serverPort;
            intervals.GatewayPort = gatewayPort;
            module.SetIntervals(intervals);
        };
        return run;
    }
    // Answers every start-up dialog as the buyer does: types the password, then Enter.
    void TypePasswordAndEnter(QTimer& Timer)
    {
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            client::TfrmStartup& startup = *Main().Startup();
            if (!startup.isVisible()) return;
            for (const char letter : std::string("demo")) {
                QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(letter)));
                QCoreApplication::sendEvent(startup.edtPassword, &key);
            }
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
            QCoreApplication::sendEvent(startup.edtPassword, &enter);
        });
        Timer.start(5);
    }
    bool AtClock()
    {
        return ProcessEventsUntil(
            [&] {
                return Module().LoggedIn && Screen().GetClockId() == 1 &&
                       Module().Values.ClockBuyers[1].BuyerId == "101";
            },
            15000);
    }

    QTemporaryDir folder;
    uint16_t serverPort = FreePort("127.0.0.1");
    uint16_t gatewayPort = FreePort("127.0.0.2");
    QProcess house;
};

TEST_F(OutageRunTest, TheHouseGoneEndsTheSessionOnceAndTheProgramRestsUntilItLogsInAgain)
{
    ASSERT_TRUE(StartHouse()) << house.readAll().toStdString();
    QTemporaryDir lockFolder;
    client::TRemoteBuyerProgram& run = AtHouse();
    // What the buyer saw: the text of every box, in the order they opened.
    std::vector<std::string> shown;
    std::set<QMessageBox*> seen;
    int64_t restingMs = -1;
    std::size_t openWhileResting = 0;
    std::string badConnection;
    int endsOfOutage = 0;
    const auto scenario = [&] {
        Tune();
        badConnection = Module().Text("@msgBadConnection");
        // The program's own dialogs, each running its own event loop as for the buyer.
        platform::SetMessageBoxes(nullptr);
        QTimer buyer;
        TypePasswordAndEnter(buyer);
        EXPECT_TRUE(AtClock()) << Errors();
        EXPECT_TRUE(ProcessEventsUntil([&] { return Module().CycleRunning && run.Logic->LastPrice < 1000; }, 15000));

        // The buyer looks on without answering: once the session has ended with the warning, the
        // program rests for 1.5 s; then the house is back and the buyer answers every box.
        QElapsedTimer resting;
        QElapsedTimer outage;
        int64_t restingFrom = 0;
        QTimer onlooker;
        QObject::connect(&onlooker, &QTimer::timeout, [&] {
            for (QMessageBox* box : OpenBoxes())
                if (seen.insert(box).second) {
                    shown.push_back(box->text().toStdString());
                    QObject::connect(box, &QObject::destroyed, [&seen, box] { seen.erase(box); });
                }
            if (restingMs >= 0) return;
            if (outage.elapsed() > 20000) {
                // Broken: the boxes go, so that the test fails rather than waits for ever.
                restingMs = outage.elapsed();
                for (QMessageBox* box : OpenBoxes()) box->button(QMessageBox::Ok)->click();
                return;
            }
            if (std::count(shown.begin(), shown.end(), badConnection) == 0) return;
            if (!resting.isValid()) {
                resting.start();
                restingFrom = ProcessorMs();
                return;
            }
            if (resting.elapsed() < 1500) return;
            restingMs = ProcessorMs() - restingFrom;
            openWhileResting = OpenBoxes().size();
            EXPECT_TRUE(StartHouse());
            for (QMessageBox* box : OpenBoxes()) box->button(QMessageBox::Ok)->click();
        });
        onlooker.start(5);
        StopHouse();
        outage.start();
        EXPECT_TRUE(ProcessEventsUntil([&] { return restingMs >= 0 && OpenBoxes().empty(); }, 20000)) << Errors();
        onlooker.stop();
        EXPECT_FALSE(Module().LoggedIn);
        endsOfOutage = ended;

        // Back at the house: "Connecter", the password and Enter.
        Choose(*Main().mnuInloggen);
        EXPECT_TRUE(AtClock()) << Errors();
        buyer.stop();
        EXPECT_TRUE(OpenBoxes().empty());

        platform::SetMessageBoxes(&boxes);
        EXPECT_TRUE(ProcessEventsUntil([&] { return !Module().CycleRunning; }, 15000));
        Choose(*Main().mnuUitloggen);
        Choose(*Main().mnuSluiten);
        return 0;
    };

    EXPECT_EQ(client::RunMainBlock(run.Parts(), run.MessageLoop(scenario), {lockFolder.path(), QSize(1280, 1024)}), 0);
    // One box of the refused link, however often it was tried, then the warning, once.
    EXPECT_EQ(shown, (std::vector<std::string>{kRefused, badConnection}));
    EXPECT_EQ(endsOfOutage, 1);
    EXPECT_EQ(openWhileResting, 2u);
    // Resting is waiting: a program that polls without pause uses the processor all the time.
    EXPECT_GE(restingMs, 0);
    EXPECT_LT(restingMs, 150) << "processor ms in 1.5 s";
}

} // namespace
} // namespace clienttest
