/*
 * Assembles a house from its options, catalogue and buyer list, or the smaller scripted house of
 * two links. In the full house one server link and one gateway link per clock share a single time,
 * and each clock's link feeds a gateway, the gateway a lot cycle, and both a schedule. The links
 * open their sockets while the house is constructed, so ReportListening can be asked straight
 * afterwards, and Start then sets the schedules going.
 */
#include "tools/auction_house/House.h"

#include "tools/auction_house/EngineLotCycle.h"

#include <QHostAddress>

#include <stdexcept>

namespace auction_house {

namespace {

// Stops at the first link without a port, so the links before it have already been reported on Out
// when false comes back.
bool ReportLinks(const std::vector<const THouseLink*>& Links, std::ostream& Out, std::ostream& ErrorLog)
{
    for (const THouseLink* link : Links) {
        if (link->ListeningPort() == 0) {
            ErrorLog << link->Role() << " cannot listen" << std::endl;
            return false;
        }
        Out << link->Role() << " listening on " << link->Address() << ":" << link->ListeningPort() << std::endl;
    }
    return true;
}

} // namespace

// Adds the index to the address as a 32-bit number: a first address ending in .1 gives .3 for
// index 2, and a carry runs on into the next byte.
std::string GatewayAddress(const std::string& First, std::size_t Index)
{
    const QHostAddress address(QHostAddress(QString::fromStdString(First)).toIPv4Address() +
                               static_cast<quint32>(Index));
    // Catches a sum that has run past the loopback range. A text that is no IPv4 address converts
    // to 0 and ends here too. The message counts clocks from 1, so index 2 is reported as clock 3.
    if (!address.isLoopback())
        throw std::runtime_error("no loopback address left for clock " + std::to_string(Index + 1));
    return address.toString().toStdString();
}

THouse::THouse(const THouseOptions& Options, TLotCatalogue Catalogue, TBuyerList Buyers, std::ostream& Out,
               std::ostream* MessageLog, std::ostream& ErrorLog, const TLotCycleFactory& Factory)
        : time_(Options.ManualTime), catalogue_(std::move(Catalogue)), buyers_(std::move(Buyers))
{
    serverLink_ = std::make_unique<THouseLink>("server", Options.ServerId, protocols::atVEngine,
                                               protocols::atInternetBuyer, Options.ServerAddress, Options.ServerPort,
                                               MessageLog, ErrorLog, &time_, Options.Limits);
    std::vector<TClockGateway*> gateways;
    for (std::size_t i = 0; i < catalogue_.Clocks.size(); ++i) {
        THouseClock& clock = catalogue_.Clocks[i];
        // Changes the house's own catalogue entry, and must come before the gateway, cycle and
        // schedule below are given the clock. A speed of 0 or less leaves the catalogue's value.
        if (Options.ClockSpeed > 0) clock.ClockSpeed = Options.ClockSpeed;
        // The gateways share one port number and differ by address, which is why each clock needs
        // its own.
        gatewayLinks_.push_back(std::make_unique<THouseLink>(
            "clock " + std::to_string(clock.ClockId) + " gateway", clock.ClusterId, protocols::atGEngine,
            protocols::atInternetBuyer, GatewayAddress(Options.GatewayAddress, i), Options.GatewayPort, MessageLog,
            ErrorLog, &time_, Options.Limits));
        gateways_.push_back(std::make_unique<TClockGateway>(clock, *gatewayLinks_.back()));
        // The plain pointer stays good while gateways_ grows, because the vector moves only the
        // owning pointers.
        gateways.push_back(gateways_.back().get());
        // An empty factory tests as false, and the engine's cycle is made instead.
        cycles_.push_back(Factory ? Factory(clock, *gateways_.back(), Options.Seed)
                                  : std::make_unique<TEngineLotCycle>(clock, *gateways_.back(),
                                                                      HallClockAddress(clock.ClockId), Options.Seed,
                                                                      MessageLog, ErrorLog));
        schedules_.push_back(std::make_unique<TClockSchedule>(clock, *gateways_.back(), *cycles_.back(),
                                                              catalogue_.PauseMs, catalogue_.PauseText, Out));
    }
    // Comes after the loop because the server takes the finished list of gateways, in catalogue
    // order.
    server_ = std::make_unique<TAuctionServer>(*serverLink_, buyers_, std::move(gateways), TServerAnswers{},
                                               Options.LoginDelayMs);
}

bool THouse::ReportListening(std::ostream& Out, std::ostream& ErrorLog) const
{
    std::vector<const THouseLink*> links = {serverLink_.get()};
    for (const auto& link : gatewayLinks_) links.push_back(link.get());
    return ReportLinks(links, Out, ErrorLog);
}

void THouse::Start()
{
    for (const auto& schedule : schedules_) schedule->Start();
}

TScriptedHouse::TScriptedHouse(const THouseOptions& Options, const PeerScript& Script, std::ostream& Out)
        : server_("server", Options.ServerId, protocols::atVEngine, false, Options.ServerAddress, Options.ServerPort,
                  &Out, Out),
          gateway_("gateway", Options.GatewayId, protocols::atGEngine, true, Options.GatewayAddress,
                   Options.GatewayPort, &Out, Out)
{
    // Both links answer from the same script, which is set once they have been constructed.
    server_.Script = Script;
    gateway_.Script = Script;
}

bool TScriptedHouse::ReportListening(std::ostream& Out, std::ostream& ErrorLog) const
{
    return ReportLinks({&server_.Link(), &gateway_.Link()}, Out, ErrorLog);
}

} // namespace auction_house
