#pragma once
// The simulated house in the test's own process, for the fixtures that run the whole program
// against it: the test buyer as the house's one buyer, and the program's settings naming the
// house's server and that buyer.

#include "tests/client/HouseScript.h"

#include "tools/auction_house/House.h"

#include <memory>
#include <ostream>

namespace clienttest {

inline const char* const kHouseBuyers = R"({"buyers": [
    {"network_id": "BUYER7", "password": "S3CRET9", "buyer_id": "1042", "name": "Dupont", "allowed": true}]})";

// Names the house's server and buyer in Settings, then makes and starts the house with the lots
// of Lots (the house's lot file as a text).
inline std::unique_ptr<auction_house::THouse> StartSimulatedHouse(client::TRegInst& Settings,
                                                                  const auction_house::THouseOptions& Options,
                                                                  const char* Lots, std::ostream& Out,
                                                                  std::ostream& Errors)
{
    Settings.DorxNetworkId = "2201VE01";
    Settings.BuyerNetworkId = "BUYER7";
    Settings.LoginBuyerNetworkId = "BUYER7";
    auto house = std::make_unique<auction_house::THouse>(Options, auction_house::TLotCatalogue::FromJson(Lots, "lots"),
                                                         auction_house::TBuyerList::FromJson(kHouseBuyers, "buyers"),
                                                         Out, nullptr, Errors);
    house->Start();
    return house;
}

} // namespace clienttest
