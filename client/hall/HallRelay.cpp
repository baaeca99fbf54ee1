/*
 * Repeats clock events to the hall's display clocks through the hall component. Start sets up the
 * connection and registers the identities, and must run before events can reach a display clock.
 * After that each event method asks Target whether and where to send, and does nothing when it
 * gets no answer. The choice is made afresh per event, so a change of the selected clock takes
 * effect with the next one.
 */
#include "client/hall/HallRelay.h"

#include "client/settings/RegInstUnit.h"

#include "messaging/ZMTTransport.h"
#include "messaging/ZMTUtil.h"

#include <string_view>
#include <utility>

namespace client {

using protocols::hatClock;

namespace {

constexpr int32_t kHallLink = 0;

// The next "#" field of Text, which moves past it; empty once Text is used up.
std::string NextField(std::string_view& Text)
{
    bool done = false;
    return std::string(zmt::CutToken(Text, "#", done));
}

} // namespace

THallRelay::THallRelay(protocols::TQlx2Vadori_Local& Hall, const TRegInst& Settings,
                       std::function<int32_t()> SelectedClock)
        : hall_(Hall), settings_(Settings), selectedClock_(std::move(SelectedClock))
{
    // Copied once here; a caller may still change Network until Start reads it.
    Network.Clock1Group = Settings.HallClock1Group;
    Network.Clock2Group = Settings.HallClock2Group;
    Network.Interface = Settings.HallInterface;
}

void THallRelay::Start()
{
    // Port and interface have to be in place before the registration below opens the connection.
    PrepareConnection();
    hall_.MasterNetworkId = OwnId;
    hall_.AddNetworkId(OwnId, hatClock);
    // The hops are set on the multicast port, which exists only once the connection is open, so
    // this cannot move up to PrepareConnection.
    ApplyTimeToLive();
    for (const auto& [clock, group] : {std::pair{"1", &Network.Clock1Group}, std::pair{"2", &Network.Clock2Group}}) {
        // Gives "2201C1" and "2201C2", the same names that Target builds from the clock number.
        const std::string id = std::string(ClockPrefix) + clock;
        hall_.SetApplicationData(OwnId, hatClock, id, "", *group, 0, 0);
        hall_.SetPresence(0, OwnId, hatClock, id);
    }
}

void THallRelay::PrepareConnection()
{
    if (zmt::TZMTConnectionInfo* link = hall_.Connections().ConnectionById(kHallLink)) {
        link->NetworkPort = Network.Port;
        link->NetworkInterface = Network.Interface;
    }
}

void THallRelay::ApplyTimeToLive()
{
    const zmt::TZMTConnectionInfo* link = hall_.Connections().ConnectionById(kHallLink);
    // With no hops set, or no open transport, the connection is left as it is.
    if (!Network.TimeToLive || !link || !link->Transport()) return;
    if (platform::McastLink* port = link->Transport()->Multicast()) port->SetTimeToLive(*Network.TimeToLive);
}

// With slave clock number 2, selected clock 1 gives "2201C1" and 1, and selected clock 2 gives
// nothing. A missing SelectedClock function counts as clock 0.
std::optional<std::pair<std::string, int32_t>> THallRelay::Target() const
{
    const int32_t clock = selectedClock_ ? selectedClock_() : 0;
    if (!settings_.SlaveMode || clock == settings_.SlaveClockNumber) return std::nullopt;
    return std::pair{ClockPrefix + std::to_string(clock), clock};
}

void THallRelay::ClockStart(const engine::TAuctionParameters& Now)
{
    // The empty code and name replace the buyer of the previous cycle on the display.
    if (const auto target = Target())
        hall_.SendBuyerInfo(target->first, target->second, "", "", Now.BuyerDisplayType == 1);
}

void THallRelay::Winner(const std::string& Buyer, int32_t Prijs, const engine::TAuctionParameters& Now)
{
    const auto target = Target();
    if (!target) return;
    // "12#Flora#x" gives code "12" and name "Flora"; what follows is ignored. A text without "#"
    // is all code, with an empty name.
    std::string_view fields(Buyer);
    const std::string code = NextField(fields);
    const std::string name = NextField(fields);
    hall_.SendBuyerInfo(target->first, target->second, code, name, Now.BuyerDisplayType == 1);
    hall_.SendPrice(target->first, target->second, Prijs);
}

void THallRelay::ClockStep(const engine::TAuctionParameters& Now)
{
    if (const auto target = Target()) hall_.SendPrice(target->first, target->second, Now.Price);
}

void THallRelay::BallIndication(int32_t Indicatie, const engine::TAuctionParameters& Now)
{
    // The prices must be equal; balls reported at any other price are not passed on.
    if (Now.MinPrice != Now.Price) return;
    if (const auto target = Target()) hall_.SendDotStatus(target->first, target->second, Indicatie);
}

void THallRelay::Lot(const std::string& LotText)
{
    const auto target = Target();
    if (!target) return;
    // A view into LotText that NextField shortens. The order of the four calls decides which field
    // is which: "A#B#C#D#5#10" gives A, B, C and D, and "5#10" goes out as the lot with its "#"
    // kept.
    std::string_view rest(LotText);
    const std::string auctionName = NextField(rest);
    const std::string auctionCode = NextField(rest);
    const std::string salesCode = NextField(rest);
    const std::string salesName = NextField(rest);
    hall_.SendAuctionInfo(target->first, target->second, auctionName, auctionCode, salesCode, salesName);
    hall_.SendCurrentlot(target->first, target->second, std::string(rest));
}

void THallRelay::NextLots(const std::string& NextLotData)
{
    if (const auto target = Target()) hall_.SendNextlots(target->first, target->second, NextLotData);
}

void THallRelay::GeneralMessage(const std::string& Text, int32_t MsgType, int32_t MsgId)
{
    if (const auto target = Target())
        hall_.SendClockmessage(OwnId, target->first, target->second, MsgType, MsgId, Text);
}

void THallRelay::CreditLimit(const std::string& BuyerId, bool Locked, int32_t Limit)
{
    // The component is given the opposite of Locked: a locked buyer is sent as false.
    if (const auto target = Target()) hall_.SendLimitUpdate(target->first, BuyerId, Limit, !Locked, "");
}

} // namespace client
