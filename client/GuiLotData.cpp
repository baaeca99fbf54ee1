// The clock screen's lot data: the current lot and the next lots, read whole before any of it is
// shown.
#include "LotText.h"
#include "WBN_GUI.h"

#include "RegInstUnit.h"

namespace client {

// Kind 0 is the current lot and -1 the next lots; other kinds do nothing. A text that cannot be
// read is logged and the error passed on to the caller.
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
    // Reading may throw, so it comes before the first setter: a bad text leaves the display as it
    // was.
    const TCurrentLot lot = ReadCurrentLot(Text);
    TClockInfo& d = *LotDisplay;
    d.SetAuctionName(lot.AuctionName);
    d.SetAuctionCode(lot.AuctionCode);
    d.SetSaleCode(lot.SaleCode);
    d.SetSaleName(lot.SaleName);
    d.SetLotNumber(lot.LotNumber);
    d.SetVessel(lot.Vessel);
    d.SetExtra6(lot.Extra6);
    // A price that could not be read is absent and its setter is not called, unlike the whole
    // numbers, which arrive as 0.
    if (lot.MinPrice) d.SetMinPrice(*lot.MinPrice);
    if (lot.Price) d.SetPrice(*lot.Price);
    d.SetSpecies(lot.Species);
    d.SetSize(lot.Size);
    d.SetExtra11(lot.Extra11);
    d.SetPresentation(lot.Presentation);
    d.SetWeight(lot.Weight);
    d.SetBoxCount(lot.BoxCount);
    d.SetBoxType(lot.BoxType);
    d.SetQuality(lot.Quality);
    d.SetInfo(lot.Info);
    d.SetCalibre(lot.Calibre);

    const TLotValues& shown = d.Values();
    // In slave mode the desk buttons get the values as the display holds them, and the purchase
    // limit is not checked.
    if (RegInst != nullptr && RegInst->SlaveMode) {
        if (LoadDeskButtons) LoadDeskButtons(shown.SaleCode, shown.LotNumber, shown.Price);
        return;
    }
    ClockBuyer& buyer = values_.ClockBuyers[TClockValues::Index(ClockNumber)];
    // A buyer who is already blocked stays so: a new lot can set the block here but not lift it.
    if (buyer.Blocked) return;
    const auto scope = guard_.Enter();
    const bool allowed = !CheckPurchaseLimit || CheckPurchaseLimit(buyer.BuyerId, lot.BoxType, lot.LimitValue);
    // The limit check is a callback from outside; if the scope is no longer alive after it,
    // neither the buyer nor the form is touched.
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
