#pragma once
// The two lot texts of the clock messages: the current lot, "#"-separated fields, and the next
// lots, "|"-separated rows of eight "#"-separated fields. Reading checks the whole text first, so
// that a malformed one can be refused before anything is shown.

#include "client/screen/UnClockinfo.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>

namespace client {

inline constexpr int kMaxLotFields = 50;

// A lot text that cannot be read.
class ELotTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TLotFields = std::array<std::string, kMaxLotFields>;

// Text cut at every Separator: fields from 0, missing ones empty; a text ending in a Separator has
// one more, empty, field. More than 50 fields throws ELotTextError.
TLotFields ParseFields(const std::string& Text, char Separator);

// The fields of a current lot that the client takes, converted; by field number.
struct TCurrentLot {
    std::string AuctionName; // 0
    std::string AuctionCode; // 1
    int SaleCode = 0; // 2
    std::string SaleName; // 3
    int LotNumber = 0; // 4
    std::string Vessel; // 5
    std::string Extra6; // 6
    // In currency units; none when the field is no number, which leaves the shown one.
    std::optional<double> MinPrice; // 7
    std::optional<double> Price; // 8
    std::string Species; // 9
    int Size = 0; // 10
    std::string Extra11; // 11
    std::string Presentation; // 12
    // With the system's decimal separator.
    std::string Weight; // 13
    int BoxCount = 0; // 14
    std::string BoxType; // 15
    // Passed to the purchase-limit check.
    int LimitValue = 0; // 16
    std::string Quality; // 19
    std::string Info; // 23
    std::string Calibre; // 28
};

// A whole number field may be empty or no number and counts as 0, except the sale code (field 2),
// which must be one: throws ELotTextError for it, as for more than 50 fields.
TCurrentLot ReadCurrentLot(const std::string& Text);

// Rows 1 to 15 (index 0 is row 1); missing rows and fields are empty, further rows are ignored.
// More than 50 rows throws ELotTextError.
std::array<Rnextlot, kNextLotRows> ReadNextLots(const std::string& Text);

// A weight with every "." and "," as the system's decimal separator.
std::string AdaptDecimalMarks(std::string Weight);

} // namespace client
