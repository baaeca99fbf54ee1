#pragma once
// An engine in the remote-buyer role on a loaded clock-system component without network: the
// buyer's own id, the gateway a registered GEngine peer, the gateway link without a port. Every
// copy that Send frames and every error-log line is recorded.

#include "engine/UnOmhoogDraaiEngine.h"
#include "platform/RegistryStore.h"
#include "protocols/Qlx2VaDoRi.h"

#include <gtest/gtest.h>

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

class EngineFixture : public ::testing::Test {
protected:
    static constexpr const char* kOwn = "BUYER1";
    static constexpr const char* kGatewayId = "2201GE01";

    EngineFixture()
    {
        manager->LeaveWaitMs = 0;
        for (const auto& connection : manager->Connections()) connection->NetworkPort = 0;
        zmt::TZMTConnectionInfo& link = *manager->Connections().Add();
        link.SetConnectionID(2);
        link.Name = "GatewayCon";
        link.ConnectionType = zmt::TZMTConnectiontype::ctTCPClient;
        manager->OnErrorlog = [this](zmt::TZMTDataDirection, const std::string&, int32_t, const std::string& text) {
            errors.push_back(text);
        };
        manager->OnBeforeDataOut = [this](int32_t id, zmt::TZMTMessageStruc message, std::string&) {
            sent.push_back({id, message.MessageName + ";" + message.Data});
        };
        manager->MasterNetworkId = kOwn;
        manager->AddNetworkId(kOwn, protocols::atInternetBuyer);
        manager->SetApplicationData(kOwn, protocols::atGEngine, kGatewayId, "127.0.0.1", "", 0, 0);
        engine->Init(manager, engine::TEngineRole::erRemoteBuyer, "KVA");
        engine->GatewayClusterID = kGatewayId;
        engine->MyBuyerClusterID = kOwn;
    }

    // A message text as the receive path hands it to the engine's group, from a sender the
    // manager found for the frame.
    void Receive(const std::string& text, const std::string& sender = kGatewayId)
    {
        zmt::TZMTMessageGroupInfo* group = manager->MessageGroupByName("OmhoogDraaiGroup");
        ASSERT_NE(group, nullptr);
        group->DispatchMessage(2, sender, kOwn, "127.0.0.1", 8528, text);
    }

    std::vector<std::string> errors;
    std::vector<SentCopy> sent;
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    std::unique_ptr<protocols::TQLX2VaDoRi> manager = protocols::CreateLoaded<protocols::TQLX2VaDoRi>(registry.get());
    std::unique_ptr<engine::TOmhoogDraaiEngine> engine = std::make_unique<engine::TOmhoogDraaiEngine>();
};

} // namespace enginetest
