// Two gateway engines in one process, as a house runs one per clock, their clocks at different
// speeds on one simulated clock: a lot started on one must not change the steps the other keeps.
#include "tests/engine/EngineFixture.h"
#include "tests/engine/StatusText.h"

#include <cstdio>

using namespace engine;
using namespace enginetest;
using namespace std::chrono_literals;

namespace {

// One gateway on its own component, with its hall clock and one buyer, "KVA-17", logged in.
struct Gateway {
    Gateway(FakeTimerClock& Clock, std::string Own, std::string HallClock)
            : own(std::move(Own)), hallClock(std::move(HallClock)), engine(std::make_unique<TOmhoogDraaiEngine>(Clock))
    {
        PrepareRoleManager(*manager, own, protocols::atGEngine, {}, {});
        engine->Init(manager, TEngineRole::erGateway, "KVA");
        manager->SetApplicationData(own, protocols::atClock, hallClock, "127.0.0.1", "", 0, 0);
        manager->SetApplicationData(own, protocols::atInternetBuyer, "KVA-17", "127.0.0.1", "", 0, 0);
        engine->SetClockClusterId(hallClock);
        engine->AddSendRoute(2, "GEngine", "InternetBuyer");
        engine->AddSendRoute(2, "GEngine", "Clock");
        engine->KoperLijst().AddKoper("KVA-17", "17", "a", false);
    }

    void Start(const std::string& Lot, int ClockSpeed)
    {
        Status start;
        start.sender = hallClock;
        start.lot = Lot;
        start.salesType = "D";
        start.minPrice = 0;
        start.clockSpeed = ClockSpeed;
        ReceiveInGroup(*manager, own, start.Text(), hallClock);
    }

    // The hall reports nobody and the buyer a first press at the gateway's current step.
    void PressNow()
    {
        const TAuctionParameters& p = engine->AuctionParameters();
        char price[16];
        std::snprintf(price, sizeof price, "%d;", p.Price);
        ReceiveInGroup(*manager, own, "ODZ;" + hallClock + ";KVA;" + price + "0;0;" + p.MsgIdentification + ";;",
                       hallClock);
        ReceiveInGroup(*manager, own,
                       "ODB;KVA-17;KVA;17#a;1;" + std::string(price) + "0;" + p.MsgIdentification + ";T;1;", "KVA-17");
    }

    std::string own;
    std::string hallClock;
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    std::unique_ptr<protocols::TQLX2VaDoRi> manager = protocols::CreateLoaded<protocols::TQLX2VaDoRi>(registry.get());
    std::unique_ptr<TOmhoogDraaiEngine> engine;
};

class TwoGateways : public ::testing::Test {
protected:
    TwoGateways() { CountOn(&clock); }
    ~TwoGateways() override { CountOn(nullptr); }

    FakeTimerClock clock;
    Gateway fast{clock, "2201GE02", "2201C02"};
    Gateway slow{clock, "2201GE01", "2201C01"};
};

// At 60 ms a step the fast gateway keeps 17 steps, at 100 ms the slow one 11. Twelve steps into
// the fast lot the slow one starts; the press at the fast gateway's newest step, beyond the slow
// ring's end, still finds its step, and each lot is sold at the price pressed on it.
TEST_F(TwoGateways, EachSellsAtThePricePressedOnItWhileTheOtherRunsAtAnotherSpeed)
{
    fast.Start("L1", 60);
    clock.RunFor(600ms);
    ASSERT_EQ(fast.engine->KoperLijst().HuidigeStap(), 12);
    slow.Start("L7", 100);
    EXPECT_EQ(fast.engine->KoperLijst().RingSize(), 17);
    EXPECT_EQ(slow.engine->KoperLijst().RingSize(), 11);

    fast.PressNow();
    clock.RunFor(300ms);
    slow.PressNow();

    const auto sold = [](const Gateway& g) {
        const TAuctionParameters& p = g.engine->AuctionParameters();
        return std::to_string(p.Mode) + " " + p.BuyerCluster + " " + p.BuyerNo + " " + std::to_string(p.Price);
    };
    EXPECT_EQ(sold(fast), "1 KVA-17 17#a 890");
    EXPECT_EQ(sold(slow), "1 KVA-17 17#a 960");
}

} // namespace
