#include "bench/Figures.h"

#include "bench/CallgrindCount.h"

#include <cmath>
#include <iomanip>
#include <optional>
#include <sstream>

namespace bench {
namespace {

constexpr double kRoundTripLimit = 1.5;
// Against plain sockets in a one-thread poll() loop, the median and the 99th percentile.
constexpr double kPollLimit = 1.25;
// Reading a frame of LA through to its typed event.
constexpr double kParseInstructionsLimit = 7500;
// Reads of it under callgrind, where the processor's counter cannot be read.
constexpr int kCallgrindReads = 1000;
// Reading it with 1 000 definitions or peers more, against reading it without.
constexpr double kLoadLimit = 1.1;
constexpr double kParseLimit = 1.0;
const std::string kParse = "codec.parse.";
const std::string kSend = "loopback.send.";

// Three significant digits, never in exponent form.
std::string Format(double value)
{
    // 123.4 gives 123, 12.34 gives 12.3 and 1.234 gives 1.23. Below 1 there are still two
    // decimals, so 0.004 prints as 0.00.
    const double size = std::fabs(value);
    std::ostringstream text;
    text << std::fixed << std::setprecision(size >= 100 ? 0 : size >= 10 ? 1 : 2) << value;
    return text.str();
}

// Returns a pointer so that a missing benchmark or counter can be told from a value of zero. It
// points into the map and is good only while that entry stays.
const double* Find(const Measured& measured, const std::string& name, const std::string& counter)
{
    const auto benchmark = measured.find(name);
    if (benchmark == measured.end()) return nullptr;
    const auto value = benchmark->second.find(counter);
    return value == benchmark->second.end() ? nullptr : &value->second;
}

void PrintTarget(std::ostream& out, const std::string& name, double ratio, double limit)
{
    out << "target " << name << " ratio=" << Format(ratio) << " limit=" << Format(limit)
        << " holds=" << (ratio <= limit ? "yes" : "no") << '\n';
}

// What Qt's event loop costs plain sockets against the poll() loop: the floor of any code on it.
void PrintLoopFloor(const Measured& measured, std::ostream& out)
{
    const double* notifier50 = Find(measured, "rtt", "notifier_p50_us");
    const double* notifier99 = Find(measured, "rtt", "notifier_p99_us");
    const double* poll50 = Find(measured, "rtt", "poll_p50_us");
    const double* poll99 = Find(measured, "rtt", "poll_p99_us");
    if (!notifier50 || !notifier99 || !poll50 || !poll99 || *poll50 <= 0 || *poll99 <= 0) return;
    out << "figure rtt.notifier_poll p50=" << Format(*notifier50 / *poll50) << " p99=" << Format(*notifier99 / *poll99)
        << '\n';
}

void PrintRoundTrip(const Measured& measured, std::ostream& out)
{
    const double* stack50 = Find(measured, "rtt", "stack_p50_us");
    const double* stack99 = Find(measured, "rtt", "stack_p99_us");
    if (!stack50 || !stack99) return;
    out << "figure rtt.stack p50_us=" << Format(*stack50) << " p99_us=" << Format(*stack99) << '\n';
    // Each baseline's figures, the stack's ratios to them and, where it has them, the targets.
    struct Baseline {
        const char* name;
        const char* ratio;
        const char* target;
        double p50Limit;
        double p99Limit;
    };
    static const Baseline baselines[] = {
        {"raw", "ratio", "rtt", kRoundTripLimit, kRoundTripLimit},
        {"poll", "ratio_poll", "rtt_poll", kPollLimit, kPollLimit},
        {"notifier", "ratio_notifier", nullptr, 0, 0},
        {"blocking", "ratio_blocking", nullptr, 0, 0},
        {"plain", "ratio_plain", nullptr, 0, 0},
    };
    for (const Baseline& baseline : baselines) {
        const std::string name = baseline.name;
        const double* base50 = Find(measured, "rtt", name + "_p50_us");
        const double* base99 = Find(measured, "rtt", name + "_p99_us");
        if (!base50 || !base99 || *base50 <= 0 || *base99 <= 0) continue;
        out << "figure rtt." << name << " p50_us=" << Format(*base50) << " p99_us=" << Format(*base99) << '\n';
        out << "figure rtt." << baseline.ratio << " p50=" << Format(*stack50 / *base50)
            << " p99=" << Format(*stack99 / *base99) << '\n';
        if (!baseline.target) continue;
        PrintTarget(out, std::string(baseline.target) + ".p50", *stack50 / *base50, baseline.p50Limit);
        PrintTarget(out, std::string(baseline.target) + ".p99", *stack99 / *base99, baseline.p99Limit);
    }
    PrintLoopFloor(measured, out);
    if (const double* allocations = Find(measured, "rtt", "stack_allocs_per_msg")) {
        out << "figure rtt.allocations per_msg=" << Format(*allocations) << '\n';
        PrintTarget(out, "rtt.allocs_per_msg", *allocations, 1.0);
    }
}

// The instructions of reading LA, from the processor's counter or else from callgrind; and what reading
// it costs with 1 000 definitions or registered peers more, in instructions where they were
// counted, else in time.
void PrintParseInstructions(const Measured& measured, std::ostream& out)
{
    if (const double* instructions = Find(measured, kParse + "LA", "instr_per_msg")) {
        // The count is given as a share of the limit: 6 000 instructions give 0.80 against 1.00.
        PrintTarget(out, "parse_instructions.LA", *instructions / kParseInstructionsLimit, 1.0);
    } else if (measured.count(kParse + "LA")) {
        // This starts a child process under valgrind, which is slow, so it happens only when
        // reading LA was measured but carries no instruction count.
        if (const std::optional<double> counted = CallgrindParseInstructions(kCallgrindReads)) {
            out << "figure parse_instructions.LA per_msg=" << Format(*counted) << " reads=" << kCallgrindReads
                << " counter=callgrind\n";
            out << "target parse_instructions.LA value=" << Format(*counted)
                << " limit=" << Format(kParseInstructionsLimit)
                << " holds=" << (*counted <= kParseInstructionsLimit ? "yes" : "no") << '\n';
        }
    }
    for (const std::string load : {"defs1000", "peers1000"}) {
        // Loaded and plain must share a unit, as instructions over nanoseconds would mean nothing;
        // the unit found for the load is used for both.
        const char* unit = Find(measured, "codec.load.LA", load + "_instr") ? "_instr" : "_ns";
        const double* loaded = Find(measured, "codec.load.LA", load + unit);
        const double* plain = Find(measured, "codec.load.LA", std::string("plain") + unit);
        if (!loaded || !plain || *plain <= 0) continue;
        // unit + 1 skips the leading underscore, so "_instr" prints as instr_ratio.
        out << "figure parse_" << load << ".LA " << (unit + 1) << "_ratio=" << Format(*loaded / *plain) << '\n';
        PrintTarget(out, "parse_" + load + ".LA", *loaded / *plain, kLoadLimit);
    }
}

// Per trigger that was both read and sent: what reading costs against the kernel's send.
void PrintParseAgainstSend(const Measured& measured, std::ostream& out)
{
    for (const auto& [name, counters] : measured) {
        if (!name.starts_with(kParse)) continue;
        // "codec.parse.LA" leaves "LA", which leads to the send measured as "loopback.send.LA".
        const std::string trigger = name.substr(kParse.size());
        const double* parse = Find(measured, name, "ns_per_msg");
        const double* send = Find(measured, kSend + trigger, "ns_per_msg");
        if (!parse || !send || *send <= 0) continue;
        out << "figure parse_vs_send." << trigger << " ratio=" << Format(*parse / *send) << '\n';
        PrintTarget(out, "parse_below_send." + trigger, *parse / *send, kParseLimit);
    }
}

} // namespace

void FigureReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Aggregate rows, such as the mean over repetitions, share the function name and would
        // overwrite the values of the runs themselves.
        if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
        // function_name lacks the suffixes that the library prints, such as "/iterations:500" or
        // "/manual_time", so look-ups by the registered name succeed. Repetitions share one key,
        // and the last one stays.
        auto& counters = measured_[run.run_name.function_name];
        for (const auto& [name, counter] : run.counters) counters[name] = counter.value;
    }
}

void PrintFigures(const Measured& measured, std::ostream& out)
{
    // The map is ordered by name, so the lines come in that order and not in the order of the
    // runs.
    for (const auto& [name, counters] : measured) {
        if (name == "rtt") continue;
        out << "figure " << name;
        for (const auto& [counter, value] : counters) out << ' ' << counter << '=' << Format(value);
        out << '\n';
    }
    PrintRoundTrip(measured, out);
    PrintParseAgainstSend(measured, out);
    PrintParseInstructions(measured, out);
}

} // namespace bench
