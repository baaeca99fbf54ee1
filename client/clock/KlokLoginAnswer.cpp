// The clock data module's login answer: the update offers first, then the login's result.
#include "client/clock/KlokDataMod.h"

#include "client/clock/IKlokScherm.h"
#include "client/settings/RegInstUnit.h"
#include "client/widgets/AskYesNo.h"

#include "platform/EventLoop.h"
#include "platform/MessageBox.h"

namespace client {

using namespace protocols;

void TdmKlok::QLX2Ovu1LoginResponseRemoteBuyer(const std::string& Sendernetworkid, const std::string&,
                                               int32_t LoginResult, const std::string& MultiCastMask,
                                               const std::string& MultiCastPort, const std::string& AdminMulticastgroup,
                                               int32_t CurrentVersion, int32_t WorkVersion,
                                               const std::string& AstaPublicIP, const std::string& AstaPrivateIP,
                                               const std::string& UrlNewVersion, const std::string&, const std::string&,
                                               const std::string&)
{
    if (!FromServer(Sendernetworkid, "LA")) return;
    // The update comes before the result, so even a login that would be refused gets the offer.
    if (!HandleUpdateOffer(CurrentVersion, WorkVersion, UrlNewVersion)) return;
    // Results 1 and 2 are handled alike; a value outside 1 to 6 changes nothing here.
    switch (LoginResult) {
    case 1:
    case 2: LoginSucceeded(MultiCastMask, MultiCastPort, AdminMulticastgroup, AstaPublicIP, AstaPrivateIP); break;
    case 3:
    case 4:
    case 5:
    case 6: LoginRefused(LoginResult); break;
    default: break;
    }
}

// False when the answer goes no further: a forced update was started, or offered and taken.
// An update that does not start (it failed its checks, and said why) leaves a newer work
// version unhandled, as a started one would, but lets a declined current version log in.
bool TdmKlok::HandleUpdateOffer(int32_t CurrentVersion, int32_t WorkVersion, const std::string& UrlNewVersion)
{
    const int32_t version = QLX2Ovu1->ApplicationVersion;
    // Program version 10 against work version 12: the user can only confirm, and the login result
    // is dropped whether or not the update starts.
    if (WorkVersion > version) {
        platform::ShowMessage(Text("@msgNewVersion1"), {}, platform::MessageButtons::Ok,
                              platform::MessageIcon::Question);
        StartUpdate(UrlNewVersion);
        return false;
    }
    // Evaluated left to right: the question appears only when the program is older than the
    // current version, and the update starts only after a yes. With version 10, work version 10
    // and current version 11, a no returns true and the login goes on; a yes returns false only if
    // the update really starts.
    return !(version < CurrentVersion && AskYesNo(Text("@msgNewVersion2"), Text("@Yes"), Text("@No")) == kAnswerYes &&
             StartUpdate(UrlNewVersion));
}

void TdmKlok::LoginSucceeded(const std::string& MultiCastMask, const std::string& MultiCastPort,
                             const std::string& AdminMulticastgroup, const std::string& AstaPublicIP,
                             const std::string& AstaPrivateIP)
{
    LoggedIn = true;
    IKlokScherm* screen = Screen();
    if (screen) screen->SetServerStatus("OK");
    Engine->MyBuyerClusterID = QLX2Ovu1->MasterNetworkId;
    Login.AdminMulticastGroup = AdminMulticastgroup;
    // A LAN buyer gets the data server's private address, others the public one. "host:8600" gives
    // "host" and 8600; without a colon the port is 0.
    const auto [host, port] = SplitDataServerAddress(settings_.LanBuyer ? AstaPrivateIP : AstaPublicIP);
    Login.DataServerHost = host;
    Login.DataServerPort = port;
    Login.MulticastMask = MultiCastMask;
    Login.MulticastPort = MultiCastPort;
    if (screen) screen->SetLanguage(settings_.Language);
}

void TdmKlok::LoginRefused(int32_t LoginResult)
{
    LogOut();
    if (LoginResult == 3) QLX2Ovu1->SetPresence(1, Login.OwnNetworkId, atVEngine, Login.ServerNetworkId);
    // Called before the check for a screen, so that the wait for the login answer ends even when
    // there is no screen to show the refusal.
    if (OnRefused) OnRefused();
    IKlokScherm* screen = Screen();
    if (!screen) return;
    switch (LoginResult) {
    case 3:
        screen->SetServerStatus("DCI");
        screen->SetMessage(Text("@msgBuyerAlreadyLoggedIn"));
        break;
    case 4:
        screen->SetMessage(Text("@msgWrongClusterID"));
        screen->SetServerStatus("NCI");
        break;
    case 5:
        screen->SetMessage(Text("@msgWrongPassword"));
        screen->SetServerStatus("NPW");
        // Pending events are handled here, before the handler returns, so other event handlers may
        // run inside this call.
        platform::ProcessPendingEvents();
        break;
    // The caller passes only 3 to 6, so this is result 6: the message is emptied and the server
    // status stays as it was.
    default: screen->SetMessage(""); break;
    }
}

} // namespace client
