// The main() of every benchmark program: a Qt application object of the kind the benchmarks need (a plain one, or
// QApplication for windows), then Google Benchmark over the command line.
#pragma once

#include <QCoreApplication>
#include <benchmark/benchmark.h>

template <typename App = QCoreApplication>
int RunBenchmarks(int& argc, char** argv)
{
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
