/*
 * Two flows meet in this driver. Outgoing, SendRc6 appends to queue_ and SendNext writes one
 * command, with the running commandTimer_ as the sign that a prompt is still awaited. Incoming,
 * DataAvail feeds HandleChar, which counts steps through StepTick, gathers line_ and passes
 * finished press lines to presses_, from which StepTick later takes the winners. Notifications may
 * free the driver, so the methods that go on after one hold a guard scope and return as soon as it
 * is no longer alive.
 */
#include "client/hall/unRc6.h"

#include "platform/MessageBox.h"

#include <chrono>
#include <utility>

namespace client {
namespace {

constexpr int kBaud = 115200;
constexpr int kCommandTimeoutMs = 1000;
const std::string kVersionCommand = "VERSION";

} // namespace

TRc6::TRc6(int ComNumber)
{
    commandTimer_.SetInterval(kCommandTimeoutMs);
    commandTimer_.OnTimer = [this] { HandleCommandTimeout(); };
    port_.Baud = kBaud;
    port_.PortNumber = ComNumber;
    port_.OnTriggerAvail = [this](std::size_t Count) { DataAvail(Count); };
    // The speed has to come first: SetClockSpeed refuses while speed_ is 0, whereas SetSpeed(23)
    // passes with clockSpeed_ still 0, as 0 % 23 is 0. The pair 23 and 230 gives 10 receiver steps
    // to a clock step.
    SetSpeed(23);
    SetClockSpeed(230);
    running_ = false;
    SetNoPressLed(false);
    Combine();
    SendRc6("S", "");
}

TRc6::~TRc6() = default;

bool TRc6::SendRc6(const std::string& Command, const std::string& Value)
{
    queue_.push_back(Command + Value);
    if (queue_.size() > kMaxQueuedCommands) queue_.pop_front();
    // A running timer means that an earlier command awaits its prompt; true then says only that
    // this one is queued.
    if (commandTimer_.Enabled()) return true;
    return SendQueued("TRc6.SendRc6: ");
}

void TRc6::SendNext(std::string& ErrorText)
{
    if (!HasLine() || queue_.empty()) return;
    // The command leaves the queue before the port is tried, so a refused one is not sent again.
    // The timer starts in either case, and until it stops further commands only queue up.
    lastCommand_ = queue_.front();
    queue_.pop_front();
    commandTimer_.Start();
    if (!port_.Open())
        ErrorText = LineName() + " cannot be opened";
    else if (!port_.Write(lastCommand_ + "\r"))
        ErrorText = LineName() + " refused the command";
}

std::string TRc6::LineName() const
{
    return port_.Device.empty() ? "serial port " + std::to_string(port_.PortNumber) : "serial line " + port_.Device;
}

bool TRc6::SendQueued(const char* Where)
{
    std::string error;
    SendNext(error);
    if (error.empty()) return true;
    platform::ShowMessage(Where + error);
    return false;
}

void TRc6::SetComNumber(int Value)
{
    port_.Close();
    port_.PortNumber = Value;
    LineChanged("TRc6.SetComNumber: ");
}

void TRc6::SetDevice(const std::string& Path)
{
    port_.Close();
    port_.Device = Path;
    LineChanged("TRc6.SetDevice: ");
}

void TRc6::LineChanged(const char* Where)
{
    if (!commandTimer_.Enabled()) SendQueued(Where);
}

void TRc6::HandleCommandTimeout()
{
    // This ends the wait but sends nothing itself; the queue moves on with the next SendRc6,
    // prompt or change of line.
    commandTimer_.Stop();
    Error(CommandTimeout, "Command timeout Rc6");
}

void TRc6::Error(int Code, const std::string& Text)
{
    if (OnError) OnError(Code, Text);
}

// ---- Settings sent to the receiver ----

void TRc6::SetClock(int Value)
{
    if (Value != 1 && Value != 2) {
        // Clock 0 stands for none selected, and Start then reports an error instead of running.
        // The power setters differ: a refused value there leaves the old one in force.
        clock_ = 0;
        return Error(ClockWrong, "Clock wrong (1..2)");
    }
    clock_ = Value;
    SendRc6("CLOCK=", std::to_string(Value));
}

void TRc6::SetPower(int Value)
{
    if (Value < 0 || Value > 10) return Error(PowerWrong, "Power wrong (0..10)");
    power_ = Value;
    SendRc6("POWER=", std::to_string(Value));
}

void TRc6::SetRc6Power(int Value)
{
    if (Value < 0 || Value > 10) return Error(Rc6PowerWrong, "Rc6 Power wrong (0..10)");
    rc6Power_ = Value;
    SendRc6("RC6POWER=", std::to_string(Value));
}

void TRc6::SetMaxError(int Value)
{
    if (Value < 1 || Value > 9) {
        maxError_ = 0;
        return Error(MaxErrorWrong, "MaxError wrong (0..9)");
    }
    maxError_ = Value;
    SendRc6("MAXERROR=", std::to_string(Value));
}

void TRc6::SetSpeed(int Value)
{
    // With a clock speed of 230, speed 10 is taken (23 steps), while 12 is refused because 230 /
    // 12 leaves 2. To change both values, go through pairs that divide evenly.
    if (Value < 8 || Value > 25 || clockSpeed_ % Value != 0)
        return Error(SpeedWrong, "Speed wrong (8..25) or clockSpeed is not a multiple of this speed ");
    speed_ = Value;
    SendRc6("SPEED=", std::to_string(Value));
}

void TRc6::SetClockSpeed(int Value)
{
    // Testing speed_ first keeps the remainder from dividing by zero. The clock speed is used only
    // on this side, for counting steps; no command carries it to the receiver.
    if (speed_ <= 0 || Value < 30 || Value > 500 || Value % speed_ != 0)
        return Error(ClockSpeedWrong, "Clockspeed wrong (30..500) or clockSpeed is not a multiple of the RC6 speed ");
    clockSpeed_ = Value;
}

void TRc6::SetLed(bool On)
{
    ledOn_ = On;
    SendRc6("L=", On ? "1" : "0");
}

void TRc6::Combine() { SendRc6("COMBINE", ""); }

// ---- Cycle ----

void TRc6::Start()
{
    const Scope scope = guard_.Enter();
    presses_.Clear();
    entryCount_ = 0;
    if (clock_ != 0) {
        winnerMode_ = 0;
        SetLed(false);
        // When the port refuses the command, running_ stays false and the characters that come in
        // count no steps.
        running_ = SendRc6("R", "");
        // Step 0 is itself a clock step: it hands out the winners of the just cleared records and
        // raises cycle_, which is why cycle_ is set to 0 only afterwards.
        StepTick(0);
        if (!scope.Alive()) return;
        cycle_ = 0;
    } else {
        Error(ClockNotSelected, "Clock not selected");
        if (!scope.Alive()) return;
    }
    NotifyEntryCount(0);
}

void TRc6::Stop()
{
    const Scope scope = guard_.Enter();
    if (running_) {
        SendRc6("S", "");
        running_ = false;
    } else {
        Error(NotRunning, "Tif not running");
    }
    if (scope.Alive()) NotifyEntryCount(0);
}

void TRc6::StepTick(int n)
{
    const Scope scope = guard_.Enter();
    stepCount_ = n;
    const int steps = speed_ > 0 ? clockSpeed_ / speed_ : 0;
    // With clock speed 230 and speed 10, steps is 23, so the winners go out at n = 0, 23, 46 and
    // so on.
    if (steps <= 0 || n % steps != 0) return;
    ++cycle_;
    if (OnClockStep) {
        OnClockStep(n % steps);
        if (!scope.Alive()) return;
    }
    if (OnWinners) OnWinners(GetWinners());
}

// The division relies on speed_ being above 0: the constructor sets 23 and SetSpeed refuses
// anything below 8.
std::string TRc6::GetWinners() const { return presses_.Winners(speed_, clockSpeed_ / speed_, cycle_); }

void TRc6::NotifyEntryCount(int Count)
{
    if (OnEntryCount) OnEntryCount(Count);
}

void TRc6::NotifyLine(const std::string& Line)
{
    if (OnLine) OnLine(Line);
}

// ---- Characters from the receiver ----

void TRc6::DataAvail(std::size_t Count)
{
    const Scope scope = guard_.Enter();
    for (std::size_t i = 0; i < Count; ++i)
        if (!HandleChar(port_.ReadChar().value_or('\0'), scope)) return;
}

bool TRc6::HandleChar(char c, const Scope& scope)
{
    switch (c) {
    // The prompt frees the line for the next queued command; with an empty queue nothing is sent.
    case '>':
        commandTimer_.Stop();
        SendQueued("TRc6.SendRc6: ");
        return scope.Alive();
    case ',':
    case '.':
    case 'M':
    case 'm':
        // These characters each count one receiver step and are not added to line_, so they leave
        // a half-received line as it is.
        if (running_) StepTick(stepCount_ + 1);
        if (scope.Alive()) NotifyLine(std::string(1, c));
        if (!scope.Alive()) return false;
        entryCount_ = 0;
        NotifyEntryCount(0);
        return scope.Alive();
    case ':':
    case ';':
        // The step is counted before the line's presses are known. If it is a clock step, its
        // winners do not include this line, whose presses are parsed only at the line end.
        if (running_) StepTick(stepCount_ + 1);
        if (!scope.Alive()) return false;
        // A new start character discards an unfinished line and also ends the dropping of an
        // overlong one.
        line_.assign(1, c);
        dropping_ = false;
        NotifyLine(":");
        return scope.Alive();
    case '\r':
    case '\n': return EndOfLine(scope);
    default: return Append(c, scope);
    }
}

bool TRc6::Append(char c, const Scope& scope)
{
    if (dropping_) return true;
    if (line_.size() < kMaxLineLength) {
        line_ += c;
        return true;
    }
    // A receiver that never ends its line must not fill the memory: the line goes, and the
    // characters up to its end with it.
    line_.clear();
    dropping_ = true;
    Error(LineTooLong, "Line too long: over " + std::to_string(kMaxLineLength) + " characters dropped");
    return scope.Alive();
}

bool TRc6::EndOfLine(const Scope& scope)
{
    // This also absorbs the second character of a "\r\n" pair, which finds line_ already empty.
    // The exchange ends the dropping at the line end.
    if (std::exchange(dropping_, false) || line_.empty()) return true;
    // line_ is emptied before the handlers run, so the text they get stays whole and the next
    // character starts a fresh line.
    const std::string line = std::exchange(line_, {});
    NotifyLine(line);
    if (!scope.Alive()) return false;
    if (lastCommand_ == kVersionCommand && OnVersion) {
        // Only the first line after VERSION is its answer; without the clearing, each line up to
        // the next command would be reported as a version.
        lastCommand_.clear();
        OnVersion(line);
        if (!scope.Alive()) return false;
    }
    if (running_ && (line[0] == ':' || line[0] == ';')) return ParsePresses(line, scope);
    return true;
}

bool TRc6::ParsePresses(const std::string& Line, const Scope& scope)
{
    const TRc6Presses::TParseResult result =
        presses_.Parse(Line, stepCount_, maxError_, std::chrono::system_clock::now());
    entryCount_ = result.EntryCount;
    // One report for the line, however many of its entries were damaged.
    if (result.BadEntries > 0) {
        Error(PressEntriesMalformed,
              "Press line: " + std::to_string(result.BadEntries) + " of " + std::to_string(result.EntryCount) +
                  " entries malformed and skipped, the first is entry " + std::to_string(result.FirstBadEntry));
        if (!scope.Alive()) return false;
    }
    // SetLed sends a command, which can end in a message box, so the scope is checked once more
    // before the count is reported.
    if (!noPressLed_) SetLed(true);
    if (!scope.Alive()) return false;
    NotifyEntryCount(entryCount_);
    return scope.Alive();
}

} // namespace client
