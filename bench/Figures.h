#pragma once
// The figures of a run, as scripts read them: one "figure" line per measured figure and one
// "target" line per target, each "name key=value ...".

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

// The counters of every benchmark that ran without error, by benchmark name.
using Measured = std::map<std::string, std::map<std::string, double>>;

// The library's console report, keeping the counters of each run for the figures. Without colour:
// its escape codes would run into the lines that scripts read.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    FigureReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    const Measured& Results() const { return measured_; }

private:
    Measured measured_;
};

// The figures of every benchmark that ran, then the round-trip figures and the targets that the
// run can judge: the stack's round trip within 1.5 times the Qt socket ping-pong's and within 1.25
// times the one-thread poll() loop's, median and 99th percentile (the blocking ping-pongs, on one
// thread and on two, and the read notifiers on Qt's loop with their ratio to the poll() loop, are
// figures only); reading a frame through to its
// typed event cheaper than the kernel's loopback send of it, LA in at most 7 500 instructions
// (from the processor's counter, else from callgrind where valgrind is installed), and within
// 1.1 times as much with 1 000 definitions or peers more.
void PrintFigures(const Measured& measured, std::ostream& out);

} // namespace bench
