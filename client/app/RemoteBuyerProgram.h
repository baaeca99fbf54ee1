#pragma once
// The remote-buyer program's parts as the main block makes them: the clock data module, the
// data-server module, the main window, the clock-screen logic in the main window's document
// area, then the connection window, the start-up dialog and the about box, which the main window
// makes and owns. Used by the program's main() and by the tests that run the whole program.

#include "client/app/MainBlock.h"
#include "client/settings/StartCommandLine.h"

#include <QString>

#include <functional>

namespace platform {
class RegistryStore;
}

namespace client {

class TdmKlok;
class TfrmHoofdScherm;
class TfrmKloklogic;
class TRegInst;

class TRemoteBuyerProgram {
public:
    // Settings and Given must outlive the program; ManagerStore holds the protocol components'
    // serial numbers (the user's own when null).
    TRemoteBuyerProgram(TRegInst& Settings, StartParameters Given, platform::RegistryStore* ManagerStore = nullptr);

    // The makers for RunMainBlock.
    ProgramParts Parts();
    // The message loop: shows the main window, then runs Loop (the application's by default).
    std::function<int()> MessageLoop(std::function<int()> Loop = {});

    // Called once the module is made, before anything else: tests shorten its timers here.
    std::function<void(TdmKlok&)> OnModuleMade;
    // Where the slave clock's data-link file is; the program's own folder while empty.
    QString ProgramFolder;

    // The parts while they exist; null before they are made and once they are freed.
    TdmKlok* Module = nullptr;
    TfrmHoofdScherm* MainWindow = nullptr;
    TfrmKloklogic* Logic = nullptr;

private:
    TRegInst& settings_;
    StartParameters given_;
    platform::RegistryStore* managerStore_;
};

} // namespace client
