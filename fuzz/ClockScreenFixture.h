#pragma once
// The clock screen as the program has it, shown in an offscreen main window that is the active
// window: made once per process by the targets that read texts into the screen.

#include "client/screen/KlokSchermLogic.h"
#include "client/screen/WBN_GUI.h"
#include "client/settings/RegInstUnit.h"

#include "platform/RegistryStore.h"

#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

namespace fuzzing {

// Records what the screen gives the engine.
class RecordingEngine : public client::IKlokSchermEngine {
public:
    void SetDrukToets(uint16_t Key) override { keys.push_back(Key); }
    void SetKoperID(const std::string&) override {}
    int32_t BuyerDisplayType() const override { return 0; }

    std::vector<uint16_t> keys;
};

class ClockScreenFixture {
public:
    // The one of the process; the first call builds it and waits until the screen is active.
    static ClockScreenFixture& Get();

    // Back to the state after the first login: clock 1 selected, nothing measured, no price.
    void Reset();

    // Handles what the screen posted (repaints, layouts) and frees what it handed over for freeing,
    // so that no input leaves its events for the next.
    void Settle();

    client::TfrmGUI& Screen() { return *logic->Screen(); }
    client::IKlokScherm& Interface() { return *logic->ClockScreen(); }

    std::unique_ptr<platform::RegistryStore> store = platform::RegistryStore::InMemory();
    client::TRegInst settings{*store, [] { return std::string("127.0.0.1"); }};
    QMainWindow main;
    client::TClockValues values;
    RecordingEngine engine;
    std::unique_ptr<client::TfrmKloklogic> logic;
    // The screen's error log.
    std::vector<std::string> errors;

private:
    ClockScreenFixture();
};

} // namespace fuzzing
