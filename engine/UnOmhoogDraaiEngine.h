#pragma once
// The upward-auction clock engine: keeps a local copy of one auction clock in step with the
// central clock through its own message group, steps the price at the clock speed and reports
// the buyer's press state. It runs as the hall clock, the gateway engine or the remote buyer.

#include "engine/AuctionParameters.h"
#include "engine/BuyKeySource.h"
#include "engine/DelayCompensation.h"
#include "engine/DrukKnopState.h"
#include "engine/KoperInfo.h"
#include "engine/OmhoogDraaiGroup.h"
#include "engine/PriceBands.h"
#include "engine/cairntimer.h"
#include "platform/CallbackGuard.h"
#include "platform/ZMTTimer.h"
#include "protocols/ProtocolComponent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The engine's own failures: a missing message manager.
class EOmhoogDraaiEngine : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- Event types ----
using TOnOmhoogDraaiLot = std::function<void(const std::string& SenderID, const std::string& Auction,
                                             const std::string& LotNumber, const std::string& LotData)>;
using TOnOmhoogDraaiNextLots =
    std::function<void(const std::string& SenderID, const std::string& Auction, const std::string& NextLotData)>;
using TOnOmhoogDraaiFourchettesDesPrix =
    std::function<void(const std::string& SenderID, const std::string& Auction, const std::string& Fourchettes)>;
using TOnOmhoogDraaiBlockStatus = std::function<void(const std::string& SenderID, const std::string& Auction,
                                                     int32_t BlockStatus, const std::string& KoperID)>;
using TOnOmhoogDraaiClockStatus = std::function<void(const std::string& Auction, bool Status)>;
using TOnOmhoogDraaiTransactie = std::function<void(const std::string& SenderID, const std::string& Auction,
                                                    const std::string& LotNumber, const std::string& TransactieData)>;
using TOnOmhoogdraaiWinnaar =
    std::function<void(const std::string& SenderID, const std::string& Auction, const std::string& LotNumber,
                       const std::string& Clusterid, const std::string& Buyer, int32_t Prijs, int32_t Afnameaantal)>;
using TOnOmhoogdraaiDrukkendeKopers =
    std::function<void(const std::string& SenderID, const std::string& Auction, int32_t AantalThuiskopers,
                       int32_t AantalZaalkopers, const std::string& KoperLijst)>;
using TOnOmhoogDraaiGeneralMessage = std::function<void(const std::string& SenderID, const std::string& Auction,
                                                        const std::string& Text, int32_t MsgType, int32_t MsgId)>;
using TOnOmhoogDraaiRealTimeLogging = std::function<void(
    const std::string& SenderID, const std::string& Auction, const std::string& ClusterID, const std::string& MsgID,
    int32_t DrukStatus, int32_t ReleaseTime, bool InitieleKoop, const std::string& KoperID)>;
using TOnRealTimeLoggingStatus = std::function<void(const std::string& ClusterID, const std::string& IP, bool Status)>;
using TOnOmhoogDraaiBuyerLineCheckAnswer =
    std::function<void(const std::string& ClusterID, const std::string& BuyerID, int32_t LastTime, int32_t aDelay,
                       const std::string& TimeStampRequest, const std::string& TimeStampResponse)>;
using TOnOmhoogDraaiStatus = std::function<void(
    const std::string& SenderID, const std::string& MsgIdentification, const std::string& Auction,
    const std::string& LotNumber, int32_t Price, int32_t PriceDecimals, int32_t Currency, int32_t Mode,
    int32_t Direction, const std::string& SalesType, int32_t MinPrice, int32_t StepSize, int32_t ClockSpeed,
    int32_t MinimumIndication, int32_t SalesTypeInterval, int32_t SnapProtection, int32_t SalesPriceInterval,
    const std::string& BuyerNo, const std::string& BuyerCluster)>;
