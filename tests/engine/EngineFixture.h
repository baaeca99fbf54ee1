#pragma once
// Engines on a loaded clock-system component without network, the gateway link without a port.
// Every copy that Send frames and every error-log line is recorded.

#include "tests/engine/FakeTimerClock.h"

#include "engine/UnOmhoogDraaiEngine.h"
#include "platform/RegistryStore.h"
#include "protocols/Qlx2VaDoRi.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace enginetest {

struct SentCopy {
    int32_t connectionId;
    std::string text;
    bool operator==(const SentCopy&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SentCopy& s) { return out << s.connectionId << " " << s.text; }

// A loaded component without network, its own id of OwnType, whose sends go out over the link
// "GatewayCon" (id 2), which has no port: each copy framed is handed to Sent, with its
// destination, and each error-log line to Error, when they are given.
inline void PrepareRoleManager(protocols::TQLX2VaDoRi& Manager, const std::string& Own,
                               protocols::TApplicationTypeIndex OwnType,
                               const std::function<void(const SentCopy&, const std::string& Destination)>& Sent,
                               const std::function<void(const std::string&)>& Error)
{
    Manager.LeaveWaitMs = 0;
    for (const auto& connection : Manager.Connections()) connection->NetworkPort = 0;
    zmt::TZMTConnectionInfo& link = *Manager.Connections().Add();
    link.SetConnectionID(2);
    link.Name = "GatewayCon";
    link.ConnectionType = zmt::TZMTConnectiontype::ctTCPClient;
    Manager.OnErrorlog = [Error](zmt::TZMTDataDirection, const std::string&, int32_t, const std::string& text) {
        if (Error) Error(text);
    };
    Manager.OnBeforeDataOut = [Sent](int32_t id, const zmt::TZMTMessageStruc& message, std::string&) {
        if (Sent) Sent({id, message.MessageName + ";" + message.Data}, message.ClientNetworkId);
    };
    Manager.MasterNetworkId = Own;
    Manager.AddNetworkId(Own, OwnType);
}

// A message text as the receive path hands it to the engine's group, from a sender the manager
// found for the frame.
inline void ReceiveInGroup(zmt::TZMTMessageManager& Manager, const std::string& Own, const std::string& Text,
                           const std::string& Sender)
{
    zmt::TZMTMessageGroupInfo* group = Manager.MessageGroupByName("OmhoogDraaiGroup");
    ASSERT_NE(group, nullptr);
    group->DispatchMessage(2, Sender, Own, "127.0.0.1", 8528, Text);
}

// An engine in any role on a component prepared as above; every copy sent and every error-log
// line is recorded.
class RoleFixture : public ::testing::Test {
protected:
    RoleFixture(engine::TEngineRole Role, const std::string& Own, protocols::TApplicationTypeIndex OwnType) : own(Own)
    {
        PrepareRoleManager(
            *manager, own, OwnType,
            [this](const SentCopy& copy, const std::string& destination) {
                sent.push_back(copy);
                destinations.push_back(destination);
            },
            [this](const std::string& text) { errors.push_back(text); });
        engine->Init(manager, Role, "KVA");
    }

    ~RoleFixture() override { CountOn(nullptr); }

    // A peer registered under the own id, as the owner does at its login.
    void Peer(const std::string& Id, protocols::TApplicationTypeIndex Type)
    {
        manager->SetApplicationData(own, Type, Id, "127.0.0.1", "", 0, 0);
    }

    void Receive(const std::string& text, const std::string& sender) { ReceiveInGroup(*manager, own, text, sender); }

    std::string own;
    std::vector<std::string> errors;
    std::vector<SentCopy> sent;
    // The destination of every copy in sent.
    std::vector<std::string> destinations;
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    std::unique_ptr<protocols::TQLX2VaDoRi> manager = protocols::CreateLoaded<protocols::TQLX2VaDoRi>(registry.get());
    FakeTimerClock clock;
    std::unique_ptr<engine::TOmhoogDraaiEngine> engine = std::make_unique<engine::TOmhoogDraaiEngine>(clock);
};

// The remote buyer: the buyer's own id, the gateway a registered GEngine peer.
class EngineFixture : public RoleFixture {
protected:
    static constexpr const char* kOwn = "BUYER1";
    static constexpr const char* kGatewayId = "2201GE01";

    EngineFixture() : RoleFixture(engine::TEngineRole::erRemoteBuyer, kOwn, protocols::atInternetBuyer)
    {
        Peer(kGatewayId, protocols::atGEngine);
        engine->GatewayClusterID = kGatewayId;
        engine->MyBuyerClusterID = kOwn;
    }

    void Receive(const std::string& text, const std::string& sender = kGatewayId)
    {
        RoleFixture::Receive(text, sender);
    }
};

} // namespace enginetest
