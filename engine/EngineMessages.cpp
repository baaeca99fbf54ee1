// The engine's message group: its definition in the manager, the dispatch of received messages,
// the send route and the one send pattern of every sender.

#include "engine/UnOmhoogDraaiEngine.h"

#include "messaging/ZMTUtil.h"
#include "protocols/TypedMessages.h"

#include <array>
#include <exception>
#include <tuple>
#include <utility>

namespace engine {

using namespace zmt;

namespace {

// AddSendRoute files routes under this text and the send walk looks them up by it, so both must go
// on using the same constant or the walk finds no route and sends nothing.
const std::string kGroup(OmhoogDraaiGroupName);

// The parts a sender's values fill, in order: all but SenderID (the own id) and but a name that
// an earlier part already carries (by name only the first is reached).
template <std::size_t N>
std::array<std::string_view, N> ValueParts(const TGroupDefinition& Definition)
{
    // Slots that find no part stay empty views. The filled ones point into the definition's own
    // names, so the definition has to outlive the returned array.
    std::array<std::string_view, N> names{};
    std::size_t filled = 0;
    // Parts beyond the N values are left out. With parts SenderID, Auction, auction, Text and N =
    // 2 the result is Auction, Text: the first is skipped by name, the third because it repeats
    // the second when case is ignored.
    for (std::size_t p = 0; p < Definition.Parts.size() && filled < N; ++p) {
        const std::string_view name = Definition.Parts[p].Name;
        // The send walk writes SenderID itself, so a value given to it here would shift all later
        // values by one part.
        bool repeated = SameText(name, "SenderID");
        for (std::size_t q = 0; q < p && !repeated; ++q) repeated = SameText(Definition.Parts[q].Name, name);
        if (!repeated) names[filled++] = name;
    }
    return names;
}

} // namespace

const TOmhoogDraaiEngine::THandler TOmhoogDraaiEngine::kHandlers[17] = {
    &TOmhoogDraaiEngine::ReceiveBevestiging,
    &TOmhoogDraaiEngine::ReceiveBevestigingZaal,
    &TOmhoogDraaiEngine::ReceiveStatus,
    &TOmhoogDraaiEngine::ReceiveWinnaar,
    &TOmhoogDraaiEngine::ReceiveLot,
    &TOmhoogDraaiEngine::ReceiveTransactie,
    &TOmhoogDraaiEngine::ReceiveClockStatus,
    &TOmhoogDraaiEngine::ReceiveNextLots,
    &TOmhoogDraaiEngine::ReceiveBlockStatus,
    &TOmhoogDraaiEngine::ReceiveRealTimeLogging,
    &TOmhoogDraaiEngine::ReceiveRealTimeStatus,
    &TOmhoogDraaiEngine::ReceiveFourchettes,
    &TOmhoogDraaiEngine::ReceiveDrukkendeKopers,
    &TOmhoogDraaiEngine::ReceiveGeneralMessage,
    &TOmhoogDraaiEngine::ReceiveBuyerCount,
    &TOmhoogDraaiEngine::ReceiveBuyerLineCheck,
    &TOmhoogDraaiEngine::ReceiveBuyerLineCheckAnswer,
};

// Defining messages, adding a route and starting a send all fail loudly without a manager. A
// manager that disappears during a send is treated differently: the walk then just ends.
void TOmhoogDraaiEngine::CheckMessageManager() const
{
    if (!Manager()) throw EOmhoogDraaiEngine("Message Manager not assigned!");
}

void TOmhoogDraaiEngine::DefineMessages()
{
    CheckMessageManager();
    // The manager keeps the definitions after the engine is gone: they come in through the guard.
    DefineOmhoogDraaiGroup(*Manager(),
                           [this, entry = guard_.KeepEntry()](
                               int32_t Aconnectionid, const std::string& SenderNetworkId,
                               const std::string& ClientNetworkid, TZMTMessagePartsCollection& Parts,
                               const std::string& TriggerName, const std::string& sourceAddress, int32_t SourcePort) {
                               const auto scope = entry.Enter();
                               if (scope.Alive())
                                   MessageTriggered(Aconnectionid, SenderNetworkId, ClientNetworkid, Parts, TriggerName,
                                                    sourceAddress, SourcePort);
                           });
}

void TOmhoogDraaiEngine::MessageTriggered(int32_t, const std::string& SenderNetworkId,
                                          const std::string& ClientNetworkid, TZMTMessagePartsCollection& Parts,
                                          const std::string& TriggerName, const std::string& sourceAddress, int32_t)
{
    const int index = TriggerIndex(TriggerName);
    protocols::TProtocolComponent* manager = Manager();
    if (index == 0 || !manager) return;
    // The frame's sender, found by the manager, decides; the SenderID part is the peer's own claim.
    if (!manager->IsRegisteredPeer(ClientNetworkid, SenderNetworkId)) {
        manager->ReportError("Message " + TriggerName + " from " + sourceAddress + " (sender \"" +
                                 PrintableText(SenderNetworkId) + "\") is not from a registered peer and is dropped",
                             "TOmhoogDraaiEngine.MessageTriggered");
        return;
    }
    const auto scope = guard_.Enter();
    // A handler may let the next frame's handler run inside it: each sees its own frame's sender.
    const std::string outer = std::exchange(frameSender_, SenderNetworkId);
    try {
        if (BuyerMaySend(TriggerName, SenderNetworkId, Parts)) (this->*kHandlers[index - 1])(Parts);
    } catch (const std::exception&) {
    }
    if (scope.Alive()) frameSender_ = outer;
}

// Adding the same route again changes nothing, so callers may repeat the call. Routes keep the
// order in which they were added, and the send walk depends on that order when a connection is
// missing.
void TOmhoogDraaiEngine::AddSendRoute(int32_t ConnectionId, const std::string& ApplicationType,
                                      const std::string& DestinationType)
{
    CheckMessageManager();
    TZMTMessageManager& manager = *Manager();
    const TZMTConnectionInfo* connection = manager.Connections().ConnectionById(ConnectionId);
    TZMTapptypeInfo* type = manager.ApplicationTypes().AppTypeByName(ApplicationType);
    // An unknown connection or application type adds nothing and raises no error; both must exist
    // before the call for the route to be made.
    if (!connection || !type) return;
    TZMTMessageRoutingInfo* routing = type->MessageRouting.RoutingByGroup(kGroup);
    if (!routing) {
        routing = type->MessageRouting.Add();
        routing->MessageGroup = kGroup;
    }
    // The walk sends once for each matching route, so a double entry would deliver every message
    // to that destination twice.
    for (const auto& route : routing->SendRoutes)
        if (route->ConnectionName == connection->Name && route->ApplicationType == DestinationType) return;
    TZMTSEndRouteInfo* route = routing->SendRoutes.Add();
    // The route keeps the connection's name and not its id; the walk turns the name into an id at
    // each send.
    route->ConnectionName = connection->Name;
    route->ApplicationType = DestinationType;
}

std::string TOmhoogDraaiEngine::MakeMsgIdentification() const
{
    // The engine:: prefix is needed: inside the class the plain name finds this member, which
    // takes no arguments. Direction, lot number and price go into the key, so it has to be made
    // anew when one of them changes.
    return engine::MakeMsgIdentification(params_.Direction, params_.LotNumber, params_.Price);
}

// Unlike the protocol components' walk, a route whose connection is missing still sends, over
// the connection of the route before it (-1 before the first). Send may let events run that free
// the manager's entries or the engine: the chain is looked up again for every route.
void TOmhoogDraaiEngine::SendAlongGroupRoutes(std::string_view Trigger, const std::string& Destination,
                                              const std::function<void(TZMTMessagesCollectionItem&)>& SetParts)
{
    CheckMessageManager();
    const auto scope = guard_.Enter();
    const std::string own = Manager()->MasterNetworkId;
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): a copy, as events may free the text
    const std::string destination = Destination;
    const std::string trigger(Trigger);
    int32_t connectionId = -1;
    TZMTMessageStruc message;
    for (int r = 0;; ++r) {
        TZMTMessageManager* manager = Manager();
        const TZMTNetworkInfo* node = manager ? manager->NetworkInfo().NetworkInfoById(own) : nullptr;
        const TZMTapptypeInfo* type = node ? manager->ApplicationTypes().AppTypeByName(node->Applicationtype) : nullptr;
        const TZMTMessageRoutingInfo* routing = type ? type->MessageRouting.RoutingByGroup(kGroup) : nullptr;
        const TZMTSEndRouteInfo* route = routing ? routing->SendRoutes.GetItem(r) : nullptr;
        if (!route) return;
        if (const TZMTConnectionInfo* connection = manager->Connections().ConnectionByName(route->ConnectionName))
            connectionId = connection->ConnectionID();
        if (!node->ApplicationData.ApplicationDataByIdAndType(destination, route->ApplicationType)) continue;
        TZMTMessageGroupInfo* group = manager->MessageGroupByName(kGroup);
        TZMTMessagesCollectionItem* item = group ? group->MessageByTrigger(trigger) : nullptr;
        if (!item) return;
        if (TZMTMessagePartsCollectionitem* sender = item->PartByName("SenderID")) sender->SetAsString(own);
        SetParts(*item);
        group->FillMessage(trigger, message);
        message.ClientNetworkId = destination;
        manager->Send(connectionId, own, message);
        if (!scope.Alive()) return;
    }
}

