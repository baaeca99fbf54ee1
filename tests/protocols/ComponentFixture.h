#pragma once
// A loaded clock-system component with the buyer's own id and the server registered as a peer,
// and the logs and sends it produces. No connection has a port: nothing here needs the network.

#include "platform/RegistryStore.h"
#include "protocols/Qlx2VaDoRi.h"
#include "protocols/Qlx2Vadori_Local.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace protocolstest {

inline const std::string kBuyer = "BUYER1";
inline const std::string kServer = "DORX01";
inline const std::string kServerIp = "10.0.0.1";

struct SentCopy {
    int32_t connectionId;
    zmt::TZMTMessageStruc message;
};

class ComponentFixture : public ::testing::Test {
protected:
    ComponentFixture()
    {
        Prepare(*hall);
        FreshClock();
    }

    // A newly loaded clock-system component: own id BUYER1, the server a VEngine peer.
    void FreshClock()
    {
        clock = protocols::CreateLoaded<protocols::TQLX2VaDoRi>(registry.get());
        Prepare(*clock);
        clock->MasterNetworkId = kBuyer;
        clock->AddNetworkId(kBuyer, protocols::atInternetBuyer);
        clock->SetApplicationData(kBuyer, protocols::atVEngine, kServer, kServerIp, "", 0, 0);
    }

    void Prepare(zmt::TZMTMessageManager& manager)
    {
        manager.LeaveWaitMs = 0;
        for (const auto& connection : manager.Connections()) connection->NetworkPort = 0;
        manager.OnErrorlog = [this](zmt::TZMTDataDirection, const std::string&, int32_t, const std::string& text) {
            errors.push_back(text);
        };
        // Raised by Send for every copy it frames, before any transport: the sign of a copy.
        manager.OnBeforeDataOut = [this](int32_t id, zmt::TZMTMessageStruc message, std::string&) {
            sent.push_back({id, std::move(message)});
        };
    }

    // The message text as the receive path hands it to the group that holds its trigger.
    void Receive(const std::string& datagram, const std::string& sender = kServer, const std::string& client = kBuyer,
                 int32_t connectionId = 1)
    {
        const std::string trigger = datagram.substr(0, datagram.find(';'));
        zmt::TZMTMessageGroupInfo* group = clock->MessageGroups().GroupByTrigger(trigger);
        ASSERT_NE(group, nullptr) << trigger;
        group->DispatchMessage(connectionId, sender, client, kServerIp, 8001, datagram);
    }

    // Before the components: they still log while they close their links.
    std::vector<std::string> errors;
    std::vector<SentCopy> sent;
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    std::unique_ptr<protocols::TQLX2VaDoRi> clock;
    std::unique_ptr<protocols::TQlx2Vadori_Local> hall =
        protocols::CreateLoaded<protocols::TQlx2Vadori_Local>(registry.get());
};

} // namespace protocolstest
