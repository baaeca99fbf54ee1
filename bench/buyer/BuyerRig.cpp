#include "bench/buyer/BuyerRig.h"

#include "tests/support/ProcessEvents.h"

namespace bench {

BuyerRig::BuyerRig(const std::string& Lots)
        : KlokModuleRig(settings, managerStore.get(), SetOneBuyer),
          house(OneBuyerHouse(Lots, houseOut, nullptr, houseErrors))
{
    client::TKlokIntervals intervals;
    // The line check refreshes the clock offset every second.
    intervals.CheckAliveMs = 1000;
    intervals.ServerPort = house->ServerLink().ListeningPort();
    intervals.GatewayPort = house->GatewayLink(0).ListeningPort();
    module->SetIntervals(intervals);
    module->EndProgram = [] {};
    // Shown as the program shows it, so that the screen lays its lot out at a buyer's size.
    main.showMaximized();
}

BuyerRig::~BuyerRig()
{
    Dismantle();
    house.reset();
    FreeDeferredObjects();
}

bool BuyerRig::LogInToServer()
{
    house->Start();
    session->ConnectAndLogin();
    return module->LoggedIn && ProcessEventsUntil([&] { return Screen().GetClockId() == 1; });
}

bool BuyerRig::LogIn()
{
    return LogInToServer() && ProcessEventsUntil([&] { return house->GatewayLink(0).Linked(kOneBuyerId); });
}

} // namespace bench
