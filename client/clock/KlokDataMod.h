#pragma once
// The clock data module: everything the client needs to talk to the clock system. It owns the
// clock-system and hall protocol components, the upward-auction engine, the hall keypad, the
// keep-alive timers and the language table of its messages, and handles the server's login
// answer, clock announcements and administrative messages. Everything runs on the GUI thread.

#include "client/clock/ClockValues.h"
#include "client/clock/IKlokSchermLogic.h"
#include "client/clock/KlokSchermEngine.h"
#include "client/hall/HallPresses.h"
#include "client/hall/HallRelay.h"
#include "client/hall/ZMT_Rc6.h"
#include "client/text/MultiLang.h"
#include "client/update/UnUpgradeApplication.h"

#include "engine/UnOmhoogDraaiEngine.h"
#include "platform/CallbackGuard.h"
#include "platform/ZMTTimer.h"
#include "protocols/Qlx2VaDoRi.h"
#include "protocols/Qlx2Vadori_Local.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class RegistryStore;
}

namespace client {

class ButtonInfoProcedure;
class DatabaseLink;
class IKlokScherm;
class TRegInst;

// The values of one login, shared by the login, the log-out and the module's handlers.
struct TLoginValues {
    // The settings' buyer id in upper case: the sender of every message.
    std::string OwnNetworkId;
    std::string ServerNetworkId;
    // The server's address as the link connects to it (dotted).
    std::string ServerAddress;
    // Stored from the login answer and read by nothing.
    std::string AdminMulticastGroup, MulticastMask, MulticastPort;
    // The data server's host: the base of the web lists.
    std::string DataServerHost;
    int32_t DataServerPort = 0;
};

// "host:port" split at its first ":"; the port is 0 without ":" or when it is no number.
std::pair<std::string, int32_t> SplitDataServerAddress(const std::string& Address);

// The module's intervals and ports; settings, so that tests run the timers in milliseconds.
struct TKlokIntervals {
    int CheckAliveMs = 30000;
    // How long a CheckAlive waits for its answer.
    int AnswerMs = 3000;
    uint16_t ServerPort = 8527;
    uint16_t GatewayPort = 8528;
    // How long the server and the gateway have to confirm their link.
    int ConnectionTimeoutMs = 5000;
};

class TdmKlok : public QObject, public IKlokSchermEngine {
public:
    // Settings must outlive the module; ManagerStore (the user's own when null) holds the
    // protocol components' serial numbers; ProgramFolder (the program's own when empty) holds
    // the data-link file. Throws when slave mode cannot open its database.
    explicit TdmKlok(TRegInst& Settings, platform::RegistryStore* ManagerStore = nullptr, QObject* Owner = nullptr,
                     const QString& ProgramFolder = QString());
    ~TdmKlok() override;

    // ---- Components ----
    std::unique_ptr<protocols::TQLX2VaDoRi> QLX2Ovu1;
    std::unique_ptr<protocols::TQlx2Vadori_Local> zmtLocalClock;
    platform::ZMTTimer tmrCheckAlive;
    platform::ZMTTimer tmrTimeout;
    TMultiLang MultiLang1;
    // The slave clock's auction database; opened only in slave mode.
    std::unique_ptr<DatabaseLink> AdoConn;
    // The desk-button procedure on that database.
    std::unique_ptr<ButtonInfoProcedure> spgetbuttoninfo;

