#pragma once
// The clock data module with the login around it, against the whole simulated house in the same
// process: the server on 127.0.0.1, one clock whose gateway is on 127.0.0.2, its lots decided by
// the engine's own roles, every timer of the module in milliseconds. Both links of the buyer pass
// through relays that the tests make fail.

#include "tests/faults/FaultRelay.h"

#include "tests/support/KlokModuleRig.h"
#include "tests/support/OneBuyerHouse.h"
#include "tests/support/ProcessEvents.h"
#include "tests/support/RecordingMessageBoxes.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace faulttest {

inline const std::string kBuyer = kOneBuyerId;

class HouseKlokFixture : public ::testing::Test, protected InMemorySettings, protected KlokModuleRig {
protected:
    // Lots of 20 steps of 20 ms, 30 ms apart.
    HouseKlokFixture()
            : KlokModuleRig(settings, managerStore.get(), SetOneBuyer),
              house(OneBuyerHouse(OneClockLots(20, 20, 30), houseOut, &houseLog, houseErrors))
    {
        serverRelay.emplace("127.0.0.1", house->ServerLink().ListeningPort());
        gatewayRelay.emplace(house->GatewayLink(0).Address(), house->GatewayLink(0).ListeningPort());
        client::TKlokIntervals intervals;
        intervals.CheckAliveMs = 150;
        intervals.AnswerMs = 60;
        intervals.ServerPort = serverRelay->Port();
        intervals.GatewayPort = gatewayRelay->Port();
        intervals.ConnectionTimeoutMs = 2000;
        module->SetIntervals(intervals);
        module->QLX2Ovu1->OnErrorlog = [this](zmt::TZMTDataDirection, const std::string&, int32_t,
                                              const std::string& Text) { errors.push_back(Text); };
        module->EndProgram = [this] { ++ended; };
    }
    ~HouseKlokFixture() override
    {
        Dismantle();
        serverRelay.reset();
        gatewayRelay.reset();
        house.reset();
        FreeDeferredObjects();
    }

    engine::TOmhoogDraaiEngine& Engine() { return *module->Engine; }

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
    void Idle(int Ms)
    {
        ProcessEventsUntil([] { return false; }, Ms);
    }

    std::string Errors() const
    {
        std::string all;
        for (const std::string& e : errors) all += e + "\n";
        return all + houseErrors.str();
    }

    RecordingMessageBoxes boxes;
    std::ostringstream houseOut, houseLog, houseErrors;
    std::unique_ptr<auction_house::THouse> house;
    // The buyer's server link and gateway link pass through these.
    std::optional<FaultRelay> serverRelay, gatewayRelay;
    std::vector<std::string> errors;
    int ended = 0;
};

} // namespace faulttest
