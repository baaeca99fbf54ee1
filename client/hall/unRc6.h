#pragma once
// The driver of the hall's keypad receiver on a serial line. Commands go out one at a time, each
// ended by a carriage return, and the next waits for the receiver's prompt ">" or a time-out.
// From the receiver's character stream it counts the steps, keeps the press records and, at
// every clock step, hands the winners text to its owner.

#include "client/hall/Rc6Presses.h"

#include "platform/CallbackGuard.h"
#include "platform/SerialPort.h"
#include "platform/ZMTTimer.h"

#include <deque>
#include <functional>
#include <string>

namespace client {

class TRc6 {
public:
    // Codes of the error notification.
    enum TRc6Error {
        ClockNotSelected = 1,
        NotRunning = 2,
        ClockWrong = 3,
        PowerWrong = 4,
        Rc6PowerWrong = 5,
        MaxErrorWrong = 6,
        SpeedWrong = 7,
        ClockSpeedWrong = 8,
        CommandTimeout = 9,
        // The receiver sent more than kMaxLineLength characters without ending the line.
        LineTooLong = 10,
        // A press line with entries of no valid form; they were skipped, the others taken.
        PressEntriesMalformed = 11,
    };

    // The longest line kept: a press line naming every keypad once fits.
    static constexpr std::size_t kMaxLineLength = 8192;
    // Commands kept while none can be sent (port 0, or a receiver that stays silent); the oldest
    // goes first when more come.
    static constexpr std::size_t kMaxQueuedCommands = 256;

    // Queues the opening commands; with ComNumber 0 they wait there, since nothing is written.
    explicit TRc6(int ComNumber);
    ~TRc6();
    TRc6(const TRc6&) = delete;
    TRc6& operator=(const TRc6&) = delete;

    // Queues Command + Value and sends at once when no command waits for its prompt. False, after
    // a message box, when the port refused it.
    bool SendRc6(const std::string& Command, const std::string& Value);

    void SetClock(int Value);
    void SetPower(int Value);
    void SetRc6Power(int Value);
    void SetMaxError(int Value);
    void SetSpeed(int Value);
    void SetClockSpeed(int Value);
    void SetLed(bool On);
    void Combine();
    void SetNoPressLed(bool Value) { noPressLed_ = Value; }
    void SetCycle(int Value) { cycle_ = Value; }
    void SetWinnerMode(int Value) { winnerMode_ = Value; }
    void SetWinnersHook(std::function<void(const std::string& Text)> Hook) { OnWinners = std::move(Hook); }

    void Start();
    void Stop();
    std::string GetWinners() const;
    // Receiver steps counted as the step n; every clock step hands out the winners.
    void StepTick(int n);

    // A port number is not set anywhere else: the owner chooses it. Closes the line of the old
    // number and, while no command waits for its prompt, sends the next queued one.
    void SetComNumber(int Value);
    int ComNumber() const { return port_.PortNumber; }
    // The same with the line's device by its path, which names the line in place of the number.
    void SetDevice(const std::string& Path);
    const std::string& Device() const { return port_.Device; }
    // Time allowed for the prompt; 1000 ms unless a test makes it shorter.
    void SetCommandTimeout(int Ms) { commandTimer_.SetInterval(Ms); }

    const std::deque<std::string>& Queue() const { return queue_; }
    const std::string& LastCommand() const { return lastCommand_; }
    bool Running() const { return running_; }
    int Clock() const { return clock_; }
    int Power() const { return power_; }
    int Rc6Power() const { return rc6Power_; }
    int MaxError() const { return maxError_; }
    int Speed() const { return speed_; }
    int ClockSpeed() const { return clockSpeed_; }
    bool NoPressLed() const { return noPressLed_; }
    bool LedOn() const { return ledOn_; }
    int StepCount() const { return stepCount_; }
    int Cycle() const { return cycle_; }
    int WinnerMode() const { return winnerMode_; }
    int EntryCount() const { return entryCount_; }
    const std::string& LineBuffer() const { return line_; }
    const TKeypadRecord& Keypad(int Number) const { return presses_.Keypad(Number); }

    // Notifications, each called only when set.
    std::function<void(const std::string& Line)> OnLine;
    std::function<void(const std::string& Version)> OnVersion;
    std::function<void(int Code, const std::string& Text)> OnError;
    std::function<void(int Count)> OnEntryCount;
    std::function<void(int Step)> OnClockStep;
    std::function<void(const std::string& Text)> OnWinners;

private:
    using Scope = platform::CallbackGuard::Scope;

    void DataAvail(std::size_t Count);
    // False when a notification freed the driver.
    bool HandleChar(char c, const Scope& scope);
    bool Append(char c, const Scope& scope);
    bool EndOfLine(const Scope& scope);
    bool ParsePresses(const std::string& Line, const Scope& scope);
    // Writes the first queued command; ErrorText says why the port refused it.
    void SendNext(std::string& ErrorText);
    // SendNext, with a message box headed by Where on a failure; false then.
    bool SendQueued(const char* Where);
    void HandleCommandTimeout();
    // Port number 0 and no device: commands only queue up.
    bool HasLine() const { return port_.PortNumber != 0 || !port_.Device.empty(); }
    std::string LineName() const;
    void LineChanged(const char* Where);
    void Error(int Code, const std::string& Text);
    void NotifyEntryCount(int Count);
    void NotifyLine(const std::string& Line);

    platform::SerialPort port_;
    platform::ZMTTimer commandTimer_;
    std::deque<std::string> queue_;
    std::string lastCommand_;
    std::string line_;
    // Set while the characters of an overlong line are dropped, until its end.
    bool dropping_ = false;
    int clock_ = 0;
    bool running_ = false;
    int power_ = 0;
    int rc6Power_ = 0;
    int maxError_ = 0;
    int speed_ = 0;
    int clockSpeed_ = 0;
    bool noPressLed_ = false;
    bool ledOn_ = false;
    int stepCount_ = 0;
    int cycle_ = 0;
    int winnerMode_ = 0;
    int entryCount_ = 0;
    TRc6Presses presses_;
    platform::CallbackGuard guard_;
};

} // namespace client
