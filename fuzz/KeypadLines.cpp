// Fuzzes the keypad receiver driver's reading of what the receiver sends: the character stream
// of a running driver, written into the far end of a pseudo terminal that stands for the serial
// line, so that the bytes take the real port's way in.
//
// Properties: no line handed on is longer than the bound, nor the one being kept; a press line is
// taken and counts its entries; each keypad named by an entry of the receiver's form holds the
// kind of the last such entry; an entry of any other form is reported with an error before the
// count and leaves the keypad it names as it was; every winners text has the receiver's form.
//
// Input: a settings byte (bits 0-3 the maximum error count, bits 4-5 how many times more the rest
// is sent, to reach past the line bound), then the stream. Zero bytes in the stream are sent as
// 0x01: a lone zero byte ends each input.

#include "fuzz/FuzzTarget.h"

#include "client/hall/unRc6.h"

#include "platform/SerialPort.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

using namespace fuzzing;
using client::TKeypadRecord;
using client::TRc6;

namespace {

constexpr int kPort = 9;
const std::string kEndLine(1, '\0');

// The far end of the line; the near end stands for serial port kPort while the process runs.
class FarEnd {
public:
    FarEnd() : fd_(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0) Fail("no pseudo terminal");
        platform::SetSerialDeviceForPort(kPort, ptsname(fd_));
    }
    // Writes what the line takes now; the rest waits for the next call.
    void Push(std::string& Pending)
    {
        const ssize_t n = write(fd_, Pending.data(), std::min<std::size_t>(Pending.size(), 1024));
        if (n > 0) Pending.erase(0, static_cast<std::size_t>(n));
    }
    // What the driver wrote (its commands) is read and forgotten.
    void Drain()
    {
        char buffer[256];
        while (read(fd_, buffer, sizeof buffer) > 0) {}
    }

private:
    int fd_;
};

// A press line: its entries, the keypads its entries of the receiver's form name, in order, with
// each entry's kind, and the keypads named only by entries of another form.
struct PressLine {
    bool malformed = false;
    int entries = 0;
    std::vector<std::pair<int, char>> named;
    std::set<int> untouched;
};

