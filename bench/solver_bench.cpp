// Time per galerkin_solution call, and per assembly of the system alone; and of the fixed-point text
// of a speed, by write_fixed and by {fmt}.
// Run: build/bench/solver_bench
#include "solver/galerkin.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <random>
#include <vector>

#include "core/text_format.hpp"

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

// A study's speed in fixed point with six decimals ("{:.6f}"): write_fixed against {fmt} itself, over
// speeds spread as a study's are.
std::vector<double> study_speeds() {
    std::mt19937_64 random(1);
    std::vector<double> v(4096);
    for (double& x : v) x = std::uniform_real_distribution<double>(100.0, 2000.0)(random);
    return v;
}

void BM_WriteFixed(benchmark::State& state) {
    const auto speeds = study_speeds();
    char text[400];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(wing::write_fixed(text, speeds[i++ % speeds.size()], 6));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WriteFixed);

void BM_FormatFixed(benchmark::State& state) {
    const auto speeds = study_speeds();
    char text[400];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fmt::format_to(text, "{:.6f}", speeds[i++ % speeds.size()]));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FormatFixed);

} // namespace
