/*
 * Turns the lot texts into records. ParseFields splits on one separator: '#' between the fields of
 * the current lot, '|' between the rows of the next lots, whose own fields are then cut off one by
 * one. Most unreadable numbers become 0 or absent; too many fields or a bad sale code throw
 * ELotTextError.
 */
#include "LotText.h"

#include "messaging/ZMTUtil.h"
#include "platform/Locale.h"

#include <charconv>

namespace client {
namespace {

// std::from_chars takes no leading "+", so one is skipped first. The whole text must be used up:
// "+12" gives 12, while "", "12 " and a number too large for int give nothing.
std::optional<int> WholeNumber(const std::string& Text)
{
    const char* first = Text.data();
    const char* last = first + Text.size();
    if (first != last && *first == '+') ++first;
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

int WholeOrZero(const std::string& Text) { return WholeNumber(Text).value_or(0); }

// A price field in hundredths, as currency units.
std::optional<double> Hundredths(const std::string& Text)
{
    // "1250" gives 12.5; a text that is no number gives nothing rather than 0.
    const std::optional<double> value = platform::TextToFloat(Text);
    if (!value) return std::nullopt;
    return *value / 100;
}

} // namespace

TLotFields ParseFields(const std::string& Text, char Separator)
{
    TLotFields fields;
    std::size_t index = 0;
    std::string collector;
    // The added separator closes the last field, so "a#b" fills two fields and the rest stay
    // empty. A text that itself ends in a separator therefore counts one more, empty field.
    for (const char c : Text + Separator) {
        if (c != Separator) {
            collector += c;
            continue;
        }
        if (index == fields.size())
            throw ELotTextError("more than " + std::to_string(kMaxLotFields) + " fields");
        fields[index++] = std::move(collector);
        // A moved-from string has no specified content, so it is cleared before the next field is
        // collected.
        collector.clear();
    }
    return fields;
}

std::string AdaptDecimalMarks(std::string Weight)
{
    for (char& c : Weight)
        if (c == '.' || c == ',') c = platform::DecimalSeparator();
    return Weight;
}

TCurrentLot ReadCurrentLot(const std::string& Text)
{
    const TLotFields f = ParseFields(Text, '#');
    const std::optional<int> saleCode = WholeNumber(f[2]);
    // The sale code is the one field that must be readable. An empty text fails here too, which is
    // why ShowCurrentLot handles that case before reading.
    if (!saleCode) throw ELotTextError("the sale code (field 2) is no whole number");
    TCurrentLot lot;
    lot.AuctionName = f[0];
    lot.AuctionCode = f[1];
    lot.SaleCode = *saleCode;
    lot.SaleName = f[3];
    lot.LotNumber = WholeOrZero(f[4]);
    lot.Vessel = f[5];
    lot.Extra6 = f[6];
    lot.MinPrice = Hundredths(f[7]);
    lot.Price = Hundredths(f[8]);
    lot.Species = f[9];
    lot.Size = WholeOrZero(f[10]);
    lot.Extra11 = f[11];
    lot.Presentation = f[12];
    lot.Weight = AdaptDecimalMarks(f[13]);
    lot.BoxCount = WholeOrZero(f[14]);
    lot.BoxType = f[15];
    lot.LimitValue = WholeOrZero(f[16]);
    lot.Quality = f[19];
    lot.Info = f[23];
    lot.Calibre = f[28];
    return lot;
}

// Missing rows are read as empty ones, and rows past the array's size are left out. kNextLotRows
// must not exceed the number of fields ParseFields returns, as rows is indexed by it.
std::array<Rnextlot, kNextLotRows> ReadNextLots(const std::string& Text)
{
    const TLotFields rows = ParseFields(Text, '|');
    std::array<Rnextlot, kNextLotRows> lots;
    for (std::size_t i = 0; i < lots.size(); ++i) {
        std::string row = rows[i];
        Rnextlot& lot = lots[i];
        // The order of this list is the order of the fields within a row.
        for (std::string* field : {&lot.LotNumber, &lot.Vessel, &lot.Species, &lot.Size, &lot.Quality,
                                   &lot.Presentation, &lot.BoxCount, &lot.Weight})
            zmt::CutFirstToken(row, "#", *field);
        lot.Weight = AdaptDecimalMarks(lot.Weight);
    }
    return lots;
}

} // namespace client