    // ---- State ----
    int32_t MissedAnswers = 0;
    std::unique_ptr<TZMT_48DI> Keypad;
    // The active hall desks of the current lot: desk "=" buyer code "#" short name.
    std::vector<std::string> DeskList;
    std::unique_ptr<engine::TOmhoogDraaiEngine> Engine;
    // Slave mode: what the hall's display clocks hear of the clock, and the hall's presses.
    std::unique_ptr<THallRelay> HallRelay;
    std::unique_ptr<THallPresses> HallPresses;
    // A clock cycle runs: the program may not close and the log-out is disabled.
    bool CycleRunning = false;
    // What the clock screen reads and writes: thresholds, latency, price values, buyers, flags.
    TClockValues Values;
    // When the last line check went out, in milliseconds of the performance counter.
    int64_t LineCheckStamp = 0;
    // 0 nothing sent yet, 1 a CheckAlive is unanswered, 2 answered.
    int32_t CheckAliveState = 0;
    bool LoggedIn = false;
    bool EngineEventsOn = false;
    // Per clock: the gateway's network id from its last announcement, the first one announced
    // since the start, and the gateway's address.
    TPerClock<std::string> ClockCluster, FirstClockCluster, GatewayAddress;
    TLoginValues Login;
    bool DebugMode = false;

    // ---- Settings of the module ----
    const TKlokIntervals& Intervals() const { return intervals_; }
    void SetIntervals(const TKlokIntervals& Value);
    // The tool buttons of the main window with a clock tag: it has one, for clock 1.
    std::vector<int32_t> ClockButtonTags{1};
    // The self-update's surroundings; the running program's unless a test sets them.
    std::function<TUpdateOptions()> UpdateOptions = ProgramUpdateOptions;
    // What shows the download's progress; nothing is shown while unset.
    TGetProgress DownloadProgress;

    // ---- What the module asks of the program around it (each called only when set) ----
    // The main window's log-out; the refusals, the forced log-off, the re-login request and the
    // bad connection run it.
    std::function<void()> OnLogOut;
    // The main window's log-in command (start-up dialog and login).
    std::function<void()> OnLogIn;
    // The connection window's refusal flag: it ends the wait for the login answer.
    std::function<void()> OnRefused;
    // The main window records a clock's names and captions its command.
    std::function<void(int32_t Clock, const std::string& AuctionName, const std::string& ShortName)> OnClockNames;
    // Whether the clock screen is the application's active window; the screen logic's answer by default.
    std::function<bool()> ClockScreenActive;
    // The clock-screen logic that the program put in place, null while there is none.
    std::function<IKlokSchermLogic*()> ScreenLogic;
    // Ends the program through the event loop.
    std::function<void()> EndProgram;

    // ---- Operations ----
    // Starts or refreshes the keep-alive: one tick that counts nothing and sends no CheckAlive,
    // then the 30 s timer, keeping its phase when it runs.
    void StartKeepAlive();
    // Both keep-alive timers off and the count of answers forgotten: no later tick or answer
    // timer may end the program after a deliberate log-out.
    void StopKeepAlive();
    // The peer is recorded under the own network id and joins it.
    void RegisterNode(protocols::TApplicationTypeIndex ApplicationType, const std::string& NetworkId,
                      const std::string& IpAddress, const std::string& MulticastAddress);
    void UnregisterNode(protocols::TApplicationTypeIndex ApplicationType, const std::string& NetworkId);
    void StopClock();
    // Whole milliseconds since a performance-counter stamp of MonotonicMilliseconds.
    int32_t ElapsedMs(int64_t Stamp) const;
    // The verified self-update, its progress shown through DownloadProgress; true when it started and the program
    // ends (through EndProgram).
    bool StartUpdate(const std::string& Url);
    // Frees the socket of every connection while no own network id is registered (after a
    // log-out); inside one of the module's socket handlers only once that handler has returned,
    // so that no socket is freed under its own event.
    void FreeSockets();
    // The clock-screen logic and its screen, when there are, and the clock it shows (0 for none).
    IKlokSchermLogic* Logic() const;
    IKlokScherm* Screen() const;
    int32_t SelectedClock() const;
    // ---- Slave mode ----
    // Registers the hall identities; before each login.
    void StartHallRelay();
    // The desks of the lot shown into the desk list, the screen's hall buyers and the keypad.
    void LoadDeskButtons(int32_t SaleCode, int32_t LotNumber, double StartPrice);
    // The keypad's choice of a buying desk (below 0: a release).
    void DILocalBuyersKoop(TZMT_48DI* Sender, int32_t Desk);
    // What the keypad receiver dropped of its line goes to the error log.
    void KeypadError(int Code, const std::string& Text);

