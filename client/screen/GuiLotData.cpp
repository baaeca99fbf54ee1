// The clock screen's lot data: the current lot and the next lots, read whole before any of it is
// shown.
#include "client/screen/LotText.h"
#include "client/screen/WBN_GUI.h"

namespace client {
namespace {

// Hands one field of the lot to the lot display, which shows it at once.
template <auto Member, auto Setter>
void Hand(TClockInfo& Display, const TCurrentLot& Lot)
{
    (Display.*Setter)(Lot.*Member);
}
// The same for a price, which stays as it was when the field held no number.
template <auto Member, auto Setter>
void HandNumber(TClockInfo& Display, const TCurrentLot& Lot)
{
    if (Lot.*Member) (Display.*Setter)(*(Lot.*Member));
}

using L = TCurrentLot;
using D = TClockInfo;
// The order in which the fields reach the display.
constexpr void (*kLotSteps[])(TClockInfo&, const TCurrentLot&) = {
    Hand<&L::AuctionName, &D::SetAuctionName>,
    Hand<&L::AuctionCode, &D::SetAuctionCode>,
    Hand<&L::SaleCode, &D::SetSaleCode>,
    Hand<&L::SaleName, &D::SetSaleName>,
    Hand<&L::LotNumber, &D::SetLotNumber>,
    Hand<&L::Vessel, &D::SetVessel>,
    Hand<&L::Extra6, &D::SetExtra6>,
    HandNumber<&L::MinPrice, &D::SetMinPrice>,
    HandNumber<&L::Price, &D::SetPrice>,
    Hand<&L::Species, &D::SetSpecies>,
    Hand<&L::Size, &D::SetSize>,
    Hand<&L::Extra11, &D::SetExtra11>,
    Hand<&L::Presentation, &D::SetPresentation>,
    Hand<&L::Weight, &D::SetWeight>,
    Hand<&L::BoxCount, &D::SetBoxCount>,
    Hand<&L::BoxType, &D::SetBoxType>,
    Hand<&L::Quality, &D::SetQuality>,
    Hand<&L::Info, &D::SetInfo>,
    Hand<&L::Calibre, &D::SetCalibre>,
};

} // namespace

void TfrmGUI::ShowLotData(int32_t, int32_t Kind, const std::string& Text)
{
    try {
        if (Kind == 0) ShowCurrentLot(Text);
        if (Kind == -1) ShowNextLots(Text);
    } catch (const ELotTextError& e) {
        ErrorLog(std::string("Lot data not shown: ") + e.what());
        throw;
    }
}

void TfrmGUI::ShowCurrentLot(const std::string& Text)
{
    if (Text.empty()) {
        LotDisplay->ClearLot();
        return;
    }
    const TCurrentLot lot = ReadCurrentLot(Text);
    TClockInfo& d = *LotDisplay;
    for (const auto hand : kLotSteps) hand(d, lot);

    const TLotValues& shown = d.Values();
    if (SlaveMode()) {
        if (LoadDeskButtons) LoadDeskButtons(shown.SaleCode, shown.LotNumber, shown.Price);
        return;
    }
    ClockBuyer& buyer = values_.ClockBuyers[TClockValues::Index(ClockNumber)];
    if (buyer.Blocked) return;
    const auto scope = guard_.Enter();
    const bool allowed = !CheckPurchaseLimit || CheckPurchaseLimit(buyer.BuyerId, lot.BoxType, lot.LimitValue);
    if (!scope.Alive()) return;
    buyer.Blocked = !allowed;
    SetBlocked(buyer.Blocked);
}

void TfrmGUI::ShowNextLots(const std::string& Text)
{
    LotDisplay->NextLots = ReadNextLots(Text);
    LotDisplay->RenderLot();
}

} // namespace client
