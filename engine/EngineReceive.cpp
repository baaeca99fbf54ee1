// The handlers of the messages that every role, or the remote buyer, acts on by storing values
// and raising an event; the gateway and the hall clock relay some of them (their relays are in
// EngineRelays.cpp).

#include "engine/EngineParts.h"
#include "engine/UnOmhoogDraaiEngine.h"

namespace engine {

using zmt::TZMTMessagePartsCollection;

void TOmhoogDraaiEngine::ReceiveWinnaar(TZMTMessagePartsCollection& Parts)
{
    if (role_ == TEngineRole::erGateway) {
        const auto scope = guard_.Enter();
        RelayWinnaar(Parts);
        if (!scope.Alive()) return;
    }
    if (OnOmhoogdraaiWinnaar)
        OnOmhoogdraaiWinnaar(PartText(Parts, "SenderID"), PartText(Parts, "Auction"), PartText(Parts, "LotNumber"),
                             PartText(Parts, "Clusterid"), PartText(Parts, "Buyer"), PartInteger(Parts, "Prijs"),
                             PartInteger(Parts, "AfnameAantal"));
}

// Only the clock and the buyer store the lot here; on the gateway RelayLot must first tell a new
// lot from a lot request.
void TOmhoogDraaiEngine::ReceiveLot(TZMTMessagePartsCollection& Parts)
{
    if (role_ == TEngineRole::erGateway) return RelayLot(Parts);
    const std::string sender = PartText(Parts, "SenderID", kShortText);
    const std::string auction = PartText(Parts, "Auction", kShortText);
    const std::string lotNumber = PartText(Parts, "LotNumber", kShortText);
    // The ids above are cut to 255 characters, but the lot data is kept at full length.
    const std::string lotData = PartText(Parts, "LotData");
    // The members are updated before the event, so a handler that reads the engine already sees
    // the new lot. The event gets the local copies, which stay intact if the handler changes those
    // members.
    params_.Auction = auction;
    params_.LotNumber = lotNumber;
    LotData = lotData;
    if (OnOmhoogDraaiLot) OnOmhoogDraaiLot(sender, auction, lotNumber, lotData);
}

// The data moves one stage per role: the clock hands it to the gateway, the gateway to its buyers,
// and the buyer raises the event. Clock and gateway return before that event.
void TOmhoogDraaiEngine::ReceiveTransactie(TZMTMessagePartsCollection& Parts)
{
    const std::string lotNumber = PartText(Parts, "LotNumber", kShortText);
    const std::string auction = PartText(Parts, "Auction");
    const std::string transData = PartText(Parts, "TransData");
    if (role_ == TEngineRole::erClock) return SendTransactie(GatewayClusterID, auction, lotNumber, transData);
    if (role_ == TEngineRole::erGateway) {
        ToEveryBuyer([&](const std::string& Buyer) { SendTransactie(Buyer, auction, lotNumber, transData); });
        return;
    }
    if (OnOmhoogDraaiTransactie)
        OnOmhoogDraaiTransactie(PartText(Parts, "SenderID"), params_.Auction, lotNumber, transData);
}

void TOmhoogDraaiEngine::ReceiveClockStatus(TZMTMessagePartsCollection& Parts)
{
    const std::string auction = PartText(Parts, "Auction");
    const bool status = PartBoolean(Parts, "Status");
    // A clock that closes forgets its lot, so that the same lot data goes out again next time.
    if (role_ != TEngineRole::erRemoteBuyer && !status) lastLotDataSent_.clear();
    if (role_ == TEngineRole::erClock) return SendClockStatus(GatewayClusterID, auction, status);
    if (role_ == TEngineRole::erGateway) {
        // The texts are cleared before the relay, so a lot request that arrives after closing is
        // answered with empty lot data and not with the last lot.
        if (!status) {
            LotData.clear();
            NextLotData.clear();
        }
        ToEveryBuyer([&](const std::string& Buyer) { SendClockStatus(Buyer, auction, status); });
        return;
    }
    if (OnOmhoogDraaiClockStatus)
        OnOmhoogDraaiClockStatus(PartText(Parts, "Auction", kShortText), PartBoolean(Parts, "Status"));
}

void TOmhoogDraaiEngine::ReceiveNextLots(TZMTMessagePartsCollection& Parts)
{
    const std::string sender = PartText(Parts, "SenderID", kShortText);
    // Auction and next lots are stored in every role. The gateway needs them later, when it
    // answers a lot request.
    params_.Auction = PartText(Parts, "Auction");
    NextLotData = PartText(Parts, "NextLotData");
    if (role_ == TEngineRole::erGateway) {
        ToEveryBuyer([&](const std::string& Buyer) { SendNextLots(Buyer, params_.Auction, NextLotData); });
        return;
    }
    if (OnOmhoogDraaiNextLots) OnOmhoogDraaiNextLots(sender, params_.Auction, NextLotData);
}

// Gateway and clock keep lists of blocked buyers, whereas the buyer keeps two flags about itself.
void TOmhoogDraaiEngine::ReceiveBlockStatus(TZMTMessagePartsCollection& Parts)
{
    if (role_ != TEngineRole::erRemoteBuyer) return RelayBlockStatus(Parts);
    const int32_t blockMode = PartInteger(Parts, "BlockMode");
    // Both flags are set from each message, so a new mode replaces the old one: 1 followed by 3
    // leaves only the lot block, and 0 lifts both. While blockedForLot_ is set, SendDrukStatus
    // reports the key as released.
    blockedByAuction_ = blockMode == 1;
    blockedForLot_ = blockMode == 3;
    if (OnOmhoogDraaiBlockStatus)
        OnOmhoogDraaiBlockStatus(PartText(Parts, "SenderID"), PartText(Parts, "Auction"), blockMode,
                                 PartText(Parts, "KoperID"));
}

// Nothing is stored and no role is tested: whoever has set the event gets the values as received.
void TOmhoogDraaiEngine::ReceiveRealTimeLogging(TZMTMessagePartsCollection& Parts)
{
    if (OnOmhoogDraaiRealTimeLogging)
        OnOmhoogDraaiRealTimeLogging(PartText(Parts, "SenderID"), PartText(Parts, "Auction"),
                                     PartText(Parts, "ClusterID"), PartText(Parts, "MsgID"),
                                     PartInteger(Parts, "DrukStatus"), PartInteger(Parts, "ReleaseTime"),
                                     PartBoolean(Parts, "InitieleKoop"), PartText(Parts, "KoperID"));
}

void TOmhoogDraaiEngine::ReceiveRealTimeStatus(TZMTMessagePartsCollection& Parts)
{
    if (OnRealTimeLoggingStatus)
        OnRealTimeLoggingStatus(PartText(Parts, "ClusterID"), PartText(Parts, "IP"), PartBoolean(Parts, "Status"));
}

void TOmhoogDraaiEngine::ReceiveFourchettes(TZMTMessagePartsCollection& Parts)
{
    const std::string fourchettes = PartText(Parts, "Fourchettes");
    const std::string auction = PartText(Parts, "Auction");
    // The setter runs before the event because the event passes on what FourchettesDesPrixData
    // returns, while the relay below sends the text as it was received.
    SetFourchettesDesPrixData(fourchettes);
    // A false result ends the handler before role_ is read; the relay therefore comes after the
    // event and depends on its outcome.
    if (!Raise(OnOmhoogDraaiFourchettes, PartText(Parts, "SenderID"), auction, FourchettesDesPrixData())) return;
    if (role_ == TEngineRole::erGateway)
        ToEveryBuyer([&](const std::string& Buyer) { SendFourchettes(Buyer, auction, fourchettes); });
}

void TOmhoogDraaiEngine::ReceiveDrukkendeKopers(TZMTMessagePartsCollection& Parts)
{
    // The gateway ignores these counts, even when the event is set.
    if (role_ == TEngineRole::erGateway || !OnOmhoogDraaiDrukkendeKopers) return;
    OnOmhoogDraaiDrukkendeKopers(PartText(Parts, "SenderID"), PartText(Parts, "Auction"),
                                 PartInteger(Parts, "AantalThuiskopers"), PartInteger(Parts, "AantalZaalkopers"),
                                 PartText(Parts, "KoperLijst"));
}

void TOmhoogDraaiEngine::ReceiveGeneralMessage(TZMTMessagePartsCollection& Parts)
{
    const std::string sender = PartText(Parts, "SenderID", kShortText);
    // These members must be filled before the relay: RelayGeneralMessage decides on generalId_ and
    // sends the stored text, type and id, reading no more than the sender from the parts.
    params_.Auction = PartText(Parts, "Auction", kShortText);
    generalText_ = PartText(Parts, "Text", kShortText);
    generalType_ = PartInteger(Parts, "MsgType");
    generalId_ = PartInteger(Parts, "MsgId");
    if (role_ == TEngineRole::erGateway) return RelayGeneralMessage(Parts);
    if (OnOmhoogDraaiGeneralMessage)
        OnOmhoogDraaiGeneralMessage(sender, params_.Auction, generalText_, generalType_, generalId_);
}

} // namespace engine