    // The module's text for Key in the active language.
    std::string Text(std::string_view Key) const { return MultiLang1.Translate(Key); }

    // ---- The clock screen's view of the engine ----
    void SetDrukToets(uint16_t Key) override;
    void SetKoperID(const std::string& Text) override;
    int32_t BuyerDisplayType() const override;

    // ---- Handlers of the clock-system component ----
    void QLX2Ovu1LoginResponseRemoteBuyer(const std::string& Sendernetworkid, const std::string& Clientnetworkid,
                                          int32_t LoginResult, const std::string& MultiCastMask,
                                          const std::string& MultiCastPort, const std::string& AdminMulticastgroup,
                                          int32_t CurrentVersion, int32_t WorkVersion, const std::string& AstaPublicIP,
                                          const std::string& AstaPrivateIP, const std::string& UrlNewVersion,
                                          const std::string& WebLogin, const std::string& WebPassword,
                                          const std::string& ExtraData);
    void QLX2Ovu1CheckAliveAnswer(const std::string& Sendernetworkid, const std::string& Clientnetworkid,
                                  const std::string& ClusterID);
    void QLX2Ovu1LineCheckAnswer(const std::string& Sendernetworkid, const std::string& Clientnetworkid,
                                 const std::string& ClusterID, const std::string& BuyerID, int32_t LastTime);
    void QLX2Ovu1ClockInfoUnicast(const std::string& Sendernetworkid, const std::string& Clientnetworkid,
                                  int32_t ClockId, const std::string& AuctionName, const std::string& AuctionShortName,
                                  bool AuctionHasLists, const std::string& IPAddressClock,
                                  const std::string& GEnginePrivateIP, bool Stacks, const std::string& ClusterId,
                                  const std::string& ExtraData);
    void QLX2Ovu1ClockSettingsUnicast(const std::string& Sendernetworkid, const std::string& Clientnetworkid,
                                      int32_t ClockId, int32_t ClockUpSpeed, int32_t ClockDownSpeed,
                                      int32_t SetBackSteps, int32_t GoodConnection, int32_t AverageConnection,
                                      int32_t PoorConnection, int32_t MaxInputTime);
    void QLX2Ovu1ClockBuyerData(const std::string& Sendernetworkid, const std::string& Clientnetworkid,
                                const std::string& ClusterId, int32_t ClockID, const std::string& BuyerId, bool Allowed,
                                const std::string& ExtraData);
    void QLX2Ovu1LogOffRemoteBuyer(const std::string& Sendernetworkid, const std::string& Clientnetworkid,
                                   const std::string& ClusterID);
    void QLX2Ovu1OutOfSync(const std::string& Sendernetworkid, const std::string& Clientnetworkid);
    void QLX2Ovu1DorxLoginRequest(const std::string& Sendernetworkid, const std::string& Clientnetworkid,
                                  const std::string& DorxIp, const std::string& DorxPublicIp);
    void QLX2Ovu1GotoClockZero(const std::string& Sendernetworkid, const std::string& Clientnetworkid, int32_t ClockID);
    void QLX2Ovu1ConnectionProblem(int32_t Connectionid, const std::string& ProblemNetworkid, bool& TryAgain);
    void QLX2Ovu1NewUdpunicastConnection(int32_t AConnectionID, const std::string& Hostnetworkid,
                                         const std::string& ClientNetworkid);

