#pragma once
// The buyer's clock data module, logged in through its login sequence, against the whole simulated
// house in the same process: the server on 127.0.0.1 and one clock's gateway on 127.0.0.2, whose
// lots the engine's own roles decide.

#include "House.h"

#include "client/Connect.h"
#include "client/KlokDataMod.h"
#include "client/KlokSchermLogic.h"
#include "client/LoginSession.h"
#include "client/RegInstUnit.h"
#include "client/WBN_GUI.h"
#include "client/frm_Startup.h"

#include "platform/RegistryStore.h"

#include <QMainWindow>
#include <QMdiArea>

#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace bench {

// One clock whose lots run StepsPerLot steps of ClockSpeedMs each, with PauseMs between two lots.
std::string BuyerRigLots(int ClockSpeedMs, int StepsPerLot, int PauseMs);

class BuyerRig {
public:
    explicit BuyerRig(const std::string& Lots);
    ~BuyerRig();
    BuyerRig(const BuyerRig&) = delete;
    BuyerRig& operator=(const BuyerRig&) = delete;

    // Starts the house's lots and logs in; true once the gateway link of clock 1 is confirmed.
    bool LogIn();

    engine::TOmhoogDraaiEngine& BuyerEngine() { return *module->Engine; }
    engine::TOmhoogDraaiEngine& GatewayEngine() { return house->Gateway(0).Engine(); }
    // The house's line per decided lot.
    std::string HouseLines() const { return houseOut.str(); }

    std::ostringstream houseOut, houseErrors;
    std::unique_ptr<auction_house::THouse> house;
    std::unique_ptr<platform::RegistryStore> settingsStore = platform::RegistryStore::InMemory();
    client::TRegInst settings{*settingsStore, [] { return std::string("127.0.0.1"); }};
    std::unique_ptr<platform::RegistryStore> managerStore = platform::RegistryStore::InMemory();
    std::optional<client::TdmKlok> module;
    QMainWindow main;
    QMdiArea* area = new QMdiArea;
    std::optional<client::TfrmKloklogic> logic;
    std::optional<client::TfrmConnect> connect;
    std::optional<client::TfrmStartup> startup;
    std::optional<client::TLoginSession> session;
};

// Runs the event loop until Done holds or TimeoutMs passed; whether it held.
bool RunUntil(const std::function<bool()>& Done, int TimeoutMs);

} // namespace bench
