#pragma once
// The upward-auction clock engine: keeps a local copy of one auction clock in step with the
// central clock through its own message group, steps the price at the clock speed and reports
// the buyer's press state. It runs as the hall clock, the gateway engine or the remote buyer.

#include "AuctionParameters.h"
#include "DrukKnopState.h"
#include "KoperInfo.h"
#include "OmhoogDraaiGroup.h"
#include "platform/CallbackGuard.h"
#include "protocols/ProtocolComponent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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
using TOnOmhoogDraaiRealTimeLogging =
    std::function<void(const std::string& SenderID, const std::string& Auction, const std::string& ClusterID,
                       const std::string& MsgID, int32_t DrukStatus, int32_t ReleaseTime, bool InitieleKoop,
                       const std::string& KoperID)>;
using TOnRealTimeLoggingStatus =
    std::function<void(const std::string& ClusterID, const std::string& IP, bool Status)>;
using TOnOmhoogDraaiBuyerLineCheckAnswer =
    std::function<void(const std::string& ClusterID, const std::string& BuyerID, int32_t LastTime, int32_t aDelay,
                       const std::string& TimeStampRequest, const std::string& TimeStampResponse)>;

class TOmhoogDraaiEngine {
public:
    // Where the engine finds its message manager at the time of use: the caller's variable.
    using TManagerSource = std::function<protocols::TProtocolComponent*()>;

    TOmhoogDraaiEngine();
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
    void SetAuction(const std::string& Value);
    std::string GatewayClusterID;
    std::string MyBuyerClusterID;
    std::string LotData;
    std::string NextLotData;

    // ---- Public state ----
    const TAuctionParameters& AuctionParameters() const { return params_; }
    const TAuctionParameters& PreviousAuctionParameters() const { return previous_; }
    TKoperLijst& KoperLijst() { return koperLijst_; }
    bool BlockedByAuction() const { return blockedByAuction_; }
    bool BlockedForLot() const { return blockedForLot_; }
    // The last general message received.
    const std::string& GeneralMessageText() const { return generalText_; }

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

    // ---- Message group ----
    // The Ontrigger of every definition of the group: acts only on a frame from a registered
    // peer of the own node, whatever the message's SenderID part says.
    void MessageTriggered(int32_t Aconnectionid, const std::string& SenderNetworkId,
                          const std::string& ClientNetworkid, zmt::TZMTMessagePartsCollection& Parts,
                          const std::string& TriggerName, const std::string& sourceAddress, int32_t SourcePort);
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
    int64_t OwnClockMs() const;

    void ReadAuctionParameters(zmt::TZMTMessagePartsCollection& Parts);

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
    TKoperLijst koperLijst_;
    bool blockedByAuction_ = false;
    bool blockedForLot_ = false;
    std::string fourchettesDesPrixData_;
    std::string generalText_;
    int32_t generalType_ = 0;
    int32_t generalId_ = 0;
    // The definitions in the manager call through this: it is cleared when the engine goes.
    std::shared_ptr<TOmhoogDraaiEngine*> self_ = std::make_shared<TOmhoogDraaiEngine*>(this);
    platform::CallbackGuard guard_;
};

} // namespace engine
