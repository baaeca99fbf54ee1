// The program against the simulated auction house over the loopback addresses: its server on
// 127.0.0.1 and one gateway per clock on 127.0.0.2 and 127.0.0.3, both on one port, as the
// program expects of a house.
#include "tests/client/ProgramFixture.h"

#include "tests/client/app/SimulatedHouse.h"

#include "client/login/frm_Startup.h"
#include "client/screen/KlokSchermLogic.h"

#include <QAction>
#include <QPushButton>
#include <QTcpServer>

#include <sstream>

namespace clienttest {
namespace {

const char* const kLots = R"({"pause_ms": 50, "pause_text": "Pause",
  "clocks": [
    {"clock_id": 1, "name": "Hall one", "short_name": "H1", "cluster_id": "GW1", "clock_speed": 20,
     "sales_type_interval": 20, "sales_price_interval": 20,
     "lots": [{"data": "A#KVA#1#S#1001#VESSEL ONE##600#1850#COD#2##GUTTED#48.5#4#BOX#0###E", "start_price": 1850,
               "min_price": 600, "step": 10, "sales_type": "D"}]},
    {"clock_id": 2, "name": "Hall two", "short_name": "H2", "cluster_id": "GW2", "clock_speed": 20,
     "lots": [{"data": "A#KVA#1#S#2001#VESSEL THREE##80#290#MACKEREL#2##WHOLE#120#10#BOX#0###A", "start_price": 290,
               "min_price": 80, "step": 2, "sales_type": "D"}]}]})";

// A port free on both gateway addresses, for the house's gateways to share.
uint16_t FreeGatewayPort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer first, second;
        if (!first.listen(QHostAddress("127.0.0.2"), 0)) continue;
        if (second.listen(QHostAddress("127.0.0.3"), first.serverPort())) return first.serverPort();
    }
    return 0;
}

class HouseRunTest : public ProgramFixture {
protected:
    HouseRunTest()
    {
        auction_house::THouseOptions options;
        options.ServerPort = 0;
        options.GatewayPort = FreeGatewayPort();
        house = StartSimulatedHouse(settings, options, kLots, out, houseErrors);
    }

    // The program's parts, pointed at the house.
    client::TRemoteBuyerProgram& AtHouse()
    {
        client::TRemoteBuyerProgram& run = Program();
        const auto tune = run.OnModuleMade;
        run.OnModuleMade = [this, tune](client::TdmKlok& module) {
            tune(module);
            client::TKlokIntervals intervals = module.Intervals();
            intervals.ServerPort = house->ServerLink().ListeningPort();
            intervals.GatewayPort = house->GatewayLink(0).ListeningPort();
            module.SetIntervals(intervals);
        };
        return run;
    }
    bool Won() const { return Display().Values().OwnBuyerHighlight && Display().Values().Buyer == "1042"; }
    const client::TClockInfo& Display() const { return *program->Logic->Screen()->LotDisplay; }

    std::ostringstream out, houseErrors;
    std::unique_ptr<auction_house::THouse> house;
};

TEST_F(HouseRunTest, ABuyerBuysAtTheHouseWithTheSpaceBar)
{
    ASSERT_NE(house->GatewayLink(0).ListeningPort(), 0) << houseErrors.str();
    QTemporaryDir lockFolder;
    client::TRemoteBuyerProgram& run = AtHouse();
    int dialogs = 0;
    const auto scenario = [&] {
        Tune();
        // The buyer types the password and confirms the dialog that the start timer opens.
        QTimer buyer;
        AnswerStartupDialogs(buyer, dialogs);
        EXPECT_TRUE(ProcessEventsUntil([&] {
            return Module().LoggedIn && Screen().GetClockId() == 1 && Module().Values.ClockBuyers[1].BuyerId == "1042";
        })) << Errors()
            << houseErrors.str();
        buyer.stop();
        EXPECT_EQ(Main().mnuKlok[1]->text(), QString("Hall one"));

        // The next lot runs down; the buyer presses as soon as the price falls, and wins.
        EXPECT_TRUE(ProcessEventsUntil(
            [&] { return Module().CycleRunning && run.Logic->LastPrice > 0 && run.Logic->LastPrice < 1800; }, 15000))
            << Errors() << houseErrors.str() << out.str();
        Space(true);
        EXPECT_TRUE(ProcessEventsUntil([&] { return Won(); }, 5000)) << Errors() << houseErrors.str();
        Space(false);

        // The second clock.
        Choose(*Main().mnuKlok[2]);
        EXPECT_TRUE(ProcessEventsUntil([&] { return Module().Engine->GatewayClusterID == "GW2"; })) << Errors();
        EXPECT_TRUE(ProcessEventsUntil([&] { return Display().Values().LotNumber == 2001; }, 15000)) << Errors();
        EXPECT_EQ(Screen().GetClockId(), 2);

        // The keep-alive is answered by the house.
        EXPECT_TRUE(ProcessEventsUntil([&] { return Module().CheckAliveState == 2; })) << Errors();

        EXPECT_TRUE(ProcessEventsUntil([&] { return !Module().CycleRunning; }, 15000));
        Choose(*Main().mnuUitloggen);
        EXPECT_FALSE(Module().LoggedIn);
        Choose(*Main().mnuSluiten);
        return 0;
    };

    EXPECT_EQ(client::RunMainBlock(run.Parts(), run.MessageLoop(scenario), {lockFolder.path(), QSize(1280, 1024)}), 0);
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(dialogs, 1);
}

} // namespace
} // namespace clienttest
