#include "BuyerRig.h"

#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace bench {

namespace {

// A box in a benchmark run is written out and answered with its first button: nobody is there.
class StderrBoxes : public platform::MessageBoxes {
public:
    platform::MessageReply Show(const std::string& text, const std::string&, platform::MessageButtons buttons,
                                platform::MessageIcon) override
    {
        std::fprintf(stderr, "message box: %s\n", text.c_str());
        return platform::DefaultReply(buttons);
    }
};

} // namespace

std::string BuyerRigLots(int ClockSpeedMs, int StepsPerLot, int PauseMs)
{
    const int minPrice = 600;
    const int step = 10;
    return R"({"pause_ms": )" + std::to_string(PauseMs) + R"(, "pause_text": "Pause",
  "clocks": [{"clock_id": 1, "name": "Hall one", "short_name": "H1", "cluster_id": "2201GE01",
     "clock_speed": )" + std::to_string(ClockSpeedMs) +
           R"(, "sales_type_interval": 20, "sales_price_interval": 20,
     "lots": [{"data": "A#KVA#1#S#1001#VESSEL ONE##600#1850#COD#2##GUTTED#48.5#4#BOX#0###E", "start_price": )" +
           std::to_string(minPrice + StepsPerLot * step) + R"(, "min_price": )" + std::to_string(minPrice) +
           R"(, "step": 10, "sales_type": "D"}]}]})";
}

bool RunUntil(const std::function<bool()>& Done, int TimeoutMs)
{
    const QDeadlineTimer deadline(TimeoutMs);
    // Wakes the loop now and then to look at the deadline; the loop sleeps in between.
    QTimer wake;
    wake.start(5);
    while (!Done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

BuyerRig::BuyerRig(const std::string& Lots)
{
    // The clock screen cleans up a log folder when it is made: never the user's own.
    QStandardPaths::setTestModeEnabled(true);
    static StderrBoxes boxes;
    platform::SetMessageBoxes(&boxes);
    auction_house::THouseOptions options;
    options.ServerPort = 0;
    options.GatewayPort = 0;
    house = std::make_unique<auction_house::THouse>(
        options, auction_house::TLotCatalogue::FromJson(Lots, "lots"),
        auction_house::TBuyerList::FromJson(
            R"({"buyers": [{"network_id": "BUYER1", "password": "S3CRET-ONE", "buyer_id": "101"}]})", "buyers"),
        houseOut, nullptr, houseErrors);
    client::RegInst = &settings;
    settings.PublicAddress = "127.0.0.1";
    settings.DorxNetworkId = options.ServerId;
    settings.BuyerNetworkId = "BUYER1";
    settings.LoginBuyerNetworkId = "BUYER1";
    settings.Password = "S3CRET-ONE";
    settings.Language = 2;
    module.emplace(settings, managerStore.get());
    client::TKlokIntervals intervals;
    // The line check refreshes the clock offset every second.
    intervals.CheckAliveMs = 1000;
    intervals.ServerPort = house->ServerLink().ListeningPort();
    intervals.GatewayPort = house->GatewayLink(0).ListeningPort();
    module->SetIntervals(intervals);
    module->QLX2Ovu1->LeaveWaitMs = 0;
    module->EndProgram = [] {};
    module->OnClockNames = [this](int32_t Clock, const std::string&, const std::string&) {
        if (logic->ClockScreen()->GetClockId() == 0) logic->ClockScreen()->SelectClock(Clock);
    };
    main.setCentralWidget(area);
    logic.emplace(*area, module->Values, *module, "2.0.0.1");
    client::BindClockScreen(*module, *logic);
    connect.emplace(settings);
    connect->StartupDelay = std::chrono::milliseconds(0);
    startup.emplace(settings);
    session.emplace(*module, settings, *connect, *startup);
    session->Waits = {2000, 1000, 10, 0};
}

BuyerRig::~BuyerRig()
{
    session.reset();
    startup.reset();
    connect.reset();
    logic.reset();
    module.reset();
    house.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    client::RegInst = nullptr;
}

bool BuyerRig::LogIn()
{
    house->Start();
    session->ConnectAndLogin();
    return module->LoggedIn && RunUntil(
                                   [&] {
                                       return logic->ClockScreen()->GetClockId() == 1 &&
                                              house->GatewayLink(0).Linked("BUYER1");
                                   },
                                   5000);
}

} // namespace bench
