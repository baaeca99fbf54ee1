#pragma once
// The clock screen as its logic makes it inside a shown main window, with the settings in memory:
// what the screen's suites share.

#include "client/clock/ClockValues.h"
#include "client/clock/KlokSchermEngine.h"
#include "client/screen/KlokSchermLogic.h"
#include "client/settings/RegInstUnit.h"

#include "platform/Locale.h"
#include "platform/RegistryStore.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QStandardPaths>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace clienttest {

class RecordingEngine : public client::IKlokSchermEngine {
public:
    void SetDrukToets(uint16_t Key) override { keys.push_back(Key); }
    void SetKoperID(const std::string& Text) override { buyerTexts.push_back(Text); }
    int32_t BuyerDisplayType() const override { return displayType; }

    std::vector<uint16_t> keys;
    std::vector<std::string> buyerTexts;
    int32_t displayType = 0;
};

struct ScreenInWindow {
    void Make()
    {
        // The screen cleans up the log folder when it is made: never the user's own.
        QStandardPaths::setTestModeEnabled(true);
        platform::SetDecimalSeparator('.');
        client::RegInst = &settings;
        main.setCentralWidget(area);
        logic.emplace(*area, values, engine, "2.0.0.1");
        main.resize(800, 680);
        main.show();
    }
    void Dismantle()
    {
        logic.reset();
        client::RegInst = nullptr;
        platform::SetDecimalSeparator(std::nullopt);
        QStandardPaths::setTestModeEnabled(false);
    }

    std::unique_ptr<platform::RegistryStore> store = platform::RegistryStore::InMemory();
    client::TRegInst settings{*store, [] { return std::string("127.0.0.1"); }};
    QMainWindow main;
    QMdiArea* area = new QMdiArea;
    client::TClockValues values;
    RecordingEngine engine;
    std::optional<client::TfrmKloklogic> logic;
};

} // namespace clienttest