template <class... Values>
void TOmhoogDraaiEngine::SendGroupMessage(std::string_view Trigger, const std::string& Destination,
                                          const Values&... values)
{
    const auto names = ValueParts<sizeof...(Values)>(*DefinitionOf(Trigger));
    // Copies: the walk lets events run, and the texts the values came from may change meanwhile.
    const std::tuple<Values...> held(values...);
    SendAlongGroupRoutes(Trigger, Destination, [&](TZMTMessagesCollectionItem& Item) {
        [&]<std::size_t... Index>(std::index_sequence<Index...>)
        {
            (protocols::detail::WritePart(Item.PartByName(names[Index]), std::get<Index>(held)), ...);
        }
        (std::index_sequence_for<Values...>{});
    });
}

// ---- The senders ----

void TOmhoogDraaiEngine::SendStatus(const std::string& Destination, const std::string& MsgIdentification,
                                    const std::string& Auction, const std::string& LotNumber, int32_t Price,
                                    int32_t PriceDecimals, int32_t Currency, int32_t Mode, int32_t Direction,
                                    const std::string& SalesType, int32_t MinPrice, int32_t StepSize,
                                    int32_t ClockSpeed, int32_t MinimumIndication, int32_t SalesTypeInterval,
                                    int32_t SnapProtection, int32_t SalesPriceInterval, const std::string& BuyerNo,
                                    const std::string& BuyerCluster, int32_t BuyerDisplayType, int32_t AfnameAantal,
                                    const std::string& TimeStamp)
{
    // Long runs of int32_t make this the call where a misplaced value is easiest to miss; compare
    // the order with the definition of ODS when a field is added.
    SendGroupMessage("ODS", Destination, MsgIdentification, Auction, LotNumber, Price, PriceDecimals, Currency, Mode,
                     Direction, SalesType, MinPrice, StepSize, ClockSpeed, MinimumIndication, SalesTypeInterval,
                     SnapProtection, SalesPriceInterval, BuyerNo, BuyerCluster, BuyerDisplayType, AfnameAantal,
                     TimeStamp);
}

