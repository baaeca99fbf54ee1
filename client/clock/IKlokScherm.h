#pragma once
// The clock-screen interface: how the clock data module, the main window, the login and the
// clock-screen logic drive the clock screen. The operations stand in their fixed order; the spare
// ones do nothing. The screen belongs to the main window: holding this interface never keeps it
// alive, and dropping it never frees it.

#include <cstdint>
#include <string>

namespace client {

class IKlokScherm {
public:
    // 1-10
    // Shows Price (hundredths) cut to whole price steps and keeps it.
    virtual void SetPrice(int32_t Price) = 0;
    virtual int32_t GetPrice() const = 0;
    // Lights Count balls, then lets pending events run.
    virtual void SetLedCount(int32_t Count) = 0;
    virtual void Spare4() = 0;
    virtual void SetMode(uint8_t Mode) = 0;
    // The selected clock, 0 for none.
    virtual int32_t GetClockId() const = 0;
    virtual void SelectClock(int32_t Clock) = 0;
    virtual void ShowAuctionName() = 0;
    virtual void ShowOwnBuyer() = 0;
    // The shown buyer id; throws std::invalid_argument when it is no whole number.
    virtual int32_t GetOwnBuyerId() const = 0;
    // 11-20
    virtual void SetMessage(const std::string& Text) = 0;
    virtual std::string GetMessage() const = 0;
    virtual void SetPrice2(int32_t Price) = 0;
    virtual bool CanBuy() const = 0;
    // Grades the measured latency against the selected clock's thresholds and shows the grade.
    virtual void UpdateLineQuality() = 0;
    virtual void Spare16() = 0;
    virtual void SetServerStatus(const std::string& Text) = 0;
    virtual std::string GetServerStatus() const = 0;
    virtual void Spare19() = 0;
    virtual void Spare20() = 0;
    // 21-30
    virtual void Spare21() = 0;
    virtual void RefreshHeader() = 0;
    virtual void ClockClosed(int32_t Clock) = 0;
    // A clock cycle begins; lets pending events run.
    virtual void ClockStarted() = 0;
    virtual void ShowAgreement(const std::string& BuyerText, int32_t Clock, int32_t SubNr, int32_t Price,
                               const std::string& ClusterId) = 0;
    virtual void ShowPressInfo(int32_t Kind, const std::string& Text) = 0;
    virtual void SetLanguage(int32_t Language) = 0;
    virtual void Spare28() = 0;
    virtual void Spare29() = 0;
    virtual void ShowClockMessage(int32_t Kind, const std::string& Text) = 0;
    // 31-41
    virtual void Spare31() = 0;
    // Kind 0 the current lot, -1 the next lots. A malformed text leaves the screen as it was,
    // leaves one error-log line and throws ELotTextError.
    virtual void ShowLotData(int32_t Clock, int32_t Kind, const std::string& Text) = 0;
    virtual void ClearAll() = 0;
    virtual void ClearLot() = 0;
    virtual void ResetStatus() = 0;
    virtual void Spare36() = 0;
    virtual void Spare37() = 0;
    virtual void ShowLineQuality(int32_t Grade) = 0;
    virtual void ClearLineQuality() = 0;
    virtual void Closing() = 0;
    virtual void SetBlocked(bool Blocked) = 0;

protected:
    ~IKlokScherm() = default;
};

} // namespace client
