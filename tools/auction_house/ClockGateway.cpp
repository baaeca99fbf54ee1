#include "tools/auction_house/ClockGateway.h"

#include "engine/OmhoogDraaiGroup.h"

#include <charconv>
#include <vector>

namespace auction_house {

namespace {

// The whole number a text begins with; 0 when it begins with none.
int32_t LeadingNumber(const std::string& Text)
{
    int32_t value = 0;
    std::from_chars(Text.data(), Text.data() + Text.size(), value);
    return value;
}

} // namespace

TClockGateway::TClockGateway(const THouseClock& Clock, THouseLink& Link)
        : clock_(Clock), link_(Link), component_(&Link.Component())
{
    engine_.Init(component_, engine::TEngineRole::erGateway, clock_.Auction);
    engine_.AddSendRoute(1, "GEngine", "InternetBuyer");
    // The engine's messages are judged by where they came from, as the catalogue's are.
    link_.Watch(*link_.Component().MessageGroups().GroupByName(engine::OmhoogDraaiGroupName));
    // A node that announces itself here is believed only when it logged in at the server.
    link_.Admits = [this](const std::string& NetworkId) { return Admitted(NetworkId); };
    link_.Component().OnLineCheck = [this](const std::string& Sender, const std::string&, const std::string& ClusterId,
                                           const std::string& BuyerID, int32_t LastTime) {
        link_.Component().SendLineCheckAnswer(Sender, ClusterId, BuyerID, LastTime);
    };
}

void TClockGateway::AdmitBuyer(const std::string& NetworkId, const std::string& Address)
{
    buyers_[NetworkId] = Address;
    link_.RegisterPeer(NetworkId, Address);
    // The gateway engine sends the lot's messages to the buyers of its list.
    if (!engine_.KoperLijst().FindKoper(NetworkId)) engine_.KoperLijst().AddKoper(NetworkId, false);
}

void TClockGateway::DismissBuyer(const std::string& NetworkId)
{
    if (buyers_.erase(NetworkId) == 0) return;
    link_.ForgetPeer(NetworkId);
    engine_.KoperLijst().RemoveKoper(NetworkId);
}

void TClockGateway::ForEachBuyer(const std::function<void(const std::string& NetworkId)>& Send)
{
    // A send lets events run, and a log-out among them changes the list.
    std::vector<std::string> ids;
    for (const auto& [id, address] : buyers_) ids.push_back(id);
    for (const std::string& id : ids)
        if (Admitted(id)) Send(id);
}

void TClockGateway::SendPause(const std::string& Text)
{
    ForEachBuyer([&](const std::string& buyer) { link_.Component().SendPauseMessage(buyer, clock_.ClockId, Text); });
}

void TClockGateway::SendOffer(const THouseLot& Lot)
{
    ForEachBuyer([&](const std::string& buyer) {
        link_.Component().SendActualOffer(buyer, clock_.ClockId, Lot.Field(5), Lot.Field(9),
                                          LeadingNumber(Lot.Field(13)), LeadingNumber(Lot.LotNumber));
    });
}

void TClockGateway::SendAgreement(const TLotResult& Result)
{
    ForEachBuyer([&](const std::string& buyer) {
        link_.Component().SendBuyerAgreement(buyer, clock_.ClockId, Result.Price, Result.BuyerNo, 0,
                                             Result.BuyerCluster);
    });
}

} // namespace auction_house
