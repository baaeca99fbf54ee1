/*
 * Turns a line-based text of message definitions into rows that a test can walk. GroupTable parses
 * the constant text anew at every call and returns the rows by value, so a caller may change its
 * copy without touching another's. One non-empty line of text becomes one GroupDefinitionRow, and
 * rows and parts keep the order in which they are written.
 */
#pragma once
// The engine group's definitions as the protocol description lists them, read here on their own
// so that the tests do not take the engine's table for granted.

#include "messaging/ZMTTypes.h"

#include <sstream>
#include <string>
#include <vector>

namespace enginetest {

struct GroupPartRow {
    std::string name;
    zmt::TFieldType type;
};

struct GroupDefinitionRow {
    std::string trigger;
    std::string name;
    // A vector and not a map, because a name may occur twice in one message: ODDK has two parts
    // named Auction, and both must keep their place.
    std::vector<GroupPartRow> parts;
};

// trigger, name, ":", then the parts "name type" separated by ";".
inline const char* const kGroupTableText = R"(
ODS OmhoogDraaiStatus: SenderID text; MsgIdentification text; Auction text; LotNumber text; Price integer; PriceDecimals integer; Currency integer; Mode integer; Direction integer; SalesType text; MinPrice integer; StepSize integer; ClockSpeed integer; MinimumIndication integer; SalesTypeInterval integer; SnapProtection integer; SalesPriceInterval integer; BuyerNo text; BuyerCluster text; BuyerDisplayType integer; AfnameAantal integer; TimeStamp text
ODB OmhoogDraaiBevestiging: SenderID text; Auction text; BuyerID text; ButtonPress integer; Prijs integer; ReleaseTime integer; MsgIdentification text; InitieleKoop boolean; TotalBuyers integer
ODZ OmhoogDraaiBevestigingZaal: SenderID text; Auction text; Prijs integer; TotalBuyers integer; ReleaseTime integer; MsgIdentification text; ActieveKoper text
ODW OmhoogDraaiWinnaar: SenderID text; Auction text; LotNumber text; Clusterid text; Buyer text; Prijs integer; AfnameAantal integer
ODL OmhoogDraaiLot: SenderID text; Auction text; LotNumber text; LotData text
ODT OmhoogDraaiTransactie: SenderID text; Auction text; LotNumber text; TransData text
ODC OmhoogDraaiClockStatus: SenderID text; Auction text; Status boolean
ODN OmhoogDraaiNextLots: SenderID text; Auction text; NextLotData text
ODBS OmhoogDraaiBlockStatus: SenderID text; Auction text; BlockMode integer; KoperID text
ODRT OmhoogDraaiRealTimeLogging: SenderID text; Auction text; ClusterID text; MsgID text; DrukStatus integer; ReleaseTime integer; InitieleKoop boolean; KoperID text
ODRS OmhoogDraaiRealTimeStatus: SenderID text; IP text; ClusterID text; Status boolean
ODF OmhoogDraaiFourchettes: SenderID text; Auction text; Fourchettes text
ODDK OmhoogDraaiDrukkendeKopers: SenderID text; Auction text; AantalThuiskopers integer; AantalZaalkopers integer; Auction text; KoperLijst text
OGM OmhoogDraaiGeneralMessage: SenderID text; Auction text; Text text; MsgType integer; MsgId integer
OBC OmhoogDraaiBuyerCount: SenderID text; Auction text; BuyerCount integer
OLC OmhoogDraaiBuyerLineCheck: ClusterID text; BuyerID text; LastTime integer; TimeStampRequest text
OLCA OmhoogDraaiBuyerLineCheckAnswer: ClusterID text; BuyerID text; LastTime integer; TimeStampRequest text; TimeStampResponse text
)";

// For example, the ODC line gives trigger "ODC", name "OmhoogDraaiClockStatus" and three parts:
// SenderID and Auction as ftString, Status as ftBoolean.
inline std::vector<GroupDefinitionRow> GroupTable()
{
    std::vector<GroupDefinitionRow> rows;
    std::istringstream lines(kGroupTableText);
    for (std::string line; std::getline(lines, line);) {
        // The raw string begins with a line break, so the first line read is empty.
        if (line.empty()) continue;
        GroupDefinitionRow row;
        // A definition line must contain a ":". Without one, find gives npos: the head would be
        // the whole line, and npos + 1 wraps to 0, so the parts below would be read from the whole
        // line as well.
        std::istringstream head(line.substr(0, line.find(':')));
        head >> row.trigger >> row.name;
        std::istringstream parts(line.substr(line.find(':') + 1));
        // The last part needs no ";" after it, since getline also returns what is left at the end.
        for (std::string part; std::getline(parts, part, ';');) {
            std::istringstream fields(part);
            std::string name, type;
            fields >> name >> type;
            // Any type word other than "integer" and "boolean" becomes ftString, so a misspelt
            // type is not reported here.
            row.parts.push_back({name, type == "integer"   ? zmt::TFieldType::ftInteger
                                       : type == "boolean" ? zmt::TFieldType::ftBoolean
                                                           : zmt::TFieldType::ftString});
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace enginetest