bool Digits(const std::string& Text)
{
    return std::all_of(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

PressLine ReadPressLine(const std::string& Line)
{
    PressLine line;
    std::string rest = Line.substr(1) + "/";
    for (std::size_t slash; (slash = rest.find('/')) != std::string::npos; rest.erase(0, slash + 1)) {
        const std::string entry = rest.substr(0, slash);
        ++line.entries;
        if (entry.empty()) continue;
        const bool valid = (entry.size() == 4 || entry.size() == 7) && Digits(entry.substr(0, 3)) &&
                           std::string_view("+-=*B").find(entry[3]) != std::string_view::npos &&
                           Digits(entry.substr(4));
        const int keypad = entry.size() >= 3 && Digits(entry.substr(0, 3)) ? std::stoi(entry.substr(0, 3)) : 0;
        if (valid)
            line.named.emplace_back(keypad, entry[3]);
        else if (keypad >= 1)
            line.untouched.insert(keypad);
        line.malformed = line.malformed || !valid;
    }
    for (const auto& [keypad, kind] : line.named) line.untouched.erase(keypad);
    return line;
}

bool SameRecord(const TKeypadRecord& a, const TKeypadRecord& b)
{
    return a.FirstSeen == b.FirstSeen && a.LastSeen == b.LastSeen && a.Kind == b.Kind && a.PressStep == b.PressStep &&
           a.PressValue == b.PressValue && a.ReleaseStep == b.ReleaseStep && a.ReleaseValue == b.ReleaseValue &&
           a.BMark == b.BMark && a.ErrorCount == b.ErrorCount;
}

// ":" with keypads 1 to 999 separated by "/", or "." alone; every text but "." ends the line.
bool WinnersForm(const std::string& Text)
{
    if (Text == ".") return true;
    if (Text.size() < 4 || Text[0] != ':' || Text.compare(Text.size() - 2, 2, "\r\n") != 0) return false;
    std::string rest = Text.substr(1, Text.size() - 3) + "/";
    for (std::size_t slash; (slash = rest.find('/')) != std::string::npos; rest.erase(0, slash + 1)) {
        const std::string number = rest.substr(0, slash);
        if (number.empty() || number.size() > 3 || !Digits(number) || std::stoi(number) < 1) return false;
    }
    return true;
}

// Watches one driver through its notifications.
class Watch {
public:
    explicit Watch(TRc6& Receiver) : rc6_(Receiver)
    {
        rc6_.OnLine = [this](const std::string& Line) { Seen(Line); };
        rc6_.OnEntryCount = [this](int Count) { Counted(Count); };
        rc6_.OnError = [this](int Code, const std::string&) { Refused(Code); };
        rc6_.OnWinners = [](const std::string& Text) {
            if (!WinnersForm(Text)) Fail("a winners text without the receiver's form");
        };
    }

    bool ended = false;

private:
    void Seen(const std::string& Line)
    {
        if (pending_) Fail("a press line was neither taken nor refused");
        if (Line.size() > TRc6::kMaxLineLength) Fail("a line longer than the bound was handed on");
        if (Line == kEndLine) ended = true;
        // A lone ":" is also what the driver hands on when a line starts.
        if (Line.size() < 2 || (Line[0] != ':' && Line[0] != ';') || !rc6_.Running()) return;
        pending_ = ReadPressLine(Line);
        reported_ = false;
        before_.clear();
        for (const int keypad : pending_->untouched) before_.emplace(keypad, rc6_.Keypad(keypad));
    }

    void Counted(int Count)
    {
        if (!pending_) return;
        const PressLine line = *std::exchange(pending_, std::nullopt);
        if (Count != line.entries) Fail("a press line taken counts other entries");
        if (line.malformed != reported_) Fail("a press line's malformed entries were not reported, or others were");
        std::map<int, char> last;
        for (const auto& [keypad, kind] : line.named) last[keypad] = kind;
        for (const auto& [keypad, kind] : last)
            if (keypad >= 1 && (rc6_.Keypad(keypad).Kind != kind || !rc6_.Keypad(keypad).LastSeen))
                Fail("a keypad named in a press line taken does not hold its last entry");
        for (const auto& [keypad, record] : before_)
            if (!SameRecord(record, rc6_.Keypad(keypad))) Fail("a malformed entry changed a keypad");
    }

    void Refused(int Code)
    {
        if (Code != TRc6::PressEntriesMalformed) return;
        if (!pending_ || reported_) Fail("malformed entries were reported of no press line being read, or twice");
        reported_ = true;
    }

    TRc6& rc6_;
    std::optional<PressLine> pending_;
    bool reported_ = false;
    std::map<int, TKeypadRecord> before_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FarEnd line;
    InputReader input(data, size);
    const uint8_t settings = input.Byte();
    std::string stream = input.Rest();
    std::replace(stream.begin(), stream.end(), '\0', '\x01');
    std::string pending;
    for (int i = 0; i <= (settings >> 4 & 3); ++i) pending += stream;
    pending += "\r" + kEndLine + "\r";

    line.Drain();
    {
        TRc6 rc6(kPort);
        rc6.SetClock(1);
        rc6.SetMaxError(1 + (settings & 0x0F) % 9);
        rc6.Start();
        if (!rc6.Running()) Fail("the driver does not start");
        Watch watch(rc6);
        const QDeadlineTimer deadline(5000);
        while (!watch.ended) {
            if (deadline.hasExpired()) Fail("the driver did not read the whole stream");
            line.Push(pending);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            line.Drain();
        }
        if (rc6.LineBuffer().size() > TRc6::kMaxLineLength) Fail("the line kept is longer than the bound");
    }
    FreeDeferredObjects();
    return 0;
}
