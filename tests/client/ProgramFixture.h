#pragma once
// The whole program as the main block makes it (module, data server, main window, clock-screen
// logic, and the windows the main window owns), against the scripted house inside the test: the
// server on 127.0.0.1 and clock gateways on 127.0.0.2 and 127.0.0.3. Every timer in milliseconds;
// the start timer is stopped unless a test runs the main block itself.

#include "tests/client/KlokFixture.h"

#include "client/app/RemoteBuyerProgram.h"
#include "client/clock/DataModReportAsta.h"
#include "client/mainwindow/HoofdScherm.h"
#include "client/screen/UnClockinfo.h"

#include <QAction>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>

namespace clienttest {

inline const std::string kSecondGatewayId = "2201GE08";

// A clock status from a gateway: a downward clock from Price in steps of 10 at 60 ms a step.
struct ClockStatus {
    std::string sender = kGatewayId;
    std::string lot = "4711";
    int price = 1000;
    int mode = 2;
    int direction = 1;
    std::string salesType = "D";
    int minPrice = 100;
    std::string buyerNo;
    std::string buyerCluster;

    std::string Text() const
    {
        const auto n = [](int v) { return std::to_string(v) + ";"; };
        return "ODS;" + sender + ";D" + lot + "0000" + n(price) + "KVA;" + lot + ";" + n(price) + "2;978;" + n(mode) +
               n(direction) + salesType + ";" + n(minPrice) + "10;60;0;0;0;0;" + buyerNo + ";" + buyerCluster +
               ";0;1;;";
    }
};

// A current lot as a gateway sends it: the two characters at the end are no part of the lot.
inline std::string
LotMessage(const std::string& Sender = kGatewayId,
           const std::string& Lot = "Ostrevan#BV#12#Vente du matin#4711#L'ESPERANCE II#x#950#1230#CABILLAUD#3#y#VID#"
                                    "30.010#10#CAISSE 40#250###EXTRA####Peche du jour#####Calibre 2/3")
{
    return "ODL;" + Sender + ";KVA;4711;" + Lot + "##;";
}

// Field Index of a message text, the trigger being field 0.
inline std::string Field(const std::string& Text, std::size_t Index)
{
    std::size_t begin = 0;
    for (std::size_t i = 0; i < Index && begin != std::string::npos; ++i) {
        begin = Text.find(';', begin);
        if (begin != std::string::npos) ++begin;
    }
    if (begin == std::string::npos) return {};
    return Text.substr(begin, Text.find(';', begin) - begin);
}

class ProgramFixture : public ::testing::Test, protected InTestHouse {
protected:
    ProgramFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        client::RegInst = &settings;
        SetTestBuyer(settings);
        server.Script().Set("LI", {LoginAnswer(1), ClockAnnouncement(1), "LE;buyer7;1;1042;T;DUPONT;"});
        server.Script().Set("CA", {"AC;$sender;"});
    }
    ~ProgramFixture() override
    {
        Unmake();
        FreeDeferredObjects();
        client::RegInst = nullptr;
        QStandardPaths::setTestModeEnabled(false);
    }

