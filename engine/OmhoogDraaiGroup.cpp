#include "engine/OmhoogDraaiGroup.h"

#include "messaging/ZMT_Messagemanager.h"

#include <algorithm>
#include <cstdio>

namespace engine {
namespace {

using zmt::TFieldType;
constexpr TFieldType S = TFieldType::ftString;
constexpr TFieldType I = TFieldType::ftInteger;
constexpr TFieldType B = TFieldType::ftBoolean;

constexpr TGroupPart kStatus[] = {{"SenderID", S},
                                  {"MsgIdentification", S},
                                  {"Auction", S},
                                  {"LotNumber", S},
                                  {"Price", I},
                                  {"PriceDecimals", I},
                                  {"Currency", I},
                                  {"Mode", I},
                                  {"Direction", I},
                                  {"SalesType", S},
                                  {"MinPrice", I},
                                  {"StepSize", I},
                                  {"ClockSpeed", I},
                                  {"MinimumIndication", I},
                                  {"SalesTypeInterval", I},
                                  {"SnapProtection", I},
                                  {"SalesPriceInterval", I},
                                  {"BuyerNo", S},
                                  {"BuyerCluster", S},
                                  {"BuyerDisplayType", I},
                                  {"AfnameAantal", I},
                                  {"TimeStamp", S}};
constexpr TGroupPart kBevestiging[] = {{"SenderID", S},          {"Auction", S},      {"BuyerID", S},
                                       {"ButtonPress", I},       {"Prijs", I},        {"ReleaseTime", I},
                                       {"MsgIdentification", S}, {"InitieleKoop", B}, {"TotalBuyers", I}};
constexpr TGroupPart kBevestigingZaal[] = {{"SenderID", S},    {"Auction", S},     {"Prijs", I},
                                           {"TotalBuyers", I}, {"ReleaseTime", I}, {"MsgIdentification", S},
                                           {"ActieveKoper", S}};
constexpr TGroupPart kWinnaar[] = {{"SenderID", S}, {"Auction", S}, {"LotNumber", S},   {"Clusterid", S},
                                   {"Buyer", S},    {"Prijs", I},   {"AfnameAantal", I}};
constexpr TGroupPart kLot[] = {{"SenderID", S}, {"Auction", S}, {"LotNumber", S}, {"LotData", S}};
constexpr TGroupPart kTransactie[] = {{"SenderID", S}, {"Auction", S}, {"LotNumber", S}, {"TransData", S}};
constexpr TGroupPart kClockStatus[] = {{"SenderID", S}, {"Auction", S}, {"Status", B}};
constexpr TGroupPart kNextLots[] = {{"SenderID", S}, {"Auction", S}, {"NextLotData", S}};
constexpr TGroupPart kBlockStatus[] = {{"SenderID", S}, {"Auction", S}, {"BlockMode", I}, {"KoperID", S}};
constexpr TGroupPart kRealTimeLogging[] = {{"SenderID", S},   {"Auction", S},     {"ClusterID", S},    {"MsgID", S},
                                           {"DrukStatus", I}, {"ReleaseTime", I}, {"InitieleKoop", B}, {"KoperID", S}};
constexpr TGroupPart kRealTimeStatus[] = {{"SenderID", S}, {"IP", S}, {"ClusterID", S}, {"Status", B}};
constexpr TGroupPart kFourchettes[] = {{"SenderID", S}, {"Auction", S}, {"Fourchettes", S}};
// Two parts carry the name Auction: by name only the first is reached.
constexpr TGroupPart kDrukkendeKopers[] = {{"SenderID", S},         {"Auction", S}, {"AantalThuiskopers", I},
                                           {"AantalZaalkopers", I}, {"Auction", S}, {"KoperLijst", S}};
constexpr TGroupPart kGeneralMessage[] = {{"SenderID", S}, {"Auction", S}, {"Text", S}, {"MsgType", I}, {"MsgId", I}};
constexpr TGroupPart kBuyerCount[] = {{"SenderID", S}, {"Auction", S}, {"BuyerCount", I}};
constexpr TGroupPart kLineCheck[] = {{"ClusterID", S}, {"BuyerID", S}, {"LastTime", I}, {"TimeStampRequest", S}};
constexpr TGroupPart kLineCheckAnswer[] = {
    {"ClusterID", S}, {"BuyerID", S}, {"LastTime", I}, {"TimeStampRequest", S}, {"TimeStampResponse", S}};

// The Parts spans point at the arrays above, which live as long as the program, so a definition
// can be handed out without copying its parts.
constexpr TGroupDefinition kDefinitions[] = {
    {"ODS", "OmhoogDraaiStatus", kStatus},
    {"ODB", "OmhoogDraaiBevestiging", kBevestiging},
    {"ODZ", "OmhoogDraaiBevestigingZaal", kBevestigingZaal},
    {"ODW", "OmhoogDraaiWinnaar", kWinnaar},
    {"ODL", "OmhoogDraaiLot", kLot},
    {"ODT", "OmhoogDraaiTransactie", kTransactie},
    {"ODC", "OmhoogDraaiClockStatus", kClockStatus},
    {"ODN", "OmhoogDraaiNextLots", kNextLots},
    {"ODBS", "OmhoogDraaiBlockStatus", kBlockStatus},
    {"ODRT", "OmhoogDraaiRealTimeLogging", kRealTimeLogging},
    {"ODRS", "OmhoogDraaiRealTimeStatus", kRealTimeStatus},
    {"ODF", "OmhoogDraaiFourchettes", kFourchettes},
    {"ODDK", "OmhoogDraaiDrukkendeKopers", kDrukkendeKopers},
    {"OGM", "OmhoogDraaiGeneralMessage", kGeneralMessage},
    {"OBC", "OmhoogDraaiBuyerCount", kBuyerCount},
    {"OLC", "OmhoogDraaiBuyerLineCheck", kLineCheck},
    {"OLCA", "OmhoogDraaiBuyerLineCheckAnswer", kLineCheckAnswer},
};

// The dispatch numbers the triggers in an order of its own.
constexpr std::array<std::string_view, 17> kDispatchOrder = {"ODB",  "ODZ", "ODS",  "ODW",  "ODL",  "ODT",
                                                             "ODC",  "ODN", "ODBS", "ODRT", "ODRS", "ODF",
                                                             "ODDK", "OGM", "OBC",  "OLC",  "OLCA"};

} // namespace

std::span<const TGroupDefinition> OmhoogDraaiDefinitions() { return kDefinitions; }

const TGroupDefinition* DefinitionOf(std::string_view Trigger)
{
    // Whole triggers are compared, so ODB does not find the row of ODBS. The result points into
    // the constant table and is not the caller's to free.
    const auto found = std::ranges::find(kDefinitions, Trigger, &TGroupDefinition::Trigger);
    return found == std::end(kDefinitions) ? nullptr : found;
}

int TriggerIndex(std::string_view Trigger)
{
    const auto found = std::ranges::find(kDispatchOrder, Trigger);
    // Adding one keeps 0 free for an unknown trigger: ODB gives 1, ODS gives 3 although it is the
    // first definition, and OLCA gives 17.
    return found == kDispatchOrder.end() ? 0 : static_cast<int>(found - kDispatchOrder.begin()) + 1;
}

// Each call asks for a new group without looking for one of the same name. When no group can be
// added, the call ends with nothing defined.
void DefineOmhoogDraaiGroup(zmt::TZMTMessageManager& Manager, const zmt::TZMTTriggerEvent& OnTrigger)
{
    zmt::TZMTMessageGroupInfo* group = Manager.MessageGroups().Add();
    if (!group) return;
    group->SetName(std::string(OmhoogDraaiGroupName));
    for (const TGroupDefinition& definition : kDefinitions) {
        zmt::TZMTMessagesCollectionItem* item = group->Messages.Add();
        if (!item) continue;
        item->Setname(std::string(definition.Name));
        item->Trigger = definition.Trigger;
        item->Ontrigger = OnTrigger;
        // The rows are added in array order, which gives each part its place in the message.
        for (const TGroupPart& row : definition.Parts) {
            zmt::TZMTMessagePartsCollectionitem* part = item->messageparts.Add();
            if (!part) continue;
            part->name = row.Name;
            part->FieldType = row.FieldType;
        }
    }
}

// Direction 1, lot 0012 and price 250 give D001200000250. StapLot reads the lot back from
// characters 2 to 5, which yields exactly the lot number only when it has four characters.
std::string MakeMsgIdentification(uint8_t Direction, std::string_view LotNumber, int32_t Price)
{
    // A direction outside the three letters is named as none.
    static constexpr std::string_view kLetters = "-DU";
    // Direction is unsigned, so one upper bound is enough to keep the index inside the letters: 1
    // gives D and 2 gives U.
    std::string key(1, Direction < kLetters.size() ? kLetters[Direction] : kLetters[0]);
    key += LotNumber;
    // The longest 32-bit value, -2147483648, has 11 characters, so it fits with its terminator.
    char price[16];
    std::snprintf(price, sizeof price, "%8d", static_cast<int>(Price));
    std::string digits(price);
    // Blanks are replaced before the price joins the key, so blanks inside the lot number stay. A
    // price of -5 becomes 000000-5.
    std::ranges::replace(digits, ' ', '0');
    return key + digits;
}

} // namespace engine
