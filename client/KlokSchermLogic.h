#pragma once
// The clock-screen logic: a hidden form that creates the clock screen inside the main window,
// keeps its interface and adapts the clock data module's price, settings, agreement, offer and
// press events for it. Events for a clock other than the selected one are dropped.

#include "client/ClockValues.h"
#include "client/IKlokScherm.h"
#include "client/KlokSchermEngine.h"
#include "client/WBN_GUI.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QMdiArea;

namespace client {

class TfrmKloklogic : public QWidget {
public:
    // Creates the clock screen as a child window of MainWindow; Values and Engine belong to the
    // clock data module and outlive both forms. VersionText is the program's version.
    TfrmKloklogic(QMdiArea& MainWindow, TClockValues& Values, IKlokSchermEngine& Engine,
                  const std::string& VersionText);
    ~TfrmKloklogic() override;

    // The screen it created; nullptr once the main window has freed it.
    IKlokScherm* ClockScreen() const;
    TfrmGUI* Screen() const { return screen_; }

    // The last price received for the selected clock, in hundredths.
    int32_t LastPrice = 0;
    uint8_t Mode = 0;
    // While on, the main window swallows the space key.
    bool SpaceBlocked = false;
    // The last line-quality grade, 0 to 4; the screen writes and reads it.
    int32_t LineQuality = 0;

    // Restarts the clock data module's keep-alive.
    std::function<void()> StartKeepAlive;
    // Gives the clock's tool button of the main window its highlighted or its plain image.
    std::function<void(int32_t Clock, bool Highlighted)> MarkClockButton;

    void SetMode(uint8_t NewMode);
    void ShowOwnBuyer();
    void SetPriceUnits(int32_t Price);
    void ShowPrice();
    void PriceChange(int32_t Clock, int32_t Price, int32_t Step);
    // Unused is passed by the clock settings and not looked at.
    void ClockSettings(int32_t Clock, int32_t UpSpeed, int32_t DownSpeed, int32_t SetbackSteps, int32_t PriceMode,
                       int32_t Price, int32_t Good, int32_t Average, int32_t Poor, int32_t MaxInputTime,
                       int32_t Unused);
    void Agreement(const std::string& BuyerText, int32_t Clock, int32_t SubNr, int32_t Price,
                   const std::string& ClusterId);
    void ActualOffer(int32_t Clock);
    void PressInfo(int32_t Kind, const std::string& Text);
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

} // namespace client
