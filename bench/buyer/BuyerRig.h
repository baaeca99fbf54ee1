#pragma once
// The buyer's clock data module, logged in through its login sequence, against the whole simulated
// house in the same process: the server on 127.0.0.1 and one clock's gateway on 127.0.0.2, whose
// lots the engine's own roles decide. Message boxes are written to standard error and answered
// with their first button: nobody is there to answer them.

#include "bench/buyer/StderrBoxes.h"
#include "tests/support/KlokModuleRig.h"
#include "tests/support/OneBuyerHouse.h"

#include <memory>
#include <sstream>
#include <string>

namespace bench {

class BuyerRig : public InMemorySettings, public KlokModuleRig {
public:
    explicit BuyerRig(const std::string& Lots);
    ~BuyerRig();
    BuyerRig(const BuyerRig&) = delete;
    BuyerRig& operator=(const BuyerRig&) = delete;

    // Starts the house's lots and logs in; true once clock 1 is shown, and for LogIn once its
    // gateway link is confirmed too.
    bool LogInToServer();
    bool LogIn();

    engine::TOmhoogDraaiEngine& BuyerEngine() { return *module->Engine; }
    engine::TOmhoogDraaiEngine& GatewayEngine() { return house->Gateway(0).Engine(); }
    // The house's line per decided lot.
    std::string HouseLines() const { return houseOut.str(); }

    StderrBoxes boxes;
    std::ostringstream houseOut, houseErrors;
    std::unique_ptr<auction_house::THouse> house;
};

} // namespace bench
