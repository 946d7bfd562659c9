// Time of the aileron's analysis beside the divergence analysis it joins: the reversal series, the
// converged effectiveness at one speed, the sensitivities of V_R, and the whole analysis with and
// without the aileron, for the form's wing (no reversal) and one that reverses (e = 0.1).
// Run: build/bench/aileron_bench
#include "core/aileron_report.hpp"
#include "core/divergence_report.hpp"
#include "solver/aileron.hpp"
#include "solver/divergence.hpp"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

wing::SolverInputs wing_of(int reverses) {
    wing::SolverInputs in{.ag = 4.774, .Cmac = -0.04, .b2 = 5.0, .e = 0.25, .V = 300,
                          .rho = 1.225, .G = 30e9, .t = 0.001, .alpha_deg = 4.0, .l0 = 0.8, .l1 = 0.06, .k = 0.0257};
    if (reverses) in.e = 0.1;
    return in;
}

// The speeds of `wingdiv divergence`'s grid: V_max/graphs … V_max for the form's six graphs.
const std::vector<double> kSpeeds{50, 100, 150, 200, 250, 300};

void BM_DivergenceAnalysis(benchmark::State& state) {
    const auto in = wing_of(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(wing::analyse_divergence(in));
}
BENCHMARK(BM_DivergenceAnalysis)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReversalSeries(benchmark::State& state) {
    const auto in = wing_of(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(wing::analyse_reversal(in));
}
BENCHMARK(BM_ReversalSeries)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ConvergedEffectivenessOneSpeed(benchmark::State& state) {
    const wing::AileronModel model(wing_of(1));
    for (auto _ : state) benchmark::DoNotOptimize(model.converged_effectiveness(200.0));
}
BENCHMARK(BM_ConvergedEffectivenessOneSpeed)->Unit(benchmark::kMicrosecond);

void BM_ReversalSensitivities(benchmark::State& state) {
    const auto in = wing_of(1);
    const auto at = *wing::analyse_reversal(in).converged;
    for (auto _ : state) benchmark::DoNotOptimize(wing::reversal_sensitivities(in, at));
}
BENCHMARK(BM_ReversalSensitivities)->Unit(benchmark::kMicrosecond);

// The whole analysis with the aileron: divergence analysis, reversal series and the effectiveness at
// the six speeds of the grid (the solver's part of `wingdiv divergence`).
void BM_WholeAnalysisWithAileron(benchmark::State& state) {
    const auto in = wing_of(int(state.range(0)));
    for (auto _ : state) {
        auto a = wing::analyse_divergence(in);
        const wing::AileronModel model(in);
        auto r = model.reversal();
        for (const double V : kSpeeds) benchmark::DoNotOptimize(model.converged_effectiveness(V));
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_WholeAnalysisWithAileron)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The aileron's part of the report alone (reversal, effectiveness at six speeds, margin, sensitivities),
// and the whole report it is part of.
void BM_AileronReport(benchmark::State& state) {
    const auto in = wing_of(int(state.range(0)));
    const double V_max = 300.0;
    for (auto _ : state) benchmark::DoNotOptimize(wing::reversal_report(in, kSpeeds, 500.0, &V_max));
}
BENCHMARK(BM_AileronReport)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_DivergenceReport(benchmark::State& state) {
    const auto in = wing_of(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(wing::divergence_report(in, 300.0, kSpeeds));
}
BENCHMARK(BM_DivergenceReport)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
