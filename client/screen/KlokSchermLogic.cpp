#include "client/screen/KlokSchermLogic.h"

#include "client/screen/WBN_GUI.h"

#include "platform/Latin1.h"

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

void TfrmKloklogic::showEvent(QShowEvent*)
{
    // Hidden once the showing is over; hiding inside it would be undone.
    QTimer::singleShot(0, this, &QWidget::hide);
}

bool TfrmKloklogic::IsSelected(int32_t Clock) const
{
    return ValidClock(Clock) && screen_ && Clock == screen_->GetClockId();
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
    if (MarkClockButton) MarkClockButton(Clock, highlighted);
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

} // namespace client
