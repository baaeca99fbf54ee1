// The clock data module's clock events: the server's clock messages and the engine's callbacks,
// each turned into calls on the clock screen, its logic and its lot display. One handler per
// event, so that what slave mode adds to one stays a line of its own.
#include "client/clock/KlokDataMod.h"

#include "client/clock/IKlokScherm.h"
#include "client/settings/RegInstUnit.h"

#include "engine/DrukKnopState.h"

#include <algorithm>

namespace client {

using engine::TDrukKnopState;

// Needs both the component and the engine to exist, since it takes references to them; the
// constructor therefore calls it after Engine->Init.
void TdmKlok::BindClockEvents()
{
    protocols::TQLX2VaDoRi& c = *QLX2Ovu1;
    Bind(c.OnPriceChange, &TdmKlok::QLX2Ovu1PriceChange);
    Bind(c.OnBuyerAgreement, &TdmKlok::QLX2Ovu1BuyerAgreement);
    Bind(c.OnAdditionalCurrentLotInformation, &TdmKlok::QLX2Ovu1AdditionalCurrentLotInformation);
    Bind(c.OnPauseMessage, &TdmKlok::QLX2Ovu1PauseMessage);
    Bind(c.OnAuctionClosed, &TdmKlok::QLX2Ovu1AuctionClosed);
    Bind(c.OnActualOffer, &TdmKlok::QLX2Ovu1ActualOffer);
    Bind(c.OnCreditLimit, &TdmKlok::QLX2Ovu1CreditLimit);
    engine::TOmhoogDraaiEngine& e = *Engine;
    Bind(e.OnOmhoogDraaiBlockStatus, &TdmKlok::EngineOmhoogDraaiBlockStatus);
    Bind(e.OnOmhoogDraaiStatus, &TdmKlok::EngineOmhoogDraaiStatus);
    Bind(e.OnInternalKlokStap, &TdmKlok::EngineInternalKlokStap);
    Bind(e.OnOmhoogdraaiWinnaar, &TdmKlok::EngineOmhoogdraaiWinnaar);
    Bind(e.OnKlokStart, &TdmKlok::EngineKlokStart);
    Bind(e.OnKlokStop, &TdmKlok::EngineKlokStop);
    Bind(e.OnOmhoogDraaiLot, &TdmKlok::EngineOmhoogDraaiLot);
    Bind(e.OnOmhoogDraaiNextLots, &TdmKlok::EngineOmhoogDraaiNextLots);
    Bind(e.OnDrukKnopStatus, &TdmKlok::EngineDrukKnopStatus);
    Bind(e.OnOmhoogDraaiDrukkendeKopers, &TdmKlok::EngineOmhoogDraaiDrukkendeKopers);
    Bind(e.OnBolIndicatie, &TdmKlok::EngineBolIndicatie);
    Bind(e.OnBadDrukStatus, &TdmKlok::EngineBadDrukStatus);
}

// ---- Who may send ----

bool TdmKlok::FromEngineGateway(const std::string& Sender, const std::string& Trigger)
{
    // The search skips index 0, the entry for no clock. Matching the engine's gateway is not
    // enough: the default gateway id set in the constructor is refused until some clock's entry
    // holds it.
    const bool registered = std::find(ClockCluster.begin() + 1, ClockCluster.end(), Sender) != ClockCluster.end();
    if (!Sender.empty() && Sender == Engine->GatewayClusterID && registered) return true;
    Refuse(Sender, Trigger.c_str());
    return false;
}

// Accepts two senders: the gateway of the selected clock, and the server. With clock 2 selected,
// ClockCluster[2] passes at once, while the gateway of clock 1 falls through to FromServer and is
// refused there unless it is also the server's id. With no clock selected, just the server passes.
bool TdmKlok::FromClockSource(const std::string& Sender, const char* Trigger)
{
    const int32_t selected = SelectedClock();
    if (selected != 0 && !Sender.empty() && Sender == ClockCluster[TClockValues::Index(selected)]) return true;
    return FromServer(Sender, Trigger);
}

// A filter rather than a check of rights: a mismatch is normal when another clock is selected, so
// nothing is reported through Refuse.
bool TdmKlok::ForSelectedClock(const std::string& SenderID) const
{
    const int32_t selected = SelectedClock();
    return selected != 0 && SenderID == ClockCluster[TClockValues::Index(selected)];
}

// Turns a press that is still held into its matching release and sends it: dspressedAll becomes
// dsReleasedAll, any other press dsReleased. When nothing is held it returns without sending.
void TdmKlok::ReleaseHeldPress()
{
    const TDrukKnopState held = Engine->DrukStatus();
    if (!engine::IsPress(held)) return;
    Engine->SetDrukStatus(held == engine::dspressedAll ? engine::dsReleasedAll : engine::dsReleased);
    Engine->SendDrukStatus();
}

// ---- Clock messages of the server ----

void TdmKlok::QLX2Ovu1PriceChange(const std::string& Sendernetworkid, const std::string&, int32_t ClockId,
                                  int32_t Price, int32_t StepValue)
{
    // The sender is checked before anything is touched, so a refused message leaves no trace but
    // the report.
    if (!FromClockSource(Sendernetworkid, "PC")) return;
    if (IKlokSchermLogic* logic = Logic()) logic->PriceChange(ClockId, Price, StepValue);
}

void TdmKlok::QLX2Ovu1BuyerAgreement(const std::string& Sendernetworkid, const std::string&, int32_t ClockId,
                                     int32_t BuyingPrice, const std::string& BuyerID, int32_t SubNr,
                                     const std::string& ClusterID)
{
    if (!FromClockSource(Sendernetworkid, "KB")) return;
    if (IKlokScherm* screen = Screen()) screen->ShowAgreement(BuyerID, ClockId, SubNr, BuyingPrice, ClusterID);
}

void TdmKlok::QLX2Ovu1AdditionalCurrentLotInformation(const std::string& Sendernetworkid, const std::string&,
                                                      int32_t ClockId, int32_t, int32_t, int32_t, const std::string&,
                                                      int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                                      int32_t, int32_t, int32_t, int32_t, int32_t)
{
    if (!FromClockSource(Sendernetworkid, "ACI")) return;
    // ValidClock is needed besides the comparison: with no clock selected, SelectedClock() is 0,
    // and a message naming clock 0 would otherwise clear the flag.
    if (ValidClock(ClockId) && ClockId == SelectedClock()) Values.SyncLost = false;
}

// A pause is shown whichever clock it names.
void TdmKlok::QLX2Ovu1PauseMessage(const std::string& Sendernetworkid, const std::string&, int32_t,
                                   const std::string& PauseText)
{
    if (!FromClockSource(Sendernetworkid, "PAM")) return;
    if (IKlokScherm* screen = Screen()) screen->ShowClockMessage(1, PauseText);
}

void TdmKlok::QLX2Ovu1AuctionClosed(const std::string& Sendernetworkid, const std::string&, int32_t ClockId, int32_t)
{
    // The sender check stands first, so a wrong sender is reported even when the clock number is
    // bad too; a bad number from a good sender is dropped silently.
    if (!FromClockSource(Sendernetworkid, "LV") || !ValidClock(ClockId)) return;
    IKlokScherm* screen = Screen();
    // Taken before any call below can change the selection, so later steps judge by the clock that
    // was selected when the message came.
    const bool selected = ClockId == SelectedClock();
    if (settings_.SlaveMode) {
        // Slave mode follows one clock: the closing of another changes nothing, not even its flags
        // or tool button.
        if (!selected) return;
        // The server hears of the change to clock 0 even when there is no screen to switch.
        QLX2Ovu1->SendClockChange(Login.ServerNetworkId, Login.OwnNetworkId, ClockId, 0, false);
        if (screen) screen->SelectClock(0);
        return;
    }
    if (IKlokSchermLogic* logic = Logic()) logic->MarkClock(ClockId, false);
    Values.ClockAvailable[TClockValues::Index(ClockId)] = false;
    Values.NewOfferMark[TClockValues::Index(ClockId)] = true;
    // The screen is looked up again, because the pointer from above may be out of date after
    // MarkClock.
    if (selected && (screen = Screen())) screen->ClockClosed(ClockId);
}

void TdmKlok::QLX2Ovu1ActualOffer(const std::string& Sendernetworkid, const std::string&, int32_t ClockId,
                                  const std::string&, const std::string&, int32_t, int32_t)
{
    if (!FromClockSource(Sendernetworkid, "AO")) return;
    if (IKlokSchermLogic* logic = Logic()) logic->ActualOffer(ClockId);
}

// ---- Engine callbacks ----

void TdmKlok::EngineOmhoogDraaiBlockStatus(const std::string&, const std::string&, int32_t BlockStatus,
                                           const std::string&)
{
    // Status 1 blocks; any other value lifts the block.
    if (IKlokScherm* screen = Screen()) screen->SetBlocked(BlockStatus == 1);
}

// The status moves the price of the clock it came for: the shown one.
void TdmKlok::EngineOmhoogDraaiStatus(const std::string& SenderID, const std::string&, const std::string&,
                                      const std::string&, int32_t Price, int32_t, int32_t, int32_t, int32_t Direction,
                                      const std::string&, int32_t, int32_t StepSize, int32_t, int32_t, int32_t, int32_t,
                                      int32_t, const std::string& BuyerNo, const std::string& BuyerCluster)
{
    if (!ForSelectedClock(SenderID) || Logic() == nullptr) return;
    // Kept in a local so that price and agreement name the same clock even if the selection
    // changes between the two calls.
    const int32_t clock = SelectedClock();
    Logic()->PriceChange(clock, Price, StepSize);
    // The logic is looked up anew before each step: one freed during the previous call must not be
    // used.
    if (Logic() == nullptr) return;
    Logic()->Agreement(BuyerNo, clock, 0, Price, BuyerCluster);
    if (IKlokSchermLogic* logic = Logic()) logic->SetDirection(Direction);
}

void TdmKlok::EngineInternalKlokStap(engine::TOmhoogDraaiEngine&)
{
    // False from construction until EngineKlokStart sets it, so steps that come before the first
    // start reach neither the hall nor the screen.
    if (!EngineEventsOn) return;
    HallPresses->ClockStep();
    HallRelay->ClockStep(Engine->AuctionParameters());
    // The hall has had its step by now: it must go on when there is no clock-screen logic.
    if (Logic() == nullptr) return;
    const engine::TAuctionParameters& p = Engine->AuctionParameters();
    Logic()->PriceChange(SelectedClock(), p.Price, p.StepSize);
}

void TdmKlok::EngineOmhoogdraaiWinnaar(const std::string&, const std::string&, const std::string&,
                                       const std::string& Clusterid, const std::string& Buyer, int32_t Prijs, int32_t)
{
    // The agreement goes to the screen before the hall parts are told, and the hall parts are told
    // even without a screen logic. The arrow is cleared last, through a fresh lookup.
    if (IKlokSchermLogic* logic = Logic()) logic->Agreement(Buyer, SelectedClock(), 0, Prijs, Clusterid);
    HallPresses->Winner();
    HallRelay->Winner(Buyer, Prijs, Engine->AuctionParameters());
    if (IKlokSchermLogic* logic = Logic()) logic->SetDirection(0);
}

void TdmKlok::EngineKlokStart(const std::string&, const std::string&, int32_t)
{
    // The hall parts are started before EngineEventsOn lets clock steps through, so they do not
    // get a step of a cycle they have not begun.
    HallRelay->ClockStart(Engine->AuctionParameters());
    HallPresses->ClockStart();
    EngineEventsOn = true;
    CycleRunning = true;
    if (IKlokSchermLogic* logic = Logic()) logic->PressInfo(2, "");
    // With a rising price the current button status goes out at the start, changed or not, so a
    // press already held is reported for the new cycle.
    if (Engine->AuctionParameters().Direction == engine::sdUp) Engine->SendDrukStatus();
    // The screen lets pending events run: the display is looked up again after it.
    if (IKlokScherm* screen = Screen()) screen->ClockStarted();
    if (IKlokSchermLogic* logic = Logic()) logic->SetBadPress(false);
}

// EngineEventsOn stays as it is: a step that arrives after the stop is still passed on.
void TdmKlok::EngineKlokStop(const std::string&, const std::string&, int32_t) { CycleRunning = false; }

void TdmKlok::EngineOmhoogDraaiLot(const std::string& SenderID, const std::string&, const std::string&,
                                   const std::string& LotData)
{
    // A new lot also ends the cycle, whether or not a stop came before it. The text is then cut by
    // two characters: 10 become 8, and a text of fewer than two becomes empty instead of making
    // the size wrap round.
    CycleRunning = false;
    // The lot text ends in two characters that are no part of it.
    const std::string text = LotData.size() >= 2 ? LotData.substr(0, LotData.size() - 2) : std::string();
    // The filter covers the screen alone; the hall relay below gets the lot whichever clock sent
    // it.
    if (ForSelectedClock(SenderID))
        if (IKlokScherm* screen = Screen()) screen->ShowLotData(1, 0, text);
    // Not reached when ShowLotData throws on a malformed text.
    HallRelay->Lot(text);
}

void TdmKlok::EngineOmhoogDraaiNextLots(const std::string& SenderID, const std::string&, const std::string& NextLotData)
{
    if (ForSelectedClock(SenderID))
        if (IKlokScherm* screen = Screen()) screen->ShowLotData(1, -1, NextLotData);
    // Unlike the current lot, this text is passed on whole, with nothing cut from its end.
    HallRelay->NextLots(NextLotData);
}

void TdmKlok::EngineDrukKnopStatus(TDrukKnopState DrukKnopState, int32_t, int32_t)
{
    IKlokScherm* screen = Screen();
    if (!screen) return;
    // Both conditions must hold for kind 1. A press under another sales type shows kind 0, just as
    // a release does, so an earlier mark is always replaced.
    if (engine::IsPress(DrukKnopState) && Engine->AuctionParameters().SalesType == "DM")
        screen->ShowPressInfo(1, "");
    else
        screen->ShowPressInfo(0, "");
}

void TdmKlok::EngineOmhoogDraaiDrukkendeKopers(const std::string&, const std::string&, int32_t AantalThuiskopers,
                                               int32_t AantalZaalkopers, const std::string&)
{
    // Home and hall buyers are shown as one number, 3 and 5 as "8". The sum is made in 64 bits
    // because two large 32-bit counts can overflow: 2000000000 + 2000000000 fits here but not in
    // int32_t.
    if (IKlokSchermLogic* logic = Logic())
        logic->PressInfo(2, std::to_string(static_cast<int64_t>(AantalThuiskopers) + AantalZaalkopers));
}

void TdmKlok::EngineBolIndicatie(engine::TBolIdentificatie Indicatie)
{
    // Told before the screen, so that presses handled while the balls are lit already count after
    // this indication.
    HallPresses->BallIndication();
    // The screen lets pending events run while it lights the balls.
    if (IKlokScherm* screen = Screen()) screen->SetLedCount(Indicatie);
    // Empties the buyer count that EngineOmhoogDraaiDrukkendeKopers shows under the same kind 2.
    if (IKlokSchermLogic* logic = Logic()) logic->PressInfo(2, "");
    HallRelay->BallIndication(Indicatie, Engine->AuctionParameters());
}

void TdmKlok::EngineBadDrukStatus(engine::TOmhoogDraaiEngine&)
{
    // The state is read from the engine, so the same event both sets and clears the mark.
    if (IKlokSchermLogic* logic = Logic()) logic->SetBadPress(Engine->BadDrukStatus());
}

} // namespace client
