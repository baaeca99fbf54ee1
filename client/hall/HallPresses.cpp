/*
 * Carries the keypad's state to the engine at each clock event while the clock is a slave. The
 * keypad owns the chosen desk and the number of pressed desks, and the engine receives them as
 * buyer text and press count. Its mode goes from 0 to 1 at the clock start, to 2 at the balls and
 * back to 0 at the winner.
 */
#include "client/hall/HallPresses.h"

#include "client/settings/RegInstUnit.h"

namespace client {

namespace {

// The engine's clock mode while the clock runs.
constexpr int kRunning = 2;

} // namespace

THallPresses::THallPresses(const TRegInst& Settings, TZMT_48DI& Keypad, engine::TOmhoogDraaiEngine& Engine,
                           const std::vector<std::string>& DeskList)
        : settings_(Settings), keypad_(Keypad), engine_(Engine), deskList_(DeskList)
{
}

bool THallPresses::Slave() const { return settings_.SlaveMode; }

std::string THallPresses::DeskValue(const std::vector<std::string>& DeskList, int Desk)
{
    // The "=" is part of the comparison, so desk 1 does not match a line that starts with "12=".
    const std::string name = std::to_string(Desk) + "=";
    for (const std::string& line : DeskList)
        if (line.compare(0, name.size(), name) == 0) return line.substr(name.size());
    return {};
}

void THallPresses::ReportBuyingDesk() { engine_.SetKoperID(DeskValue(deskList_, keypad_.BuyingDesk())); }

void THallPresses::Koop(int Desk)
{
    if (!Slave() || engine_.AuctionParameters().Mode != kRunning) return;
    if (Desk < 0) {
        engine_.SetAantalGedrukt(0);
        return;
    }
    // The buyer is set before the count, so the engine knows who pressed when the count arrives.
    ReportBuyingDesk();
    engine_.SetAantalGedrukt(keypad_.AantalGedrukt());
}

void THallPresses::ClockStart()
{
    if (!Slave()) {
        keypad_.SetEnabled(false);
        return;
    }
    keypad_.SetEnabled(true);
    // Only a keypad in mode 0 begins a new cycle; a clock start in mode 1 or 2 leaves the presses
    // and the mode as they are.
    if (keypad_.Mode() != 0) return;
    engine_.SetAantalGedrukt(0);
    keypad_.SetMode(1);
}

void THallPresses::ClockStep()
{
    if (!Slave()) return;
    if (keypad_.BuyingDesk() != -1) ReportBuyingDesk();
    engine_.SetAantalGedrukt(keypad_.AantalGedrukt());
}

void THallPresses::BallIndication()
{
    if (!Slave()) return;
    if (keypad_.BuyingDesk() >= 0) ReportBuyingDesk();
    keypad_.SetMode(2);
    engine_.SetAantalGedrukt(keypad_.AantalGedrukt());
}

void THallPresses::Winner() { keypad_.SetMode(0); }

} // namespace client
