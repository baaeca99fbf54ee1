// The clock data module alone against the in-test house: no window, the screen and its logic a
// recording fake, the login carried out as the login session carries it out.
#include "tests/client/HouseScript.h"
#include "tests/client/clock/RecordingScreen.h"
#include "tests/support/HousePeer.h"
#include "tests/support/ProcessEvents.h"
#include "tests/support/RecordingMessageBoxes.h"

#include "messaging/ZMTConnections.h"
#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace clienttest {
namespace {

class KlokModuleTest : public ::testing::Test, protected InTestHouse {
protected:
    KlokModuleTest()
    {
        client::RegInst = &settings;
        SetTestBuyer(settings);
        module.emplace(settings, managerStore.get());
        TuneModule(*module, server.ListeningPort(), gateway.ListeningPort(), errors, ended);
        module->ScreenLogic = [this]() -> client::IKlokSchermLogic* { return &screen; };
        // The main window selects the first clock announced.
        module->OnClockNames = [this](int32_t Clock, const std::string& Name, const std::string&) {
            names.push_back(std::to_string(Clock) + " " + Name);
            if (screen.Clock == 0) screen.Clock = Clock;
        };
        server.Script().Set("LI", {LoginAnswer(1)});
    }
    ~KlokModuleTest() override
    {
        module->QLX2Ovu1->OnErrorlog = nullptr;
        module.reset();
        FreeDeferredObjects();
        client::RegInst = nullptr;
    }

    // The server's link pointed, the own id and the server registered, the link confirmed and
    // the login sent; true once the answer has logged the buyer in.
    bool LogIn()
    {
        protocols::TQLX2VaDoRi& component = *module->QLX2Ovu1;
        client::TLoginValues& login = module->Login;
        login.OwnNetworkId = "BUYER7";
        login.ServerNetworkId = settings.DorxNetworkId;
        login.ServerAddress = "127.0.0.1";
        component.NetworkInfo().Clear();
        component.MasterNetworkId = login.OwnNetworkId;
        const auto pointLink = [&] {
            zmt::TZMTConnectionInfo* link = component.Connections().ConnectionByName("UnicastGeneral");
            link->ConnectionType = zmt::TZMTConnectiontype::ctTCPClient;
            link->NetworkAddress = login.ServerAddress;
            link->NetworkPort = module->Intervals().ServerPort;
            link->HostNetworkId = login.ServerNetworkId;
        };
        pointLink();
        component.AddNetworkId(login.OwnNetworkId, protocols::atInternetBuyer);
        pointLink();
        module->RegisterNode(protocols::atVEngine, login.ServerNetworkId, login.ServerAddress, "");
        component.Connections().ConnectionByName("UnicastGeneral")->SendUCI(login.ServerNetworkId);
        if (!ProcessEventsUntil([&] { return !component.NetworkInterface().empty(); })) return false;
        component.SendRemoteBuyerLogin(login.ServerNetworkId, false, login.OwnNetworkId, component.ApplicationVersion,
                                       settings.Password, false, false, true, component.NetworkInterface());
        return ProcessEventsUntil([&] { return module->LoggedIn; });
    }

    std::vector<std::string> names;
    RecordingScreen screen;
    std::optional<client::TdmKlok> module;
};

TEST_F(KlokModuleTest, TheLoginAnswerAClockAndItsPricesReachTheScreenAsCalls)
{
    ASSERT_TRUE(LogIn()) << Errors();
    EXPECT_TRUE(screen.Has("SetServerStatus OK"));
    EXPECT_TRUE(screen.Has("SetLanguage 2"));

    server.Send(ClockAnnouncement(1), "BUYER7");
    ASSERT_TRUE(ProcessEventsUntil([&] { return !names.empty(); })) << Errors();
    EXPECT_EQ(names, std::vector<std::string>{"1 Ostrevan 1"});
    // The screen showed no clock yet: the module follows the one announced.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !gateway.Admitted.empty(); })) << Errors();

    server.Send("KIU;1;10;20;3;100;200;400;5000;", "BUYER7");
    server.Send("PC;1;1230;5;", "BUYER7");
    ASSERT_TRUE(ProcessEventsUntil([&] { return screen.Has("PriceChange 1 1230 5"); })) << Errors();
    EXPECT_TRUE(screen.Has("ClockSettings 1 10 20 3 1 0 100 200 400 5000"));

    // The shown clock's gateway may change its price too.
    gateway.Send("PC;1;1240;5;", "BUYER7");
    ASSERT_TRUE(ProcessEventsUntil([&] { return screen.Has("PriceChange 1 1240 5"); })) << Errors();
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
} // namespace clienttest