using TOnKlokMode = std::function<void(const std::string& Auction, TKlokStatus KlokMode)>;
using TOnSalesTypeChange = std::function<void(const std::string& Auction, const std::string& SalesType)>;
using TOnKlokSpeedChange = std::function<void(const std::string& Auction, int32_t ClockSpeed)>;
using TOnKlokStepSizeChange = std::function<void(const std::string& Auction, int32_t StepSize)>;
using TOnCurrencyChange = std::function<void(const std::string& Auction, int32_t Currency)>;
using TOnPriceChange = std::function<void(const std::string& Auction, int32_t Price, int32_t PriceDecimals)>;
using TOnKlokStart = std::function<void(const std::string& Auction, const std::string& LotNumber, int32_t StartPrijs)>;
using TOnKlokStop = std::function<void(const std::string& Auction, const std::string& LotNumber, int32_t StopPrijs)>;
using TOnLotChanged = std::function<void(const std::string& Auction, const std::string& LotNumber)>;
using TOnDirectionChange = std::function<void(const std::string& Auction, const std::string& LotNumber,
                                              TSpinDirection Direction, int32_t Prijs)>;
using TOnWinnaar =
    std::function<void(const std::string& Auction, const std::string& LotNumber, const std::string& ClusterID,
                       const std::string& Buyer, int32_t Prijs, int32_t Afnameaantal, int32_t ReleaseTijd)>;
using TOnWaitForPress =
    std::function<void(const std::string& Auction, const std::string& LotNumber, int32_t BolNr, int32_t Price)>;
using TOnBolIndicatie = std::function<void(TBolIdentificatie Indicatie)>;
using TOnDrukKnopStatus = std::function<void(TDrukKnopState DrukKnopState, int32_t Prijs, int32_t ReleaseTime)>;
using TOnOmhoogDraaiBevestiging =
    std::function<void(const std::string& SenderID, const std::string& Auction, const std::string& BuyerID,
                       int32_t ButtonPress, int32_t ReleaseTime, const std::string& MsgIdentification)>;
using TOnOmhoogDraaiBevestigingZaal =
    std::function<void(const std::string& SenderID, const std::string& Auction, int32_t Prijs, int32_t TotalBuyers,
                       int32_t ReleaseTime, const std::string& MsgIdentification)>;
using TOnOmhoogDraaiBuyerCount =
    std::function<void(const std::string& SenderID, const std::string& Auction, int32_t BuyerCount)>;
using TOnOmhoogDraaiBuyerLineCheck = std::function<void(const std::string& ClusterID, const std::string& BuyerID,
                                                        int32_t LastTime, const std::string& TimeStamp)>;
class TOmhoogDraaiEngine;
using TEngineNotifyEvent = std::function<void(TOmhoogDraaiEngine& Sender)>;

class TOmhoogDraaiEngine {
public:
    // Where the engine finds its message manager at the time of use: the caller's variable.
    using TManagerSource = std::function<protocols::TProtocolComponent*()>;

    // The step timer and the wait timers run on Clock; tests give one that they drive.
    explicit TOmhoogDraaiEngine(TTimerClock& Clock = SteadyTimerClock());
    // The buy key's filter goes first, so that no key reaches an engine being destroyed.
    ~TOmhoogDraaiEngine();
    TOmhoogDraaiEngine(const TOmhoogDraaiEngine&) = delete;
    TOmhoogDraaiEngine& operator=(const TOmhoogDraaiEngine&) = delete;

    // Fixes the role for the engine's life and defines the message group in the manager that
    // the caller's variable holds (a raw or owning pointer); the variable must outlive the engine.
    template <class Holder>
    void Init(Holder& MessageManager, TEngineRole Role, const std::string& Auction)
    {
        InitWith([&MessageManager]() -> protocols::TProtocolComponent* { return ManagerIn(MessageManager); }, Role,
                 Auction);
    }
    void InitWith(TManagerSource MessageManager, TEngineRole Role, const std::string& Auction);
    TEngineRole Role() const { return role_; }

