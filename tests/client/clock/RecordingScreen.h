#pragma once
// The clock screen and its logic as the clock data module sees them, with no window: every call
// that changes something is recorded as a line of text (the operation's name, then its values
// after spaces), in order, in one log for both.

#include "client/clock/IKlokScherm.h"
#include "client/clock/IKlokSchermLogic.h"

#include <cstdint>
#include <string>
#include <vector>

class RecordingScreen : public client::IKlokScherm, public client::IKlokSchermLogic {
public:
    std::vector<std::string> Calls;
    // The clock the screen shows; the test selects it, unrecorded.
    int32_t Clock = 0;

    // ---- The screen ----
    void SetPrice(int32_t Price) override { Note("SetPrice", Price); }
    int32_t GetPrice() const override { return 0; }
    void SetLedCount(int32_t Count) override { Note("SetLedCount", Count); }
    void Spare4() override {}
    void SetMode(uint8_t Mode) override { Note("SetMode", Mode); }
    int32_t GetClockId() const override { return Clock; }
    void SelectClock(int32_t Value) override { Note("SelectClock", Value); }
    void ShowAuctionName() override { Note("ShowAuctionName"); }
    void ShowOwnBuyer() override { Note("ShowOwnBuyer"); }
    int32_t GetOwnBuyerId() const override { return 0; }
    void SetMessage(const std::string& Text) override { Note("SetMessage", Text); }
    std::string GetMessage() const override { return {}; }
    void SetPrice2(int32_t Price) override { Note("SetPrice2", Price); }
    bool CanBuy() const override { return true; }
    void UpdateLineQuality() override { Note("UpdateLineQuality"); }
    void Spare16() override {}
    void SetServerStatus(const std::string& Text) override { Note("SetServerStatus", Text); }
    std::string GetServerStatus() const override { return {}; }
    void Spare19() override {}
    void Spare20() override {}
    void Spare21() override {}
    void RefreshHeader() override { Note("RefreshHeader"); }
    void ClockClosed(int32_t Value) override { Note("ClockClosed", Value); }
    void ClockStarted() override { Note("ClockStarted"); }
    void ShowAgreement(const std::string& BuyerText, int32_t Value, int32_t SubNr, int32_t Price,
                       const std::string& ClusterId) override
    {
        Note("ShowAgreement", BuyerText, Value, SubNr, Price, ClusterId);
    }
    void ShowPressInfo(int32_t Kind, const std::string& Text) override { Note("ShowPressInfo", Kind, Text); }
    void SetLanguage(int32_t Language) override { Note("SetLanguage", Language); }
    void Spare28() override {}
    void Spare29() override {}
    void ShowClockMessage(int32_t Kind, const std::string& Text) override { Note("ShowClockMessage", Kind, Text); }
    void Spare31() override {}
    void ShowLotData(int32_t Value, int32_t Kind, const std::string& Text) override
    {
        Note("ShowLotData", Value, Kind, Text);
    }
    void ClearAll() override { Note("ClearAll"); }
    void ClearLot() override { Note("ClearLot"); }
    void ResetStatus() override { Note("ResetStatus"); }
    void Spare36() override {}
    void Spare37() override {}
    void ShowLineQuality(int32_t Grade) override { Note("ShowLineQuality", Grade); }
    void ClearLineQuality() override { Note("ClearLineQuality"); }
    void Closing() override { Note("Closing"); }
    void SetBlocked(bool Blocked) override { Note("SetBlocked", Blocked); }

    // ---- The logic ----
    client::IKlokScherm* ClockScreen() const override { return const_cast<RecordingScreen*>(this); }
    bool ScreenActive() const override { return false; }
    void PriceChange(int32_t Value, int32_t Price, int32_t Step) override { Note("PriceChange", Value, Price, Step); }
    void ClockSettings(int32_t Value, int32_t UpSpeed, int32_t DownSpeed, int32_t SetbackSteps, int32_t PriceMode,
                       int32_t Price, int32_t Good, int32_t Average, int32_t Poor, int32_t MaxInputTime,
                       int32_t) override
    {
        Note("ClockSettings", Value, UpSpeed, DownSpeed, SetbackSteps, PriceMode, Price, Good, Average, Poor,
             MaxInputTime);
    }
    void Agreement(const std::string& BuyerText, int32_t Value, int32_t SubNr, int32_t Price,
                   const std::string& ClusterId) override
    {
        Note("Agreement", BuyerText, Value, SubNr, Price, ClusterId);
    }
    void ActualOffer(int32_t Value) override { Note("ActualOffer", Value); }
    void PressInfo(int32_t Kind, const std::string& Text) override { Note("PressInfo", Kind, Text); }
    void MarkClock(int32_t Value, bool Highlighted) override { Note("MarkClock", Value, Highlighted); }
    void SetDirection(int32_t Direction) override { Note("SetDirection", Direction); }
    void SetBadPress(bool Bad) override { Note("SetBadPress", Bad); }
    void ShowHallBuyers(const std::vector<std::string>& Lines) override { Note("ShowHallBuyers", Lines.size()); }

    // Whether Call was recorded.
    bool Has(const std::string& Call) const
    {
        for (const std::string& c : Calls)
            if (c == Call) return true;
        return false;
    }

private:
    static std::string Text(const std::string& Value) { return Value; }
    static std::string Text(bool Value) { return Value ? "T" : "F"; }
    template <class T>
    static std::string Text(T Value)
    {
        return std::to_string(Value);
    }
    template <class... Values>
    void Note(const std::string& Name, const Values&... values)
    {
        Calls.push_back((Name + ... + (" " + Text(values))));
    }
};
