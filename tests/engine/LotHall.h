#pragma once
// A whole auction on real TCP links over loopback: a gateway engine on 127.0.0.1, the hall clock's
// engine and remote-buyer engines, each on its own clock-system component and linking from an
// address of its own (the gateway tells its peers apart by address), every timer of every engine
// and the performance counter on one simulated clock. Time moves only from one timer's deadline to
// the next, and after each move the links are left to carry everything that the ticks sent.

#include "tests/engine/ClockSystemNodes.h"
#include "tests/engine/FakeTimerClock.h"

#include "engine/UnOmhoogDraaiEngine.h"
#include "platform/RegistryStore.h"
#include "tests/support/ProcessEvents.h"
#include "tests/support/SpeakFrom.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace enginetest {

inline const std::string kHallGateway = "2201GE01";
inline const std::string kHallClock = "2201C01";

// One program of the clock system: its component and its engine.
struct HallNode {
    std::unique_ptr<protocols::TQLX2VaDoRi> manager;
    std::unique_ptr<engine::TOmhoogDraaiEngine> engine;
};

class LotHall : public ::testing::Test {
protected:
    // Buyers "KVA-17", "KVA-23", ... with buyer ids "17#a", "23#b", ...
    explicit LotHall(int Buyers = 2)
    {
        CountOn(&clock);
        StartGateway();
        StartClock();
        for (int b = 0; b < Buyers; ++b) StartBuyer(b);
        EXPECT_TRUE(ProcessEventsUntil([&] { return joined.size() == static_cast<size_t>(Buyers) + 1; }));
        Quiet();
    }

    ~LotHall() override
    {
        // Every message of a lot reaches a registered peer and is understood.
        EXPECT_TRUE(errors.empty()) << errors.front();
        buyers.clear();
        hall = {};
        gateway = {};
        CountOn(nullptr);
    }

    engine::TOmhoogDraaiEngine& Gateway() { return *gateway.engine; }
    engine::TOmhoogDraaiEngine& Clock() { return *hall.engine; }
    engine::TOmhoogDraaiEngine& Buyer(int b) { return *buyers[b].engine; }
    static std::string BuyerId(int b) { return "KVA-" + std::to_string(17 + 6 * b); }

    // A lot that runs down from 1000 in steps of 10 to 900, a step every 100 ms.
    static engine::TAuctionParameters Lot(const std::string& SalesType)
    {
        engine::TAuctionParameters lot;
        lot.Auction = "KVA";
        lot.LotNumber = "L1";
        lot.Price = 1000;
        lot.SalesType = SalesType;
        lot.StepSize = 10;
        lot.ClockSpeed = 100;
        lot.MinPrice = 900;
        lot.SalesTypeInterval = 200;
        lot.SalesPriceInterval = 200;
        return lot;
    }

    void StartLot(const engine::TAuctionParameters& Lot)
    {
        Clock().StartLot(Lot, "L1#Cod#12 kg");
        Quiet();
    }

    // Moves time on by By, one timer deadline after the other.
    void RunFor(std::chrono::milliseconds By)
    {
        clock.RunFor(By, [this] { Quiet(); });
    }

    // Until every message sent has been handled where it went.
    void Quiet()
    {
        EXPECT_TRUE(ProcessEventsUntil([&] { return handled == sent; })) << sent << " sent, " << handled << " handled";
    }

