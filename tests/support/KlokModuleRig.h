#pragma once
// The clock data module with the login around it, put together as the program does: the module
// on the settings given, the clock screen in a main window that is not shown unless someone
// activates it, the connection window, the start-up dialog and the login session, with its waits
// in milliseconds. The first clock announced is selected while none is. For tests and
// benchmarks: no test framework in here.

#include "client/clock/KlokDataMod.h"
#include "client/login/Connect.h"
#include "client/login/LoginSession.h"
#include "client/login/frm_Startup.h"
#include "client/screen/KlokSchermLogic.h"
#include "client/screen/WBN_GUI.h"
#include "client/settings/RegInstUnit.h"
#include "client/update/zmtClientUpdateForm.h"

#include "platform/RegistryStore.h"

#include "tests/support/ProcessEvents.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QStandardPaths>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Settings and the protocol components' serial numbers in memory, for a rig's module.
struct InMemorySettings {
    std::unique_ptr<platform::RegistryStore> settingsStore = platform::RegistryStore::InMemory();
    client::TRegInst settings{*settingsStore, [] { return std::string("127.0.0.1"); }};
    std::unique_ptr<platform::RegistryStore> managerStore = platform::RegistryStore::InMemory();
};

class KlokModuleRig {
public:
    // Settings and ManagerStore must outlive the rig; Configure sets the settings up before the
    // module is made. ProgramFolder holds the slave clock's data-link file.
    KlokModuleRig(client::TRegInst& Settings, platform::RegistryStore* ManagerStore,
                  const std::function<void(client::TRegInst&)>& Configure, const QString& ProgramFolder = QString())
    {
        // The clock screen cleans up a log folder when it is made: never the user's own.
        QStandardPaths::setTestModeEnabled(true);
        client::RegInst = &Settings;
        Configure(Settings);
        module.emplace(Settings, ManagerStore, nullptr, ProgramFolder);
        module->QLX2Ovu1->LeaveWaitMs = 0;
        module->DownloadProgress = client::UpdateWindowProgress();
        module->OnClockNames = [this](int32_t Clock, const std::string&, const std::string&) { SelectFirst(Clock); };
        main.setCentralWidget(area);
        main.resize(800, 680);
        logic.emplace(*area, module->Values, *module, "2.0.0.1");
        client::BindClockScreen(*module, *logic);
        connect.emplace(Settings);
        connect->StartupDelay = std::chrono::milliseconds(0);
        startup.emplace(Settings);
        session.emplace(*module, Settings, *connect, *startup);
        session->Waits = {2000, 1000, 10, 0};
    }
    ~KlokModuleRig() { Dismantle(); }
    KlokModuleRig(const KlokModuleRig&) = delete;
    KlokModuleRig& operator=(const KlokModuleRig&) = delete;

    // The module and its windows gone, the session first; once.
    void Dismantle()
    {
        if (!module) return;
        // Hooks into the owner's locals, which may be gone by now.
        module->QLX2Ovu1->OnErrorlog = nullptr;
        module->QLX2Ovu1->OnRawdataLog = nullptr;
        module->QLX2Ovu1->OnProcesseddataLog = nullptr;
        session.reset();
        startup.reset();
        connect.reset();
        logic.reset();
        module.reset();
        FreeDeferredObjects();
        client::RegInst = nullptr;
        QStandardPaths::setTestModeEnabled(false);
    }

    client::IKlokScherm& Screen() { return *logic->ClockScreen(); }
    // The main window selects the first clock announced while none is selected.
    void SelectFirst(int32_t Clock)
    {
        if (Screen().GetClockId() == 0) Screen().SelectClock(Clock);
    }

    std::optional<client::TdmKlok> module;
    QMainWindow main;
    QMdiArea* area = new QMdiArea;
    std::optional<client::TfrmKloklogic> logic;
    std::optional<client::TfrmConnect> connect;
    std::optional<client::TfrmStartup> startup;
    std::optional<client::TLoginSession> session;
};
