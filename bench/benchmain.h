// The main() of every benchmark program: a Qt application object of the kind the benchmarks need (a plain one, or
// QApplication for windows), then Google Benchmark over the command line.
#pragma once

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <functional>

// `prepare` runs once the application object exists (a window benchmark chooses its graphics there, as the program).
template <typename App = QCoreApplication>
int RunBenchmarks(int& argc, char** argv, const std::function<void()>& prepare = {})
{
    App app(argc, argv);
    if (prepare)
        prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
