#pragma once
// The engine's sense of the gateway's time: a millisecond clock of its own, read from the
// performance counter, and the offset between it and the gateway's millisecond clock, estimated
// from the quickest line-check round trip since the last reset. With the offset, a remote buyer
// that joins a running clock works out how many price steps it missed and when the next is due.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class TDelayCompensation {
public:
    // No estimate yet; the counter's frequency is read once, here.
    TDelayCompensation();

    // Counts per second of the performance counter.
    int64_t Frequency() const { return frequency_; }
    // The gateway's millisecond clock minus the own one, from the best sample; 0 when reset.
    int64_t Offset() const { return offset_; }
    // The smallest half round trip taken since the last reset; 99999 when reset.
    int64_t MinHalfRoundTrip() const { return minHalfRoundTrip_; }
    // The half round trip of the latest sample, taken or not; a reset leaves it.
    int64_t LastHalfRoundTrip() const { return lastHalfRoundTrip_; }
    // An offset estimate exists.
    bool Valid() const { return valid_; }

    // The own clock: the counter in milliseconds, rounded to the nearest (halves to even).
    int64_t NowMs() const;
    // (Stop - Start) / 2, truncated toward zero.
    static int64_t HalfRoundTrip(int64_t Start, int64_t Stop);

    // One line-check sample: RequestTime is the own clock's reading that went out, ReceiveTime
    // the own clock when the answer came, ServerTime the gateway's clock in the answer. Taken only
    // when its half round trip is strictly below the best so far. A sample whose stamps are
    // missing (0 or less) or whose request lies after its receipt is no sample: it changes
    // nothing and leaves an error-log line. Answers the offset after the sample.
    int64_t ProcessSample(int64_t RequestTime, int64_t ReceiveTime, int64_t ServerTime);
    // ProcessSample with ReceiveTime := NowMs().
    int64_t AddSample(int64_t RequestTime, int64_t ServerTime);
    // The line-check answer's two stamps as they came, decimal texts of 64-bit integers; a text
    // that is not a number makes it no sample. True when it was a sample (taken or not).
    bool AddLineCheckAnswer(std::string_view TimeStampRequest, std::string_view TimeStampResponse);

    // Milliseconds passed on the gateway's clock since its reading Stamp; saturates instead of
    // overflowing for a foreign stamp.
    int64_t ServerElapsed(int64_t Stamp) const;
    // Forgets the estimate: not valid, offset 0, best half round trip 99999.
    void ResetCompensation();

    // The most steps a lot can have: its price falling to zero at its step size (a step of 0 or
    // less counts as 1). StepSize is the smallest step the lot's price moves by.
    static int32_t MaxCatchUpSteps(int32_t Price, int32_t StepSize);
    // The steps of Period ms missed since the gateway-clock reading TimeStamp and the ms left to
    // the next one. A remainder below 5 ms counts as a step, and the next one is a whole period
    // away. False, with Steps 0 and Delay = Period, without an estimate, without a stamp, for a
    // period of 0 or less or when no time has passed. Steps are cut to MaxCatchUpSteps(Price,
    // StepSize), with an error-log line, so that a stale or foreign stamp cannot run a lot away.
    bool CatchUp(int32_t Period, int32_t& Steps, int32_t& Delay, int64_t TimeStamp, int32_t Price, int32_t StepSize);

    // Where rejected samples and cut catch-ups are told; called only when set.
    std::function<void(const std::string& Text)> OnErrorLog;

private:
    // ProcessSample; false when the stamps make it no sample.
    bool Take(int64_t RequestTime, int64_t ReceiveTime, int64_t ServerTime);
    void Log(const std::string& Text) const;

    int64_t frequency_;
    int64_t offset_ = 0;
    int64_t minHalfRoundTrip_ = 0;
    int64_t lastHalfRoundTrip_ = 0;
    bool valid_ = false;
};

} // namespace engine
