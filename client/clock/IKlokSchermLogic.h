#pragma once
// What the clock data module drives of the clock-screen logic: the clock events it adapts for
// the screen, and the marks of the lot display and the hall column that the module decides. The
// logic belongs to the program: holding this interface never keeps it alive.

#include <cstdint>
#include <string>
#include <vector>

namespace client {

class IKlokScherm;

class IKlokSchermLogic {
public:
    // The screen the logic drives; nullptr once it is freed.
    virtual IKlokScherm* ClockScreen() const = 0;
    // The screen is the application's active window.
    virtual bool ScreenActive() const = 0;

    virtual void ShowOwnBuyer() = 0;
    virtual void PriceChange(int32_t Clock, int32_t Price, int32_t Step) = 0;
    virtual void ClockSettings(int32_t Clock, int32_t UpSpeed, int32_t DownSpeed, int32_t SetbackSteps,
                               int32_t PriceMode, int32_t Price, int32_t Good, int32_t Average, int32_t Poor,
                               int32_t MaxInputTime, int32_t Unused) = 0;
    virtual void Agreement(const std::string& BuyerText, int32_t Clock, int32_t SubNr, int32_t Price,
                           const std::string& ClusterId) = 0;
    virtual void ActualOffer(int32_t Clock) = 0;
    virtual void PressInfo(int32_t Kind, const std::string& Text) = 0;
    // The clock's tool button of the main window, highlighted or plain.
    virtual void MarkClock(int32_t Clock, bool Highlighted) = 0;

    // The lot display's direction arrow (0 none, 1 down, 2 up) and its bad-press mark.
    virtual void SetDirection(int32_t Direction) = 0;
    virtual void SetBadPress(bool Bad) = 0;
    // Slave mode: the hall's buyers of the lot shown, one line each, in place of those before.
    virtual void ShowHallBuyers(const std::vector<std::string>& Lines) = 0;

protected:
    ~IKlokSchermLogic() = default;
};

} // namespace client
