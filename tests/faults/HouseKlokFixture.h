#pragma once
// The clock data module with the login around it, against the whole simulated house in the same
// process: the server on 127.0.0.1, one clock whose gateway is on 127.0.0.2, its lots decided by
// the engine's own roles, every timer of the module in milliseconds, and the clock screen in a
// main window that is not shown.

#include "FaultRelay.h"
#include "House.h"

#include "client/Connect.h"
#include "client/KlokDataMod.h"
#include "client/KlokSchermLogic.h"
#include "client/LoginSession.h"
#include "client/RegInstUnit.h"
#include "client/WBN_GUI.h"
#include "client/frm_Startup.h"

#include "platform/RegistryStore.h"

#include "tests/support/ProcessEvents.h"
#include "tests/support/RecordingMessageBoxes.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace faulttest {

inline const std::string kBuyer = "BUYER1";
inline const std::string kGatewayId = "2201GE01";

// One clock of short lots: 20 ms steps, 20 steps down to the minimum price, a short pause.
inline std::string HouseLots(int ClockSpeedMs = 20, int PauseMs = 30)
{
    return R"({"pause_ms": )" + std::to_string(PauseMs) + R"(, "pause_text": "Pause",
  "clocks": [{"clock_id": 1, "name": "Hall one", "short_name": "H1", "cluster_id": "2201GE01",
     "clock_speed": )" + std::to_string(ClockSpeedMs) +
           R"(, "sales_type_interval": 20, "sales_price_interval": 20, "good_connection": 150,
     "lots": [{"data": "A#KVA#1#S#1001#VESSEL ONE##600#1850#COD#2##GUTTED#48.5#4#BOX#0###E", "start_price": 800,
               "min_price": 600, "step": 10, "sales_type": "D"}]}]})";
}

inline const char* const kHouseBuyers =
    R"({"buyers": [{"network_id": "BUYER1", "password": "S3CRET-ONE", "buyer_id": "101", "name": "Jansen"}]})";

class HouseKlokFixture : public ::testing::Test {
protected:
    explicit HouseKlokFixture(const std::string& Lots = HouseLots())
    {
        QStandardPaths::setTestModeEnabled(true);
        auction_house::THouseOptions options;
        options.ServerPort = 0;
        options.GatewayPort = 0;
        options.GatewayId = kGatewayId;
        house = std::make_unique<auction_house::THouse>(options, auction_house::TLotCatalogue::FromJson(Lots, "lots"),
                                                        auction_house::TBuyerList::FromJson(kHouseBuyers, "buyers"),
                                                        houseOut, &houseLog, houseErrors);

        client::RegInst = &settings;
        settings.PublicAddress = "127.0.0.1";
        settings.DorxNetworkId = options.ServerId;
        settings.BuyerNetworkId = kBuyer;
        settings.LoginBuyerNetworkId = kBuyer;
        settings.Password = "S3CRET-ONE";
        settings.Language = 2;
        module.emplace(settings, managerStore.get());
        client::TKlokIntervals intervals;
        intervals.CheckAliveMs = 150;
        intervals.AnswerMs = 60;
        serverRelay.emplace("127.0.0.1", house->ServerLink().ListeningPort());
        gatewayRelay.emplace(house->GatewayLink(0).Address(), house->GatewayLink(0).ListeningPort());
        intervals.ServerPort = serverRelay->Port();
        intervals.GatewayPort = gatewayRelay->Port();
        intervals.ConnectionTimeoutMs = 2000;
        module->SetIntervals(intervals);
        module->QLX2Ovu1->LeaveWaitMs = 0;
        module->QLX2Ovu1->OnErrorlog = [this](zmt::TZMTDataDirection, const std::string&, int32_t,
                                              const std::string& Text) { errors.push_back(Text); };
        module->EndProgram = [this] { ++ended; };
        module->OnClockNames = [this](int32_t Clock, const std::string&, const std::string&) {
            if (Screen().GetClockId() == 0) Screen().SelectClock(Clock);
        };
        main.setCentralWidget(area);
        main.resize(800, 680);
        logic.emplace(*area, module->Values, *module, "2.0.0.1");
        client::BindClockScreen(*module, *logic);
        connect.emplace(settings);
        connect->StartupDelay = std::chrono::milliseconds(0);
        startup.emplace(settings);
        session.emplace(*module, settings, *connect, *startup);
        session->Waits = {2000, 1000, 10, 0};
    }
    ~HouseKlokFixture() override
    {
        module->QLX2Ovu1->OnErrorlog = nullptr;
        session.reset();
        startup.reset();
        connect.reset();
        logic.reset();
        module.reset();
        serverRelay.reset();
        gatewayRelay.reset();
        house.reset();
        FreeDeferredObjects();
        client::RegInst = nullptr;
        QStandardPaths::setTestModeEnabled(false);
    }

    client::IKlokScherm& Screen() { return *logic->ClockScreen(); }
    engine::TOmhoogDraaiEngine& Engine() { return *module->Engine; }
    engine::TOmhoogDraaiEngine& GatewayEngine() { return house->Gateway(0).Engine(); }

    // Logs in, with the house's lots running, until the gateway link of clock 1 is confirmed.
    void LogInToClockOne()
    {
        house->Start();
        session->ConnectAndLogin();
        ASSERT_TRUE(module->LoggedIn) << Errors();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Screen().GetClockId() == 1 && GatewayLinked(); })) << Errors();
    }
    bool GatewayLinked() { return house->GatewayLink(0).Linked(kBuyer); }
    // Until the buyer's local clock runs a lot.
    bool UntilLotRuns(int TimeoutMs = 5000)
    {
        return ProcessEventsUntil([&] { return Engine().AuctionParameters().Mode == engine::ksRunning; }, TimeoutMs);
    }
    void Idle(int Ms) { ProcessEventsUntil([] { return false; }, Ms); }

    std::string Errors() const
    {
        std::string all;
        for (const std::string& e : errors) all += e + "\n";
        return all + houseErrors.str();
    }

    std::ostringstream houseOut, houseLog, houseErrors;
    std::unique_ptr<auction_house::THouse> house;
    // The buyer's server link and gateway link pass through these.
    std::optional<FaultRelay> serverRelay, gatewayRelay;
    std::unique_ptr<platform::RegistryStore> settingsStore = platform::RegistryStore::InMemory();
    client::TRegInst settings{*settingsStore, [] { return std::string("127.0.0.1"); }};
    std::unique_ptr<platform::RegistryStore> managerStore = platform::RegistryStore::InMemory();
    RecordingMessageBoxes boxes;
    std::optional<client::TdmKlok> module;
    QMainWindow main;
    QMdiArea* area = new QMdiArea;
    std::optional<client::TfrmKloklogic> logic;
    std::optional<client::TfrmConnect> connect;
    std::optional<client::TfrmStartup> startup;
    std::optional<client::TLoginSession> session;
    std::vector<std::string> errors;
    int ended = 0;
};

} // namespace faulttest
