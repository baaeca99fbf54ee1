#include "client/screen/LotText.h"

#include "messaging/ZMTUtil.h"
#include "platform/Locale.h"

#include <charconv>

namespace client {
namespace {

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

// The current lot's fields taken as they are, and those that count 0 when they are no whole number.
const std::pair<std::size_t, std::string TCurrentLot::*> kTextFields[] = {
    {0, &TCurrentLot::AuctionName}, {1, &TCurrentLot::AuctionCode},   {3, &TCurrentLot::SaleName},
    {5, &TCurrentLot::Vessel},      {6, &TCurrentLot::Extra6},        {9, &TCurrentLot::Species},
    {11, &TCurrentLot::Extra11},    {12, &TCurrentLot::Presentation}, {15, &TCurrentLot::BoxType},
    {19, &TCurrentLot::Quality},    {23, &TCurrentLot::Info},         {28, &TCurrentLot::Calibre},
};
const std::pair<std::size_t, int TCurrentLot::*> kWholeFields[] = {
    {4, &TCurrentLot::LotNumber},
    {10, &TCurrentLot::Size},
    {14, &TCurrentLot::BoxCount},
    {16, &TCurrentLot::LimitValue},
};

// A price field in hundredths, as currency units.
std::optional<double> Hundredths(const std::string& Text)
{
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
    for (const char c : Text + Separator) {
        if (c != Separator) {
            collector += c;
            continue;
        }
        if (index == fields.size()) throw ELotTextError("more than " + std::to_string(kMaxLotFields) + " fields");
        fields[index++] = std::move(collector);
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
    if (!saleCode) throw ELotTextError("the sale code (field 2) is no whole number");
    TCurrentLot lot;
    lot.SaleCode = *saleCode;
    for (const auto& [number, member] : kTextFields) lot.*member = f[number];
    for (const auto& [number, member] : kWholeFields) lot.*member = WholeNumber(f[number]).value_or(0);
    lot.MinPrice = Hundredths(f[7]);
    lot.Price = Hundredths(f[8]);
    lot.Weight = AdaptDecimalMarks(f[13]);
    return lot;
}

std::array<Rnextlot, kNextLotRows> ReadNextLots(const std::string& Text)
{
    const TLotFields rows = ParseFields(Text, '|');
    std::array<Rnextlot, kNextLotRows> lots;
    for (std::size_t i = 0; i < lots.size(); ++i) {
        std::string row = rows[i];
        Rnextlot& lot = lots[i];
        for (std::string* field : {&lot.LotNumber, &lot.Vessel, &lot.Species, &lot.Size, &lot.Quality,
                                   &lot.Presentation, &lot.BoxCount, &lot.Weight})
            zmt::CutFirstToken(row, "#", *field);
        lot.Weight = AdaptDecimalMarks(lot.Weight);
    }
    return lots;
}

} // namespace client