    // ---- Clock messages of the server (state-changing ones only from the server or the shown
    // clock's gateway) ----
    void QLX2Ovu1PriceChange(const std::string& Sendernetworkid, const std::string& Clientnetworkid, int32_t ClockId,
                             int32_t Price, int32_t StepValue);
    void QLX2Ovu1BuyerAgreement(const std::string& Sendernetworkid, const std::string& Clientnetworkid, int32_t ClockId,
                                int32_t BuyingPrice, const std::string& BuyerID, int32_t SubNr,
                                const std::string& ClusterID);
    void QLX2Ovu1AdditionalCurrentLotInformation(const std::string& Sendernetworkid, const std::string& Clientnetworkid,
                                                 int32_t ClockId, int32_t RestBox, int32_t BoxContent, int32_t MaxBoxes,
                                                 const std::string& SaleMethod, int32_t Stack1, int32_t Stack2,
                                                 int32_t Stack3, int32_t Stack4, int32_t Stack5, int32_t Stack6,
                                                 int32_t Stack7, int32_t Stack8, int32_t Stack9, int32_t Stack10,
                                                 int32_t Stack11, int32_t Stack12);
    void QLX2Ovu1PauseMessage(const std::string& Sendernetworkid, const std::string& Clientnetworkid, int32_t ClockID,
                              const std::string& PauseText);
    void QLX2Ovu1AuctionClosed(const std::string& Sendernetworkid, const std::string& Clientnetworkid, int32_t ClockId,
                               int32_t EndingTime);
    void QLX2Ovu1ActualOffer(const std::string& Sendernetworkid, const std::string& Clientnetworkid, int32_t ClockId,
                             const std::string& Vessel, const std::string& Specie, int32_t Weight, int32_t ProductCode);
    // Slave mode: the buyer's credit goes to the hall.
    void QLX2Ovu1CreditLimit(const std::string& Sendernetworkid, const std::string& Clientnetworkid, int32_t ClockId,
                             const std::string& BuyerId, bool Locked, int32_t Limit);

    // ---- Engine callbacks (the engine's messages are taken only from the shown clock's
    // gateway) ----
    void EngineOmhoogDraaiBlockStatus(const std::string& SenderID, const std::string& Auction, int32_t BlockStatus,
                                      const std::string& KoperID);
    void EngineOmhoogDraaiStatus(const std::string& SenderID, const std::string& MsgIdentification,
                                 const std::string& Auction, const std::string& LotNumber, int32_t Price,
                                 int32_t PriceDecimals, int32_t Currency, int32_t Mode, int32_t Direction,
                                 const std::string& SalesType, int32_t MinPrice, int32_t StepSize, int32_t ClockSpeed,
                                 int32_t MinimumIndication, int32_t SalesTypeInterval, int32_t SnapProtection,
                                 int32_t SalesPriceInterval, const std::string& BuyerNo,
                                 const std::string& BuyerCluster);
    void EngineInternalKlokStap(engine::TOmhoogDraaiEngine& Sender);
    void EngineOmhoogdraaiWinnaar(const std::string& SenderID, const std::string& Auction, const std::string& LotNumber,
                                  const std::string& Clusterid, const std::string& Buyer, int32_t Prijs,
                                  int32_t Afnameaantal);
    void EngineKlokStart(const std::string& Auction, const std::string& LotNumber, int32_t StartPrijs);
    void EngineKlokStop(const std::string& Auction, const std::string& LotNumber, int32_t StopPrijs);
    void EngineOmhoogDraaiLot(const std::string& SenderID, const std::string& Auction, const std::string& LotNumber,
                              const std::string& LotData);
    void EngineOmhoogDraaiNextLots(const std::string& SenderID, const std::string& Auction,
                                   const std::string& NextLotData);
    void EngineDrukKnopStatus(engine::TDrukKnopState DrukKnopState, int32_t Prijs, int32_t ReleaseTime);
    void EngineOmhoogDraaiDrukkendeKopers(const std::string& SenderID, const std::string& Auction,
                                          int32_t AantalThuiskopers, int32_t AantalZaalkopers,
                                          const std::string& KoperLijst);
    void EngineBolIndicatie(engine::TBolIdentificatie Indicatie);
    void EngineBadDrukStatus(engine::TOmhoogDraaiEngine& Sender);
    void EngineOmhoogDraaiBuyerLineCheckAnswer(const std::string& ClusterID, const std::string& BuyerID,
                                               int32_t LastTime, int32_t aDelay, const std::string& TimeStampRequest,
                                               const std::string& TimeStampResponse);
    // The leave order (999 with "QUIT") is taken only from the shown clock's gateway.
    void EngineOmhoogDraaiGeneralMessage(const std::string& SenderID, const std::string& Auction,
                                         const std::string& Text, int32_t MsgType, int32_t MsgId);

