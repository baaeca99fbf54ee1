/*
 * Supplies the maker functions from which RunMainBlock builds the program, and the loop it runs
 * afterwards. The makers share Module, MainWindow and Logic: the clock data module must exist
 * before the main window, and both before the clock-screen logic. The window, dialog and about box
 * makers work on MainWindow and so need it made first. The makers and the loop capture this, so
 * the program object must outlive them.
 */
#include "client/app/RemoteBuyerProgram.h"

#include "client/clock/DataModReportAsta.h"
#include "client/clock/KlokDataMod.h"
#include "client/mainwindow/HoofdScherm.h"
#include "client/screen/KlokSchermLogic.h"
#include "client/screen/WBN_GUI.h"
#include "client/update/AppVersionInfo.h"
#include "client/update/zmtClientUpdateForm.h"

#include <QApplication>

namespace client {

TRemoteBuyerProgram::TRemoteBuyerProgram(TRegInst& Settings, StartParameters Given,
                                         platform::RegistryStore* ManagerStore)
        : settings_(Settings), given_(std::move(Given)), managerStore_(ManagerStore)
{
}

ProgramParts TRemoteBuyerProgram::Parts()
{
    ProgramParts parts;
    parts.ClockDataModule = [this]() -> std::unique_ptr<QObject> {
        auto module = std::make_unique<TdmKlok>(settings_, managerStore_, nullptr, ProgramFolder);
        // Set before OnModuleMade runs, so that a hook may still replace it.
        module->DownloadProgress = UpdateWindowProgress();
        Module = module.get();
        // QObject emits destroyed from its own destructor, after ~TdmKlok has run: Module still
        // points at the module while that destructor works.
        QObject::connect(module.get(), &QObject::destroyed, [this] { Module = nullptr; });
        if (OnModuleMade) OnModuleMade(*module);
        return module;
    };
    parts.DataServerModule = []() -> std::unique_ptr<QObject> { return std::make_unique<TdmAsta>(); };
    parts.MainWindow = [this]() -> std::unique_ptr<QObject> {
        auto window = std::make_unique<TfrmHoofdScherm>(*Module, settings_, given_);
        MainWindow = window.get();
        QObject::connect(window.get(), &QObject::destroyed, [this] { MainWindow = nullptr; });
        return window;
    };
    parts.ClockScreenLogic = [this]() -> std::unique_ptr<QObject> {
        auto logic = std::make_unique<TfrmKloklogic>(*MainWindow->MdiArea, Module->Values, *Module, GetAppVersion());
        Logic = logic.get();
        QObject::connect(logic.get(), &QObject::destroyed, [this] { Logic = nullptr; });
        // Binding comes after Logic is set, so code reached from the window can already find the
        // logic.
        MainWindow->BindClockScreenLogic(*logic);
        return logic;
    };
    // The main window owns these three: it frees them before itself.
    parts.ConnectWindow = [this]() -> std::unique_ptr<QObject> {
        MainWindow->MakeConnectWindow();
        return nullptr;
    };
    parts.StartupDialog = [this]() -> std::unique_ptr<QObject> {
        MainWindow->MakeStartupDialog();
        return nullptr;
    };
    parts.AboutBox = [this]() -> std::unique_ptr<QObject> {
        MainWindow->MakeAboutBox();
        return nullptr;
    };
    return parts;
}

std::function<int()> TRemoteBuyerProgram::MessageLoop(std::function<int()> Loop)
{
    return [this, Loop = std::move(Loop)] {
        // MainWindow is read when the loop runs, not when it is built: main() asks for the loop
        // before any part is made.
        if (MainWindow) MainWindow->show();
        return Loop ? Loop() : QApplication::exec();
    };
}

} // namespace client
