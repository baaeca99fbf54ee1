#pragma once
// The main window: the document area in which the clock screen lives, the menus and the tool bar
// with their commands (log in, log out, close, clock switching, lists, information), the
// application-wide key filter and idle pass, and the raw-data window. It owns the login session,
// the connection window, the start-up dialog and the about box, which the main block asks it to
// make in their turn, and frees them before itself.

#include "client/clock/ClockValues.h"
#include "client/text/MultiLang.h"
#include "client/web/WebLists.h"

#include "messaging/ZMTTypes.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class QAction;
class QActionGroup;
class QMdiArea;
class QMenu;
class QPlainTextEdit;
class QTimer;
class QToolBar;

namespace client {

class TAboutBox;
class TdmKlok;
class TfrmConnect;
class TfrmKloklogic;
class TfrmStartup;
class TLoginSession;
class TRegInst;
struct StartParameters;

class TfrmHoofdScherm : public QMainWindow {
public:
    static constexpr int MainWindowWidth = 800;
    static constexpr int MainWindowHeight = 680;
    // The clock numbers whose names are kept.
    static constexpr int MaxClockNumber = 30;

    // Module and Settings must outlive the window; Given is the program's command line.
    TfrmHoofdScherm(TdmKlok& Module, TRegInst& Settings, const StartParameters& Given, QWidget* Parent = nullptr);
    ~TfrmHoofdScherm() override;

    // ---- The parts the main block makes in its order; the window owns them ----
    void MakeConnectWindow();
    // Also makes the login session, which needs both windows.
    void MakeStartupDialog();
    void MakeAboutBox();
    // Joins the clock-screen logic (made in the document area) to the window and the module.
    void BindClockScreenLogic(TfrmKloklogic& Logic);

    QMdiArea* MdiArea = nullptr;
    TfrmConnect* Connect() const { return connect_.get(); }
    TfrmStartup* Startup() const { return startup_.get(); }
    TAboutBox* AboutBox() const { return about_.get(); }
    TLoginSession* Session() const { return session_.get(); }

    // ---- Commands ----
    void tmrStartTimer();
    void mnuInloggenClick();
    void mnuUitloggenClick();
    void mnuSluitenClick();
    void mnuKlokClick(int32_t Clock);
    void mnuInfoClick();
    void tbrBtnHelpClick();
    void mnuPaginaInstellingClick();
    void DEBUG1Click();

    // ---- Clocks ----
    void SetClockNames(int32_t ClockNo, const std::string& AuctionName, const std::string& ShortName);
    void SwitchClock(int32_t NewClock);
    void UpdateClockItem(int32_t ClockNo, bool Available);
    void MarkClockButton(int32_t ClockNo, bool Highlight);
    // The idle pass: clock items, the loss of every clock, the commands' enabling.
    void AppIdle();
    // One report line of the raw-data window.
    void RawDataToWindow(const std::string& Address, const std::string& Text, int32_t Port);

    // ---- Controls ----
    QToolBar* ToolBar1 = nullptr;
    QAction* mnuInloggen = nullptr;
    QAction* mnuUitloggen = nullptr;
    QAction* mnuAfdrukken = nullptr;
    QAction* mnuPaginaInstelling = nullptr;
    QAction* mnuSluiten = nullptr;
    // Index 1 to 3; the tool bar's clock button is the item of clock 1.
    std::array<QAction*, kClockCount + 1> mnuKlok{};
    QAction* mnulist_apport = nullptr;
    QAction* mnulist_transactions = nullptr;
    QAction* Rcapitulatifdesprixmoyen1 = nullptr;
    QAction* mnuInfo = nullptr;
    QAction* DEBUG1 = nullptr;
    QAction* tbrBtnHelp = nullptr;
    QMenu* mnuBestand = nullptr;
    QMenu* mnuKlokwissel = nullptr;
    QMenu* mnuLijsten = nullptr;
    QMenu* mnuHelp = nullptr;

    // ---- Fields ----
    bool AnyClockAvailable = false;
    // Per clock number: the short name and the auction name of its last announcement.
    std::array<std::pair<std::string, std::string>, MaxClockNumber + 1> ClockNames;
    QWidget* DebugWindow = nullptr;
    QPlainTextEdit* DebugMemo = nullptr;
    TMultiLang MultiLang1;
    TWebLists WebLists;
    // Starts the log-in command 500 ms after the window's creation.
    QTimer* tmrStart = nullptr;
    // The image index each clock's tool button shows.
    std::array<int32_t, kClockCount + 1> ClockButtonImages{0, 1, 2, 3};

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    // The application-wide key filter.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    void ApplyLanguage();
    void SendLogOutMessage();
    void EndLinks();
    void ClearClockNames();

    TdmKlok& module_;
    TRegInst& settings_;
    QActionGroup* clockGroup_ = nullptr;
    std::unique_ptr<TfrmConnect> connect_;
    std::unique_ptr<TfrmStartup> startup_;
    std::unique_ptr<TAboutBox> about_;
    std::unique_ptr<TLoginSession> session_;
    bool inIdle_ = false;
    // The logs that the raw-data window stands in for while it is on.
    std::function<void(zmt::TZMTDataDirection, const std::string&, int32_t, const std::string&)> savedRawLog_,
        savedErrorLog_;
};

// The application title in normal and in slave mode.
inline constexpr const char* kApplicationTitle = "CRIEE DE OSTREVAN - ARDELIS";
inline constexpr const char* kSlaveApplicationTitle = "CRIEE DE OSTREVAN - CADRAN ESCLAVE";

} // namespace client
