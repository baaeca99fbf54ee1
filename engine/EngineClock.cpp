// Clock following: the status record from "ODS".

#include "EngineParts.h"
#include "UnOmhoogDraaiEngine.h"

#include <charconv>

namespace engine {

using zmt::TZMTMessagePartsCollection;

namespace {

// A text that is a whole decimal number, else 0.
template <class Integer>
Integer WholeNumber(const std::string& Text)
{
    Integer value = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    return error == std::errc() && end == Text.data() + Text.size() ? value : 0;
}

} // namespace

void TOmhoogDraaiEngine::ReadAuctionParameters(TZMTMessagePartsCollection& Parts)
{
    previous_ = params_;
    TAuctionParameters& p = params_;
    p.Auction = PartText(Parts, "Auction");
    p.LotNumber = PartText(Parts, "LotNumber");
    p.Price = PartInteger(Parts, "Price");
    p.PriceDecimals = PartInteger(Parts, "PriceDecimals");
    p.Currency = PartInteger(Parts, "Currency");
    p.Mode = static_cast<TKlokStatus>(PartInteger(Parts, "Mode"));
    p.Direction = static_cast<TSpinDirection>(PartInteger(Parts, "Direction"));
    p.SalesType = PartText(Parts, "SalesType");
    p.MinPrice = PartInteger(Parts, "MinPrice");
    p.StepSize = PartInteger(Parts, "StepSize");
    p.ClockSpeed = PartInteger(Parts, "ClockSpeed");
    p.SalesTypeInterval = PartInteger(Parts, "SalesTypeInterval");
    p.MinimumIndication = static_cast<TBolIdentificatie>(PartInteger(Parts, "MinimumIndication"));
    p.SnapProtection = PartInteger(Parts, "SnapProtection");
    p.SnapProtectionReceived = p.SnapProtection;
    p.SalesPriceInterval = PartInteger(Parts, "SalesPriceInterval");
    p.BuyerNo = PartText(Parts, "BuyerNo");
    p.BuyerCluster = PartText(Parts, "BuyerCluster");
    p.BuyerDisplayType = PartInteger(Parts, "BuyerDisplayType");
    p.AfnameAantal = WholeNumber<int32_t>(PartText(Parts, "AfnameAantal"));
    p.TimeStamp = WholeNumber<int64_t>(PartText(Parts, "TimeStamp"));
}

void TOmhoogDraaiEngine::ReceiveStatus(TZMTMessagePartsCollection& Parts) { ReadAuctionParameters(Parts); }

void TOmhoogDraaiEngine::ReceiveBuyerLineCheckAnswer(TZMTMessagePartsCollection&) {}

} // namespace engine
