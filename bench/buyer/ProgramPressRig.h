#pragma once
// The whole program for a press-to-wire run: its parts made as the main block makes them, logged
// in at the simulated house through the main window's login, a running lot whose clock takes no
// steps of its own. The gateway (Gateway, made on the house's gateway address) is a plain socket
// that only reads, so that every press goes out and nothing decides the lot.

#include "bench/PressRun.h"
#include "bench/buyer/StderrBoxes.h"
#include "tests/support/KlokModuleRig.h"
#include "tests/support/OneBuyerHouse.h"
#include "tests/support/ProcessEvents.h"

#include "client/app/RemoteBuyerProgram.h"
#include "client/mainwindow/HoofdScherm.h"
#include "client/screen/KlokSchermLogic.h"
#include "messaging/ZMTTransport.h"

#include <QApplication>
#include <QWindow>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

template <class Gateway>
class ProgramPressRig : private InMemorySettings {
public:
    // The house's first lot waits a minute: nothing but the presses goes on.
    ProgramPressRig()
            : house_(OneBuyerHouse(OneClockLots(20, 20, 60000), houseOut_, nullptr, houseErrors_)),
              program_(settings, {}, managerStore.get())
    {
        QStandardPaths::setTestModeEnabled(true);
        client::RegInst = &settings;
        SetOneBuyer(settings);
        program_.OnModuleMade = [this](client::TdmKlok& Module) {
            client::TKlokIntervals intervals;
            intervals.ServerPort = house_->ServerLink().ListeningPort();
            intervals.GatewayPort = gateway_.Port();
            // No keep-alive tick in the run: the plain gateway answers no line check, and a line
            // found bad would take the buy key away.
            intervals.CheckAliveMs = 600000;
            Module.SetIntervals(intervals);
            Module.QLX2Ovu1->LeaveWaitMs = 0;
            Module.EndProgram = [] {};
            Module.QLX2Ovu1->OnBeforeDataOut = [this](int32_t, const zmt::TZMTMessageStruc& message,
                                                      std::string& frame) {
                if (message.MessageName != "ODB") return;
                frame_ = frame + '\r';
                ++frames_;
            };
        };
        const client::ProgramParts made = program_.Parts();
        for (const auto* maker : {&made.ClockDataModule, &made.DataServerModule, &made.MainWindow,
                                  &made.ClockScreenLogic, &made.ConnectWindow, &made.StartupDialog, &made.AboutBox})
            if (std::unique_ptr<QObject> part = (*maker)()) parts_.push_back(std::move(part));
        // The login runs here, not from the start timer and its dialog.
        Main().tmrStart->stop();
        Main().Connect()->StartupDelay = std::chrono::milliseconds(0);
        Main().Session()->Waits = {2000, 1000, 10, 0};
    }
    ~ProgramPressRig()
    {
        program_.Module->QLX2Ovu1->OnBeforeDataOut = nullptr;
        // Last made first, as the main block frees them.
        while (!parts_.empty()) parts_.pop_back();
        FreeDeferredObjects();
        client::RegInst = nullptr;
    }

    // Logged in, the clock shown and its lot running; the main window has the keys.
    bool Ready()
    {
        house_->Start();
        Main().show();
        Main().activateWindow();
        if (!Main().Session()->ConnectAndLogin() || !program_.Module->LoggedIn) return false;
        if (!ProcessEventsUntil(
                [&] { return program_.Logic->ClockScreen()->GetClockId() == 1 && gateway_.Linked() && Socket() > 0; }))
            return false;
        bench::StartLotWithoutSteps(*program_.Module->QLX2Ovu1, kOneBuyerId, house_->GatewayLink(0).Address());
        Main().activateWindow();
        return ProcessEventsUntil([&] { return Main().windowHandle() && Main().isActiveWindow(); }) &&
               program_.Module->Engine->AuctionParameters().Mode == engine::ksRunning;
    }

    client::TfrmHoofdScherm& Main() const { return *program_.MainWindow; }
    const std::string& Frame() const { return frame_; }
    const Gateway& GatewaySide() const { return gateway_; }
    int Frames() const { return frames_; }
    // The program's socket of its gateway link.
    int Socket() const
    {
        const zmt::TZMTConnectionInfo* link = program_.Module->QLX2Ovu1->Connections().ConnectionById(2);
        const platform::TcpClientLink* port = link && link->Transport() ? link->Transport()->TcpClient() : nullptr;
        return port && port->Connected() ? static_cast<int>(port->SocketHandle()) : -1;
    }

private:
    bench::StderrBoxes boxes_;
    std::ostringstream houseOut_, houseErrors_;
    std::unique_ptr<auction_house::THouse> house_;
    client::TRemoteBuyerProgram program_;
    std::vector<std::unique_ptr<QObject>> parts_;
    Gateway gateway_{QHostAddress(QString::fromStdString(house_->GatewayLink(0).Address()))};
    std::string frame_;
    int frames_ = 0;
};

} // namespace bench
