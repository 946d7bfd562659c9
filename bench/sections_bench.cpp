// The divergence analysis of a wing by sections: the shipped stepped example (eight rows, three steps,
// an elastic root), the form's wing on an elastic root, and a 10,000-row table sampling the taper.
// Prints the median of repeated runs in milliseconds.
//
//     build/bench/sections_bench [path of packaging/examples/stepped.wing]

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/divergence_report.hpp"
#include "core/loads_report.hpp"
#include "core/wing_file.hpp"
#include "solver/sections.hpp"

namespace {

using namespace wing;

// Runs the work `runs` times and returns the middle time; nth_element only places that element, so
// no full sort is done. For 50 runs it returns index 25, the upper of the two middle values, with
// no averaging. `runs` must be positive, since an empty vector would be indexed.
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

int main(int argc, char** argv) {
    // Without an argument the path falls back to the compile-time WING_STEPPED_EXAMPLE.
    const std::string example = argc > 1 ? argv[1] : WING_STEPPED_EXAMPLE;
    const WingTexts texts = read_wing_file(example);
    // std::get throws if read_params yields its other alternative, which ends the benchmark before
    // any timing.
    const WingParams params = std::get<WingParams>(read_params(texts));
    // Every timed lambda adds its result here, and the total is printed as the checksum, so the
    // compiler cannot drop the work as unused.
    double sink = 0.0;
    std::printf("median of repeated runs, ms\n");
    std::printf("  %-58s %10.3f\n", "read the example's wing file and table",
                median_ms(50, [&] { sink += std::get<WingParams>(read_params(read_wing_file(example))).sections->table.rows(); }));
    // The span wing is built once, outside the timed lambdas, so those runs time only
    // sections::analyse.
    const sections::SpanWing wing = span_wing_of(params);
    std::printf("  %-58s %10.3f\n", "example: converged V_D series (sections::analyse)",
                median_ms(50, [&] { sink += sections::analyse(wing).converged->V_D; }));
    std::printf("  %-58s %10.3f\n", "example: whole divergence report (6 speeds, clamped V_D)",
                median_ms(20, [&] { sink += divergence_report(params).sections->span; }));
    std::printf("  %-58s %10.3f\n", "example: converged loads at 150 m/s, 101 stations",
                median_ms(20, [&] { sink += model_loads(params, 150.0).totals.lift_flexible; }));
    WingParams spring = initial_params();
    // The form's default wing with only the root spring set, so this row differs from an ordinary
    // taper only by the elastic root.
    spring[Param::root_spring] = 5e4;
    const sections::SpanWing taper = span_wing_of(spring);
    std::printf("  %-58s %10.3f\n", "form's wing on an elastic root: converged V_D series",
                median_ms(50, [&] { sink += sections::analyse(taper).converged->V_D; }));
    sections::SectionTable big;
    for (int i = 0; i < 10000; ++i) {
        // Evenly spaced stations from 0 to 5.0 over 9999 intervals. The chord falls linearly, e.g.
        // 0.8 at y = 0 and 0.5 at y = 5.
        const double y = i == 9999 ? 5.0 : 5.0 * i / 9999;
        const double l = 0.8 - 0.06 * y;
        big.y.push_back(y);
        big.l.push_back(l);
        // GJ = G·k·t·l³ with G = 30e9, k = 0.0257, t = 0.001. At the root (l = 0.8) that is
        // 771000·0.512 ≈ 3.95e5; at the tip (l = 0.5) it is 96375.
        big.GJ.push_back(30e9 * 0.0257 * 0.001 * l * l * l);
    }
    // The table is paired with the example's solver inputs taken at speed 0.
    const sections::SpanWing long_table = sections::table_wing(big, params.solver_inputs(0.0));
    // Only 5 runs, as this analysis over 10,000 rows is the costliest row here.
    std::printf("  %-58s %10.3f\n", "10,000-row table: converged V_D series",
                median_ms(5, [&] { sink += sections::analyse(long_table).converged->V_D; }));
    std::printf("(checksum %g)\n", sink);
}