    // ---- Published properties ----
    const std::string& Auction() const { return auction_; }
    // Also the buyer list's auction code.
    void SetAuction(const std::string& Value);
    // The network id of the gateway: where everything the remote buyer sends goes.
    std::string GatewayClusterID;
    // The own network id, reported in the catch-up message.
    std::string MyBuyerClusterID;
    std::string LotData;
    std::string NextLotData;
    // Debounce time in ms after a release; also the debounce timer's interval.
    int32_t DenderTijd() const { return denderTijd_; }
    void SetDenderTijd(int32_t Value);
    TDrukKnopState DrukStatus() const { return drukStatus_; }
    void SetDrukStatus(TDrukKnopState Value) { drukStatus_ = Value; }
    // The quantity of the current press: 1, or -1 for the whole lot.
    int32_t AfnameAantal() const { return afnameAantal_; }
    void SetAfnameAantal(int32_t Value) { afnameAantal_ = Value; }
    // The press key's virtual-key code (32, the space bar); 0 matches no key.
    uint16_t DrukToets() const { return drukToets_; }
    void SetDrukToets(uint16_t Value);
    // The price-band text, parsed into the bands on every write.
    const std::string& FourchettesDesPrixData() const { return bands_.Text(); }
    void SetFourchettesDesPrixData(const std::string& Value) { bands_.Parse(Value); }
    bool UseFourchetteDesPrix = true;
    // Largest accepted press delay in ms; also the buyer list's limit.
    int32_t BadQualityTime() const { return koperLijst_->BadQualityTime; }
    void SetBadQualityTime(int32_t Value) { koperLijst_->BadQualityTime = Value; }
    // Press reports are being refused; a change raises OnBadDrukStatus.
    bool BadDrukStatus() const { return badDrukStatus_; }
    void SetBadDrukStatus(bool Value);
    // The flags under which the buy key reaches the engine: every status opens the key again,
    // and the owner blocks it while the buyer may not buy on the clock.
    bool HookEnabled() const { return keyFlags_.HookEnabled; }
    void SetHookEnabled(bool Value) { keyFlags_.HookEnabled = Value; }
    bool BuyerBlocked() const { return keyFlags_.BuyerBlocked; }
    void SetBuyerBlocked(bool Value) { keyFlags_.BuyerBlocked = Value; }
    // Snap protection is still running.
    bool SnapActive = false;

    // ---- Properties of the hall clock and the gateway ----
    // The logged-in clock (gateway): writing it also sets KlokLoggedIn, to whether it names one.
    const std::string& ClockClusterId() const { return clockClusterId_; }
    void SetClockClusterId(const std::string& Value);
    bool KlokLoggedIn = false;
    // Stored only.
    bool SpeciesBlocked = false;
    // The number of hall buyers pressing (clock): a change is reported to the gateway at once.
    int32_t DrukStatusZaalKopers() const { return drukStatusZaalKopers_; }
    void SetDrukStatusZaalKopers(int32_t Value);
    // The buyer code of the active hall buyer (clock).
    std::string KoperIDZaal;
    // Send real-time records to LoggingCluster.
    bool LoggingMode = false;
    std::string LoggingCluster;
    // The buyer count (gateway): a write is told to the logged-in clock.
    int32_t OmhoogDraaiBuyerCount() const { return buyerCount_; }
    void SetOmhoogDraaiBuyerCount(int32_t Value);

