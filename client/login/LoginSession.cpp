/*
 * The session connects the clock module, the start-up dialog and the connection window to log in
 * and out. mnuInloggenClick repeats the dialog and ConnectAndLogin, which opens the modal
 * connection window; that window calls back into Login, where the exchange with the server takes
 * place. Success is passed through module_.LoggedIn rather than the dialog's result. The waits in
 * Login keep processing events, so handlers change the shared state in the meantime, and both a
 * failed login and a log-out take the network ids, sockets and interface down again.
 */
#include "client/login/LoginSession.h"

#include "client/clock/DataModReportAsta.h"
#include "client/clock/IKlokScherm.h"
#include "client/clock/KlokDataMod.h"
#include "client/login/Connect.h"
#include "client/login/frm_Startup.h"
#include "client/screen/KlokSchermLogic.h"
#include "client/screen/WBN_GUI.h"
#include "client/settings/RegInstUnit.h"
#include "client/text/LanguageTables.h"

#include "messaging/ZMTUtil.h"
#include "platform/AddressText.h"
#include "platform/EventLoop.h"
#include "platform/MessageBox.h"
#include "platform/WholeNumber.h"

#include <QTimer>

#include <chrono>
#include <exception>
#include <thread>

namespace client {

using namespace protocols;

namespace {

constexpr int32_t kServerLink = 1;
const char* const kServerLinkName = "UnicastGeneral";
constexpr int kConnectTimeoutMs = 15000;

} // namespace

TLoginSession::TLoginSession(TdmKlok& Module, TRegInst& Settings, TfrmConnect& Connect, TfrmStartup& Startup)
        : MultiLang1(HoofdSchermTexts()), module_(Module), settings_(Settings), connect_(Connect), startup_(Startup)
{
    module_.OnLogOut = [this] { mnuUitloggenClick(); };
    // Out of the handler that asked for it first: the log-in command shows a modal dialog.
    module_.OnLogIn = [this] { QTimer::singleShot(0, &module_, [this] { mnuInloggenClick(); }); };
    module_.OnRefused = [this] { connect_.Refused = true; };
    MainWindow.StartHallRelay = [this] { module_.StartHallRelay(); };
    connect_.OnLogin = [this] { return Login(); };
    connect_.OnSetupDataServer = [this] {
        if (dmAsta) dmAsta->SetListBase(module_.Login.DataServerHost);
    };
}

TLoginSession::~TLoginSession()
{
    // These handlers capture this session, while the module and the window are only referenced and
    // may live longer; a call after this point would reach a destroyed object.
    module_.OnLogOut = nullptr;
    module_.OnLogIn = nullptr;
    module_.OnRefused = nullptr;
    connect_.OnLogin = nullptr;
    connect_.OnSetupDataServer = nullptr;
}

void TLoginSession::mnuInloggenClick()
{
    // Each pass asks for the start-up dialog again. Cancelling it ends the command, as does a true
    // from ConnectAndLogin.
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        if (MainWindow.HideListsMenu) MainWindow.HideListsMenu();
        if (startup_.exec() != QDialog::Accepted) return;
        if (IKlokScherm* screen = module_.Screen()) {
            screen->SetMessage("");
            screen->SetServerStatus("---");
        }
        settings_.AutoLogin = settings_.SlaveMode;
        // No dial-up connection is ever made: the setting only delays the command's end.
        if (platform::WholeNumber<int32_t>(settings_.UseDialUpConnection) == 1) {
            // The condition stays true, so the wait lasts its full time while events go on being
            // handled, and the command ends without a login.
            platform::ProcessEventsWhile([] { return true; }, Waits.DialUpMs);
            return;
        }
        if (ConnectAndLogin()) return;
    }
}

// True means that no further attempt should follow, which is not the same as logged in: an
// exception also returns true, after its message, and so ends the loop in mnuInloggenClick.
bool TLoginSession::ConnectAndLogin()
{
    MultiLang1.SetLanguage(settings_.Language - 1);
    try {
        if (frmKloklogic) frmKloklogic->ResetStatus();
        if (settings_.SlaveMode && MainWindow.StartHallRelay) MainWindow.StartHallRelay();
        module_.Values.ClockAvailable.fill(false);
        module_.Values.NewOfferMark.fill(true);
        connect_.SetLanguage(settings_.Language - 1);
        // Blocks until the window closes, with Login running inside it. The window accepts after a
        // failure as well, hence the test of LoggedIn instead of the result.
        connect_.exec();
        platform::ProcessPendingEvents();
        if (module_.LoggedIn) {
            connect_.LoginActive = true;
            module_.StartKeepAlive();
            return true;
        }
        const IKlokScherm* screen = module_.Screen();
        // The screen's message is where a reason for the failure may stand, so it is read into the
        // text shown to the user.
        platform::ShowMessage(Text("@msgLoginFailure") + (screen ? screen->GetMessage() : std::string()) + "\r" +
                              Text("@msgCheckConnection"));
        module_.QLX2Ovu1->RemoveAllNetworkIds();
        module_.FreeSockets();
        // The next attempt needs this empty: Login takes a filled interface as the server's
        // confirmation and would otherwise stop waiting at once.
        module_.QLX2Ovu1->SetNetworkInterface("");
        connect_.LoginActive = false;
        return false;
    } catch (const std::exception& error) {
        platform::ShowMessage(Text("@loginerror") + " " + error.what());
        return true;
    }
}

