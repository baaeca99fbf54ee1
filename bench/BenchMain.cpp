// Runs the benchmarks on the Qt event loop of a core application, as the program runs, and prints
// the figures after the library's own report.

#include "bench/Benchmarks.h"
#include "bench/Figures.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QCoreApplication app(argc, argv);
    bench::RegisterCodecBenchmarks();
    bench::RegisterLoopbackSendBenchmarks();
    bench::RegisterRoundTripBenchmark();
    bench::FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout.flush();
    bench::PrintFigures(reporter.Results(), std::cout);
    benchmark::Shutdown();
    return 0;
}
