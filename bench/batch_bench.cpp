// The batch kernel over a million wings: the converged series against the two-term root, side by side
// in one run. Prints medians of five rounds and the agreement with the 16-term value.
//
//     build/bench/batch_bench [SIDE]      (default 1000: a 1000 × 1000 grid of e and l1)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/bench_support.h"
#include "core/batch.hpp"
#include "core/wing_params.hpp"

namespace {

using namespace wing;
using wing::bench::Clock;
using wing::bench::ms_since;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t side = argc > 1 ? std::size_t(std::atol(argv[1])) : 1000;
    const std::size_t n = side * side;
    const WingParams base = std::get<WingParams>(read_params(initial_texts()));
    // The grid of the study benchmark: e over 0.05 … 0.45, l1 over 0 … 0.09, l1 the inner axis.
    const WingsAt grid = [&](std::size_t first, std::size_t count, SolverInputs* out) {
        for (std::size_t j = 0; j < count; ++j) {
            const std::size_t i = first + j;
            WingParams p = base;
            p[Param::e] = grid_value(0.05, 0.45, side, i / side);
            p[Param::l1] = grid_value(0.0, 0.09, side, i % side);
            out[j] = p.solver_inputs(0.0);
        }
    };
    // Every wing a taper of its own: the worst case, where nothing is shared.
    std::vector<SolverInputs> own(100'000);
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (auto& in : own) {
        WingParams p = base;
        p[Param::e] = 0.05 + 0.4 * unit(random);
        p[Param::l1] = 0.09 * unit(random);
        in = p.solver_inputs(0.0);
    }
    const WingsAt own_at = [&](std::size_t first, std::size_t count, SolverInputs* out) {
        std::copy_n(own.begin() + std::ptrdiff_t(first), count, out);
    };

    std::vector<double> V2(n), Vc(n);
    std::vector<SpeedStatus> status(n);
    std::vector<std::uint8_t> terms(n);
    std::vector<double> two_term, converged, sixteen, each_own;
    for (int round = 0; round < 5; ++round) {
        auto t = Clock::now();
        divergence_speeds(n, grid, 2, V2.data(), status.data());
        two_term.push_back(ms_since(t));
        t = Clock::now();
        divergence_speeds(n, grid, kConvergedSeries, Vc.data(), status.data(), terms.data());
        converged.push_back(ms_since(t));
        // The 16-term value of every wing, timed on a slice of the grid and scaled to the whole.
        const std::size_t part = std::min<std::size_t>(n, 20'000);
        std::vector<double> V16(part);
        t = Clock::now();
        divergence_speeds(part, grid, 16, V16.data(), status.data());
        sixteen.push_back(ms_since(t) * double(n) / double(part));
        std::vector<double> Vown(own.size());
        t = Clock::now();
        divergence_speeds(own.size(), own_at, kConvergedSeries, Vown.data(), status.data());
        each_own.push_back(ms_since(t) * double(n) / double(own.size()));
    }

    // Agreement with the 16-term value on every 97th wing.
    double worst = 0.0;
    std::size_t compared = 0, most_terms = 0;
    for (std::size_t i = 0; i < n; i += 97) {
        SolverInputs in;
        grid(i, 1, &in);
        const auto r = ritz_divergence(in, kMaxRitzTerms);
        if (const auto* d = std::get_if<RitzDivergence>(&r)) {
            worst = std::max(worst, std::abs(Vc[i] - d->V_D) / d->V_D);
            most_terms = std::max<std::size_t>(most_terms, terms[i]);
            ++compared;
        }
    }
    std::printf("%zu wings (%zu x %zu over e and l1), %u threads; medians of five rounds\n", n, side, side,
                batch_threads());
    std::printf("two-term batch:                %8.1f ms\n", median(two_term));
    std::printf("converged batch:               %8.1f ms  (%.2f x the two-term batch)\n", median(converged),
                median(converged) / median(two_term));
    std::printf("16-term batch (scaled):        %8.1f ms\n", median(sixteen));
    std::printf("converged, every taper its own (scaled from 100 000 wings): %8.1f ms\n", median(each_own));
    std::printf("converged against 16 terms, %zu wings: largest relative difference %.2e, at most %zu terms\n",
                compared, worst, most_terms);
    return 0;
}
