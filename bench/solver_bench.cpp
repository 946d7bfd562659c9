// Time per galerkin_solution call, and per assembly of the system alone.
// Run: build/bench/solver_bench
#include "solver/galerkin.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_GalerkinSolution(benchmark::State& state) {
    double V = 1.0;
    for (auto _ : state) {
        auto r = wing::galerkin_solution({.ag = 4.774, .Cmac = -0.04, .b2 = 5.0, .e = 0.25, .V = V,
                                          .rho = 1.225, .G = 30e9, .t = 0.001, .alpha_deg = 4.0, .l0 = 0.8, .l1 = 0.06, .k = 0.0257});
        benchmark::DoNotOptimize(r);
        V = V < 1000 ? V + 1.0 : 1.0;
    }
}
BENCHMARK(BM_GalerkinSolution);

void BM_GalerkinSystem(benchmark::State& state) {
    wing::SolverInputs in{.ag = 4.774, .Cmac = -0.04, .b2 = 5.0, .e = 0.25, .V = 300,
                          .rho = 1.225, .G = 30e9, .t = 0.001, .alpha_deg = 4.0, .l0 = 0.8, .l1 = 0.06, .k = 0.0257};
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        auto s = wing::galerkin_system(in);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_GalerkinSystem);

} // namespace
