// Fuzzes the clock screen's reading of the lot texts: the current lot ("#"-separated fields) and
// the next lots ("|"-separated rows of "#"-separated fields), each handed to a real screen as the
// clock data module hands them on.
//
// Properties: a text the screen takes is written back the same from the fields it was cut into,
// and the lot display holds exactly what was read; a text it refuses (more than 50 fields or rows,
// or a sale code that is no whole number) raises the lot-text error, writes one error-log line
// and leaves the lot display as it was.
//
// Input: a kind byte (bit 0: next lots, else the current lot; bit 1: "," as the system's decimal
// separator, else "."), then the text.

#include "fuzz/ClockScreenFixture.h"
#include "fuzz/FuzzTarget.h"

#include "client/screen/LotText.h"
#include "platform/Locale.h"

#include <charconv>
#include <cstring>
#include <tuple>
#include <vector>

using namespace fuzzing;
using client::TLotValues;

namespace {

constexpr std::size_t kMaxFields = 50;

// The text cut at every Separator, as many fields as there are.
std::vector<std::string> Split(const std::string& Text, char Separator)
{
    std::vector<std::string> fields(1);
    for (const char c : Text) {
        if (c == Separator)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

std::string Join(const std::vector<std::string>& Fields, char Separator)
{
    std::string text;
    for (std::size_t i = 0; i < Fields.size(); ++i) text += (i ? std::string(1, Separator) : "") + Fields[i];
    return text;
}

bool IsWholeNumber(std::string Text)
{
    if (!Text.empty() && Text[0] == '+') Text.erase(0, 1);
    int value = 0;
    const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    return !Text.empty() && error == std::errc() && end == Text.data() + Text.size();
}

std::string Adapted(std::string Weight)
{
    for (char& c : Weight)
        if (c == '.' || c == ',') c = platform::DecimalSeparator();
    return Weight;
}

// Every value of the display a lot text can reach.
bool SameLot(const TLotValues& a, const TLotValues& b)
{
    const auto texts = {&TLotValues::AuctionName, &TLotValues::AuctionCode,  &TLotValues::SaleName,
                        &TLotValues::Vessel,      &TLotValues::Extra6,       &TLotValues::Species,
                        &TLotValues::Extra11,     &TLotValues::Presentation, &TLotValues::Weight,
                        &TLotValues::BoxType,     &TLotValues::Quality,      &TLotValues::Info,
                        &TLotValues::Calibre};
    const auto numbers = {&TLotValues::SaleCode, &TLotValues::LotNumber, &TLotValues::Size, &TLotValues::BoxCount};
    for (const auto member : texts)
        if (a.*member != b.*member) return false;
    for (const auto member : numbers)
        if (a.*member != b.*member) return false;
    // Prices pass from the text unchanged or not at all: equal bits, NaN included.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared
    return std::memcmp(&a.Price, &b.Price, sizeof a.Price) == 0 &&
           // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the bits are what is compared
           std::memcmp(&a.MinPrice, &b.MinPrice, sizeof a.MinPrice) == 0;
}

bool SameNextLots(const std::array<client::Rnextlot, client::kNextLotRows>& a,
                  const std::array<client::Rnextlot, client::kNextLotRows>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tie(a[i].LotNumber, a[i].Vessel, a[i].Species, a[i].Size, a[i].Quality, a[i].Presentation,
                     a[i].BoxCount, a[i].Weight) != std::tie(b[i].LotNumber, b[i].Vessel, b[i].Species, b[i].Size,
                                                             b[i].Quality, b[i].Presentation, b[i].BoxCount,
                                                             b[i].Weight))
            return false;
    return true;
}

// Shows Text as Kind; true when the screen took it, false when it refused it as it must.
bool Show(ClockScreenFixture& fixture, int32_t Kind, const std::string& Text)
{
    const std::size_t errors = fixture.errors.size();
    try {
        fixture.Interface().ShowLotData(1, Kind, Text);
    } catch (const client::ELotTextError&) {
        if (fixture.errors.size() != errors + 1) Fail("a refused lot text writes one error-log line");
        return false;
    }
    if (fixture.errors.size() != errors) Fail("a lot text taken writes no error-log line");
    return true;
}

void CurrentLot(ClockScreenFixture& fixture, const std::string& Text)
{
    const TLotValues before = fixture.Screen().LotDisplay->Values();
    const std::vector<std::string> fields = Split(Text, '#');
    const bool readable = fields.size() > 2 && fields.size() <= kMaxFields && IsWholeNumber(fields[2]);
    if (!Show(fixture, 0, Text)) {
        if (readable) Fail("a readable current lot was refused");
        if (!SameLot(before, fixture.Screen().LotDisplay->Values())) Fail("a refused current lot changed the display");
        return;
    }
    if (Text.empty()) return;
    if (!readable) Fail("an unreadable current lot was taken");
    const client::TLotFields parsed = client::ParseFields(Text, '#');
    std::vector<std::string> cut(parsed.begin(), parsed.begin() + static_cast<std::ptrdiff_t>(fields.size()));
    if (Join(cut, '#') != Text) Fail("the current lot's fields do not write back the text");

    TLotValues expected = before;
    const client::TCurrentLot lot = client::ReadCurrentLot(Text);
    expected.AuctionName = fields[0];
    expected.AuctionCode = fields[1];
    expected.SaleCode = lot.SaleCode;
    expected.LotNumber = lot.LotNumber;
    expected.Size = lot.Size;
    expected.BoxCount = lot.BoxCount;
    const auto field = [&](std::size_t n) { return n < fields.size() ? fields[n] : std::string(); };
    expected.SaleName = field(3);
    expected.Vessel = field(5);
    expected.Extra6 = field(6);
    expected.Species = field(9);
    expected.Extra11 = field(11);
    expected.Presentation = field(12);
    expected.Weight = Adapted(field(13));
    expected.BoxType = field(15);
    expected.Quality = field(19);
    expected.Info = field(23);
    expected.Calibre = field(28);
    if (lot.MinPrice) expected.MinPrice = *lot.MinPrice;
    if (lot.Price) expected.Price = *lot.Price;
    if (!SameLot(expected, fixture.Screen().LotDisplay->Values())) Fail("the display does not hold the lot read");
}

void NextLots(ClockScreenFixture& fixture, const std::string& Text)
{
    const auto before = fixture.Screen().LotDisplay->NextLots;
    const std::vector<std::string> rows = Split(Text, '|');
    if (!Show(fixture, -1, Text)) {
        if (rows.size() <= kMaxFields) Fail("next lots of at most 50 rows were refused");
        if (!SameNextLots(before, fixture.Screen().LotDisplay->NextLots)) Fail("refused next lots changed the display");
        return;
    }
    if (rows.size() > kMaxFields) Fail("next lots of more than 50 rows were taken");
    const auto& shown = fixture.Screen().LotDisplay->NextLots;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const client::Rnextlot& lot = shown[i];
        std::vector<std::string> fields = Split(i < rows.size() ? rows[i] : std::string(), '#');
        fields.resize(client::kNextLotColumns);
        fields.back() = Adapted(fields.back());
        const std::vector<std::string> got{lot.LotNumber, lot.Vessel,       lot.Species,  lot.Size,
                                           lot.Quality,   lot.Presentation, lot.BoxCount, lot.Weight};
        if (got != fields) Fail("a next-lots row does not hold its first eight fields");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ClockScreenFixture& fixture = ClockScreenFixture::Get();
    InputReader input(data, size);
    const uint8_t kind = input.Byte();
    platform::SetDecimalSeparator((kind & 2) != 0 ? ',' : '.');
    const std::string text = input.Rest();
    if ((kind & 1) != 0)
        NextLots(fixture, text);
    else
        CurrentLot(fixture, text);
    fixture.Settle();
    return 0;
}
