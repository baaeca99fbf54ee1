#pragma once
// The clock-screen logic: a hidden form that creates the clock screen inside the main window,
// keeps its interface and adapts the clock data module's price, settings, agreement, offer and
// press events for it. Events for a clock other than the selected one are dropped.

#include "client/clock/ClockValues.h"
#include "client/clock/IKlokScherm.h"
#include "client/clock/IKlokSchermLogic.h"
#include "client/clock/KlokSchermEngine.h"
#include "client/screen/WBN_GUI.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QMdiArea;

namespace client {

class TdmKlok;

class TfrmKloklogic : public QWidget, public IKlokSchermLogic {
public:
    // Creates the clock screen as a child window of MainWindow; Values and Engine belong to the
    // clock data module and outlive both forms. VersionText is the program's version.
    TfrmKloklogic(QMdiArea& MainWindow, TClockValues& Values, IKlokSchermEngine& Engine,
                  const std::string& VersionText);
    ~TfrmKloklogic() override;

    // The screen it created; nullptr once the main window has freed it.
    IKlokScherm* ClockScreen() const override;
    bool ScreenActive() const override;
    TfrmGUI* Screen() const { return screen_; }

    // The last price received for the selected clock, in hundredths.
    int32_t LastPrice = 0;
    uint8_t Mode = 0;
    // While on, the main window swallows the space key.
    bool SpaceBlocked = false;
    // The last line-quality grade, 0 to 4; the screen writes and reads it.
    int32_t LineQuality = 0;
    // The grade the line panel shows, kLineUnknown once the status is reset; buying reads it.
    int32_t ShownLineGrade = 0;
    static constexpr int32_t kBadLine = 4;
    static constexpr int32_t kLineUnknown = -1;

    // The grade of a measured line delay against Clock's thresholds: 0 without a clock, else 1
    // (good) to 4 (bad).
    int32_t GradeLine(int64_t Latency, int32_t Clock) const;
    // Buying needs a shown grade that is known and not bad, a buyer who is not blocked and a
    // client in step with the central clock.
    bool MayBuy(const ClockBuyer& Buyer) const;
    // The buy key the engine gets with a shown grade: none on a bad line or for a blocked buyer,
    // and none in slave mode, where the hall's presses come from the keypad.
    static uint16_t BuyKey(int32_t Grade, const ClockBuyer& Buyer, bool SlaveMode);

    // Restarts the clock data module's keep-alive.
    std::function<void()> StartKeepAlive;
    // Gives the clock's tool button of the main window its highlighted or its plain image.
    std::function<void(int32_t Clock, bool Highlighted)> MarkClockButton;

    void SetMode(uint8_t NewMode);
    void ShowOwnBuyer() override;
    void SetPriceUnits(int32_t Price);
    void ShowPrice();
    void PriceChange(int32_t Clock, int32_t Price, int32_t Step) override;
    // Unused is passed by the clock settings and not looked at.
    void ClockSettings(int32_t Clock, int32_t UpSpeed, int32_t DownSpeed, int32_t SetbackSteps, int32_t PriceMode,
                       int32_t Price, int32_t Good, int32_t Average, int32_t Poor, int32_t MaxInputTime,
                       int32_t Unused) override;
    void Agreement(const std::string& BuyerText, int32_t Clock, int32_t SubNr, int32_t Price,
                   const std::string& ClusterId) override;
    void ActualOffer(int32_t Clock) override;
    void PressInfo(int32_t Kind, const std::string& Text) override;
    void MarkClock(int32_t Clock, bool Highlighted) override;
    void SetDirection(int32_t Direction) override;
    void SetBadPress(bool Bad) override;
    void ShowHallBuyers(const std::vector<std::string>& Lines) override;
    void ClearLot();
    void ClearAll();
    void ResetStatus();

protected:
    // The form is never seen: showing it hides it again.
    void showEvent(QShowEvent* Event) override;

private:
    // Clock is 1 to 3 and the one the screen shows.
    bool IsSelected(int32_t Clock) const;

    TClockValues& values_;
    QPointer<TfrmGUI> screen_;
};

// The clock-screen logic of the program, from its creation until it is freed.
extern TfrmKloklogic* frmKloklogic;

// Hands the module the logic, and the logic and its screen what they need of the module.
void BindClockScreen(TdmKlok& Module, TfrmKloklogic& Logic);

} // namespace client
