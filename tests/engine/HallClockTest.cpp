// The hall clock's engine on its own: the lot it starts, its local clock on the gateway's
// status, and the hall buyers' presses reported at every step and at once when they change.
#include "tests/engine/EngineFixture.h"
#include "tests/engine/StatusText.h"

#include <QCoreApplication>

using namespace engine;
using namespace enginetest;
using namespace std::chrono_literals;

namespace {

class HallClock : public RoleFixture {
protected:
    HallClock() : RoleFixture(TEngineRole::erClock, "2201C01", protocols::atClock)
    {
        CountOn(&clock);
        Peer("2201GE01", protocols::atGEngine);
        Peer("AUCTION", protocols::atVEngine);
        engine->GatewayClusterID = "2201GE01";
        engine->AddSendRoute(2, "Clock", "GEngine");
    }

    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const SentCopy& copy : sent) texts.push_back(copy.text);
        sent.clear();
        return texts;
    }

    void Advance(std::chrono::milliseconds By)
    {
        clock.Advance(By);
        QCoreApplication::sendPostedEvents();
    }
};

TEST_F(HallClock, ALotGoesToTheGatewayWithItsDataOnceAndRunsOnTheGatewaysStatus)
{
    TAuctionParameters lot;
    lot.LotNumber = "L1";
    lot.Price = 1000;
    lot.SalesType = "DM";
    lot.StepSize = 10;
    lot.ClockSpeed = 100;
    lot.MinPrice = 900;
    lot.SalesTypeInterval = 600;
    lot.BuyerCluster = "old";
    engine->StartLot(lot, "L1#Cod");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ODL;2201C01;KVA;L1;L1#Cod;",
                                                 "ODS;2201C01;;KVA;L1;1000;0;0;2;1;DM;900;10;100;0;600;0;0;;;0;0;;"}));
    // The same data again goes out no more.
    engine->RequestLot();
    EXPECT_TRUE(sent.empty());
    bool started = false;
    engine->OnKlokStart = [&](auto&&...) { started = true; };
    Status running;
    running.salesType = "DM";
    Receive(running.Text(), "2201GE01");
    EXPECT_TRUE(started);
    Advance(100ms);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ODZ;2201C01;KVA;1000;0;0;DL100001000;;"}));
}

// A hall press stops the downward clock and is reported at once; a release from two to one
// carries the time held into the step with the count before it; the last release in "DM" goes
// out with its time and the new count.
TEST_F(HallClock, HallPressesAreReportedAtOnceWithTheirReleaseTimes)
{
    Status running;
    running.salesType = "DM";
    Receive(running.Text(), "2201GE01");
    Advance(100ms);
    sent.clear();
    engine->KoperIDZaal = "41";
    engine->SetDrukStatusZaalKopers(2);
    Advance(200ms);
    engine->SetDrukStatusZaalKopers(1);
    engine->SetDrukStatusZaalKopers(0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ODZ;2201C01;KVA;990;2;0;DL100000990;41;",
                                                 "ODZ;2201C01;KVA;990;2;200;DL100000990;41;",
                                                 "ODZ;2201C01;KVA;990;0;200;DL100000990;41;"}));
    EXPECT_EQ(engine->DrukStatusZaalKopers(), 0);
    // Stopped by the gateway's status, the clock keeps quiet.
    Status stopped;
    stopped.mode = 1;
    Receive(stopped.Text(), "2201GE01");
    engine->SetDrukStatusZaalKopers(1);
    EXPECT_TRUE(sent.empty());
}

// What the auction tells the clock goes on to the gateway; the gateway's block list is kept.
TEST_F(HallClock, RelaysToTheGatewayAndTheBlockList)
{
    Receive("ODT;AUCTION;KVA;L1;sold;", "AUCTION");
    Receive("ODC;AUCTION;KVA;F;", "AUCTION");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ODT;2201C01;KVA;L1;sold;", "ODC;2201C01;KVA;F;"}));
    Receive("ODBS;2201GE01;KVA;2;KVA-17,KVA-23;", "2201GE01");
    EXPECT_EQ(engine->BlockedBuyers(), (std::vector<std::string>{"KVA-17", "KVA-23"}));
}

} // namespace