bool TLoginSession::Login()
{
    TQLX2VaDoRi& component = *module_.QLX2Ovu1;
    TLoginValues& login = module_.Login;
    const auto connectText = [this](std::string_view Key) { return connect_.MultiLang1.Translate(Key); };
    try {
        if (IKlokScherm* screen = module_.Screen()) screen->SetServerStatus("---");
        connect_.ShowMelding("@msgDorxLogin");
        platform::ProcessPendingEvents();
        login.OwnNetworkId = zmt::UpperCase(settings_.BuyerNetworkId);
        login.ServerNetworkId = settings_.DorxNetworkId;
        platform::ProcessPendingEvents();
        component.NetworkInfo().Clear();
        component.MasterNetworkId = login.OwnNetworkId;
        // The peer is known by the address the link connects to, so a host name is resolved
        // once; the link takes it before it first opens.
        login.ServerAddress =
            platform::DottedAddress(settings_.LanBuyer ? settings_.PrivateAddress : settings_.PublicAddress);
        // Looks the link up anew at each call and does nothing when there is none. The second
        // call, after AddNetworkId, therefore also reaches a link that exists only from then on.
        const auto pointLink = [&] {
            if (zmt::TZMTConnectionInfo* link = component.Connections().ConnectionById(kServerLink)) {
                link->ConnectionType = zmt::TZMTConnectiontype::ctTCPClient;
                link->NetworkAddress = login.ServerAddress;
                link->NetworkPort = module_.Intervals().ServerPort;
                // What comes over this link is the server's, even from an address it shares.
                link->HostNetworkId = login.ServerNetworkId;
            }
        };
        pointLink();
        component.AddNetworkId(login.OwnNetworkId, atInternetBuyer);
        pointLink();
        // A failed registration is shown but does not end the login; the inner handler keeps it
        // from the outer one, which would return false.
        try {
            module_.RegisterNode(atVEngine, login.ServerNetworkId, login.ServerAddress, "");
        } catch (const std::exception& error) {
            platform::ShowMessage("QV1: " + connectText("@Dorxloginerror") + " " + error.what());
        }
        if (zmt::TZMTConnectionInfo* link = component.Connections().ConnectionByName(kServerLinkName))
            link->SendUCI(login.ServerNetworkId);
        platform::ProcessPendingEvents();
        connect_.tmrTimeout->start(kConnectTimeoutMs);
        // Handles events until the network interface is filled in or the time is up. An empty
        // interface afterwards means that no confirmation came, and the login fails before the
        // password is sent.
        platform::ProcessEventsWhile([&] { return component.NetworkInterface().empty(); }, Waits.ConfirmationMs);
        if (component.NetworkInterface().empty()) return false;
        connect_.tmrTimeout->stop();
        connect_.tmrTimeout->setInterval(kConnectTimeoutMs);
        // Any text on the screen ends the wait for the answer below, so an old message has to go
        // before the login is sent.
        if (IKlokScherm* screen = module_.Screen()) screen->SetMessage("");
        component.SendRemoteBuyerLogin(login.ServerNetworkId, false, login.OwnNetworkId, component.ApplicationVersion,
                                       settings_.Password, false, false, true, component.NetworkInterface());
        // A refusal left from an earlier attempt would end the coming wait immediately.
        connect_.Refused = false;
        platform::ProcessEventsWhile(
            [&] {
                const IKlokScherm* screen = module_.Screen();
                // The wait ends early on a login, a message on the screen or a refusal. Only
                // LoggedIn counts as success, so the other two and a time-out all return false.
                return !module_.LoggedIn && !(screen && !screen->GetMessage().empty()) && !connect_.Refused;
            },
            Waits.AnswerMs);
        if (!module_.LoggedIn) return false;
        if (IKlokScherm* screen = module_.Screen()) screen->SetServerStatus("Ok");
        return true;
    } catch (const std::exception& error) {
        platform::ShowMessage(connectText("@Dorxloginerror") + " " + error.what());
        return false;
    }
}

void TLoginSession::mnuUitloggenClick()
{
    if (MainWindow.HideListsMenu) MainWindow.HideListsMenu();
    module_.StopClock();
    if (frmKloklogic) frmKloklogic->SpaceBlocked = false;
    module_.Values.ClockAvailable.fill(false);
    if (MainWindow.MarkClockButton)
        for (const int32_t tag : module_.ClockButtonTags) MainWindow.MarkClockButton(tag, false);
    IKlokScherm* screen = module_.Screen();
    // The log-out message needs the network ids and the sockets, so it goes out before both are
    // removed. Without a login it is skipped, but the clearing up below still runs.
    if (module_.LoggedIn)
        module_.QLX2Ovu1->SendRemoteBuyerLogout(module_.Login.ServerNetworkId, module_.Login.OwnNetworkId, true,
                                                screen ? screen->GetClockId() : 0);
    // A plain pause, as the log-out always had: no event may run inside it.
    std::this_thread::sleep_for(std::chrono::milliseconds(Waits.LogOutPauseMs));
    // The screen is asked for again at each stage instead of keeping the first pointer, and each
    // answer is tested for null before use.
    if ((screen = module_.Screen())) screen->SetBlocked(false);
    module_.StopKeepAlive();
    module_.QLX2Ovu1->RemoveAllNetworkIds();
    module_.FreeSockets();
    if ((screen = module_.Screen())) {
        screen->SetMessage("");
        screen->SetServerStatus("---");
    }
    module_.QLX2Ovu1->SetNetworkInterface("");
    if ((screen = module_.Screen())) {
        screen->ClearLineQuality();
        screen->ResetStatus();
    }
    connect_.LoginActive = false;
    if (frmKloklogic) frmKloklogic->ClearAll();
    if (MainWindow.ClearClockNames) MainWindow.ClearClockNames();
    // Cleared at the very end: the test before the log-out message depends on it, and the steps in
    // between still see the session as logged in.
    module_.LoggedIn = false;
}

} // namespace client
