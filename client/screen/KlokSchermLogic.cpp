#include "client/screen/KlokSchermLogic.h"

#include "client/clock/DataModReportAsta.h"
#include "client/clock/KlokDataMod.h"
#include "client/screen/WBN_GUI.h"

#include "platform/Latin1.h"

#include <QListWidget>
#include <QPointer>
#include <QTimer>

namespace client {

TfrmKloklogic* frmKloklogic = nullptr;

TfrmKloklogic::TfrmKloklogic(QMdiArea& MainWindow, TClockValues& Values, IKlokSchermEngine& Engine,
                             const std::string& VersionText)
        : values_(Values)
{
    frmKloklogic = this;
    setObjectName("frmKloklogic");
    setWindowTitle(windowTitle() + platform::FromLatin1(" [" + VersionText + "] "));
    screen_ = new TfrmGUI(*this, MainWindow, Values, Engine);
    SpaceBlocked = false;
    SetMode(0);
}

TfrmKloklogic::~TfrmKloklogic()
{
    if (frmKloklogic == this) frmKloklogic = nullptr;
}

IKlokScherm* TfrmKloklogic::ClockScreen() const { return screen_.data(); }

bool TfrmKloklogic::ScreenActive() const { return screen_ && screen_->IsActiveForm(); }

void TfrmKloklogic::showEvent(QShowEvent*)
{
    // Hidden once the showing is over; hiding inside it would be undone.
    QTimer::singleShot(0, this, &QWidget::hide);
}

bool TfrmKloklogic::IsSelected(int32_t Clock) const
{
    return ValidClock(Clock) && screen_ && Clock == screen_->GetClockId();
}

int32_t TfrmKloklogic::GradeLine(int64_t Latency, int32_t Clock) const
{
    if (Clock == 0) return 0;
    const std::size_t clock = TClockValues::Index(Clock);
    return Latency <= values_.GoodConnection[clock]      ? 1
           : Latency <= values_.AverageConnection[clock] ? 2
           : Latency <= values_.PoorConnection[clock]    ? 3
                                                         : kBadLine;
}

bool TfrmKloklogic::MayBuy(const ClockBuyer& Buyer) const
{
    const bool lineKnown = ShownLineGrade >= 0 && ShownLineGrade < kBadLine;
    return lineKnown && !Buyer.Blocked && !values_.SyncLost;
}

uint16_t TfrmKloklogic::BuyKey(int32_t Grade, const ClockBuyer& Buyer, bool SlaveMode)
{
    return Grade != kBadLine && !Buyer.Blocked && !SlaveMode ? kSpaceKey : 0;
}

void TfrmKloklogic::SetMode(uint8_t NewMode)
{
    Mode = NewMode;
    if (screen_) screen_->SetMode(NewMode);
}

void TfrmKloklogic::ShowOwnBuyer()
{
    if (screen_) screen_->ShowOwnBuyer();
}

void TfrmKloklogic::SetPriceUnits(int32_t) { ShowPrice(); }

void TfrmKloklogic::ShowPrice()
{
    if (screen_) screen_->SetPrice(LastPrice);
}

void TfrmKloklogic::PriceChange(int32_t Clock, int32_t Price, int32_t Step)
{
    if (!IsSelected(Clock)) return;
    LastPrice = Price;
    values_.CurrentPrice = Price;
    values_.StepValue = Step;
    SetPriceUnits(Price);
}

void TfrmKloklogic::ClockSettings(int32_t Clock, int32_t UpSpeed, int32_t DownSpeed, int32_t SetbackSteps,
                                  int32_t PriceMode, int32_t Price, int32_t Good, int32_t Average, int32_t Poor,
                                  int32_t MaxInputTime, int32_t)
{
    if (!IsSelected(Clock)) return;
    values_.ClockUpSpeed = UpSpeed;
    values_.ClockDownSpeed = DownSpeed;
    values_.SetbackSteps = SetbackSteps;
    values_.PriceMode = PriceMode;
    const std::size_t clock = TClockValues::Index(Clock);
    values_.GoodConnection[clock] = Good;
    values_.AverageConnection[clock] = Average;
    values_.PoorConnection[clock] = Poor;
    values_.MaxInputTime[clock] = MaxInputTime;
    if (StartKeepAlive) StartKeepAlive();
    values_.CurrentPrice = Price;
    SetPriceUnits(Price);
}

void TfrmKloklogic::Agreement(const std::string& BuyerText, int32_t Clock, int32_t SubNr, int32_t Price,
                              const std::string& ClusterId)
{
    if (!IsSelected(Clock)) return;
    LastPrice = Price;
    ShowPrice();
    if (screen_) screen_->ShowAgreement(BuyerText, Clock, SubNr, Price, ClusterId);
}

void TfrmKloklogic::ActualOffer(int32_t Clock)
{
    if (!ValidClock(Clock)) return;
    bool& mark = values_.NewOfferMark[static_cast<std::size_t>(Clock)];
    const bool highlighted = mark;
    mark = false;
    MarkClock(Clock, highlighted);
}

void TfrmKloklogic::MarkClock(int32_t Clock, bool Highlighted)
{
    if (MarkClockButton) MarkClockButton(Clock, Highlighted);
}

void TfrmKloklogic::SetDirection(int32_t Direction)
{
    if (screen_ && screen_->LotDisplay) screen_->LotDisplay->SetDirection(Direction);
}

void TfrmKloklogic::SetBadPress(bool Bad)
{
    if (screen_ && screen_->LotDisplay) screen_->LotDisplay->SetBadPress(Bad);
}

void TfrmKloklogic::ShowHallBuyers(const std::vector<std::string>& Lines)
{
    if (!screen_) return;
    screen_->lblocalbuyers->clear();
    for (const std::string& line : Lines) screen_->lblocalbuyers->addItem(platform::FromLatin1(line));
}

void TfrmKloklogic::PressInfo(int32_t Kind, const std::string& Text)
{
    if (Kind != -1 && Kind != 1 && screen_) screen_->ShowPressInfo(Kind, Text);
}

void TfrmKloklogic::ClearLot()
{
    if (screen_) screen_->ClearLot();
    LastPrice = 0;
}

void TfrmKloklogic::ClearAll()
{
    ClearLot();
    if (screen_) screen_->ClearAll();
    values_.ClockAvailable.fill(false);
}

void TfrmKloklogic::ResetStatus()
{
    if (screen_) screen_->ResetStatus();
}

void BindClockScreen(TdmKlok& Module, TfrmKloklogic& Logic)
{
    Module.ScreenLogic = [logic = QPointer<TfrmKloklogic>(&Logic)]() -> IKlokSchermLogic* { return logic.data(); };
    Logic.StartKeepAlive = [&Module] { Module.StartKeepAlive(); };
    if (TfrmGUI* screen = Logic.Screen()) {
        screen->OwnNetworkId = [&Module] { return Module.Login.OwnNetworkId; };
        screen->CheckPurchaseLimit = [](const std::string& BuyerId, const std::string& BoxType, int32_t Limit) {
            return dmAsta == nullptr || dmAsta->CheckPurchaseLimit(BuyerId, BoxType, Limit);
        };
        screen->OnErrorlog = [&Module](const std::string& Text) { Module.QLX2Ovu1->ErrorLog(Text); };
        screen->LoadDeskButtons = [&Module](int32_t SaleCode, int32_t LotNumber, double StartPrice) {
            Module.LoadDeskButtons(SaleCode, LotNumber, StartPrice);
        };
    }
}

} // namespace client
