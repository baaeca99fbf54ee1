#pragma once
// The whole house: the auction server link and, per clock of the catalogue, its gateway link and
// its schedule of lots, each decided by the engine's hall clock and gateway roles (or by a lot
// cycle that a factory makes). And the scripted mode: a server link and one gateway link that
// answer as a script says, the gateway's engine answering line checks as well.

#include "tools/auction_house/AuctionServer.h"
#include "tools/auction_house/BuyerList.h"
#include "tools/auction_house/ClockGateway.h"
#include "tools/auction_house/ClockSchedule.h"
#include "tools/auction_house/HouseLink.h"
#include "tools/auction_house/HouseOptions.h"
#include "tools/auction_house/LotCatalogue.h"
#include "tools/auction_house/LotCycle.h"
#include "tools/auction_house/PeerScript.h"
#include "tools/auction_house/ScriptedLink.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace auction_house {

// Makes the lot cycle of a clock, on its gateway, with the seed of the draws when one is given.
using TLotCycleFactory = std::function<std::unique_ptr<TLotCycle>(const THouseClock& Clock, TClockGateway& Gateway,
                                                                  std::optional<uint32_t> Seed)>;

// The loopback address of clock number Index (from 0): the first clock's address, counted on.
std::string GatewayAddress(const std::string& First, std::size_t Index);

class THouse {
public:
    // The options' clock speed, when set, replaces every clock's own. MessageLog (may be null)
    // gets every message in and out. Without a factory the engine's roles decide every lot.
    THouse(const THouseOptions& Options, TLotCatalogue Catalogue, TBuyerList Buyers, std::ostream& Out,
           std::ostream* MessageLog, std::ostream& ErrorLog, const TLotCycleFactory& Factory = {});
    THouse(const THouse&) = delete;
    THouse& operator=(const THouse&) = delete;

    // "<role> listening on <address>:<port>" per link; false, with "<role> cannot listen" on
    // ErrorLog, when one does not listen.
    bool ReportListening(std::ostream& Out, std::ostream& ErrorLog) const;
    // Starts every clock's schedule.
    void Start();

    THouseLink& ServerLink() { return *serverLink_; }
    TAuctionServer& Server() { return *server_; }
    std::size_t ClockCount() const { return gateways_.size(); }
    THouseLink& GatewayLink(std::size_t Index) { return *gatewayLinks_[Index]; }
    TClockGateway& Gateway(std::size_t Index) { return *gateways_[Index]; }
    TClockSchedule& Schedule(std::size_t Index) { return *schedules_[Index]; }
    const TLotCatalogue& Catalogue() const { return catalogue_; }
    THouseTime& Time() { return time_; }

private:
    // First: the links' guards keep callbacks on it until they go.
    THouseTime time_;
    TLotCatalogue catalogue_;
    TBuyerList buyers_;
    std::unique_ptr<THouseLink> serverLink_;
    std::vector<std::unique_ptr<THouseLink>> gatewayLinks_;
    std::vector<std::unique_ptr<TClockGateway>> gateways_;
    std::unique_ptr<TAuctionServer> server_;
    std::vector<std::unique_ptr<TLotCycle>> cycles_;
    std::vector<std::unique_ptr<TClockSchedule>> schedules_;
};

// The scripted mode: every node that announces itself is a remote buyer, and every message that
// arrives is answered as the script says; the gateway's engine answers the line checks. Each
// line of the log goes to Out.
class TScriptedHouse {
public:
    TScriptedHouse(const THouseOptions& Options, const PeerScript& Script, std::ostream& Out);

    bool ReportListening(std::ostream& Out, std::ostream& ErrorLog) const;

private:
    TScriptedLink server_;
    TScriptedLink gateway_;
};

} // namespace auction_house
