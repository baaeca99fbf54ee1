#include "engine/DelayCompensation.h"

#include "platform/MonotonicClock.h"
#include "platform/WholeNumber.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace engine {
namespace {

constexpr int64_t NoRoundTrip = 99999;
// A remainder that leaves less than this until the next step counts as that step.
constexpr int64_t MinimumDelay = 5;

// Wide enough for any sum or difference of two 64-bit stamps and for a counter times 1000.
__extension__ typedef __int128 Wide;

int64_t Saturate(Wide Value)
{
    return static_cast<int64_t>(
        std::clamp<Wide>(Value, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
}

} // namespace

TDelayCompensation::TDelayCompensation() : frequency_(platform::QueryPerformanceFrequency()) { ResetCompensation(); }

int64_t TDelayCompensation::NowMs() const
{
    // Exact in 128 bits, where a double would lose the last milliseconds of a long uptime. The
    // counter never runs below 0.
    const Wide scaled = static_cast<Wide>(platform::QueryPerformanceCounter()) * 1000;
    Wide ms = scaled / frequency_;
    const Wide twice = 2 * (scaled % frequency_);
    if (twice > frequency_ || (twice == frequency_ && ms % 2 != 0)) ++ms;
    return Saturate(ms);
}

int64_t TDelayCompensation::HalfRoundTrip(int64_t Start, int64_t Stop)
{
    return Saturate((static_cast<Wide>(Stop) - Start) / 2);
}

int64_t TDelayCompensation::ProcessSample(int64_t RequestTime, int64_t ReceiveTime, int64_t ServerTime)
{
    Take(RequestTime, ReceiveTime, ServerTime);
    return offset_;
}

bool TDelayCompensation::Take(int64_t RequestTime, int64_t ReceiveTime, int64_t ServerTime)
{
    // A negative round trip would win every comparison and poison the offset until the next reset.
    if (RequestTime <= 0 || ServerTime <= 0 || RequestTime > ReceiveTime) {
        Log("Line check answer is no sample: request " + std::to_string(RequestTime) + ", receipt " +
            std::to_string(ReceiveTime) + ", server " + std::to_string(ServerTime));
        return false;
    }
    // Both stamps are positive, so neither the difference nor the offset can overflow.
    lastHalfRoundTrip_ = HalfRoundTrip(RequestTime, ReceiveTime);
    if (lastHalfRoundTrip_ < minHalfRoundTrip_) {
        minHalfRoundTrip_ = lastHalfRoundTrip_;
        offset_ = ServerTime - ReceiveTime + lastHalfRoundTrip_;
        valid_ = true;
    }
    return true;
}

int64_t TDelayCompensation::AddSample(int64_t RequestTime, int64_t ServerTime)
{
    return ProcessSample(RequestTime, NowMs(), ServerTime);
}

bool TDelayCompensation::AddLineCheckAnswer(std::string_view TimeStampRequest, std::string_view TimeStampResponse)
{
    const std::optional<int64_t> request = platform::WholeNumber<int64_t>(TimeStampRequest);
    const std::optional<int64_t> response = platform::WholeNumber<int64_t>(TimeStampResponse);
    if (!request || !response) {
        Log("Line check answer is no sample: stamps \"" + std::string(TimeStampRequest) + "\" and \"" +
            std::string(TimeStampResponse) + "\" are not numbers");
        return false;
    }
    return Take(*request, NowMs(), *response);
}

int64_t TDelayCompensation::ServerElapsed(int64_t Stamp) const
{
    return Saturate(static_cast<Wide>(NowMs()) - Stamp + offset_);
}

void TDelayCompensation::ResetCompensation()
{
    valid_ = false;
    offset_ = 0;
    minHalfRoundTrip_ = NoRoundTrip;
}

int32_t TDelayCompensation::MaxCatchUpSteps(int32_t Price, int32_t StepSize)
{
    if (Price <= 0) return 0;
    const int64_t step = std::max(StepSize, 1);
    return static_cast<int32_t>((Price + step - 1) / step);
}

bool TDelayCompensation::CatchUp(int32_t Period, int32_t& Steps, int32_t& Delay, int64_t TimeStamp, int32_t Price,
                                 int32_t StepSize)
{
    Steps = 0;
    Delay = Period;
    if (!valid_ || TimeStamp == 0 || Period <= 0) return false;
    const int64_t elapsed = ServerElapsed(TimeStamp);
    if (elapsed <= 0) return false;
    int64_t steps = elapsed / Period;
    int64_t delay = Period - elapsed % Period;
    if (delay < MinimumDelay) {
        delay = Period;
        ++steps;
    }
    const int32_t most = MaxCatchUpSteps(Price, StepSize);
    if (steps > most) {
        Log("Catch-up of " + std::to_string(steps) + " steps cut to " + std::to_string(most) + " (price " +
            std::to_string(Price) + ", step size " + std::to_string(StepSize) + ")");
        steps = most;
    }
    Steps = static_cast<int32_t>(steps);
    Delay = static_cast<int32_t>(delay);
    return true;
}

void TDelayCompensation::Log(const std::string& Text) const
{
    if (OnErrorLog) OnErrorLog(Text);
}

} // namespace engine