    // ---- Public state ----
    const TAuctionParameters& AuctionParameters() const { return params_; }
    const TAuctionParameters& PreviousAuctionParameters() const { return previous_; }
    TKoperLijst& KoperLijst() { return *koperLijst_; }
    TDelayCompensation& Compensation() { return compensation_; }
    bool BlockedByAuction() const { return blockedByAuction_; }
    bool BlockedForLot() const { return blockedForLot_; }
    bool DownwardStartSeen() const { return downwardStartSeen_; }
    bool SuppressStepEvents() const { return suppressStepEvents_; }
    const std::string& KoperID() const { return koperID_; }
    int32_t AantalGedrukt() const { return aantalGedrukt_; }
    // The step size at a price: the first enabled band whose limit is not below it, else StepSize.
    int32_t GetStepSize(int32_t Price) const;
    // The last general message received.
    const std::string& GeneralMessageText() const { return generalText_; }
    // Gateway: Auction + "-" + buyer id of every buyer the auction blocked; clock: the list as
    // the gateway sent it.
    const std::vector<std::string>& BlockedBuyers() const { return blockedBuyers_; }
    // The pressing counts last worked out (gateway).
    int32_t HallPressing() const { return hallPressing_; }
    int32_t HomePressing() const { return homePressing_; }

    // ---- Operations of the owner ----
    // Forgets the clock offset and asks the gateway for the current lot.
    void RequestLot();
    void StopKlok(bool Flag);
    // The press report of the step that ends now, under its step key and price.
    void SendDrukStatus();
    // The buyer id, "#" and the buyer's extra data: sent as BuyerID.
    void SetKoperID(const std::string& Text) { koperID_ = Text; }
    // The number of hall keypads pressed, in place of the keyboard.
    void SetAantalGedrukt(int32_t Count);
    // The press handler: the buy key's new state.
    void DrukKnopChanged(uint16_t Key, TDrukKnopState State);
    // Clock: the lot's running status to the gateway; gateway: the status to the logged-in clock
    // and to every buyer of the list.
    void BroadcastStatus();
    // Clock: starts a lot. Its data goes to the gateway when it changed, then the lot's status,
    // running down from its price with no buyer; the gateway's status starts the local clock.
    // The result comes back as the gateway's status: OnKlokStop, and OnWinnaar with the buyer
    // (or "MINPRICE").
    void StartLot(const TAuctionParameters& Lot, const std::string& LotText);

    // ---- Published events, each raised only when set ----
    TOnOmhoogDraaiLot OnOmhoogDraaiLot;
    TOnOmhoogDraaiNextLots OnOmhoogDraaiNextLots;
    TOnOmhoogDraaiFourchettesDesPrix OnOmhoogDraaiFourchettes;
    TOnOmhoogDraaiBlockStatus OnOmhoogDraaiBlockStatus;
    TOnOmhoogDraaiClockStatus OnOmhoogDraaiClockStatus;
    TOnOmhoogDraaiTransactie OnOmhoogDraaiTransactie;
    TOnOmhoogdraaiWinnaar OnOmhoogdraaiWinnaar;
    TOnOmhoogdraaiDrukkendeKopers OnOmhoogDraaiDrukkendeKopers;
    TOnOmhoogDraaiGeneralMessage OnOmhoogDraaiGeneralMessage;
    TOnOmhoogDraaiRealTimeLogging OnOmhoogDraaiRealTimeLogging;
    TOnRealTimeLoggingStatus OnRealTimeLoggingStatus;
    TOnOmhoogDraaiBuyerLineCheckAnswer OnOmhoogDraaiBuyerLineCheckAnswer;
    TOnOmhoogDraaiStatus OnOmhoogDraaiStatus;
    TOnKlokMode OnKlokMode;
    TOnSalesTypeChange OnSalesTypeChange;
    TOnKlokSpeedChange OnKlokSpeedChange;
    TOnKlokStepSizeChange OnKlokStepSizeChange;
    TOnCurrencyChange OnCurrencyChange;
    TOnPriceChange OnPriceChange;
    // Before every upward step, with the coming price.
    TOnPriceChange OnBeforePriceChange;
    TOnKlokStart OnKlokStart;
    TOnKlokStop OnKlokStop;
    TOnLotChanged OnLotChanged;
    TOnDirectionChange OnDirectionChange;
    TOnWinnaar OnWinnaar;
    TOnWaitForPress OnWaitForPress;
    TOnBolIndicatie OnBolIndicatie;
    TOnDrukKnopStatus OnDrukKnopStatus;
    // A buyer's or the hall's press report taken into the buyer list.
    TOnOmhoogDraaiBevestiging OnOmhoogDraaiBevestiging;
    TOnOmhoogDraaiBevestigingZaal OnOmhoogDraaiBevestigingZaal;
    TOnOmhoogDraaiBuyerCount OnOmhoogDraaiBuyerCount;
    // A buyer's line check that the gateway answered.
    TOnOmhoogDraaiBuyerLineCheck OnOmhoogDraaiBuyerLineCheck;
    // Every local step, unless a press suppresses the step events.
    TEngineNotifyEvent OnInternalKlokStap;
    TEngineNotifyEvent OnBadDrukStatus;

