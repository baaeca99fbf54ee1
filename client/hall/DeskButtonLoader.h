#pragma once
// The desks of a lot in the auction hall: which buyer sits at which desk, from the auction
// database's desk-button procedure. The clock data module hands the result to the keypad, its
// desk list and the clock screen's hall buyers list.

#include "client/hall/ButtonInfoProcedure.h"

#include <cstdint>
#include <string>
#include <vector>

namespace client {

inline constexpr int kHallDesks = 70;

struct DeskLoad {
    enum class Outcome {
        Complete,
        // A row named a desk outside 1 to 70: the lines before it stand, Desks is not to be used.
        DeskOutOfRange,
        // The database could not be reached, the procedure failed or its result lacks a field
        // (Error says which); the lines of the rows before the fault stand.
        Failed,
    };
    Outcome Result = Outcome::Complete;
    // One character per desk, "1" for a desk with an active buyer, else "0".
    std::string Desks = std::string(kHallDesks, '0');
    // Desk number, "=", buyer code, "#", short name: the desk list's lines.
    std::vector<std::string> DeskLines;
    // The desk in three digits, " ", short name, " ( ", buyer code, " )": the hall buyers list.
    std::vector<std::string> HallLines;
    QString Error;
};

class DeskButtonLoader {
public:
    explicit DeskButtonLoader(ButtonInfoProcedure& Procedure) : procedure_(Procedure) {}

    // The active desks of the lot; SelectedClock 1 asks for the auction code "BV", any other
    // for the empty code. Only each row's first buyer is read.
    DeskLoad Load(int32_t SaleCode, int32_t LotNumber, double StartPrice, int SelectedClock);

private:
    ButtonInfoProcedure& procedure_;
};

} // namespace client
