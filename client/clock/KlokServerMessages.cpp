// The clock data module's handlers of the server's clock announcements and administrative
// messages, and of the gateway's leave order.
#include "client/clock/KlokDataMod.h"

#include "client/clock/DataModReportAsta.h"
#include "client/clock/IKlokScherm.h"
#include "client/settings/RegInstUnit.h"

#include "messaging/ZMTUtil.h"
#include "platform/AddressText.h"
#include "platform/EventLoop.h"

namespace client {

using namespace protocols;
using zmt::TZMTConnectionInfo;
using zmt::TZMTConnectiontype;

namespace {

// The one connection ID of the gateway link. FollowClock, OpenGatewayLink and
// QLX2Ovu1NewUdpunicastConnection find the link by it, so there is one gateway link at a time.
constexpr int32_t kGatewayLink = 2;
// Send routes refer to the link by this name, and LeaveClock looks for it when it takes the link
// down, so link and routes must share it.
const char* const kGatewayLinkName = "GatewayCon";
// The leave order of the engine's general message.
constexpr int32_t kLeaveOrder = 999;

// Without the blanks and control characters at either end.
std::string Trimmed(const std::string& Text)
{
    // The cast matters where char is signed: a byte above 127 would count as negative and be cut
    // off as a blank. For " A1\r\n" begin stops at 1 and end at 3, which leaves "A1"; a text of
    // blanks only gives the empty text.
    std::size_t begin = 0, end = Text.size();
    while (begin < end && static_cast<unsigned char>(Text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(Text[end - 1]) <= ' ') --end;
    return Text.substr(begin, end - begin);
}

} // namespace

// Files what is announced about a clock and, when no clock or this very clock is selected, turns
// the engine to its gateway. An announcement for another clock only fills the tables, from which
// FollowClock can open the link later. With clock 3 selected, news of clock 5 is stored and the
// link to 3 stays as it is.
void TdmKlok::QLX2Ovu1ClockInfoUnicast(const std::string& Sendernetworkid, const std::string&, int32_t ClockId,
                                       const std::string& AuctionName, const std::string& AuctionShortName, bool,
                                       const std::string& IPAddressClock, const std::string& GEnginePrivateIP, bool,
                                       const std::string& ClusterId, const std::string&)
{
    if (!FromServer(Sendernetworkid, "LgU")) return;
    // Index() would file an unknown number under clock 0, which stands for "none selected".
    if (ClockId != 0 && !ValidClock(ClockId)) {
        QLX2Ovu1->ReportError("Message LgU names the clock " + std::to_string(ClockId) + ", outside 0 to " +
                                  std::to_string(kClockCount) + ", and is dropped",
                              "TdmKlok.QLX2Ovu1ClockInfoUnicast");
        return;
    }
    // In slave mode an announcement of any cluster but the one in the settings is dropped here,
    // before it can touch the tables.
    if (settings_.SlaveMode && ClusterId != settings_.SlaveClusterId) return;
    const std::size_t clock = TClockValues::Index(ClockId);
    Values.ClockAvailable[clock] = true;
    ClockCluster[clock] = ClusterId;
    // Keeps the first cluster that announced the clock, while ClockCluster takes the latest one.
    if (FirstClockCluster[clock].empty()) FirstClockCluster[clock] = ClusterId;
    GatewayAddress[clock] = settings_.LanBuyer ? GEnginePrivateIP : IPAddressClock;
    const int32_t selected = SelectedClock();
    if (selected == 0 || selected == ClockId) {
        Engine->GatewayClusterID = ClusterId;
        // This is the case of a LAN buyer whose announcement has no private engine address: the
        // gateway is registered under the clock's address, but no link is opened and no lot is
        // requested.
        if (GatewayAddress[clock].empty()) {
            RegisterNode(atGEngine, ClusterId, platform::DottedAddress(IPAddressClock), "");
        } else {
            OpenGatewayLink(platform::DottedAddress(GatewayAddress[clock]), ClusterId);
            // Here selected can only be 0, as the outer test let nothing else through but ClockId
            // itself. For an announcement of clock 5 the two messages carry 0 and 0, then 0 and 5.
            if (settings_.SlaveMode && selected != ClockId) {
                QLX2Ovu1->SendClockChange(Login.ServerNetworkId, Login.OwnNetworkId, selected, 0, false);
                QLX2Ovu1->SendClockChange(Login.ServerNetworkId, Login.OwnNetworkId, selected, ClockId, false);
            }
            // With no clock selected the link is opened all the same, but no lot is asked for.
            if (ClockId == selected) Engine->RequestLot();
        }
    }
    // Runs for every announcement that passed the checks, also when another clock is selected. It
    // comes last, so the callback finds the tables filled and the link set up.
    if (OnClockNames) OnClockNames(ClockId, AuctionName, AuctionShortName);
}

// Turns the engine to a clock that has been announced before. A clock without a known cluster or
// gateway address is left alone; if it is selected, its next announcement opens the link. The test
// for a followed clock asks for the link as well as the cluster, because LeaveClock removes the
// link without itself clearing GatewayClusterID.
void TdmKlok::FollowClock(int32_t Clock)
{
    const std::size_t clock = TClockValues::Index(Clock);
    if (clock == 0 || ClockCluster[clock].empty() || GatewayAddress[clock].empty()) return;
    // Already followed: the announcement that selected the clock has opened its link.
    if (Engine->GatewayClusterID == ClockCluster[clock] && QLX2Ovu1->Connections().ConnectionById(kGatewayLink)) return;
    Engine->GatewayClusterID = ClockCluster[clock];
    OpenGatewayLink(platform::DottedAddress(GatewayAddress[clock]), ClockCluster[clock]);
    Engine->RequestLot();
}

// The gateway is registered before its link opens: what it sends while the link is being
// confirmed is then taken as its own.
void TdmKlok::OpenGatewayLink(const std::string& Address, const std::string& ClusterId)
{
    zmt::TZMTConnectionCollection& connections = QLX2Ovu1->Connections();
    // In slave mode an existing link is kept with its address and routes, and only its host
    // network ID and the registered node change. Otherwise the old link is removed first, so that
    // the ID is free for the new one.
    const bool keep = settings_.SlaveMode && connections.ConnectionById(kGatewayLink);
    if (!keep) {
        if (TZMTConnectionInfo* old = connections.ConnectionById(kGatewayLink)) connections.Remove(old);
        TZMTConnectionInfo& link = *connections.Add();
        link.Name = kGatewayLinkName;
        link.SetConnectionID(kGatewayLink);
        link.ConnectionType = TZMTConnectiontype::ctTCPClient;
        link.NetworkAddress = Address;
        link.NetworkPort = intervals_.GatewayPort;
        link.ConnectionTimeout = intervals_.ConnectionTimeoutMs;
        Engine->AddSendRoute(kGatewayLink, "InternetBuyer", "GEngine");
        // Points the first send route of both message groups at the new link. A missing
        // application type, group or route is passed over.
        if (zmt::TZMTapptypeInfo* own = QLX2Ovu1->ApplicationTypes().AppTypeByName("InternetBuyer"))
            for (const char* group : {"LineCheckMessage", "RemoteBuyerToClock"})
                if (zmt::TZMTMessageRoutingInfo* routing = own->MessageRouting.RoutingByGroup(group))
                    if (zmt::TZMTSEndRouteInfo* route = routing->SendRoutes.GetItem(0))
                        route->ConnectionName = kGatewayLinkName;
    }
    // What comes over the link is the gateway's, even when the server shares its address.
    if (TZMTConnectionInfo* link = connections.ConnectionById(kGatewayLink)) link->HostNetworkId = ClusterId;
    RegisterNode(atGEngine, ClusterId, Address, "");
    if (!keep) QLX2Ovu1->OpenConnection(kGatewayLink);
}

// Asks for the lot once the gateway of the selected clock has connected. An empty first cluster
// matches nothing, not even an empty ClientNetworkid.
void TdmKlok::QLX2Ovu1NewUdpunicastConnection(int32_t AConnectionID, const std::string&,
                                              const std::string& ClientNetworkid)
{
    const std::string& first = FirstClockCluster[TClockValues::Index(SelectedClock())];
    if (AConnectionID == kGatewayLink && !first.empty() && ClientNetworkid == first) Engine->RequestLot();
}

// The server sends the settings of each clock; a clock's gateway may relay them.
void TdmKlok::QLX2Ovu1ClockSettingsUnicast(const std::string& Sendernetworkid, const std::string&, int32_t ClockId,
                                           int32_t ClockUpSpeed, int32_t ClockDownSpeed, int32_t SetBackSteps,
                                           int32_t GoodConnection, int32_t AverageConnection, int32_t PoorConnection,
                                           int32_t MaxInputTime)
{
    // A clock that has not been announced has an empty cluster, so without the test for an empty
    // sender a message with no sender would pass as the gateway's. ValidClock goes first to keep
    // unknown numbers from being looked up under entry 0.
    const bool fromGateway = ValidClock(ClockId) && !Sendernetworkid.empty() &&
                             Sendernetworkid == ClockCluster[TClockValues::Index(ClockId)];
    if (!fromGateway && !FromServer(Sendernetworkid, "KIU")) return;
    if (IKlokSchermLogic* logic = Logic())
        logic->ClockSettings(ClockId, ClockUpSpeed, ClockDownSpeed, SetBackSteps, 1, 0, GoodConnection,
                             AverageConnection, PoorConnection, MaxInputTime, 0);
}

void TdmKlok::QLX2Ovu1ClockBuyerData(const std::string& Sendernetworkid, const std::string&,
                                     const std::string& ClusterId, int32_t ClockID, const std::string& BuyerId,
                                     bool Allowed, const std::string& ExtraData)
{
    if (!FromServer(Sendernetworkid, "LE")) return;
    // Only the message's cluster is trimmed; the network ID from the settings is compared as it
    // stands.
    if (Trimmed(ClusterId) != settings_.LoginBuyerNetworkId || !ValidClock(ClockID)) return;
    // The separator is there even without extra data: buyer "12" with "A" gives "12#A", and with
    // nothing gives "12#".
    const std::string text = BuyerId + "#" + ExtraData;
    Engine->SetKoperID(text);
    ClockBuyer& buyer = Values.ClockBuyers[TClockValues::Index(ClockID)];
    buyer.BuyerText = text;
    buyer.BuyerId = BuyerId;
    // Allowed is stored the other way round, and the engine is given the same reversed value
    // below.
    buyer.Blocked = !Allowed;
    if (dmAsta) dmAsta->LoadBuyerLimits(BuyerId);
    if (IKlokSchermLogic* logic = Logic()) logic->ShowOwnBuyer();
    Engine->SetBuyerBlocked(!Allowed);
}

void TdmKlok::QLX2Ovu1LogOffRemoteBuyer(const std::string& Sendernetworkid, const std::string&, const std::string&)
{
    if (!FromServer(Sendernetworkid, "LO")) return;
    Warn("@Forcedlogoff");
    LogOut();
}

// The out-of-step report comes from the gateway of the shown clock.
void TdmKlok::QLX2Ovu1OutOfSync(const std::string& Sendernetworkid, const std::string&)
{
    if (!FromGatewayOf(SelectedClock(), Sendernetworkid, "OS")) return;
    Warn("@OutOfSync");
    Values.SyncLost = true;
}

// Also called by QLX2Ovu1GotoClockZero, which passes its sender on, so the sender is checked again
// here. Without an OnLogIn callback only the logout takes place.
void TdmKlok::QLX2Ovu1DorxLoginRequest(const std::string& Sendernetworkid, const std::string&, const std::string&,
                                       const std::string&)
{
    if (!FromServer(Sendernetworkid, "VLR")) return;
    LogOut();
    if (OnLogIn) OnLogIn();
}

// The number -1 asks for a new login instead of leaving the clock. Any other number leaves the
// clock, provided one is selected; slave mode ignores the message altogether.
void TdmKlok::QLX2Ovu1GotoClockZero(const std::string& Sendernetworkid, const std::string& Clientnetworkid,
                                    int32_t ClockID)
{
    if (!FromServer(Sendernetworkid, "GTZ") || settings_.SlaveMode) return;
    if (ClockID == -1) {
        QLX2Ovu1DorxLoginRequest(Sendernetworkid, Clientnetworkid, "", "");
        return;
    }
    if (SelectedClock() != 0) LeaveClock(ClockID);
}

// Takes down everything that ties the screen to its gateway, then tells the server. Clock goes
// only into that last message: the steps before it work from the engine's cluster, the link name,
// the button tags and the screen's own clock.
void TdmKlok::LeaveClock(int32_t Clock)
{
    // Pending events run before the screen is fetched, so a screen that one of them closes is not
    // used afterwards. With no screen, none of the steps below is taken.
    platform::ProcessPendingEvents();
    IKlokScherm* screen = Screen();
    if (!screen) return;
    screen->ClearLot();
    Engine->StopKlok(false);
    UnregisterNode(atGEngine, Engine->GatewayClusterID);
    zmt::TZMTConnectionCollection& connections = QLX2Ovu1->Connections();
    // Removing the link is what ends the loop, since the search by name would otherwise find it
    // again. Its ID is read for closing while the link still exists.
    while (TZMTConnectionInfo* link = connections.ConnectionByName(kGatewayLinkName)) {
        QLX2Ovu1->CloseConnection(link->ConnectionID());
        connections.Remove(link);
    }
    screen->ClockClosed(screen->GetClockId());
    // Clears the marks of the clocks that have a button. Their cluster and gateway address are not
    // touched here, and FollowClock needs both to open a link again.
    for (const int32_t tag : ClockButtonTags) {
        if (!ValidClock(tag)) continue;
        Values.ClockAvailable[TClockValues::Index(tag)] = false;
        Values.NewOfferMark[TClockValues::Index(tag)] = false;
    }
    // Unlike the other clock changes sent in these handlers, this one goes to DorxNetworkId and
    // has true as its last argument.
    QLX2Ovu1->SendClockChange(settings_.DorxNetworkId, Login.OwnNetworkId, Clock, 0, true);
    EngineEventsOn = false;
    screen->SetBlocked(false);
    screen->ClearLineQuality();
}

void TdmKlok::QLX2Ovu1ConnectionProblem(int32_t, const std::string&, bool& TryAgain) { TryAgain = false; }

// A leave order needs both the number 999 and "QUIT" in the text, in any case of letters. With
// only one of the two, the message is shown and relayed like any other. A leave order that does
// not come from the selected clock's gateway is dropped without being shown.
void TdmKlok::EngineOmhoogDraaiGeneralMessage(const std::string&, const std::string&, const std::string& Text,
                                              int32_t MsgType, int32_t MsgId)
{
    IKlokScherm* screen = Screen();
    if (MsgId == kLeaveOrder && zmt::ContainsNoCase("QUIT", Text)) {
        if (!FromGatewayOf(SelectedClock(), engineSender_, "OGM")) return;
        // Sent before the screen goes to clock 0, because the message must name the clock being
        // left.
        QLX2Ovu1->SendClockChange(Login.ServerNetworkId, Login.OwnNetworkId, SelectedClock(), 0, false);
        if (screen) screen->SelectClock(0);
        return;
    }
    if (screen) screen->ShowClockMessage(MsgId, Text);
    // The hall gets the message even when there is no screen to show it.
    HallRelay->GeneralMessage(Text, MsgType, MsgId);
}

} // namespace client
