#pragma once
// The slave clock's relay to the hall's display clocks: it registers the hall identities on the
// hall component and repeats what the followed clock does (buyer, price, balls, lot, next lots,
// messages, credit limits) to the display clock of the selected clock's number. Nothing goes out
// outside slave mode or while the selected clock is the slave's own clock number; a display
// clock that is not registered (clock 0 or 3) gets nothing from the component itself.

#include "engine/AuctionParameters.h"
#include "protocols/Qlx2Vadori_Local.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace client {

class TRegInst;

// Where the hall network is: the display clocks' groups and the interface come from the
// installation; the port is the component's, and the hops a datagram lives are the framework's
// unless set (tests keep their datagrams on this host with 0).
struct THallNetwork {
    std::string Clock1Group;
    std::string Clock2Group;
    std::string Interface;
    uint16_t Port = 8350;
    std::optional<int> TimeToLive;
};

class THallRelay {
public:
    static constexpr const char* OwnId = "LOCALBUYER";
    static constexpr const char* ClockPrefix = "2201C";

    // Hall and Settings outlive the relay; SelectedClock tells the shown clock (0 for none).
    THallRelay(protocols::TQlx2Vadori_Local& Hall, const TRegInst& Settings, std::function<int32_t()> SelectedClock);

    THallNetwork Network;

    // Registers "LOCALBUYER" as a display clock's peer and the two display clocks under it,
    // which opens the hall connection; before each login.
    void Start();

    // ---- One entry point per clock event that the hall hears of ----
    // A new cycle: no buyer yet.
    void ClockStart(const engine::TAuctionParameters& Now);
    // The winner's buyer ("code#name#...") and then the winning price.
    void Winner(const std::string& Buyer, int32_t Prijs, const engine::TAuctionParameters& Now);
    void ClockStep(const engine::TAuctionParameters& Now);
    // The balls lit, only while the clock stands at its minimum price.
    void BallIndication(int32_t Indicatie, const engine::TAuctionParameters& Now);
    // The lot text as the module shows it: its first four fields are the auction data, the rest
    // the lot.
    void Lot(const std::string& LotText);
    void NextLots(const std::string& NextLotData);
    // Any general message but the leave order.
    void GeneralMessage(const std::string& Text, int32_t MsgType, int32_t MsgId);
    void CreditLimit(const std::string& BuyerId, bool Locked, int32_t Limit);

private:
    // The display clock to send to and its number; nothing while the hall hears nothing.
    std::optional<std::pair<std::string, int32_t>> Target() const;
    // The hall connection's port and interface before it opens, and its hops once it is open.
    void PrepareConnection();
    void ApplyTimeToLive();

    protocols::TQlx2Vadori_Local& hall_;
    const TRegInst& settings_;
    std::function<int32_t()> selectedClock_;
};

} // namespace client
