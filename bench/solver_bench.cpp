// Time per galerkin_solution call, and per assembly of the system alone.
// Run: build/bench/solver_bench
#include "solver/galerkin.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_GalerkinSolution(benchmark::State& state) {
    double V = 1.0;
    for (auto _ : state) {
        auto r = wing::galerkin_solution(4.774, -0.04, 5.0, 0.25, V, 1.225, 30e9, 0.001, 4.0, 0.8, 0.06, 0.0257);
        benchmark::DoNotOptimize(r);
        V = V < 1000 ? V + 1.0 : 1.0;
    }
}
BENCHMARK(BM_GalerkinSolution);

void BM_GalerkinSystem(benchmark::State& state) {
    wing::SolverInputs in{4.774, -0.04, 5.0, 0.25, 300, 1.225, 30e9, 0.001, 4.0, 0.8, 0.06, 0.0257};
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        auto s = wing::galerkin_system(in);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_GalerkinSystem);

} // namespace
