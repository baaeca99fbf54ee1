#pragma once
// The hall buyers' presses in slave mode: the keypad's chosen desk reaches the engine as the
// buyer of the press reports and its number of pressed desks as the press state, along the desk
// cycle of each lot (keypad on at the clock start, random choice once the balls light, no choice
// after the winner). Outside slave mode the clock start only keeps the keypad off.

#include "client/hall/ZMT_Rc6.h"

#include "engine/UnOmhoogDraaiEngine.h"

#include <string>
#include <vector>

namespace client {

class TRegInst;

class THallPresses {
public:
    // All four outlive the object; DeskList holds lines of desk "=" buyer text.
    THallPresses(const TRegInst& Settings, TZMT_48DI& Keypad, engine::TOmhoogDraaiEngine& Engine,
                 const std::vector<std::string>& DeskList);

    // The keypad's choice, while the clock runs: a desk buys, a desk below 0 releases.
    void Koop(int Desk);

    // ---- One entry point per clock event of the desk cycle ----
    void ClockStart();
    void ClockStep();
    void BallIndication();
    void Winner();

    // The text after "=" of the desk's line in the desk list; empty for a desk not listed.
    static std::string DeskValue(const std::vector<std::string>& DeskList, int Desk);

private:
    bool Slave() const;
    // The buying desk's buyer into the press reports.
    void ReportBuyingDesk();

    const TRegInst& settings_;
    TZMT_48DI& keypad_;
    engine::TOmhoogDraaiEngine& engine_;
    const std::vector<std::string>& deskList_;
};

} // namespace client
