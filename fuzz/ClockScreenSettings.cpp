// Fuzzes what the clock screen reads from the clock settings and the line checks: prices with
// their steps, the settings of a clock (speeds, price, the three line-quality thresholds, the
// maximum input time), measured latencies and the grades they give, on a real screen.
//
// Properties: a value for a clock other than the selected one changes nothing; a price is shown
// as the whole steps it holds (truncated toward zero, never more than the price); a latency gets
// the grade its clock's thresholds give it, with that grade's caption and the buy key only while
// the line is not bad and the buyer allowed; a negative latency changes nothing.
//
// Input: records of an operation byte and its arguments (clocks as one byte, 0 to 4; integers as
// four bytes, latencies as eight, little-endian): 0 price change (clock, price, step), 1 clock
// settings (clock and ten integers), 2 latency, then the grading, 3 a grade shown, 4 select a
// clock, 5 the buyers' not-allowed flags, the out-of-sync flag and the blocked flag (bits).

#include "fuzz/ClockScreenFixture.h"
#include "fuzz/FuzzTarget.h"

#include "client/clock/ClockValues.h"

#include <QLabel>

#include <array>

using namespace fuzzing;

namespace {

constexpr std::size_t kMaxRecords = 64;
constexpr uint16_t kSpaceKey = 32;

template <typename T>
T Number(InputReader& input)
{
    uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) bits |= uint64_t{input.Byte()} << (8 * i);
    return static_cast<T>(bits);
}

int32_t ClockArgument(InputReader& input) { return static_cast<int32_t>(input.Choice(5)); }

class Run {
public:
    explicit Run(ClockScreenFixture& fixture) : f_(fixture) {}

    void Record(InputReader& input)
    {
        switch (input.Choice(6)) {
        case 0: return PriceChange(input);
        case 1: return Settings(input);
        case 2: return Latency(Number<int64_t>(input));
        case 3: return Grade(Number<int32_t>(input));
        case 4: return f_.Interface().SelectClock(ClockArgument(input));
        default: return Flags(input.Byte());
        }
    }

private:
    bool Selected(int32_t Clock) const { return Clock >= 1 && Clock <= 3 && Clock == f_.Screen().ClockNumber; }

    // The price as whole steps of the data module's step, which the screen makes 1 when it is 0.
    void CheckShownPrice(int32_t Price)
    {
        if (f_.values.StepValue == 0) Fail("the price step stays 0 once a price is shown");
        const int64_t step = f_.values.StepValue;
        const int64_t whole = int64_t{Price} / step * step;
        if (f_.Screen().GetPrice() != whole) Fail("a price is not shown as the whole steps it holds");
    }

    void PriceChange(InputReader& input)
    {
        const int32_t clock = ClockArgument(input);
        const int32_t price = Number<int32_t>(input);
        const int32_t step = Number<int32_t>(input);
        const client::TClockValues before = f_.values;
        const int32_t shown = f_.Screen().GetPrice();
        f_.logic->PriceChange(clock, price, step);
        if (!Selected(clock)) {
            if (f_.values.StepValue != before.StepValue || f_.values.CurrentPrice != before.CurrentPrice ||
                f_.Screen().GetPrice() != shown)
                Fail("a price change of another clock changed the screen");
            return;
        }
        if (f_.logic->LastPrice != price || f_.values.CurrentPrice != price)
            Fail("a price change of the selected clock was not kept");
        CheckShownPrice(price);
    }

    void Settings(InputReader& input)
    {
        const int32_t clock = ClockArgument(input);
        std::array<int32_t, 10> v{};
        for (int32_t& value : v) value = Number<int32_t>(input);
        const client::TClockValues before = f_.values;
        f_.logic->ClockSettings(clock, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
        const client::TClockValues& after = f_.values;
        if (!Selected(clock)) {
            if (after.GoodConnection != before.GoodConnection || after.AverageConnection != before.AverageConnection ||
                after.PoorConnection != before.PoorConnection || after.MaxInputTime != before.MaxInputTime ||
                after.CurrentPrice != before.CurrentPrice || after.PriceMode != before.PriceMode ||
                after.ClockUpSpeed != before.ClockUpSpeed)
                Fail("the settings of another clock changed the screen's values");
            return;
        }
        const std::size_t i = static_cast<std::size_t>(clock);
        if (after.ClockUpSpeed != v[0] || after.ClockDownSpeed != v[1] || after.SetbackSteps != v[2] ||
            after.PriceMode != v[3] || after.CurrentPrice != v[4] || after.GoodConnection[i] != v[5] ||
            after.AverageConnection[i] != v[6] || after.PoorConnection[i] != v[7] || after.MaxInputTime[i] != v[8])
            Fail("the settings of the selected clock were not kept");
        CheckShownPrice(f_.logic->LastPrice);
    }

    void Latency(int64_t Latency)
    {
        const int32_t before = f_.logic->LineQuality;
        f_.values.Latency = Latency;
        f_.Interface().UpdateLineQuality();
        if (Latency < 0) {
            if (f_.logic->LineQuality != before) Fail("a negative latency changed the line quality");
            return;
        }
        int32_t grade = 0;
        if (f_.Screen().ClockNumber != 0) {
            const std::size_t i = client::TClockValues::Index(f_.Screen().ClockNumber);
            grade = Latency <= f_.values.GoodConnection[i]      ? 1
                    : Latency <= f_.values.AverageConnection[i] ? 2
                    : Latency <= f_.values.PoorConnection[i]    ? 3
                                                                : 4;
        }
        if (f_.logic->LineQuality != grade) Fail("a latency got another grade than its thresholds give");
        CheckGradeShown(grade);
    }

    void Grade(int32_t Grade)
    {
        f_.Interface().ShowLineQuality(Grade);
        CheckGradeShown(Grade);
    }

    void CheckGradeShown(int32_t Grade)
    {
        static const std::array<const char*, 5> captions{"--", "OK", "MOYENNE", "POUVRE", "MAUVAIS"};
        std::string expected = "--";
        if (Grade >= 0 && Grade <= 4) expected = captions[static_cast<std::size_t>(Grade)];
        if (Grade == 4 && f_.logic->LineQuality != 4) expected = "DELAY";
        if (f_.Screen().pnlGE->text().toStdString() != expected) Fail("a grade shows another caption");
        const bool blocked = f_.values.ClockBuyers[client::TClockValues::Index(f_.Screen().ClockNumber)].Blocked;
        const uint16_t key = Grade != 4 && !blocked ? kSpaceKey : 0;
        if (f_.engine.keys.empty() || f_.engine.keys.back() != key) Fail("a grade gives the buy key wrongly");
    }

    void Flags(uint8_t Bits)
    {
        for (std::size_t clock = 1; clock <= 3; ++clock) f_.values.ClockBuyers[clock].Blocked = (Bits >> clock) & 1u;
        f_.values.SyncLost = (Bits & 0x10u) != 0;
        f_.Interface().SetBlocked((Bits & 1u) != 0);
        CheckGradeShown(f_.logic->LineQuality);
    }

    ClockScreenFixture& f_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ClockScreenFixture& fixture = ClockScreenFixture::Get();
    fixture.Reset();
    InputReader input(data, size);
    Run run(fixture);
    for (std::size_t record = 0; record < kMaxRecords && input.Remaining() > 0; ++record) run.Record(input);
    fixture.Settle();
    return 0;
}
