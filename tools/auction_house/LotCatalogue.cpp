/*
 * Reads the clocks and their lots from JSON and makes the texts shown for them. FromJson goes down
 * through ReadClock to ReadLot, each adding its entry's number to Where, so that an error says
 * which clock and lot it is about. A failed check throws, and no half-read catalogue is returned.
 * NextLotsText and PriceText lean on those checks: a clock has at least one lot, and its decimals
 * lie between 0 and 4.
 */
#include "tools/auction_house/LotCatalogue.h"

#include "tools/auction_house/HouseFile.h"

#include <QJsonArray>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace auction_house {

namespace {

// The clock numbers the program can follow.
constexpr int32_t kLastClock = 3;
// An upper bound: a clock with fewer other lots shows fewer rows.
constexpr std::size_t kNextLotRows = 15;
// The fields of a lot's data that make a row of the next lots, in the row's order: lot number,
// vessel, species, size, quality, presentation, box count, weight.
constexpr std::array<std::size_t, 8> kNextLotFields = {4, 5, 9, 10, 19, 12, 14, 13};

// For texts that have no default; the optional ones go straight to JsonText.
std::string ReadRequiredText(const QJsonObject& Object, const char* Key, const std::string& Where)
{
    std::string text = JsonText(Object, Key, Where);
    if (text.empty()) throw std::runtime_error(Where + ": \"" + Key + "\" is empty");
    return text;
}

// The check covers Default too, so a default must itself be above 0.
int32_t ReadPositive(const QJsonObject& Object, const char* Key, const std::string& Where, int32_t Default)
{
    const int32_t value = JsonInt(Object, Key, Where, Default);
    if (value <= 0) throw std::runtime_error(Where + ": \"" + Key + "\" must be above 0");
    return value;
}

// A missing key reads as an undefined value, which is no array, so missing, wrongly typed and
// empty lists all end in the same error. Callers may count on at least one object.
std::vector<QJsonObject> Objects(const QJsonObject& Object, const char* Key, const std::string& Where)
{
    const QJsonValue value = Object.value(QLatin1String(Key));
    if (!value.isArray() || value.toArray().isEmpty())
        throw std::runtime_error(Where + ": \"" + Key + "\" is not a list with an entry");
    std::vector<QJsonObject> objects;
    for (const QJsonValue each : value.toArray()) {
        if (!each.isObject())
            throw std::runtime_error(Where + ": entry " + std::to_string(objects.size() + 1) + " of \"" + Key +
                                     "\" is not an object");
        objects.push_back(each.toObject());
    }
    return objects;
}

// Data has to be set before the lot number, which is cut out of it.
THouseLot ReadLot(const QJsonObject& Entry, const std::string& Where)
{
    THouseLot lot;
    lot.Data = ReadRequiredText(Entry, "data", Where);
    lot.LotNumber = lot.Field(4);
    // The test for empty is needed because all_of is true for an empty text.
    if (lot.LotNumber.empty() ||
        !std::all_of(lot.LotNumber.begin(), lot.LotNumber.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw std::runtime_error(Where + ": field 4 of \"data\" is no lot number");
    lot.StartPrice = JsonInt(Entry, "start_price", Where);
    lot.MinPrice = JsonInt(Entry, "min_price", Where);
    lot.StepSize = ReadPositive(Entry, "step", Where, 1);
    lot.SalesType = ReadRequiredText(Entry, "sales_type", Where);
    // Equal prices pass, and so does 0. As min_price is not negative, start_price cannot be
    // either.
    if (lot.MinPrice < 0 || lot.StartPrice < lot.MinPrice)
        throw std::runtime_error(Where + ": needs 0 <= min_price <= start_price");
    return lot;
}

// The defaults passed along are the new clock's own members, so the initial values in THouseClock
// are the one place to change them.
THouseClock ReadClock(const QJsonObject& Entry, const std::string& Where)
{
    THouseClock clock;
    clock.ClockId = JsonInt(Entry, "clock_id", Where);
    // Since FromJson also refuses a repeated id, a catalogue holds at most kLastClock clocks.
    if (clock.ClockId < 1 || clock.ClockId > kLastClock)
        throw std::runtime_error(Where + ": \"clock_id\" must be 1 to " + std::to_string(kLastClock));
    clock.Name = ReadRequiredText(Entry, "name", Where);
    // Name must be read first, as it stands in for a short name left out.
    clock.ShortName = JsonText(Entry, "short_name", Where, clock.Name);
    clock.ClusterId = ReadRequiredText(Entry, "cluster_id", Where);
    clock.Auction = JsonText(Entry, "auction", Where, clock.Auction);
    clock.ClockSpeed = ReadPositive(Entry, "clock_speed", Where, clock.ClockSpeed);
    clock.PriceDecimals = JsonInt(Entry, "price_decimals", Where, clock.PriceDecimals);
    // PriceText turns this into an unsigned count, where a negative value would become a huge one.
    if (clock.PriceDecimals < 0 || clock.PriceDecimals > 4)
        throw std::runtime_error(Where + ": \"price_decimals\" must be 0 to 4");
    clock.Currency = JsonInt(Entry, "currency", Where, clock.Currency);
    clock.SalesTypeInterval = ReadPositive(Entry, "sales_type_interval", Where, clock.SalesTypeInterval);
    clock.SalesPriceInterval = ReadPositive(Entry, "sales_price_interval", Where, clock.SalesPriceInterval);
    clock.SnapProtection = JsonInt(Entry, "snap_protection", Where, clock.SnapProtection);
    clock.UpSpeed = JsonInt(Entry, "up_speed", Where, clock.UpSpeed);
    clock.DownSpeed = JsonInt(Entry, "down_speed", Where, clock.DownSpeed);
    clock.SetbackSteps = JsonInt(Entry, "setback_steps", Where, clock.SetbackSteps);
    clock.GoodConnection = JsonInt(Entry, "good_connection", Where, clock.GoodConnection);
    clock.AverageConnection = JsonInt(Entry, "average_connection", Where, clock.AverageConnection);
    clock.PoorConnection = JsonInt(Entry, "poor_connection", Where, clock.PoorConnection);
    clock.MaxInputTime = JsonInt(Entry, "max_input_time", Where, clock.MaxInputTime);
    const std::vector<QJsonObject> lots = Objects(Entry, "lots", Where);
    for (std::size_t i = 0; i < lots.size(); ++i)
        clock.Lots.push_back(ReadLot(lots[i], Where + ", lot " + std::to_string(i + 1)));
    return clock;
}

} // namespace

// Skips N separators, then takes the text up to the next one. In "a#b##d" field 1 is "b", field 2
// is empty and field 3 is "d"; field 4 is empty too, so a blank field and a missing one look the
// same.
std::string THouseLot::Field(std::size_t N) const
{
    std::size_t begin = 0;
    for (std::size_t i = 0; i < N; ++i) {
        begin = Data.find('#', begin);
        if (begin == std::string::npos) return {};
        ++begin;
    }
    // The last field has no separator after it and runs to the end of Data.
    const std::size_t end = Data.find('#', begin);
    return Data.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Wraps round the end of the list without reaching lot Index itself: with 3 lots and Index 2 the
// rows are lots 0 and 1. A clock with a single lot gives an empty text.
std::string THouseClock::NextLotsText(std::size_t Index) const
{
    std::string text;
    // Lots must not be empty, or the subtraction would wrap round and the remainder below would
    // divide by zero.
    const std::size_t rows = std::min(kNextLotRows, Lots.size() - 1);
    for (std::size_t row = 1; row <= rows; ++row) {
        const THouseLot& lot = Lots[(Index + row) % Lots.size()];
        if (row > 1) text += '|';
        // A lot with too few fields still yields all the separators, so the columns keep their
        // places.
        for (std::size_t f = 0; f < kNextLotFields.size(); ++f) {
            if (f > 0) text += '#';
            text += lot.Field(kNextLotFields[f]);
        }
    }
    return text;
}

// Works on the digits, so no floating point rounds the price. With 2 decimals, 1250 becomes
// "12.50", and 5 is first padded to "005" and then becomes "0.05".
std::string THouseClock::PriceText(int32_t Price) const
{
    // Widened before the sign is turned, because the lowest int32_t has no positive counterpart in
    // 32 bits.
    std::string digits = std::to_string(Price < 0 ? -static_cast<int64_t>(Price) : static_cast<int64_t>(Price));
    const auto decimals = static_cast<std::size_t>(PriceDecimals);
    if (decimals == 0) return (Price < 0 ? "-" : "") + digits;
    // Pads until one digit is left to stand before the point.
    if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
    digits.insert(digits.size() - decimals, 1, '.');
    return (Price < 0 ? "-" : "") + digits;
}

TLotCatalogue TLotCatalogue::FromFile(const std::string& Path) { return FromJson(ReadWholeFile(Path), Path); }

TLotCatalogue TLotCatalogue::FromJson(const std::string& Json, const std::string& Source)
{
    const QJsonObject top = ParseJsonObject(Json, Source);
    TLotCatalogue catalogue;
    catalogue.PauseMs = JsonInt(top, "pause_ms", Source, catalogue.PauseMs);
    if (catalogue.PauseMs < 0) throw std::runtime_error(Source + ": \"pause_ms\" is below 0");
    catalogue.PauseText = JsonText(top, "pause_text", Source, "");
    const std::vector<QJsonObject> clocks = Objects(top, "clocks", Source);
    for (std::size_t i = 0; i < clocks.size(); ++i) {
        THouseClock clock = ReadClock(clocks[i], Source + ": clock " + std::to_string(i + 1));
        // Compares with the clocks accepted so far; the new one is added only afterwards, so it
        // never meets itself.
        for (const THouseClock& other : catalogue.Clocks)
            if (other.ClockId == clock.ClockId || other.ClusterId == clock.ClusterId)
                throw std::runtime_error(Source + ": clock " + std::to_string(i + 1) +
                                         " repeats the clock id or cluster id of another clock");
        catalogue.Clocks.push_back(std::move(clock));
    }
    return catalogue;
}

} // namespace auction_house
