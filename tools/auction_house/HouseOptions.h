#pragma once
// The house's command line. Every address must be a loopback address: the house plays a whole
// auction on this machine and never listens where another machine could reach it.

#include "tools/auction_house/GuardedServer.h"

#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

namespace auction_house {

struct THouseOptions {
    std::string ServerAddress = "127.0.0.1";
    uint16_t ServerPort = 8527;
    std::string ServerId = "2201VE01";
    // The first clock's gateway; every further clock takes the next address.
    std::string GatewayAddress = "127.0.0.2";
    uint16_t GatewayPort = 8528;
    // The scripted mode's one gateway; the house's gateways take their clocks' cluster ids.
    std::string GatewayId = "2201GE01";
    std::string BuyersFile;
    std::string LotsFile;
    // 0: each clock's own speed from the lot file.
    int32_t ClockSpeed = 0;
    std::optional<uint32_t> Seed;
    bool LogMessages = false;
    // What one link may cost the house: silence, error-log bytes, input while its answer waits.
    TLinkLimits Limits;
    int64_t LoginDelayMs = 1000;
    // The house's time moves only when told to (see THouseTime).
    bool ManualTime = false;
    // Set: the scripted mode, which answers messages as the script says and runs no lots.
    std::string ScriptFile;
    bool Help = false;
};

// Reads the arguments (the program name first). Files left unnamed get DefaultFolder's
// "buyers.json" and "lots.json". Returns nothing, with the reason in Error, for an unknown
// option, a value that does not read, or an address that is not a loopback address.
std::optional<THouseOptions> ParseHouseOptions(const QStringList& Arguments, const std::string& DefaultFolder,
                                               std::string& Error);

// The text of --help.
std::string HouseHelpText();

} // namespace auction_house