    // The program's parts for the command line Given; Made also makes them as the main block does.
    client::TRemoteBuyerProgram& Program(const client::StartParameters& Given = {})
    {
        program.emplace(settings, Given, managerStore.get());
        program->ProgramFolder = programFolder;
        program->OnModuleMade = [this](client::TdmKlok& module) {
            TuneModule(module, server.ListeningPort(), gateway.ListeningPort(), errors, ended);
            module.QLX2Ovu1->OnProcesseddataLog = [this](zmt::TZMTDataDirection Direction, const std::string&, int32_t,
                                                         const std::string& Text) {
                if (Direction == zmt::TZMTDataDirection::ddIn) received.push_back(Text.substr(0, Text.find(';')));
            };
        };
        return *program;
    }
    void Made(const client::StartParameters& Given = {})
    {
        const client::ProgramParts made = Program(Given).Parts();
        for (const auto* maker : {&made.ClockDataModule, &made.DataServerModule, &made.MainWindow,
                                  &made.ClockScreenLogic, &made.ConnectWindow, &made.StartupDialog, &made.AboutBox})
            if (std::unique_ptr<QObject> part = (*maker)()) parts.push_back(std::move(part));
        Main().tmrStart->stop();
        Tune();
    }
    // Frees the parts as the main block does, last made first.
    void Unmake()
    {
        if (program && program->Module) {
            // The logs are hooked with the test's own members.
            program->Module->QLX2Ovu1->OnErrorlog = nullptr;
            program->Module->QLX2Ovu1->OnRawdataLog = nullptr;
            program->Module->QLX2Ovu1->OnProcesseddataLog = nullptr;
        }
        while (!parts.empty()) parts.pop_back();
        program.reset();
    }
    // The waits of the login and of the connection window in milliseconds.
    void Tune()
    {
        Main().Connect()->StartupDelay = std::chrono::milliseconds(0);
        Main().Startup()->WaitPartInterval = std::chrono::milliseconds(1);
        Main().Session()->Waits = {2000, 1000, 10, 0};
    }

    client::TdmKlok& Module() { return *program->Module; }
    client::TfrmHoofdScherm& Main() { return *program->MainWindow; }
    client::IKlokScherm& Screen() { return *program->Logic->ClockScreen(); }
    client::TClockInfo& Display() { return *program->Logic->Screen()->LotDisplay; }

    // Logs in through the main window's session; then waits for the clock, the buyer data and
    // the gateway's answer to the lot request (its block status, then its lot, still empty).
    void LogInToClock()
    {
        ASSERT_TRUE(Main().Session()->ConnectAndLogin()) << Errors();
        ASSERT_TRUE(Module().LoggedIn) << Errors();
        ASSERT_TRUE(ClockShown()) << Errors();
    }
    bool ClockShown()
    {
        return ProcessEventsUntil([&] {
            return Screen().GetClockId() == 1 && !gateway.Admitted.empty() &&
                   Module().Values.ClockBuyers[1].BuyerId == "1042" && Received("ODBS") && Received("ODL");
        });
    }
    bool Received(const std::string& Trigger) const
    {
        return std::find(received.begin(), received.end(), Trigger) != received.end();
    }
    // Sends a text from a peer and waits until the program has taken it (Taken holds).
    void SendAndWait(HousePeer& From, const std::string& Text, const std::function<bool()>& Taken)
    {
        From.Send(Text, "BUYER7");
        ASSERT_TRUE(ProcessEventsUntil(Taken)) << Text << "\n" << Errors();
    }
    // Chooses a command as the buyer does: once the idle pass has enabled it.
    void Choose(QAction& Command)
    {
        EXPECT_TRUE(ProcessEventsUntil([&] { return Command.isEnabled(); })) << Command.text().toStdString();
        Command.trigger();
    }
    // Answers every start-up dialog as the buyer does while Timer runs: types the password and
    // confirms; Dialogs counts them.
    void AnswerStartupDialogs(QTimer& Timer, int& Dialogs)
    {
        QObject::connect(&Timer, &QTimer::timeout, [this, &Dialogs] {
            client::TfrmStartup& startup = *Main().Startup();
            if (!startup.isVisible()) return;
            ++Dialogs;
            startup.edtPassword->setText(QString::fromStdString(kPassword));
            startup.cmdStart->click();
        });
        Timer.start(5);
    }
    // The space bar pressed or released, as the keyboard gives it to the main window's window.
    void Space(bool Down)
    {
        QKeyEvent key(Down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
        Main().winId();
        QCoreApplication::sendEvent(Main().windowHandle(), &key);
    }
    std::vector<std::string> ClockChanges() const { return server.Messages("KW"); }
    HousePeer gateway2{kSecondGatewayId, protocols::atGEngine, "127.0.0.3", true, gateway.ListeningPort()};
    std::optional<client::TRemoteBuyerProgram> program;
    std::vector<std::unique_ptr<QObject>> parts;
    // The triggers of the messages the program received, in order.
    std::vector<std::string> received;
    // Where a slave clock's data-link file is.
    QString programFolder;
};

} // namespace clienttest
