#pragma once
// The simulated house on loopback ports the system chooses, with the lots given and one buyer,
// "BUYER1" with the password "S3CRET-ONE" and buyer id "101".

#include "client/settings/RegInstUnit.h"
#include "tools/auction_house/House.h"

#include <memory>
#include <ostream>
#include <string>

inline const char* const kOneBuyerId = "BUYER1";
inline const char* const kOneBuyerPassword = "S3CRET-ONE";

// The settings of that buyer's program, the house's server (with its default id) on 127.0.0.1.
inline void SetOneBuyer(client::TRegInst& Settings)
{
    Settings.PublicAddress = "127.0.0.1";
    Settings.DorxNetworkId = auction_house::THouseOptions().ServerId;
    Settings.BuyerNetworkId = kOneBuyerId;
    Settings.LoginBuyerNetworkId = kOneBuyerId;
    Settings.Password = kOneBuyerPassword;
    Settings.Language = 2;
}

inline std::unique_ptr<auction_house::THouse> OneBuyerHouse(const std::string& LotsJson, std::ostream& Out,
                                                            std::ostream* MessageLog, std::ostream& ErrorLog)
{
    auction_house::THouseOptions options;
    options.ServerPort = 0;
    options.GatewayPort = 0;
    return std::make_unique<auction_house::THouse>(
        options, auction_house::TLotCatalogue::FromJson(LotsJson, "lots"),
        auction_house::TBuyerList::FromJson(
            R"({"buyers": [{"network_id": "BUYER1", "password": "S3CRET-ONE", "buyer_id": "101", "name": "Jansen"}]})",
            "buyers"),
        Out, MessageLog, ErrorLog);
}

// One clock, "2201GE01" on 127.0.0.2, whose one lot runs down StepsPerLot steps of 10 to its
// minimum price of 6.00, a step every ClockSpeedMs, with PauseMs between two lots.
inline std::string OneClockLots(int ClockSpeedMs, int StepsPerLot, int PauseMs)
{
    return R"({"pause_ms": )" + std::to_string(PauseMs) + R"(, "pause_text": "Pause",
  "clocks": [{"clock_id": 1, "name": "Hall one", "short_name": "H1", "cluster_id": "2201GE01",
     "clock_speed": )" +
           std::to_string(ClockSpeedMs) +
           R"(, "sales_type_interval": 20, "sales_price_interval": 20,
     "lots": [{"data": "A#KVA#1#S#1001#VESSEL ONE##600#1850#COD#2##GUTTED#48.5#4#BOX#0###E",
               "start_price": )" +
           std::to_string(600 + 10 * StepsPerLot) + R"(, "min_price": 600, "step": 10, "sales_type": "D"}]}]})";
}
