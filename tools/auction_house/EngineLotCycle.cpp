#include "tools/auction_house/EngineLotCycle.h"

#include <random>
#include <stdexcept>

namespace auction_house {

namespace {

// The gateway's link to its hall clock.
constexpr int32_t kClockLink = 2;

} // namespace

std::string HallClockAddress(int32_t ClockId) { return "127.0.1." + std::to_string(ClockId); }

TEngineLotCycle::TEngineLotCycle(const THouseClock& Clock, TClockGateway& Gateway, const std::string& Address,
                                 std::optional<uint32_t> Seed, std::ostream* MessageLog, std::ostream& ErrorLog)
        : clock_(Clock), gateway_(Gateway), clockId_(Clock.ClusterId + "-CLOCK"),
          link_("clock " + std::to_string(Clock.ClockId) + " hall clock", clockId_, protocols::atClock,
                protocols::atGEngine, Address, 0, MessageLog, ErrorLog),
          component_(&link_.Component())
{
    // Only the clock's own gateway may link to the hall clock.
    link_.Admits = [this](const std::string& PeerNetworkId) { return PeerNetworkId == clock_.ClusterId; };
    link_.RegisterPeer(clock_.ClusterId, "127.0.0.1");
    engine_.Init(component_, engine::TEngineRole::erClock, clock_.Auction);
    engine_.GatewayClusterID = clock_.ClusterId;
    engine_.AddSendRoute(1, "Clock", "GEngine");
    engine_.OnWinnaar = [this](const std::string&, const std::string&, const std::string& Cluster,
                               const std::string& Buyer, int32_t Price, int32_t Quantity, int32_t) {
        if (OnResult) OnResult({Cluster, Buyer, Price, Quantity});
    };
    if (Seed) {
        auto generator = std::make_shared<std::mt19937>(*Seed);
        gateway_.Engine().KoperLijst().Draw = [generator](int Count) {
            return std::uniform_int_distribution<int>(0, Count - 1)(*generator);
        };
    }
    if (link_.ListeningPort() == 0) throw std::runtime_error(link_.Role() + " cannot listen on " + Address);
    LinkGateway();
}

// The gateway reaches its hall clock over a TCP client of its own, and believes it as its clock.
void TEngineLotCycle::LinkGateway()
{
    protocols::TQLX2VaDoRi& gateway = gateway_.Link().Component();
    zmt::TZMTConnectionInfo& link = *gateway.Connections().Add();
    link.SetConnectionID(kClockLink);
    link.Name = "HallClockCon";
    link.ConnectionType = zmt::TZMTConnectiontype::ctTCPClient;
    link.NetworkAddress = link_.Address();
    link.NetworkPort = link_.ListeningPort();
    const std::string& own = gateway_.Link().OwnId();
    gateway.SetApplicationData(own, protocols::atClock, clockId_, link_.Address(), "", 0, 0);
    gateway.SetPresence(0, own, protocols::atClock, clockId_);
    gateway_.Engine().SetClockClusterId(clockId_);
    gateway_.Engine().AddSendRoute(kClockLink, "GEngine", "Clock");
    // The hall clock speaks only on the gateway's own link to it: a stranger that links to the
    // gateway from the clock's address would otherwise be taken for it.
    gateway_.Link().Believes = [clock = clockId_](int32_t ConnectionId, const std::string& Sender) {
        return Sender != clock || ConnectionId == kClockLink;
    };
    gateway.OpenConnection(kClockLink);
}

// Prices, step and sales type come from the lot; decimals, currency, speed and intervals are the
// clock's. The list of next lots is sent before the lot starts.
void TEngineLotCycle::StartLot(const THouseLot& Lot, const std::string& NextLots)
{
    engine::TAuctionParameters lot;
    lot.Auction = clock_.Auction;
    lot.LotNumber = Lot.LotNumber;
    lot.Price = Lot.StartPrice;
    lot.PriceDecimals = clock_.PriceDecimals;
    lot.Currency = clock_.Currency;
    lot.SalesType = Lot.SalesType;
    lot.StepSize = Lot.StepSize;
    lot.ClockSpeed = clock_.ClockSpeed;
    lot.MinPrice = Lot.MinPrice;
    lot.SalesTypeInterval = clock_.SalesTypeInterval;
    lot.SalesPriceInterval = clock_.SalesPriceInterval;
    lot.SnapProtection = clock_.SnapProtection;
    engine_.SendNextLots(clock_.ClusterId, clock_.Auction, NextLots);
    engine_.StartLot(lot, Lot.Text());
}

} // namespace auction_house