    // ---- Keep-alive ----
    // A tick: WithSender counts a miss and sends a CheckAlive (the timers' ticks), without it
    // only the line is measured (StartKeepAlive).
    void tmrCheckAliveTimer(bool WithSender);
    void tmrTimeoutTimer();

    // One of the module's handlers is running (and may be waiting inside).
    bool InHandler() const { return guard_.Busy(); }
    // The network id from which the engine's message now being handled came; empty outside one.
    const std::string& EngineMessageSender() const { return engineSender_; }

    // The engine follows the gateway announced for Clock: its link opens in place of the one
    // before, and the lot is asked for. Nothing while the clock has no gateway address, or while
    // the engine follows that gateway on an open link already.
    void FollowClock(int32_t Clock);
    // A press still held is released and reported, to the gateway the engine reports to now:
    // before the program leaves a clock, so that the old clock does not keep it.
    void ReleaseHeldPress();

private:
    void BindComponentEvents();
    void BindClockEvents();
    // Whether an engine message from Sender may reach the engine: only the gateway it follows,
    // registered for a clock; anyone else's is dropped with an error-log line.
    bool FromEngineGateway(const std::string& Sender, const std::string& Trigger);
    // Whether a clock message came from the server or from the shown clock's gateway.
    bool FromClockSource(const std::string& Sender, const char* Trigger);
    // Whether an engine event names the shown clock's gateway as its sender.
    bool ForSelectedClock(const std::string& SenderID) const;
    // Wraps the engine's definitions so that its handlers know the frame's real sender.
    void TrackEngineSenders();
    template <class Event, class... Args>
    void Bind(Event& event, void (TdmKlok::*method)(Args...));

    // Whether a message came from the registered server, or from the gateway registered for
    // a clock; a message from anyone else is dropped with an error-log line naming it.
    bool FromServer(const std::string& Sender, const char* Trigger);
    bool FromGatewayOf(int32_t Clock, const std::string& Sender, const char* Trigger);
    void Refuse(const std::string& Sender, const char* Trigger);

    // Parts of the handlers.
    bool HandleUpdateOffer(int32_t CurrentVersion, int32_t WorkVersion, const std::string& UrlNewVersion);
    void LoginSucceeded(const std::string& MultiCastMask, const std::string& MultiCastPort,
                        const std::string& AdminMulticastgroup, const std::string& AstaPublicIP,
                        const std::string& AstaPrivateIP);
    void LoginRefused(int32_t LoginResult);
    void OpenGatewayLink(const std::string& Address, const std::string& ClusterId);
    void LeaveClock(int32_t Clock);
    void ClockLineQuality();
    void Warn(std::string_view Key);
    void LogOut();
    void End();

    TRegInst& settings_;
    TKlokIntervals intervals_;
    // The sender of the engine message being handled.
    std::string engineSender_;
    // A freeing of the sockets waits for the handler that asked for it to return.
    bool socketsToFree_ = false;
    // Every handler of the components runs inside it: freeing a socket waits while it is busy.
    platform::CallbackGuard guard_;
};

// Every handler runs inside the module's guard, so that freeing a socket can tell whether it
// would pull the socket from under its own event.
template <class Event, class... Args>
void TdmKlok::Bind(Event& event, void (TdmKlok::*method)(Args...))
{
    event = [this, method](Args... args) {
        const auto scope = guard_.Enter();
        (this->*method)(std::forward<Args>(args)...);
    };
}

// The program's module while it exists, else null.
extern TdmKlok* dmKlok;

} // namespace client
