// Time of the loads, the lift effectiveness, the sensitivities of V_D and the divergence JSON members.
// Run: build/bench/loads_bench
#include "core/divergence_report.hpp"
#include "core/plot_series.hpp"
#include "core/report_json.hpp"
#include "solver/loads.hpp"
#include "solver/sensitivity.hpp"

#include <benchmark/benchmark.h>

namespace {

// One fixed wing shared by every benchmark in this file, so their times describe the same case and
// can be set side by side.
wing::SolverInputs defaults() {
    return wing::SolverInputs{.ag = 4.774, .Cmac = -0.04, .b2 = 5.0, .e = 0.25, .V = 300, .rho = 1.225, .G = 30e9, .t = 0.001, .alpha_deg = 4.0, .l0 = 0.8, .l1 = 0.06, .k = 0.0257};
}

void BM_Sensitivities(benchmark::State& state) {
    auto in = defaults();
    // The term count comes from the registration's Arg values, so this benchmark runs once with 2
    // terms and once with 16.
    const int terms = int(state.range(0));
    for (auto _ : state) {
        // Marking the inputs as possibly changed on each pass keeps the compiler from hoisting the
        // call out of the loop or folding it at compile time; the second DoNotOptimize keeps the
        // result from being discarded.
        benchmark::DoNotOptimize(in);
        auto s = wing::divergence_sensitivities(in, terms);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_Sensitivities)->Arg(2)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_TwoTermLoads(benchmark::State& state) {
    auto in = defaults();
    // Stations come from Arg (101 or 10001) while the term count stays at 2, so the two runs show
    // how the cost grows with the number of stations alone.
    const int stations = int(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        auto l = wing::span_loads(in, 2, stations);
        benchmark::DoNotOptimize(l);
    }
}
BENCHMARK(BM_TwoTermLoads)->Arg(101)->Arg(10001)->Unit(benchmark::kMicrosecond);

void BM_ConvergedLoads(benchmark::State& state) {
    auto in = defaults();
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        // Fixed at 16 terms and 101 stations, the converged counterpart of the 2-term run at 101
        // stations above.
        auto l = wing::converged_span_loads(in, 16, 101);
        benchmark::DoNotOptimize(l);
    }
}
BENCHMARK(BM_ConvergedLoads)->Unit(benchmark::kMicrosecond);

void BM_ConvergedEffectiveness(benchmark::State& state) {
    auto in = defaults();
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        auto e = wing::converged_lift_effectiveness(in);
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_ConvergedEffectiveness)->Unit(benchmark::kMicrosecond);

// The three members of the divergence JSON for the default form: 16 terms, six speeds.
void BM_DivergenceExtras(benchmark::State& state) {
    auto in = defaults();
    // The speed series is built once, outside the loop, so each iteration times only the report
    // and its JSON members.
    const auto speeds = wing::speed_series(300, 6);
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        auto j = wing::report_extras_json(wing::divergence_report(in, 300, speeds));
        benchmark::DoNotOptimize(j);
    }
}
BENCHMARK(BM_DivergenceExtras)->Unit(benchmark::kMicrosecond);

} // namespace
