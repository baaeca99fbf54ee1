// What the gateway relays to its buyers and answers to a lot request, and the block lists of the
// gateway and the hall clock.

#include "engine/EngineParts.h"
#include "engine/UnOmhoogDraaiEngine.h"

#include <algorithm>
#include <exception>

namespace engine {

using zmt::TZMTMessagePartsCollection;

namespace {

// CommaItems on the receiving side undoes this, provided no item contains a comma itself. The
// items "7-42" and "7-43" become "7-42,7-43", and an empty list gives an empty text.
std::string CommaText(const std::vector<std::string>& Items)
{
    std::string text;
    for (const std::string& item : Items) text += (text.empty() ? "" : ",") + item;
    return text;
}

// Empty pieces are dropped, so "A,,B," gives A and B and an empty text gives no items.
std::vector<std::string> CommaItems(const std::string& Text)
{
    std::vector<std::string> items;
    for (size_t start = 0; start < Text.size();) {
        // Without a further comma, find returns npos; the minimum turns that into the end of the
        // text, and start then moves past it and ends the loop.
        const size_t comma = std::min(Text.find(',', start), Text.size());
        if (comma > start) items.push_back(Text.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

} // namespace

void TOmhoogDraaiEngine::RelayLot(TZMTMessagePartsCollection& Parts)
{
    const std::string auction = PartText(Parts, "Auction", kShortText);
    const std::string lotNumber = PartText(Parts, "LotNumber", kShortText);
    // The request is answered before anything is stored, otherwise "-1" would overwrite the number
    // of the current lot.
    if (lotNumber == "-1") return AnswerLotRequest(PartText(Parts, "SenderID", kShortText));
    params_.Auction = auction;
    params_.LotNumber = lotNumber;
    LotData = PartText(Parts, "LotData");
    ToEveryBuyer([&](const std::string& Buyer) { SendLot(Buyer, auction, lotNumber, LotData); });
}

// Each answer in its own guard: one that fails does not keep the others from the requester.
void TOmhoogDraaiEngine::AnswerLotRequest(const std::string& Requester)
{
    const auto scope = guard_.Enter();
    const auto guarded = [&scope](const auto& Send) {
        try {
            Send();
        } catch (const std::exception&) {
        }
        return scope.Alive();
    };
    const std::string& auction = params_.Auction;
    const bool fromClock = !clockClusterId_.empty() && Requester == clockClusterId_;
    const bool blocked = std::find(blockedBuyers_.begin(), blockedBuyers_.end(), Requester) != blockedBuyers_.end();
    const size_t dash = Requester.find('-');
    const std::string buyerNumber = dash == std::string::npos ? Requester : Requester.substr(dash + 1);
    if (!guarded([&] {
            if (fromClock)
                SendBlockStatus(Requester, auction, 2, CommaText(blockedBuyers_));
            else
                SendBlockStatus(Requester, auction, blocked ? 1 : 0, buyerNumber);
        }) ||
        !guarded([&] { SendLot(Requester, auction, params_.LotNumber, LotData); }) ||
        !guarded([&] { SendNextLots(Requester, auction, NextLotData); }) ||
        !guarded([&] { SendFourchettes(Requester, auction, FourchettesDesPrixData()); }))
        return;
    // Mode 0 and the gateway's clock: the requester follows the lot from its next start.
    guarded([&] {
        const TAuctionParameters& p = params_;
        SendStatus(Requester, p.MsgIdentification, p.Auction, p.LotNumber, p.Price, p.PriceDecimals, p.Currency, 0,
                   p.Direction, p.SalesType, p.MinPrice, p.StepSize, p.ClockSpeed, p.MinimumIndication, 0,
                   p.SnapProtection, p.SalesPriceInterval, p.BuyerNo, p.BuyerCluster, p.BuyerDisplayType,
                   p.AfnameAantal, std::to_string(compensation_.NowMs()));
    });
}

void TOmhoogDraaiEngine::RelayBlockStatus(TZMTMessagePartsCollection& Parts)
{
    const std::string sender = PartText(Parts, "SenderID");
    const std::string auction = PartText(Parts, "Auction");
    const int32_t blockMode = PartInteger(Parts, "BlockMode");
    const std::string koperId = PartText(Parts, "KoperID");
    const auto scope = guard_.Enter();
    if (role_ == TEngineRole::erClock) {
        if (blockMode == 2) blockedBuyers_ = CommaItems(koperId);
    } else if (blockMode == 0 || blockMode == 1) {
        // The buyer's network id: the auction names the buyer by its number alone.
        const std::string entry = auction_ + "-" + koperId;
        std::erase(blockedBuyers_, entry);
        if (blockMode == 1) blockedBuyers_.push_back(entry);
        SendBlockStatus(entry, auction, blockMode, koperId);
        if (!scope.Alive()) return;
    }
    Raise(OnOmhoogDraaiBlockStatus, sender, auction, blockMode, koperId);
}

void TOmhoogDraaiEngine::RelayGeneralMessage(TZMTMessagePartsCollection& Parts)
{
    const std::string sender = PartText(Parts, "SenderID", kShortText);
    if (generalId_ == 1230) return;
    // This id changes the sender's own entry: the text "1" sets Excluded, any other text clears
    // it, and a sender not in the list is ignored. The buyers see nothing of it.
    if (generalId_ == 1234) {
        if (TkoperInfo* koper = koperLijst_->FindKoper(sender)) koper->Excluded = generalText_ == "1";
        return;
    }
    ToEveryBuyer([&](const std::string& Buyer) {
        SendGeneralMessage(Buyer, params_.Auction, generalText_, generalType_, generalId_);
    });
}

void TOmhoogDraaiEngine::RelayWinnaar(TZMTMessagePartsCollection& Parts)
{
    // The extra is added when the code has none yet: "K1" with extra "A" becomes "K1#A", while
    // "K1#A" stays as it is. An unknown code is sent on unchanged.
    std::string buyer = PartText(Parts, "Buyer");
    if (buyer.find('#') == std::string::npos)
        if (const TkoperInfo* koper = koperLijst_->FindKoperByCode(buyer)) buyer += "#" + koper->KoperExtra;
    const std::string auction = PartText(Parts, "Auction");
    const std::string lotNumber = PartText(Parts, "LotNumber");
    const TAuctionParameters& p = params_;
    // Buyer is the destination and buyer the winner; they differ only in case. Cluster, price and
    // quantity come from the gateway's own parameters, not from the received message.
    ToEveryBuyer([&](const std::string& Buyer) {
        SendWinnaar(Buyer, auction, lotNumber, p.BuyerCluster, buyer, p.Price, p.AfnameAantal);
    });
}

} // namespace engine
