// The instructions of reading LA from the TCP data-in handler to its typed event: run under
// callgrind with --collect-atstart=no, only the reads are collected, and protocols_bench (where
// it cannot read the processor's counter) divides the total by the reads. Optional argument: the
// number of reads (1 000).

#include "bench/ComponentPair.h"
#include "bench/Samples.h"

#include <QCoreApplication>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define RB_HAS_CALLGRIND 1
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

namespace {

void ToggleInstructionCount()
{
#ifdef RB_HAS_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    const int reads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    QCoreApplication app(argc, argv);
    try {
        const auto& samples = bench::Samples();
        const auto la = std::find_if(samples.begin(), samples.end(), [](const bench::Sample& sample) {
            return std::string_view(sample.trigger) == "LA";
        });
        if (la == samples.end()) throw std::runtime_error("no sample LA");
        int64_t events = 0;
        bench::ComponentPair pair;
        const bench::SentFrame sent = bench::SendOnce(pair, *la, events);
        zmt::TZMTConnectionInfo& link = pair.BuyerLink();
        events = 0;
        for (int i = 0; i < reads; ++i) {
            ToggleInstructionCount();
            for (const platform::LineSplitter::Piece& piece : sent.pieces)
                link.TCPClientDataIn(piece.text, piece.lineEnd);
            ToggleInstructionCount();
        }
        if (events != reads) throw std::runtime_error("not every frame read reached its typed event");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "parse_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
