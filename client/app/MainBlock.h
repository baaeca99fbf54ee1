#pragma once
// The program's main block: one copy only, a large enough screen, then the data modules and forms
// in their fixed order, the message loop, and everything freed in the reverse order. main() reads
// the settings and takes the command line before it.

#include "client/app/ScreenSizeCheck.h"
#include "client/app/SingleInstanceGuard.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace client {

// Makers of the program's parts, called in the order of the members; one that is not set, or
// that makes nothing, is skipped.
struct ProgramParts {
    using Maker = std::function<std::unique_ptr<QObject>()>;

    Maker ClockDataModule; // TdmKlok
    Maker DataServerModule; // TdmAsta
    Maker MainWindow; // TfrmHoofdScherm, the application's main form
    Maker ClockScreenLogic; // TfrmKloklogic, which puts the clock screen in the main window
    Maker ConnectWindow; // TfrmConnect
    Maker StartupDialog; // TfrmStartup
    Maker AboutBox; // TAboutBox
};

// Where the main block looks for another copy and at the screen.
struct StartSurroundings {
    QString LockFolder = SingleInstanceGuard::DefaultFolder();
    QSize Screen = PrimaryScreenSize();
};

// Runs the main block and gives the program's exit code: 1 when another copy runs (nothing is
// created), 0 when the screen is too small (everything is created, the loop does not run), else
// what the message loop gives.
int RunMainBlock(const ProgramParts& parts, const std::function<int()>& messageLoop,
                 const StartSurroundings& surroundings = {});

} // namespace client