// Presses reach this through SendPress, which fills in the current price and step key.
// InitieleKoop is true for a new press and false for a debounced release or a per-step report.
void TOmhoogDraaiEngine::SendBevestiging(const std::string& Destination, const std::string& Auction,
                                         const std::string& BuyerID, int32_t ButtonPress, int32_t Prijs,
                                         int32_t ReleaseTime, const std::string& MsgIdentification, bool InitieleKoop,
                                         int32_t TotalBuyers)
{
    SendGroupMessage("ODB", Destination, Auction, BuyerID, ButtonPress, Prijs, ReleaseTime, MsgIdentification,
                     InitieleKoop, TotalBuyers);
}

void TOmhoogDraaiEngine::SendBevestigingZaal(const std::string& Destination, const std::string& Auction, int32_t Prijs,
                                             int32_t TotalBuyers, int32_t ReleaseTime,
                                             const std::string& MsgIdentification, const std::string& ActieveKoper)
{
    SendGroupMessage("ODZ", Destination, Auction, Prijs, TotalBuyers, ReleaseTime, MsgIdentification, ActieveKoper);
}

void TOmhoogDraaiEngine::SendWinnaar(const std::string& Destination, const std::string& Auction,
                                     const std::string& LotNumber, const std::string& Clusterid,
                                     const std::string& Buyer, int32_t Prijs, int32_t AfnameAantal)
{
    SendGroupMessage("ODW", Destination, Auction, LotNumber, Clusterid, Buyer, Prijs, AfnameAantal);
}

