#pragma once
// The clock screen: the buyer's view of the selected clock. A header with the server status, the
// line quality, the own buyer id, the auction name and (slave mode) the hall panel; below it the
// lot display; in slave mode the hall's buyers in a column at the right. It lives borderless and
// maximised in the main window's document area, which owns it.

#include "client/clock/ClockValues.h"
#include "client/clock/IKlokScherm.h"
#include "client/clock/KlokSchermEngine.h"
#include "client/screen/UnClockinfo.h"

#include "platform/CallbackGuard.h"

#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QListWidget;
class QMdiArea;
class QMdiSubWindow;

namespace client {

class TfrmKloklogic;

// The buy key while the line allows buying.
inline constexpr uint16_t kSpaceKey = 32;

class TfrmGUI : public QWidget, public IKlokScherm {
public:
    // Deletes the old day logs, then builds the screen in a new child window of MainWindow.
    TfrmGUI(TfrmKloklogic& Logic, QMdiArea& MainWindow, TClockValues& Values, IKlokSchermEngine& Engine);
    ~TfrmGUI() override;

    void SetPrice(int32_t NewPrice) override;
    int32_t GetPrice() const override { return Price; }
    void SetLedCount(int32_t Count) override;
    void Spare4() override {}
    void SetMode(uint8_t NewMode) override { Mode = NewMode; }
    int32_t GetClockId() const override { return ClockNumber; }
    void SelectClock(int32_t Clock) override;
    void ShowAuctionName() override;
    void ShowOwnBuyer() override;
    int32_t GetOwnBuyerId() const override;
    void SetMessage(const std::string& Text) override { LoginMessage = Text; }
    std::string GetMessage() const override { return LoginMessage; }
    void SetPrice2(int32_t NewPrice) override { SetPrice(NewPrice); }
    bool CanBuy() const override;
    void UpdateLineQuality() override;
    void Spare16() override {}
    void SetServerStatus(const std::string& Text) override;
    std::string GetServerStatus() const override { return ServerStatus; }
    void Spare19() override {}
    void Spare20() override {}
    void Spare21() override {}
    void RefreshHeader() override;
    void ClockClosed(int32_t Clock) override;
    void ClockStarted() override;
    void ShowAgreement(const std::string& BuyerText, int32_t Clock, int32_t SubNr, int32_t AgreedPrice,
                       const std::string& ClusterId) override;
    void ShowPressInfo(int32_t, const std::string&) override {}
    void SetLanguage(int32_t) override {}
    void Spare28() override {}
    void Spare29() override {}
    void ShowClockMessage(int32_t Kind, const std::string& Text) override;
    void Spare31() override {}
    void ShowLotData(int32_t Clock, int32_t Kind, const std::string& Text) override;
    void ClearAll() override;
    void ClearLot() override;
    void ResetStatus() override;
    void Spare36() override {}
    void Spare37() override {}
    void ShowLineQuality(int32_t Grade) override;
    void ClearLineQuality() override {}
    void Closing() override {}
    void SetBlocked(bool NewBlocked) override;

    // The screen is the application's active window: its main window is active and it is the
    // active child there.
    bool IsActiveForm() const;
    QMdiSubWindow* SubWindow() const { return subWindow_; }

    // The buyer is blocked for the current lot.
    bool Blocked = false;
    // A clock cycle runs; agreements show only then.
    bool ClockRunning = false;
    // The selected clock, 0 for none.
    int32_t ClockNumber = 0;
    // The last price shown, in hundredths.
    int32_t Price = 0;
    uint8_t Mode = 0;
    std::string LoginMessage;
    std::string ServerStatus;
    TClockInfo* LotDisplay = nullptr;

    QLabel* pnlVE = nullptr;
    QLabel* pnlGE = nullptr;
    QLabel* pnlownbuyerid = nullptr;
    QLabel* pnlVeiling = nullptr;
    QLabel* lblKTF = nullptr;
    QLabel* pnlKTF = nullptr;
    QFrame* pnlClockInfo = nullptr;
    QFrame* pnlLocalBuyers = nullptr;
    QListWidget* lblocalbuyers = nullptr;

    // The auction name that the main window keeps for a clock.
    std::function<std::string(int32_t Clock)> ClockName;
    // The network id with which the client logged in.
    std::function<std::string()> OwnNetworkId;
    // Slave mode: the desks of each current lot shown.
    std::function<void(int32_t SaleCode, int32_t LotNumber, double StartPrice)> LoadDeskButtons;
    // The data server's purchase-limit check of a current lot; every lot is allowed while unset.
    std::function<bool(const std::string& BuyerId, const std::string& BoxType, int32_t LimitValue)> CheckPurchaseLimit;
    // The program's error log.
    std::function<void(const std::string& Text)> OnErrorlog;

protected:
    // Shows the slave column and the hall panel exactly in slave mode.
    void showEvent(QShowEvent* Event) override;

private:
    // The settings' slave mode; off while there are no settings.
    static bool SlaveMode();
    QWidget* BuildHeader();
    QWidget* BuildBody();
    void ShowCurrentLot(const std::string& Text);
    void ShowNextLots(const std::string& Text);
    void ErrorLog(const std::string& Text) const;
    // The own buyer's data of the selected clock.
    const ClockBuyer& SelectedBuyer() const;

    TfrmKloklogic& logic_;
    QMdiArea& mainWindow_;
    TClockValues& values_;
    IKlokSchermEngine& engine_;
    QMdiSubWindow* subWindow_ = nullptr;
    platform::CallbackGuard guard_;
};

// The clock screen of the program, from its creation until it is freed.
extern TfrmGUI* frmGUI;

} // namespace client