    // ---- Message group ----
    // The Ontrigger of every definition of the group: acts only on a frame from a registered
    // peer of the own node, whatever the message's SenderID part says.
    void MessageTriggered(int32_t Aconnectionid, const std::string& SenderNetworkId, const std::string& ClientNetworkid,
                          zmt::TZMTMessagePartsCollection& Parts, const std::string& TriggerName,
                          const std::string& sourceAddress, int32_t SourcePort);
    // Ensures a send route of the group over that connection to DestinationType in the routing
    // of ApplicationType; an unknown connection id or type adds nothing.
    void AddSendRoute(int32_t ConnectionId, const std::string& ApplicationType, const std::string& DestinationType);
    // The step key of the current direction, lot number and price.
    std::string MakeMsgIdentification() const;
    // Throws "Message Manager not assigned!" while the engine holds no manager.
    void CheckMessageManager() const;

    // ---- Senders: the destination first, then the message's values after SenderID ----
    void SendStatus(const std::string& Destination, const std::string& MsgIdentification, const std::string& Auction,
                    const std::string& LotNumber, int32_t Price, int32_t PriceDecimals, int32_t Currency, int32_t Mode,
                    int32_t Direction, const std::string& SalesType, int32_t MinPrice, int32_t StepSize,
                    int32_t ClockSpeed, int32_t MinimumIndication, int32_t SalesTypeInterval, int32_t SnapProtection,
                    int32_t SalesPriceInterval, const std::string& BuyerNo, const std::string& BuyerCluster,
                    int32_t BuyerDisplayType, int32_t AfnameAantal, const std::string& TimeStamp);
    void SendBevestiging(const std::string& Destination, const std::string& Auction, const std::string& BuyerID,
                         int32_t ButtonPress, int32_t Prijs, int32_t ReleaseTime, const std::string& MsgIdentification,
                         bool InitieleKoop, int32_t TotalBuyers);
    void SendBevestigingZaal(const std::string& Destination, const std::string& Auction, int32_t Prijs,
                             int32_t TotalBuyers, int32_t ReleaseTime, const std::string& MsgIdentification,
                             const std::string& ActieveKoper);
    void SendWinnaar(const std::string& Destination, const std::string& Auction, const std::string& LotNumber,
                     const std::string& Clusterid, const std::string& Buyer, int32_t Prijs, int32_t AfnameAantal);
    void SendLot(const std::string& Destination, const std::string& Auction, const std::string& LotNumber,
                 const std::string& LotText);
    void SendTransactie(const std::string& Destination, const std::string& Auction, const std::string& LotNumber,
                        const std::string& TransData);
    void SendClockStatus(const std::string& Destination, const std::string& Auction, bool Status);
    void SendNextLots(const std::string& Destination, const std::string& Auction, const std::string& NextLotText);
    void SendBlockStatus(const std::string& Destination, const std::string& Auction, int32_t BlockMode,
                         const std::string& KoperID);
    void SendRealTimeLogging(const std::string& Destination, const std::string& Auction, const std::string& ClusterID,
                             const std::string& MsgID, int32_t DrukStatus, int32_t ReleaseTime, bool InitieleKoop,
                             const std::string& KoperID);
    void SendFourchettes(const std::string& Destination, const std::string& Auction, const std::string& Fourchettes);
    void SendDrukkendeKopers(const std::string& Destination, const std::string& Auction, int32_t AantalThuiskopers,
                             int32_t AantalZaalkopers, const std::string& KoperLijst);
    void SendGeneralMessage(const std::string& Destination, const std::string& Auction, const std::string& Text,
                            int32_t MsgType, int32_t MsgId);
    void SendBuyerCount(const std::string& Destination, const std::string& Auction, int32_t BuyerCount);
    // TimeStampRequest is the own millisecond clock now.
    void SendBuyerLineCheck(const std::string& Destination, const std::string& ClusterID, const std::string& BuyerID,
                            int32_t LastTime);
    // TimeStampResponse is the own millisecond clock now.
    void SendBuyerLineCheckAnswer(const std::string& Destination, const std::string& ClusterID,
                                  const std::string& BuyerID, int32_t LastTime, const std::string& TimeStampRequest);

private:
    using THandler = void (TOmhoogDraaiEngine::*)(zmt::TZMTMessagePartsCollection& Parts);
    static const THandler kHandlers[17];

