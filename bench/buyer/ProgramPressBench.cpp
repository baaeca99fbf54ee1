// Press to wire in the whole program: its parts made as the main block makes them, logged in at
// the simulated house through the main window's login, a running lot whose clock takes no steps
// of its own, and a real key event delivered to the main window until the "ODB" frame of the
// press has been written to the gateway socket; against a raw send() of the same bytes on the
// same socket in the same run. The gateway is a plain socket on the gateway's address that only
// reads, so that every press goes out and nothing decides the lot. Prints the "figure" lines
// (p50 and p99 of each) and the "target" line: the p99 difference at most 20 us. Optional
// argument: the number of presses (5 000).

#include "bench/buyer/ProgramPressRig.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

// The program with its key events delivered inside Qt.
class ProgramPress : public bench::ProgramPressRig<bench::ReadingGateway> {
public:
    Clock::duration Press() { return bench::TimedSpacePress(Main().windowHandle()); }
    Clock::duration RawSend() const { return bench::TimedRawSend(Socket(), Frame()); }
    void Drain() const { QCoreApplication::processEvents(); }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int presses = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5'000;
    QApplication app(argc, argv);
    ProgramPress link;
    if (!link.Ready()) {
        std::fprintf(stderr, "program_press_bench: the buyer did not come to a running lot\n");
        return 1;
    }
    const bench::PressSamples samples = bench::RunPresses(link, presses);
    if (link.Frames() < presses) {
        std::fprintf(stderr, "program_press_bench: %d of %d presses went out\n", link.Frames(), presses);
        return 1;
    }
    bench::PrintPressFigures("program_press_to_wire", samples, link.Frame().size());
    return 0;
}