// A gateway takes lot number "-1" as a request for the current lot, so that number cannot be used
// to announce one.
void TOmhoogDraaiEngine::SendLot(const std::string& Destination, const std::string& Auction,
                                 const std::string& LotNumber, const std::string& LotText)
{
    SendGroupMessage("ODL", Destination, Auction, LotNumber, LotText);
}

void TOmhoogDraaiEngine::SendTransactie(const std::string& Destination, const std::string& Auction,
                                        const std::string& LotNumber, const std::string& TransData)
{
    SendGroupMessage("ODT", Destination, Auction, LotNumber, TransData);
}

// False does more than report: a receiving clock or gateway also clears its record of the last lot
// data sent.
void TOmhoogDraaiEngine::SendClockStatus(const std::string& Destination, const std::string& Auction, bool Status)
{
    SendGroupMessage("ODC", Destination, Auction, Status);
}

void TOmhoogDraaiEngine::SendNextLots(const std::string& Destination, const std::string& Auction,
                                      const std::string& NextLotText)
{
    SendGroupMessage("ODN", Destination, Auction, NextLotText);
}

void TOmhoogDraaiEngine::SendBlockStatus(const std::string& Destination, const std::string& Auction, int32_t BlockMode,
                                         const std::string& KoperID)
{
    SendGroupMessage("ODBS", Destination, Auction, BlockMode, KoperID);
}

void TOmhoogDraaiEngine::SendRealTimeLogging(const std::string& Destination, const std::string& Auction,
                                             const std::string& ClusterID, const std::string& MsgID, int32_t DrukStatus,
                                             int32_t ReleaseTime, bool InitieleKoop, const std::string& KoperID)
{
    SendGroupMessage("ODRT", Destination, Auction, ClusterID, MsgID, DrukStatus, ReleaseTime, InitieleKoop, KoperID);
}

void TOmhoogDraaiEngine::SendFourchettes(const std::string& Destination, const std::string& Auction,
                                         const std::string& Fourchettes)
{
    SendGroupMessage("ODF", Destination, Auction, Fourchettes);
}

void TOmhoogDraaiEngine::SendDrukkendeKopers(const std::string& Destination, const std::string& Auction,
                                             int32_t AantalThuiskopers, int32_t AantalZaalkopers,
                                             const std::string& KoperLijst)
{
    SendGroupMessage("ODDK", Destination, Auction, AantalThuiskopers, AantalZaalkopers, KoperLijst);
}

// MsgId steers the gateway: 1230 and 1234 stop there, other ids are passed on to the buyers.
void TOmhoogDraaiEngine::SendGeneralMessage(const std::string& Destination, const std::string& Auction,
                                            const std::string& Text, int32_t MsgType, int32_t MsgId)
{
    SendGroupMessage("OGM", Destination, Auction, Text, MsgType, MsgId);
}

void TOmhoogDraaiEngine::SendBuyerCount(const std::string& Destination, const std::string& Auction, int32_t BuyerCount)
{
    SendGroupMessage("OBC", Destination, Auction, BuyerCount);
}

// The last value is added here and not by the caller: the compensated clock at the moment of the
// call, in milliseconds, written as text.
void TOmhoogDraaiEngine::SendBuyerLineCheck(const std::string& Destination, const std::string& ClusterID,
                                            const std::string& BuyerID, int32_t LastTime)
{
    SendGroupMessage("OLC", Destination, ClusterID, BuyerID, LastTime, std::to_string(compensation_.NowMs()));
}

// The answer carries two times, the request's stamp as the caller passed it in and this side's own
// clock, so the receiver can set them side by side.
void TOmhoogDraaiEngine::SendBuyerLineCheckAnswer(const std::string& Destination, const std::string& ClusterID,
                                                  const std::string& BuyerID, int32_t LastTime,
                                                  const std::string& TimeStampRequest)
{
    SendGroupMessage("OLCA", Destination, ClusterID, BuyerID, LastTime, TimeStampRequest,
                     std::to_string(compensation_.NowMs()));
}

} // namespace engine
