/*
 * Showing the window starts tmStartup, whose tick runs the login inside the window's own modal
 * loop and then accepts the dialog. The path is showEvent, tmStartupTimer, RunLogin and, after a
 * login that succeeded, SetupDataServer. OnLogin may free the window, so guard scopes are checked
 * before any member is used again.
 */
#include "client/login/Connect.h"

#include "client/login/FormCaptions.h"
#include "client/settings/RegInstUnit.h"
#include "client/text/LanguageTables.h"
#include "client/widgets/CentreOnScreen.h"

#include "platform/Latin1.h"
#include "platform/MessageBox.h"

#include <QFrame>
#include <QLabel>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace client {

TfrmConnect::TfrmConnect(TRegInst& Settings, QWidget* Parent)
        : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), MultiLang1(ConnectTexts()),
          settings_(Settings)
{
    setObjectName("frmConnect");
    setFixedSize(377, 40);

    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblMelding = new QLabel(panel);
    lblMelding->setObjectName("lblMelding");
    lblMelding->setAlignment(Qt::AlignCenter);
    QFont font = lblMelding->font();
    font.setPixelSize(16);
    lblMelding->setFont(font);
    lblMelding->hide();
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    panelLayout->addWidget(lblMelding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);

    tmrTimeout = new QTimer(this);
    tmrTimeout->setInterval(15000);
    tmrTimeout->setSingleShot(true);
    tmStartup = new QTimer(this);
    tmStartup->setSingleShot(true);
    connect(tmStartup, &QTimer::timeout, this, [this] { tmStartupTimer(); });

    // Has to follow the building of the controls, because ApplyCaptions finds them as named
    // children of the window.
    SetLanguage(0);
}

void TfrmConnect::SetLanguage(int Index)
{
    MultiLang1.SetLanguage(Index);
    ApplyCaptions(MultiLang1, *this);
}

void TfrmConnect::ShowMelding(std::string_view Key)
{
    lblMelding->setText(platform::FromLatin1(MultiLang1.Translate(Key)));
    lblMelding->show();
}

void TfrmConnect::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Spontaneous events come from the window system, such as a restore after minimising; acting
    // on them would start the login a second time.
    if (Event->spontaneous()) return;
    // The setting counts languages from 1 and the tables from 0, so language 1 becomes index 0.
    SetLanguage(settings_.Language - 1);
    tmStartup->start(StartupDelay);
    CentreOnScreen(*this);
}

void TfrmConnect::hideEvent(QHideEvent* Event)
{
    QDialog::hideEvent(Event);
    if (Event->spontaneous()) return;
    tmrTimeout->stop();
    // A window hidden before the delay has passed no longer starts a login.
    tmStartup->stop();
}

void TfrmConnect::tmStartupTimer()
{
    const platform::CallbackGuard::Scope scope = guard_.Enter();
    RunLogin();
    // The dialog is accepted after a failed login too, so the result of exec() does not tell
    // whether the login succeeded.
    if (scope.Alive()) accept();
}

void TfrmConnect::RunLogin()
{
    const platform::CallbackGuard::Scope scope = guard_.Enter();
    // Without a handler the login counts as failed and the data server is left alone.
    const bool loggedIn = OnLogin && OnLogin();
    if (scope.Alive() && loggedIn) SetupDataServer();
}

void TfrmConnect::SetupDataServer()
{
    if (!OnSetupDataServer) return;
    try {
        OnSetupDataServer();
    } catch (const std::exception& error) {
        platform::ShowMessage(std::string("Fout bij inloggen Asta: ") + error.what());
    }
}

} // namespace client
