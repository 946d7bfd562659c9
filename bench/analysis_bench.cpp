// Time of the divergence analysis: the whole of it (two-term root, sweep report, the series of
// 1 … 16 terms, both mode shapes), and the pieces that a study calls many times.
// Run: build/bench/analysis_bench
#include "solver/divergence.hpp"
#include "core/divergence_report.hpp"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

wing::SolverInputs defaults() {
    return wing::SolverInputs{.ag = 4.774, .Cmac = -0.04, .b2 = 5.0, .e = 0.25, .V = 300,
                              .rho = 1.225, .G = 30e9, .t = 0.001, .alpha_deg = 4.0, .l0 = 0.8, .l1 = 0.06, .k = 0.0257};
}

void BM_WholeAnalysis(benchmark::State& state) {
    auto in = defaults();
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        auto a = wing::analyse_divergence(in);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_WholeAnalysis)->Unit(benchmark::kMicrosecond);

// A wing whose field changes on every call, as while the user types.
void BM_WholeAnalysisVaryingWing(benchmark::State& state) {
    auto in = defaults();
    int i = 0;
    for (auto _ : state) {
        in.l1 = 0.01 * (i++ % 10);
        auto a = wing::analyse_divergence(in);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_WholeAnalysisVaryingWing)->Unit(benchmark::kMicrosecond);

// A swept wing (20° forward): the coupled bending-torsion series, each term followed from the last.
void BM_WholeAnalysisSwept(benchmark::State& state) {
    auto in = defaults();
    in.sweep_deg = -20.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        auto a = wing::analyse_divergence(in);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_WholeAnalysisSwept)->Unit(benchmark::kMicrosecond);

void BM_TwoTermRoot(benchmark::State& state) {
    auto in = defaults();
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        auto r = wing::two_term_divergence(in);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_TwoTermRoot);

// The same root over 64 wings of varying e at a time, as the batch kernel calls it.
void BM_TwoTermRootBatch(benchmark::State& state) {
    std::vector<wing::SolverInputs> wings(64, defaults());
    for (std::size_t i = 0; i < wings.size(); ++i) wings[i].e = 0.1 + 0.003 * double(i);
    std::vector<double> V(wings.size());
    bool fast[64];
    for (auto _ : state) {
        wing::two_term_speeds(wings, V.data(), fast);
        benchmark::DoNotOptimize(V.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(wings.size())); // the time / 64 is a wing's
}
BENCHMARK(BM_TwoTermRootBatch);

void BM_SweepReport(benchmark::State& state) {
    auto in = defaults();
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        auto r = wing::sweep_report_speed(in);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_SweepReport);

void BM_RitzDivergence16(benchmark::State& state) {
    auto in = defaults();
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        auto r = wing::ritz_divergence(in, 16);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_RitzDivergence16)->Unit(benchmark::kMicrosecond);

void BM_RitzTwist16(benchmark::State& state) {
    auto in = defaults();
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        auto r = wing::ritz_twist(in, 16);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_RitzTwist16)->Unit(benchmark::kMicrosecond);

// The whole report that the analysis window shows (the analysis, the sensitivities, the sweep curve
// and its critical sweep, the margin, η at six speeds), of a wing 20° forward and of the straight wing.
// "Typed" changes the taper at every call, so that nothing of the last report can be kept.
void report_bench(benchmark::State& state, double sweep_deg, bool typed) {
    auto in = defaults();
    in.sweep_deg = sweep_deg;
    const std::vector<double> speeds{0, 50, 100, 150, 200, 250};
    int i = 0;
    for (auto _ : state) {
        if (typed) in.l1 = 0.05 + 0.001 * (i++ % 10);
        benchmark::DoNotOptimize(in);
        auto r = wing::divergence_report(in, 300.0, speeds);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK_CAPTURE(report_bench, WholeReportSwept, -20.0, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(report_bench, WholeReportStraight, 0.0, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(report_bench, WholeReportSweptTyped, -20.0, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(report_bench, WholeReportStraightTyped, 0.0, true)->Unit(benchmark::kMicrosecond);

} // namespace