    template <class Pointer>
    static protocols::TProtocolComponent* ManagerIn(const Pointer& Held)
    {
        if constexpr (requires { Held.get(); })
            return Held.get();
        else
            return Held;
    }
    protocols::TProtocolComponent* Manager() const { return managerSource_ ? managerSource_() : nullptr; }
    void DefineMessages();

    // The send pattern of every sender: the own node's routes for the group, and a copy along
    // each one whose destination type has Destination registered.
    void SendAlongGroupRoutes(std::string_view Trigger, const std::string& Destination,
                              const std::function<void(zmt::TZMTMessagesCollectionItem&)>& SetParts);
    template <class... Values>
    void SendGroupMessage(std::string_view Trigger, const std::string& Destination, const Values&... values);
    // Raises an event when set; false when the handler freed the engine.
    template <class Event, class... Args>
    bool Raise(const Event& event, Args&&... args)
    {
        if (!event) return true;
        // A copy: the handler may replace the event, or free the engine, while it runs.
        const auto scope = guard_.Enter();
        const Event handler = event;
        handler(std::forward<Args>(args)...);
        return scope.Alive();
    }

    // ---- Clock following and stepping ----
    bool RaiseStatusChanges();
    void StartKlok(int64_t TimeStamp);
    // The timer's tick and the catch-up steps.
    void KlokStap();
    // Steps the price; false (and the clock stopped, with an error line) on an overflow.
    bool MovePrice(int64_t Step);
    void StopOnOverflow();
    bool FirePriceChange() { return Raise(OnPriceChange, params_.Auction, params_.Price, params_.PriceDecimals); }
    bool FireBolIndicatie() { return Raise(OnBolIndicatie, params_.MinimumIndication); }
    void RaiseOmhoogDraaiStatus(zmt::TZMTMessagePartsCollection& Parts);
    // The smallest step the lot's price can move by: the bound of a catch-up.
    int32_t SmallestStep() const;
    void ErrorLine(const std::string& Text, const std::string& Procedure);

    // ---- Presses ----
    void DenderTimerElapsed();
    // Milliseconds since the current local step began, as a report carries them.
    int32_t MsSinceStep() const;
    void SendPress(int32_t ButtonPress, const std::string& BuyerID, int32_t ReleaseTime, bool InitieleKoop,
                   int32_t TotalBuyers);

    void ReadAuctionParameters(zmt::TZMTMessagePartsCollection& Parts);

