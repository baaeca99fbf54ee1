#pragma once
// The connection window: a small modal window that shows a waiting text while the login runs.
// Shown, it waits a moment, runs the login through OnLogin, sets up the data server after a
// successful login, and closes itself.

#include "client/text/MultiLang.h"

#include "platform/CallbackGuard.h"

#include <QDialog>

#include <chrono>
#include <functional>
#include <string_view>

class QLabel;
class QTimer;

namespace client {

class TRegInst;

class TfrmConnect : public QDialog {
public:
    // Settings must outlive the window.
    explicit TfrmConnect(TRegInst& Settings, QWidget* Parent = nullptr);

    // Sets the window's language (counted from 0) and its label's caption.
    void SetLanguage(int Index);
    // Shows the label with the table's text for Key.
    void ShowMelding(std::string_view Key);

    // The login sequence; true when it logged in. May free the window.
    std::function<bool()> OnLogin;
    // Hands the data server the base of the web lists after a successful login; what it throws
    // is shown and the login stays successful.
    std::function<void()> OnSetupDataServer;
    // How long the shown window waits before the login starts: 1000 ms, shorter in tests.
    std::chrono::milliseconds StartupDelay{1000};

    // A login succeeded and no log-out or failed login happened since.
    bool LoginActive = false;
    // The login answer refused the login; it ends the wait for the answer.
    bool Refused = false;

    TMultiLang MultiLang1;
    QLabel* lblMelding = nullptr;
    // Runs from the announcement to the server until the server confirms the link; when it
    // fires it only stops.
    QTimer* tmrTimeout = nullptr;
    QTimer* tmStartup = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void tmStartupTimer();
    void RunLogin();
    void SetupDataServer();

    TRegInst& settings_;
    platform::CallbackGuard guard_;
};

} // namespace client
