// Two commands measured side by side: ours and the tool a user compares it with, run in turns (the tool first, then
// ours first, and so on) so that a machine that speeds up or slows down over the runs weighs on both alike. Each
// side's figure is its median; the fastest and slowest are kept beside it.
#pragma once

#include <QList>
#include <QtGlobal>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

struct BenchSide
{
    double medianMs = -1; // negative when a run failed
    double fastestMs = 0;
    double slowestMs = 0;
};

struct BenchPair
{
    BenchSide ours;
    BenchSide tool;
};

// Each function runs once and returns its time in ms, negative when it failed.
inline BenchPair RunInTurns(int pairs, const std::function<double()>& ours, const std::function<double()>& tool)
{
    QList<double> a, b;
    for (int i = 0; i < pairs; ++i) {
        if (i % 2 == 0) {
            b.append(tool());
            a.append(ours());
        } else {
            a.append(ours());
            b.append(tool());
        }
    }
    const auto side = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return BenchSide{v.first() < 0 ? -1.0 : v.at(v.size() / 2), v.first(), v.last()};
    };
    return BenchPair{side(a), side(b)};
}

// Reports a side as a benchmark of one iteration with manual time, its spread as counters.
inline void ReportSide(benchmark::State& st, const BenchSide& side, const char* failure)
{
    for (auto _ : st) {
        if (side.medianMs < 0)
            st.SkipWithError(failure);
        st.SetIterationTime(qMax(0.0, side.medianMs) / 1000.0);
    }
    st.counters["fastest_ms"] = side.fastestMs;
    st.counters["slowest_ms"] = side.slowestMs;
}
