#pragma once
// The main window's login and log-out: the log-in command with the start-up dialog, the
// connection window's login sequence, and the one log-out of the program, which the clock data
// module's refusals, forced log-off, re-login request and bad connection run as well. The main
// window owns one and forwards its commands to it; until then its parts are hooks.

#include "client/text/MultiLang.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace client {

class TdmKlok;
class TfrmConnect;
class TfrmStartup;
class TRegInst;

// What the login and the log-out touch of the main window (each called only when set).
struct TMainWindowParts {
    // Hides the "Liste" menu.
    std::function<void()> HideListsMenu;
    // Gives the clock's tool button its highlighted or its plain image.
    std::function<void(int32_t Clock, bool Highlighted)> MarkClockButton;
    // Forgets the clocks' names.
    std::function<void()> ClearClockNames;
    // Slave mode: starts the hall relay before each login (the module's, unless set otherwise).
    std::function<void()> StartHallRelay;
};

// How long the login waits; settings, so that tests wait in milliseconds.
struct TLoginWaits {
    // For the server's confirmation of the link, which reports the own address.
    int ConfirmationMs = 5000;
    // For the login answer.
    int AnswerMs = 2000;
    // The dial-up setting's wait before a log-in command ends.
    int DialUpMs = 3500;
    // The log-out's pause after its log-out message.
    int LogOutPauseMs = 100;
};

class TLoginSession {
public:
    // All four must outlive the session; it binds the module's and the connection window's hooks.
    TLoginSession(TdmKlok& Module, TRegInst& Settings, TfrmConnect& Connect, TfrmStartup& Startup);
    ~TLoginSession();
    TLoginSession(const TLoginSession&) = delete;
    TLoginSession& operator=(const TLoginSession&) = delete;

    // The log-in command: the start-up dialog, then the login; a failed login shows why and asks
    // again, until a login succeeds, the dialog is cancelled or MaxAttempts logins have failed.
    void mnuInloggenClick();
    // One login through the connection window; true when it logged in or its failure ended the
    // command, false when the start-up dialog should come again.
    bool ConnectAndLogin();
    // The login sequence that the connection window runs: true when the server took the login.
    bool Login();
    // The log-out.
    void mnuUitloggenClick();

    TMainWindowParts MainWindow;
    TLoginWaits Waits;
    // The bound of the log-in command's retries (slave mode confirms each dialog by itself).
    int MaxAttempts = 1000;
    // The main window's texts.
    TMultiLang MultiLang1;

private:
    std::string Text(std::string_view Key) const { return MultiLang1.Translate(Key); }

    TdmKlok& module_;
    TRegInst& settings_;
    TfrmConnect& connect_;
    TfrmStartup& startup_;
};

} // namespace client
