// The handlers of the messages that every role, or the remote buyer, acts on by storing values
// and raising an event.

#include "EngineParts.h"
#include "UnOmhoogDraaiEngine.h"

namespace engine {

using zmt::TZMTMessagePartsCollection;

void TOmhoogDraaiEngine::ReceiveWinnaar(TZMTMessagePartsCollection& Parts)
{
    if (OnOmhoogdraaiWinnaar)
        OnOmhoogdraaiWinnaar(PartText(Parts, "SenderID"), PartText(Parts, "Auction"), PartText(Parts, "LotNumber"),
                             PartText(Parts, "Clusterid"), PartText(Parts, "Buyer"), PartInteger(Parts, "Prijs"),
                             PartInteger(Parts, "AfnameAantal"));
}

void TOmhoogDraaiEngine::ReceiveLot(TZMTMessagePartsCollection& Parts)
{
    const std::string sender = PartText(Parts, "SenderID", kShortText);
    const std::string auction = PartText(Parts, "Auction", kShortText);
    const std::string lotNumber = PartText(Parts, "LotNumber", kShortText);
    const std::string lotData = PartText(Parts, "LotData");
    params_.Auction = auction;
    params_.LotNumber = lotNumber;
    LotData = lotData;
    if (OnOmhoogDraaiLot) OnOmhoogDraaiLot(sender, auction, lotNumber, lotData);
}

void TOmhoogDraaiEngine::ReceiveTransactie(TZMTMessagePartsCollection& Parts)
{
    const std::string lotNumber = PartText(Parts, "LotNumber", kShortText);
    if (OnOmhoogDraaiTransactie)
        OnOmhoogDraaiTransactie(PartText(Parts, "SenderID"), params_.Auction, lotNumber, PartText(Parts, "TransData"));
}

void TOmhoogDraaiEngine::ReceiveClockStatus(TZMTMessagePartsCollection& Parts)
{
    if (OnOmhoogDraaiClockStatus)
        OnOmhoogDraaiClockStatus(PartText(Parts, "Auction", kShortText), PartBoolean(Parts, "Status"));
}

void TOmhoogDraaiEngine::ReceiveNextLots(TZMTMessagePartsCollection& Parts)
{
    const std::string sender = PartText(Parts, "SenderID", kShortText);
    params_.Auction = PartText(Parts, "Auction");
    NextLotData = PartText(Parts, "NextLotData");
    if (OnOmhoogDraaiNextLots) OnOmhoogDraaiNextLots(sender, params_.Auction, NextLotData);
}

void TOmhoogDraaiEngine::ReceiveBlockStatus(TZMTMessagePartsCollection& Parts)
{
    const int32_t blockMode = PartInteger(Parts, "BlockMode");
    blockedByAuction_ = blockMode == 1;
    blockedForLot_ = blockMode == 3;
    if (OnOmhoogDraaiBlockStatus)
        OnOmhoogDraaiBlockStatus(PartText(Parts, "SenderID"), PartText(Parts, "Auction"), blockMode,
                                 PartText(Parts, "KoperID"));
}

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
    SetFourchettesDesPrixData(PartText(Parts, "Fourchettes"));
    if (OnOmhoogDraaiFourchettes)
        OnOmhoogDraaiFourchettes(PartText(Parts, "SenderID"), PartText(Parts, "Auction"), FourchettesDesPrixData());
}

void TOmhoogDraaiEngine::ReceiveDrukkendeKopers(TZMTMessagePartsCollection& Parts)
{
    if (role_ == TEngineRole::erGateway || !OnOmhoogDraaiDrukkendeKopers) return;
    OnOmhoogDraaiDrukkendeKopers(PartText(Parts, "SenderID"), PartText(Parts, "Auction"),
                                 PartInteger(Parts, "AantalThuiskopers"), PartInteger(Parts, "AantalZaalkopers"),
                                 PartText(Parts, "KoperLijst"));
}

void TOmhoogDraaiEngine::ReceiveGeneralMessage(TZMTMessagePartsCollection& Parts)
{
    const std::string sender = PartText(Parts, "SenderID", kShortText);
    params_.Auction = PartText(Parts, "Auction", kShortText);
    generalText_ = PartText(Parts, "Text", kShortText);
    generalType_ = PartInteger(Parts, "MsgType");
    generalId_ = PartInteger(Parts, "MsgId");
    if (OnOmhoogDraaiGeneralMessage)
        OnOmhoogDraaiGeneralMessage(sender, params_.Auction, generalText_, generalType_, generalId_);
}

} // namespace engine
