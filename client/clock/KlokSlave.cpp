// The clock data module's slave-mode operations: the hall relay's registration, the desks of
// each lot from the auction database, and the hall keypad's presses.
#include "client/clock/KlokDataMod.h"

#include "client/hall/ButtonInfoProcedure.h"
#include "client/hall/DeskButtonLoader.h"

namespace client {

void TdmKlok::StartHallRelay() { HallRelay->Start(); }

void TdmKlok::LoadDeskButtons(int32_t SaleCode, int32_t LotNumber, double StartPrice)
{
    Keypad->SetEnabled(false);
    DeskList.clear();
    if (IKlokSchermLogic* logic = Logic()) logic->ShowHallBuyers({});
    const DeskLoad load = DeskButtonLoader(*spgetbuttoninfo).Load(SaleCode, LotNumber, StartPrice, SelectedClock());
    DeskList = load.DeskLines;
    if (IKlokSchermLogic* logic = Logic()) logic->ShowHallBuyers(load.HallLines);
    if (load.Result == DeskLoad::Outcome::Complete) {
        Keypad->ActieveBanken = load.Desks;
        return;
    }
    QLX2Ovu1->ReportError("The desks of lot " + std::to_string(LotNumber) +
                              " are not all known: " + load.Error.toStdString(),
                          "TdmKlok.LoadDeskButtons");
}

void TdmKlok::DILocalBuyersKoop(TZMT_48DI*, int32_t Desk) { HallPresses->Koop(Desk); }

// The receiver's own setting and command errors stay silent, as the keypad has always kept them.
void TdmKlok::KeypadError(int Code, const std::string& Text)
{
    if (Code == TRc6::LineTooLong || Code == TRc6::PressEntriesMalformed) QLX2Ovu1->ReportError(Text, "TRc6");
}

// The limit's clock is not looked at: the hall shows the selected clock.
void TdmKlok::QLX2Ovu1CreditLimit(const std::string& Sendernetworkid, const std::string&, int32_t,
                                  const std::string& BuyerId, bool Locked, int32_t Limit)
{
    if (FromClockSource(Sendernetworkid, "BL")) HallRelay->CreditLimit(BuyerId, Locked, Limit);
}

} // namespace client