    FakeTimerClock clock;
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    HallNode gateway;
    HallNode hall;
    // A deque: each engine holds on to its node's component variable.
    std::deque<HallNode> buyers;
    // Every lot's result as the hall clock learns it: cluster, buyer, price and quantity.
    std::vector<std::string> results;
    std::vector<std::string> errors;
    std::set<std::string> joined;
    int sent = 0;
    int handled = 0;

private:
    // The engine is initialised on the node in its place, since it keeps the variable.
    void NewNode(HallNode& node, engine::TEngineRole Role)
    {
        node = {protocols::CreateLoaded<protocols::TQLX2VaDoRi>(registry.get()),
                std::make_unique<engine::TOmhoogDraaiEngine>(clock)};
        protocols::TQLX2VaDoRi& manager = *node.manager;
        manager.OnErrorlog = [this](zmt::TZMTDataDirection, const std::string&, int32_t, const std::string& text) {
            errors.push_back(text);
        };
        // Internal commands of the links are left out: only the engines' messages are counted.
        manager.OnBeforeDataOut = [this](int32_t, const zmt::TZMTMessageStruc& message, std::string&) {
            if (!message.MessageName.starts_with('_')) ++sent;
        };
        manager.OnProcesseddataLog = [this](zmt::TZMTDataDirection direction, const std::string&, int32_t,
                                            const std::string& text) {
            if (direction == zmt::TZMTDataDirection::ddIn && !text.starts_with('_')) ++handled;
        };
        node.engine->Init(node.manager, Role, "KVA");
    }

    void StartGateway()
    {
        NewNode(gateway, engine::TEngineRole::erGateway);
        protocols::TQLX2VaDoRi& manager = *gateway.manager;
        // Each node that logs in is registered with its type at its address; a buyer also joins
        // the buyer list.
        manager.OnNewUdpunicastConnection = [this](int32_t, const std::string&, const std::string& peer) {
            const auto type = peer == kHallClock ? protocols::atClock : protocols::atInternetBuyer;
            const zmt::TZMTRemoteHostInfo* host = gateway.manager->Connections()
                                                      .ConnectionByName("UnicastGeneral")
                                                      ->RemoteHosts.RemoteHostByNetworkId(peer);
            ASSERT_NE(host, nullptr) << peer;
            gateway.manager->SetApplicationData(kHallGateway, type, peer, host->RemoteHostAddress, "", 0, 0);
            gateway.manager->SetPresence(0, kHallGateway, type, peer);
            if (type == protocols::atInternetBuyer) Gateway().KoperLijst().AddKoper(peer, false);
            joined.insert(peer);
        };
        port = ServeAsGateway(manager, kHallGateway);
        const int32_t server = manager.Connections().ConnectionByName("UnicastGeneral")->ConnectionID();
        Gateway().SetClockClusterId(kHallClock);
        Gateway().AddSendRoute(server, "GEngine", "InternetBuyer");
        Gateway().AddSendRoute(server, "GEngine", "Clock");
    }

    void StartClock()
    {
        NewNode(hall, engine::TEngineRole::erClock);
        SpeakFrom(*hall.manager, "127.0.1.1");
        LinkToGateway(*hall.manager, kHallClock, protocols::atClock, 3, kHallGateway, port);
        Clock().GatewayClusterID = kHallGateway;
        Clock().AddSendRoute(kGatewayConnection, "Clock", "GEngine");
        Clock().OnWinnaar = [this](const std::string&, const std::string&, const std::string& cluster,
                                   const std::string& buyer, int32_t price, int32_t quantity, int32_t) {
            results.push_back(cluster + " " + buyer + " " + std::to_string(price) + " " + std::to_string(quantity));
        };
    }

    void StartBuyer(int b)
    {
        HallNode& node = buyers.emplace_back();
        NewNode(node, engine::TEngineRole::erRemoteBuyer);
        SpeakFrom(*node.manager, "127.0.0." + std::to_string(21 + b));
        LinkToGateway(*node.manager, BuyerId(b), protocols::atInternetBuyer, 1, kHallGateway, port);
        node.engine->GatewayClusterID = kHallGateway;
        node.engine->MyBuyerClusterID = BuyerId(b);
        node.engine->SetKoperID(std::to_string(17 + 6 * b) + "#" + std::string(1, static_cast<char>('a' + b)));
        node.engine->AddSendRoute(kGatewayConnection, "InternetBuyer", "GEngine");
    }

    uint16_t port = 0;
};

} // namespace enginetest
