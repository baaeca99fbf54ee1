#pragma once
// The remote buyer's engine on a real TCP link over 127.0.0.1 to a test peer that plays the
// gateway: the peer knows the engine's group only from the independent table, records every
// message of it that arrives as its text, and sends texts of its own to the buyer.

#include "tests/engine/ClockSystemNodes.h"
#include "tests/engine/FakeTimerClock.h"
#include "tests/engine/GroupTable.h"
#include "tests/engine/StatusText.h"

#include "engine/UnOmhoogDraaiEngine.h"
#include "platform/MonotonicClock.h"
#include "platform/RegistryStore.h"
#include "protocols/Qlx2VaDoRi.h"
#include "tests/support/ProcessEvents.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace enginetest {

inline const std::string kBuyer = "BUYER1";
inline const std::string kGateway = "2201GE01";

// One message as the peer received it: the sender the frame came from and the message text.
struct Arrived {
    std::string sender;
    std::string text;
    bool operator==(const Arrived&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Arrived& a) { return out << a.sender << " " << a.text; }

// Defines the group as the table reads in a manager that has no engine.
inline void DefineTableGroup(zmt::TZMTMessageManager& manager)
{
    zmt::TZMTMessageGroupInfo* group = manager.MessageGroups().Add();
    group->SetName("OmhoogDraaiGroup");
    for (const GroupDefinitionRow& row : GroupTable()) {
        zmt::TZMTMessagesCollectionItem* item = group->Messages.Add();
        item->Setname(row.name);
        item->Trigger = row.trigger;
        for (const GroupPartRow& partRow : row.parts) {
            zmt::TZMTMessagePartsCollectionitem* part = item->messageparts.Add();
            part->name = partRow.name;
            part->FieldType = partRow.type;
        }
    }
}

class GatewayLink : public ::testing::Test {
protected:
    GatewayLink()
    {
        StartGateway();
        ConnectBuyer();
        engine->Init(buyer, engine::TEngineRole::erRemoteBuyer, "KVA");
        engine->GatewayClusterID = kGateway;
        engine->MyBuyerClusterID = kBuyer;
        engine->AddSendRoute(kGatewayConnection, "InternetBuyer", "GEngine");
        EXPECT_TRUE(ProcessEventsUntil([this] { return joined; }));
        // Every copy the buyer frames, in the order of the engine's events.
        buyer->OnBeforeDataOut = [this](int32_t, const zmt::TZMTMessageStruc& message, std::string&) {
            log.push_back("out " + message.MessageName + ";" + message.Data);
        };
        // Raised just before the message is dispatched, within the same call.
        buyer->OnProcesseddataLog = [this](zmt::TZMTDataDirection direction, const std::string&, int32_t,
                                           const std::string& text) {
            if (direction == zmt::TZMTDataDirection::ddIn) ++received[text.substr(0, text.find(';'))];
        };
    }

    // Sends a message text from the peer and waits until the buyer has handled it.
    void GatewaySendsAndWaits(const std::string& text)
    {
        const std::string trigger = text.substr(0, text.find(';'));
        const int before = received[trigger];
        GatewaySends(text);
        ASSERT_TRUE(ProcessEventsUntil([&] { return received[trigger] > before; })) << text;
    }

    ~GatewayLink() override { CountOn(nullptr); }

    // From here on the performance counter and the step timer run on the test's clock.
    void SimulateTime() { CountOn(&clock); }

    // Moves the test's clock on and lets the step timer's ticks that fell due run, while the
    // timer goes on running.
    void Advance(std::chrono::milliseconds By)
    {
        clock.Advance(By);
        QCoreApplication::sendPostedEvents();
    }

    // The messages the peer has received so far, once at least count of them are there.
    std::vector<Arrived> AwaitArrived(std::size_t count)
    {
        EXPECT_TRUE(ProcessEventsUntil([&] { return arrived.size() >= count; })) << arrived.size() << " arrived";
        return arrived;
    }

    // Sends a message text (trigger, then each value followed by ";") from the peer to the buyer.
    void GatewaySends(const std::string& text)
    {
        zmt::TZMTMessageStruc message;
        message.MessageName = text.substr(0, text.find(';'));
        message.Data = text.substr(text.find(';') + 1);
        message.ClientNetworkId = kBuyer;
        gateway->Send(listening().ConnectionID(), kGateway, message);
    }

    std::vector<std::string> errors;
    std::vector<std::string> log;
    std::vector<Arrived> arrived;
    std::map<std::string, int> received;
    bool joined = false;
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    std::unique_ptr<protocols::TQLX2VaDoRi> gateway = protocols::CreateLoaded<protocols::TQLX2VaDoRi>(registry.get());
    std::unique_ptr<protocols::TQLX2VaDoRi> buyer = protocols::CreateLoaded<protocols::TQLX2VaDoRi>(registry.get());
    FakeTimerClock clock;
    std::unique_ptr<engine::TOmhoogDraaiEngine> engine = std::make_unique<engine::TOmhoogDraaiEngine>(clock);

private:
    zmt::TZMTConnectionInfo& listening() { return *gateway->Connections().ConnectionByName("UnicastGeneral"); }

    void StartGateway()
    {
        DefineTableGroup(*gateway);
        gateway->MessageGroupByName("OmhoogDraaiGroup")->OnDataIn =
            [this](int32_t, const std::string& sender, const std::string&, const std::string& text, const std::string&,
                   uint16_t, bool& handled) {
                arrived.push_back({sender, text});
                handled = true;
            };
        // A buyer that announces itself is taken as a remote buyer, as the gateway does at login.
        gateway->OnNewUdpunicastConnection = [this](int32_t, const std::string&, const std::string& peer) {
            gateway->SetApplicationData(kGateway, protocols::atInternetBuyer, peer, kLocal, "", 0, 0);
            gateway->SetPresence(0, kGateway, protocols::atInternetBuyer, peer);
            joined = true;
        };
        ServeAsGateway(*gateway, kGateway);
    }

    void ConnectBuyer()
    {
        buyer->OnErrorlog = [this](zmt::TZMTDataDirection, const std::string&, int32_t, const std::string& text) {
            errors.push_back(text);
        };
        LinkToGateway(*buyer, kBuyer, protocols::atInternetBuyer, 1, kGateway,
                      static_cast<uint16_t>(listening().NetworkPort));
    }
};

} // namespace enginetest
