/*
 * Runs the desk-button procedure for one lot and turns its active rows into a desk map and two
 * lists of text lines. Load sets the parameters, opens the procedure and reads it row by row,
 * filling the three results together. It closes the procedure before the run and on each way out,
 * so the shared ButtonInfoProcedure is free for the next call.
 */
#include "client/hall/DeskButtonLoader.h"

#include <cstdio>

namespace client {
namespace {

// The desk as the hall's screens write it, Format("%3.3d").
std::string ThreeDigits(int64_t Desk)
{
    // Room for the longest 64-bit number, 20 characters with its sign, and the end mark. Desk 7
    // becomes "007".
    char text[24];
    std::snprintf(text, sizeof text, "%3.3lld", static_cast<long long>(Desk));
    return text;
}

QString MissingField(const char* Field)
{
    return QStringLiteral("the result of spGetButtonInfoLot has no field %1").arg(QLatin1String(Field));
}

} // namespace

DeskLoad DeskButtonLoader::Load(int32_t SaleCode, int32_t LotNumber, double StartPrice, int SelectedClock)
{
    DeskLoad load;
    // Returns a copy of load, so the lines gathered before the fault go along with the error.
    const auto fail = [this, &load](const QString& Error) {
        procedure_.Close();
        load.Result = DeskLoad::Outcome::Failed;
        load.Error = Error;
        return load;
    };
    procedure_.Close();
    procedure_.SetParam("@AucCode", std::string(SelectedClock == 1 ? "BV" : ""));
    procedure_.SetParam("@LotNumber", LotNumber);
    procedure_.SetParam("@salcode", SaleCode);
    if (!procedure_.SetParam("@StartPrice", StartPrice))
        return fail(QStringLiteral("the start price %1 does not fit the procedure").arg(StartPrice));
    if (!procedure_.Open()) return fail(procedure_.LastError());
    while (procedure_.Next()) {
        const std::optional<int64_t> active = procedure_.Integer("BudActive1");
        if (!active) return fail(MissingField("BUDACTIVE1"));
        // Inactive rows are passed over before their other fields are looked at.
        if (*active != 1) continue;
        const std::optional<int64_t> desk = procedure_.Integer("Buddesknumber");
        const std::optional<std::string> code = procedure_.Text("BudBuyCode1");
        const std::optional<std::string> name = procedure_.Text("BuyNameshort1");
        if (!desk) return fail(MissingField("BUDDESKNUMBER"));
        if (!code) return fail(MissingField("BUDBUYCODE1"));
        if (!name) return fail(MissingField("BUYNAMESHORT1"));
        // Must come before the index below: desk 1 is character 0 and desk 70 is character 69, the
        // last one.
        if (*desk < 1 || *desk > kHallDesks) {
            load.Result = DeskLoad::Outcome::DeskOutOfRange;
            load.Error = QStringLiteral("spGetButtonInfoLot gave desk %1, outside 1 to %2").arg(*desk).arg(kHallDesks);
            break;
        }
        load.Desks[static_cast<std::size_t>(*desk - 1)] = '1';
        // A desk that comes twice gets two lines here but one mark in Desks.
        load.DeskLines.push_back(std::to_string(*desk) + "=" + *code + "#" + *name);
        load.HallLines.push_back(ThreeDigits(*desk) + " " + *name + " ( " + *code + " )");
    }
    procedure_.Close();
    return load;
}

} // namespace client