    // ---- The gateway's lot: its phases and decisions ----
    // False when the status is refused: it raises no status event.
    bool GatewayStatus();
    bool RefuseClockStart();
    void GatewayClockStart();
    // The gateway's part of a local step, after the new step key.
    void GatewayStep();
    void MinPriceWaitEnded();
    // The step events and the checks of a gateway step that goes on.
    void FinishGatewayStep();
    void EnterWaitForPress();
    void WaitForPressTimer();
    void StartUpwardRun();
    void OnFirstPress(TkoperInfo& Koper);
    void OnStepDecided(int Index, int32_t Prijs);
    void DecideAtStep(int Index);
    void UpwardCheck();
    void DownwardCheck();
    void DetermineWinner();
    void ReportPressingCounts(int Step, int Total);
    // Back from From to the latest complete step with pressers; -1 when the walk meets a step
    // that is gone or comes round to From.
    int LatestDecidedStep(int From);
    // The lot's buyer from a winner choice: cluster, buyer number and quantity.
    void TakeBuyer(const TKoperStapStatus& Result);
    // The lot goes to the winner at its price: the stop (or, when stopped already, the status)
    // goes out with the buyer, and the list starts afresh.
    void SellTo(const TKoperStapStatus& Result, bool Stop);
    // The lot is decided or gone: no further decision is taken for it.
    void CloseLot();
    void OnBadPress(const std::string& KoperID, bool Value);
    void RealTimeRecord(const std::string& ClusterID, const std::string& MsgID, int32_t DrukStatus, int32_t ReleaseTime,
                        bool InitieleKoop, const std::string& KoperID);
    // Calls Send once per buyer of the list but the hall, in list order; false when a send freed
    // the engine.
    bool ToEveryBuyer(const std::function<void(const std::string& KoperID)>& Send);
    // The gateway takes the clock's status and the hall's reports from its logged-in clock
    // alone; anything else is dropped with an error line. The peer the frame came from decides,
    // not the SenderID part its sender wrote.
    bool FromLoggedInClock(const std::string& Trigger);
    bool TakesPressReports() const;
    // The gateway relays to every buyer, and keeps blocks, only from the clock and the auction:
    // from a buyer of its list it takes a buyer's own messages alone (press reports, the lot
    // request, the line check, the catch-up report and the buyer's flag), and those from any peer
    // only in the peer's own name. Sender is the peer the frame came from.
    bool BuyerMaySend(const std::string& Trigger, const std::string& Sender,
                      const zmt::TZMTMessagePartsCollection& Parts);
    bool SpeaksForItself(const std::string& Trigger, const std::string& Sender,
                         const zmt::TZMTMessagePartsCollection& Parts);
    // Whether a reported step key names a step of the current lot.
    void AnswerLotRequest(const std::string& Requester);

    // ---- The hall clock ----
    // A running status from the gateway: the local clock steps from its price.
    void StartHallClock();
    bool AnswersRequestForRunningLot(zmt::TZMTMessagePartsCollection& Parts) const;
    // The hall's per-step press report.
    void SendHallReport();

    // ---- Relays of the gateway and the hall clock ----
    void RelayLot(zmt::TZMTMessagePartsCollection& Parts);
    void RelayBlockStatus(zmt::TZMTMessagePartsCollection& Parts);
    void RelayGeneralMessage(zmt::TZMTMessagePartsCollection& Parts);
    void RelayWinnaar(zmt::TZMTMessagePartsCollection& Parts);

