/*
 * Builds and wires the clock data module: it loads the two protocol components, sets up keypad,
 * database link, hall parts and engine, and prepares the server link. Incoming messages pass a
 * sender check before they act; engine messages get theirs from a wrapper around their triggers.
 * Screen and logic are looked up afresh through ScreenLogic, since they come later than the module
 * and may go earlier. Slave mode, decided during construction, changes the key and requires the
 * database. Work that would free sockets in the middle of a handler is put off until the handler
 * has returned.
 */
#include "client/clock/KlokDataMod.h"

#include "client/clock/DataModReportAsta.h"
#include "client/clock/IKlokScherm.h"
#include "client/hall/ButtonInfoProcedure.h"
#include "client/hall/DatabaseLink.h"
#include "client/settings/RegInstUnit.h"
#include "client/settings/StartCommandLine.h"
#include "client/text/LanguageTables.h"
#include "client/update/AppVersionInfo.h"

#include "messaging/ZMTTransport.h"
#include "messaging/ZMTUtil.h"
#include "platform/MessageBox.h"
#include "platform/MonotonicClock.h"
#include "platform/WholeNumber.h"

#include <QCoreApplication>
#include <QTimer>

namespace client {

using namespace protocols;
using zmt::TZMTConnectionInfo;
using zmt::TZMTConnectiontype;

TdmKlok* dmKlok = nullptr;

namespace {

// The gateway id used until a clock announces its own.
const char* const kDefaultGateway = "2201GE01";
const char* const kAuctionCode = "KVA";
constexpr uint16_t kSpaceBar = 32;
constexpr int32_t kDebounceMs = 40;
constexpr int32_t kServerLink = 1;

} // namespace

// Splits at the first colon: "host:9000" gives "host" and 9000. Without a colon, or when the rest
// is no whole number, the port is 0.
std::pair<std::string, int32_t> SplitDataServerAddress(const std::string& Address)
{
    const std::size_t colon = Address.find(':');
    if (colon == std::string::npos) return {Address, 0};
    const std::string_view port = std::string_view(Address).substr(colon + 1);
    return {Address.substr(0, colon), platform::WholeNumber<int32_t>(port).value_or(0)};
}

TdmKlok::TdmKlok(TRegInst& Settings, platform::RegistryStore* ManagerStore, QObject* Owner,
                 const QString& ProgramFolder)
        : QObject(Owner), QLX2Ovu1(CreateLoaded<TQLX2VaDoRi>(ManagerStore)),
          zmtLocalClock(CreateLoaded<TQlx2Vadori_Local>(ManagerStore)), MultiLang1(KlokDataModTexts()),
          settings_(Settings)
{
    dmKlok = this;
    setObjectName("dmKlok");
    tmrCheckAlive.OnTimer = [this] { tmrCheckAliveTimer(true); };
    tmrTimeout.OnTimer = [this] { tmrTimeoutTimer(); };
    SetIntervals(intervals_);
    ClockScreenActive = [this] {
        const IKlokSchermLogic* logic = Logic();
        return logic != nullptr && logic->ScreenActive();
    };
    EndProgram = [] { QCoreApplication::exit(0); };
    BindComponentEvents();

    // Must be settled before the keypad, hall parts and engine key below, which are set up from
    // it.
    settings_.SlaveMode = SlaveSettingsAsked();
    Keypad = std::make_unique<TZMT_48DI>(settings_.SlaveMode, settings_.KeypadPort);
    Bind(Keypad->OnKoop, &TdmKlok::DILocalBuyersKoop);
    if (TRc6* receiver = Keypad->Receiver()) Bind(receiver->OnError, &TdmKlok::KeypadError);
    AdoConn = std::make_unique<DatabaseLink>(ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                     : ProgramFolder);
    AdoConn->SetConnectionString("FILE NAME=SlaveBrv.udl");
    spgetbuttoninfo = std::make_unique<ButtonInfoProcedure>(*AdoConn);
    CycleRunning = false;
    EngineEventsOn = false;
    Engine = std::make_unique<engine::TOmhoogDraaiEngine>();
    Engine->GatewayClusterID = kDefaultGateway;
    HallRelay = std::make_unique<THallRelay>(*zmtLocalClock, settings_, [this] { return SelectedClock(); });
    HallPresses = std::make_unique<THallPresses>(settings_, *Keypad, *Engine, DeskList);
    Engine->Init(QLX2Ovu1, engine::TEngineRole::erRemoteBuyer, kAuctionCode);
    // Wraps the triggers the messages have at this moment, so it must follow Engine->Init; a
    // trigger assigned later would replace the wrapper and with it the sender check.
    TrackEngineSenders();
    BindClockEvents();
    Bind(Engine->OnOmhoogDraaiBuyerLineCheckAnswer, &TdmKlok::EngineOmhoogDraaiBuyerLineCheckAnswer);
    if (settings_.SlaveMode) {
        Engine->SetDrukToets(0);
        // A module that is not made must not stay the program's module.
        if (!AdoConn->Open()) {
            // The destructor does not run for a constructor that throws, so the pointer is cleared
            // here.
            dmKlok = nullptr;
            // main() puts the text of an exception that reaches it in a message box, hence the
            // pass through Redacted.
            throw std::runtime_error(AdoConn->Redacted(AdoConn->LastError()).toStdString());
        }
    } else {
        Engine->SetDrukToets(kSpaceBar);
    }
    Engine->SetDenderTijd(kDebounceMs);
    Bind(Engine->OnOmhoogDraaiGeneralMessage, &TdmKlok::EngineOmhoogDraaiGeneralMessage);
    QLX2Ovu1->ApplicationVersion = ApplicationVersionOf(GetAppVersion());
    if (TZMTConnectionInfo* link = QLX2Ovu1->Connections().ConnectionById(kServerLink)) {
        link->ConnectionType = TZMTConnectiontype::ctTCPClient;
        link->NetworkPort = intervals_.ServerPort;
        link->NetworkAddress = settings_.PublicAddress;
        link->ConnectionTimeout = intervals_.ConnectionTimeoutMs;
    }
    // The setting counts languages from 1, SetLanguage from 0: setting 1 becomes 0.
    MultiLang1.SetLanguage(settings_.Language - 1);
    Values.PriceMode = 1;
    Values.StepValue = 100;
    Values.CurrentPrice = 0;
    Values.ClockUpSpeed = 20;
    Values.ClockDownSpeed = 30;
    Values.SetbackSteps = 10;
    Values.Latency = -1;
    Values.ClockAvailable.fill(false);
    Values.ClockBuyers.fill({});
    DeskList.clear();
}

TdmKlok::~TdmKlok()
{
    // Timers stop first, so that no tick finds the engine or keypad gone.
    tmrCheckAlive.Stop();
    tmrTimeout.Stop();
    // The engine's definitions live in the component: it goes first, and no key reaches it.
    Engine.reset();
    Keypad.reset();
    if (dmKlok == this) dmKlok = nullptr;
}

// Takes effect at once for the two timers. ServerPort and ConnectionTimeoutMs are just stored: the
// constructor copies them to the server link, and a later call does not renew them there.
void TdmKlok::SetIntervals(const TKlokIntervals& Value)
{
    intervals_ = Value;
    tmrCheckAlive.SetInterval(Value.CheckAliveMs);
    tmrTimeout.SetInterval(Value.AnswerMs);
}

void TdmKlok::BindComponentEvents()
{
    TQLX2VaDoRi& c = *QLX2Ovu1;
    Bind(c.OnLoginResponseRemoteBuyer, &TdmKlok::QLX2Ovu1LoginResponseRemoteBuyer);
    Bind(c.OnCheckAliveAnswer, &TdmKlok::QLX2Ovu1CheckAliveAnswer);
    Bind(c.OnLineCheckAnswer, &TdmKlok::QLX2Ovu1LineCheckAnswer);
    Bind(c.OnClockInfoUnicast, &TdmKlok::QLX2Ovu1ClockInfoUnicast);
    Bind(c.OnClockSettingsUnicast, &TdmKlok::QLX2Ovu1ClockSettingsUnicast);
    // Settings sent to all and settings sent to this client share one handler.
    Bind(c.OnClockSettingsMulticast, &TdmKlok::QLX2Ovu1ClockSettingsUnicast);
    Bind(c.OnClockBuyerData, &TdmKlok::QLX2Ovu1ClockBuyerData);
    Bind(c.OnLogOffRemoteBuyer, &TdmKlok::QLX2Ovu1LogOffRemoteBuyer);
    Bind(c.OnOutOfSync, &TdmKlok::QLX2Ovu1OutOfSync);
    Bind(c.OnDorxLoginRequest, &TdmKlok::QLX2Ovu1DorxLoginRequest);
    Bind(c.OnGotoClockZero, &TdmKlok::QLX2Ovu1GotoClockZero);
    // tryAgain is passed by reference: the handler's answer goes back to the component through it.
    c.OnConnectionProblem = [this](int32_t id, const std::string& peer, bool& tryAgain) {
        QLX2Ovu1ConnectionProblem(id, peer, tryAgain);
    };
    Bind(c.OnNewUdpunicastConnection, &TdmKlok::QLX2Ovu1NewUdpunicastConnection);
}

void TdmKlok::TrackEngineSenders()
{
    zmt::TZMTMessageGroupInfo* group = QLX2Ovu1->MessageGroupByName(std::string(engine::OmhoogDraaiGroupName));
    if (!group) return;
    for (const auto& item : group->Messages) {
        // Each trigger is replaced by one that checks the sender and then calls the old one, kept
        // in bound. A refused message never reaches the engine.
        item->Ontrigger = [this,
                           bound = item->Ontrigger](int32_t id, const std::string& sender, const std::string& client,
                                                    zmt::TZMTMessagePartsCollection& parts, const std::string& trigger,
                                                    const std::string& address, int32_t port) {
            // The bound handler may let events run that free this module; scope.Alive() then tells
            // that members must not be touched.
            const auto scope = guard_.Enter();
            if (!FromEngineGateway(sender, trigger)) return;
            // Holds the sender just while its message is handled, for callbacks that are not given
            // it.
            engineSender_ = sender;
            if (bound) bound(id, sender, client, parts, trigger, address, port);
            if (scope.Alive()) engineSender_.clear();
        };
    }
}

// ---- Operations ----

void TdmKlok::RegisterNode(TApplicationTypeIndex ApplicationType, const std::string& NetworkId,
                           const std::string& IpAddress, const std::string& MulticastAddress)
{
    // The node's data is set before its presence is announced. The presence code is 0 here and 1
    // in UnregisterNode.
    QLX2Ovu1->SetApplicationData(Login.OwnNetworkId, ApplicationType, NetworkId, IpAddress, MulticastAddress, 0, 0);
    QLX2Ovu1->SetPresence(0, Login.OwnNetworkId, ApplicationType, NetworkId);
}

void TdmKlok::UnregisterNode(TApplicationTypeIndex ApplicationType, const std::string& NetworkId)
{
    QLX2Ovu1->SetPresence(1, QLX2Ovu1->MasterNetworkId, ApplicationType, NetworkId);
}

void TdmKlok::StopClock()
{
    // The keypad goes off before the engine stops, so no new press comes in on a stopping clock.
    Keypad->SetEnabled(false);
    CycleRunning = false;
    Engine->StopKlok(false);
}

int32_t TdmKlok::ElapsedMs(int64_t Stamp) const
{
    // Stamp must come from the same monotonic clock: 1000 read at 1250 gives 250. The result holds
    // differences up to 2147483647 ms, a little under 25 days.
    return static_cast<int32_t>(platform::MonotonicMilliseconds() - Stamp);
}

bool TdmKlok::StartUpdate(const std::string& Url)
{
    TUpdateOptions options = UpdateOptions ? UpdateOptions() : ProgramUpdateOptions();
    // A started update ends the program as the module ends it.
    options.EndProgram = EndProgram;
    return DownloadUpdate("", Url, DownloadProgress, options);
}

void TdmKlok::FreeSockets()
{
    socketsToFree_ = true;
    // A login that began meanwhile has its own id again and its links in use: they stay.
    const auto free = [this] {
        // The flag makes repeated requests harmless: the first run clears it, and a second one
        // still queued returns here.
        if (!socketsToFree_ || QLX2Ovu1->NetworkInfo().Count() != 0) return;
        socketsToFree_ = false;
        for (const auto& connection : QLX2Ovu1->Connections()) connection->SetTransport(nullptr);
    };
    // Inside a handler the socket may still be in use further up the call stack, so freeing waits
    // for the event loop. With this as context, the timer call is dropped if the module is
    // destroyed first.
    if (guard_.Busy())
        QTimer::singleShot(0, this, free);
    else
        free();
}

void TdmKlok::SetDrukToets(uint16_t Key) { Engine->SetDrukToets(Key); }

void TdmKlok::SetKoperID(const std::string& Text) { Engine->SetKoperID(Text); }

int32_t TdmKlok::BuyerDisplayType() const { return Engine->AuctionParameters().BuyerDisplayType; }

// ---- Helpers ----

IKlokSchermLogic* TdmKlok::Logic() const { return ScreenLogic ? ScreenLogic() : nullptr; }

// Null when either the logic or its screen is missing, so callers need one test.
IKlokScherm* TdmKlok::Screen() const
{
    const IKlokSchermLogic* logic = Logic();
    return logic != nullptr ? logic->ClockScreen() : nullptr;
}

int32_t TdmKlok::SelectedClock() const
{
    const IKlokScherm* screen = Screen();
    return screen != nullptr ? screen->GetClockId() : 0;
}

bool TdmKlok::FromServer(const std::string& Sender, const char* Trigger)
{
    // An empty sender must not pass: it would equal a server id that is still empty.
    if (!Sender.empty() && Sender == Login.ServerNetworkId) return true;
    Refuse(Sender, Trigger);
    return false;
}

bool TdmKlok::FromGatewayOf(int32_t Clock, const std::string& Sender, const char* Trigger)
{
    // Index maps a bad number to entry 0, so the lookup stays in range; clock 7 reads entry 0 and
    // is then refused by ValidClock.
    const std::string& gateway = ClockCluster[TClockValues::Index(Clock)];
    if (ValidClock(Clock) && !Sender.empty() && Sender == gateway) return true;
    Refuse(Sender, Trigger);
    return false;
}

void TdmKlok::Refuse(const std::string& Sender, const char* Trigger)
{
    // The sender's id comes from the network, so it is made printable before it goes into the
    // report.
    QLX2Ovu1->ReportError(std::string("Message ") + Trigger + " from \"" + zmt::PrintableText(Sender) +
                              "\" is not from the peer that may send it and is dropped",
                          "TdmKlok");
}

void TdmKlok::Warn(std::string_view Key)
{
    platform::ShowMessage(Text(Key), {}, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

void TdmKlok::LogOut()
{
    if (OnLogOut) OnLogOut();
}

void TdmKlok::End()
{
    if (EndProgram) EndProgram();
}

} // namespace client
