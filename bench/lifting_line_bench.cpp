// The lifting line: the whole divergence analysis of the form's wing with aero = lifting_line (the
// report `wingdiv divergence --aero lifting_line` writes, its operators built afresh each run: the
// cache of planforms is cleared; the span rules, which depend on the count of points alone, are kept
// as the Ritz basis tables are), the same for a wing whose aileron reverses and for the analysis
// window's report, and a 10,000-wing divergence_speed batch of one planform with varied G through
// core/batch. Prints the median of repeated runs in milliseconds.
//
//     build/bench/lifting_line_bench

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/bench_support.h"
#include "core/batch.hpp"
#include "core/divergence_report.hpp"
#include "solver/lifting_line.hpp"

namespace {

using namespace wing;

double median_ms(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = bench::Clock::now();
        work();
        times.push_back(bench::ms_since(start));
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[std::size_t(runs / 2)];
}

} // namespace

int main() {
    WingParams params = initial_params();
    params[Param::aero] = double(static_cast<unsigned char>(Aero::lifting_line));
    const SolverInputs in = params.solver_inputs(0.0);
    double sink = 0.0;

    const double cold = median_ms(21, [&] {
        lifting_line::clear_cache();
        sink += lifting_line::analyse(in).converged->V_D;
    });
    const double warm = median_ms(21, [&] { sink += lifting_line::analyse(in).converged->V_D; });
    const double report = median_ms(11, [&] {
        lifting_line::clear_cache();
        sink += divergence_report(params).margin_V_D;
    });
    // A wing whose aileron reverses: the antisymmetric ladder and the reversal's series at each resolution.
    WingParams reversing = params;
    reversing[Param::e] = 0.1;
    const double reversing_report = median_ms(11, [&] {
        lifting_line::clear_cache();
        sink += divergence_report(reversing).reversal.analysis.converged->V_R;
    });
    // The analysis window's report: the curves' speeds besides (51 for each effectiveness).
    FormTexts texts = initial_texts();
    texts[std::size_t(Param::aero)] = "lifting_line";
    texts[std::size_t(Param::e)] = "0.1";
    const double window = median_ms(11, [&] {
        lifting_line::clear_cache();
        sink += std::get<DivergenceReport>(analysis_window_report(texts)).margin_V_D;
    });

    constexpr std::size_t kWings = 10'000;
    std::vector<double> V(kWings);
    std::vector<SpeedStatus> status(kWings);
    const WingAt wing_at = [&](std::size_t i) {
        SolverInputs w = in;
        w.G = in.G * (0.5 + double(i) / kWings); // one planform, the stiffness varied
        return w;
    };
    const double batch = median_ms(7, [&] {
        lifting_line::clear_cache();
        divergence_speeds(kWings, wing_at, kConvergedSeries, V.data(), status.data());
        sink += V[kWings / 2];
    });

    std::printf("lifting-line divergence analysis, operators built: %8.3f ms\n", cold);
    std::printf("lifting-line divergence analysis, operators cached: %8.3f ms\n", warm);
    std::printf("whole divergence report (strip + lifting line):      %8.3f ms\n", report);
    std::printf("whole report, the aileron reversing (e = 0.1):       %8.3f ms\n", reversing_report);
    std::printf("analysis window's report, e = 0.1:                   %8.3f ms\n", window);
    std::printf("divergence_speed of %zu wings of one planform:     %8.3f ms\n", kWings, batch);
    std::printf("(checksum %.6g)\n", sink);
}