    // ---- Handlers, in dispatch order ----
    void ReceiveBevestiging(zmt::TZMTMessagePartsCollection& Parts);
    void ReceiveBevestigingZaal(zmt::TZMTMessagePartsCollection& Parts);
    void ReceiveStatus(zmt::TZMTMessagePartsCollection& Parts);
    void ReceiveWinnaar(zmt::TZMTMessagePartsCollection& Parts);
    void ReceiveLot(zmt::TZMTMessagePartsCollection& Parts);
    void ReceiveTransactie(zmt::TZMTMessagePartsCollection& Parts);
    void ReceiveClockStatus(zmt::TZMTMessagePartsCollection& Parts);
    void ReceiveNextLots(zmt::TZMTMessagePartsCollection& Parts);
    void ReceiveBlockStatus(zmt::TZMTMessagePartsCollection& Parts);
    void ReceiveRealTimeLogging(zmt::TZMTMessagePartsCollection& Parts);
    void ReceiveRealTimeStatus(zmt::TZMTMessagePartsCollection& Parts);
    void ReceiveFourchettes(zmt::TZMTMessagePartsCollection& Parts);
    void ReceiveDrukkendeKopers(zmt::TZMTMessagePartsCollection& Parts);
    void ReceiveGeneralMessage(zmt::TZMTMessagePartsCollection& Parts);
    void ReceiveBuyerCount(zmt::TZMTMessagePartsCollection& Parts);
    void ReceiveBuyerLineCheck(zmt::TZMTMessagePartsCollection& Parts);
    void ReceiveBuyerLineCheckAnswer(zmt::TZMTMessagePartsCollection& Parts);

    TEngineRole role_ = TEngineRole::erRemoteBuyer;
    TManagerSource managerSource_;
    std::string auction_;
    TAuctionParameters params_;
    TAuctionParameters previous_;
    std::unique_ptr<TKoperLijst> koperLijst_ = std::make_unique<TKoperLijst>();
    TDelayCompensation compensation_;
    TCairnTimer stepTimer_;
    platform::ZMTTimer denderTimer_;
    // The gateway's wait for a press, one ball per tick.
    TCairnTimer waitTimer_;
    // The gateway's wait for late reports at the minimum price: one tick, then it is stopped.
    TCairnTimer minPriceWait_;
    TPriceBands bands_;
    TBuyKeyFlags keyFlags_;
    // The buy key of the remote buyer, where the program has a key source.
    std::unique_ptr<TBuyKeySource> keyFilter_;
    int32_t denderTijd_ = 50;
    TDrukKnopState drukStatus_ = dsReleased;
    int32_t afnameAantal_ = 0;
    uint16_t drukToets_ = 0;
    bool badDrukStatus_ = false;
    std::string koperID_;
    int32_t aantalGedrukt_ = 0;
    int32_t previousAantalGedrukt_ = 0;
    // Milliseconds on the monotonic clock when the current local step began.
    int64_t lastStepTick_ = 0;
    // When the status being handled came, on the step timer's clock.
    TTimerClock::TimePoint statusReceived_{};
    // The gateway whose running status the local clock follows.
    std::string runningFrom_;
    bool blockedByAuction_ = false;
    bool blockedForLot_ = false;
    bool suppressStepEvents_ = false;
    bool downwardStartSeen_ = false;
    std::string generalText_;
    int32_t generalType_ = 0;
    int32_t generalId_ = 0;

    // The hall clock and the gateway
    std::string clockClusterId_;
    // The registered peer whose frame the handler running now was triggered by.
    std::string frameSender_;
    int32_t buyerCount_ = 0;
    std::vector<std::string> blockedBuyers_;
    // The step key when the current wait phase began, and whether a press opened it.
    std::string savedStepKey_;
    bool waitByPress_ = false;
    int32_t hallPressing_ = 0;
    int32_t homePressing_ = 0;
    int32_t sentHallPressing_ = 0;
    int32_t sentHomePressing_ = 0;
    bool pressingSent_ = false;
    // A lot runs at the gateway that is not decided yet.
    bool lotOpen_ = false;
    int32_t drukStatusZaalKopers_ = 0;
    int32_t hallReleaseTime_ = 0;
    std::string lastLotDataSent_;
    // Last, so that it reports the engine gone before any part of it goes.
    platform::CallbackGuard guard_;
};

} // namespace engine
