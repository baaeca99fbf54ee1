/*
 * Collects the counters of finished runs in nested maps and turns them into text lines. The
 * reporter fills the map while the library runs the benchmarks, so PrintFigures has to come after
 * the run. The printing helpers look counters up by name and leave out lines whose inputs are
 * missing, as when a benchmark was filtered out or failed. The names are thus a contract with the
 * code that registers the benchmarks and fills the counters: renaming one there drops its lines
 * here without an error.
 */
#include "bench/Figures.h"

#include "bench/CallgrindCount.h"

#include <cmath>
#include <iomanip>
#include <optional>
#include <sstream>

namespace bench {
namespace {

constexpr double kRoundTripLimit = 1.5;
// Against plain blocking sockets: the median and the 99th percentile.
constexpr double kPlainP50Limit = 1.25;
constexpr double kPlainP99Limit = 1.6;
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

void PrintRoundTrip(const Measured& measured, std::ostream& out)
{
    const double* stack50 = Find(measured, "rtt", "stack_p50_us");
    const double* stack99 = Find(measured, "rtt", "stack_p99_us");
    const double* raw50 = Find(measured, "rtt", "raw_p50_us");
    const double* raw99 = Find(measured, "rtt", "raw_p99_us");
    // Both raw values are divisors below, so zero or less is treated like a missing value.
    if (!stack50 || !stack99 || !raw50 || !raw99 || *raw50 <= 0 || *raw99 <= 0) return;
    out << "figure rtt.stack p50_us=" << Format(*stack50) << " p99_us=" << Format(*stack99) << '\n';
    out << "figure rtt.raw p50_us=" << Format(*raw50) << " p99_us=" << Format(*raw99) << '\n';
    out << "figure rtt.ratio p50=" << Format(*stack50 / *raw50) << " p99=" << Format(*stack99 / *raw99) << '\n';
    PrintTarget(out, "rtt.p50", *stack50 / *raw50, kRoundTripLimit);
    PrintTarget(out, "rtt.p99", *stack99 / *raw99, kRoundTripLimit);
    const double* plain50 = Find(measured, "rtt", "plain_p50_us");
    const double* plain99 = Find(measured, "rtt", "plain_p99_us");
    if (!plain50 || !plain99 || *plain50 <= 0 || *plain99 <= 0) return;
    out << "figure rtt.plain p50_us=" << Format(*plain50) << " p99_us=" << Format(*plain99) << '\n';
    out << "figure rtt.ratio_plain p50=" << Format(*stack50 / *plain50) << " p99=" << Format(*stack99 / *plain99)
        << '\n';
    PrintTarget(out, "rtt_plain.p50", *stack50 / *plain50, kPlainP50Limit);
    PrintTarget(out, "rtt_plain.p99", *stack99 / *plain99, kPlainP99Limit);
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
