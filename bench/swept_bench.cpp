// The swept wing's analysis: the coupled series, the sweep curve with the critical sweep back, and the
// whole divergence report of a swept wing, beside the straight wing's report for scale. Prints the
// median of 15 runs of each, in microseconds.
//
//     build/bench/swept_bench

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/divergence_report.hpp"
#include "solver/loads.hpp"
#include "solver/sensitivity.hpp"
#include "solver/swept_wing.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Each of the 15 runs times `inner` calls and records the mean per call, which spreads the clock's
// own cost over several calls. With 15 runs, index 7 after nth_element is the exact median: 7
// values lie below it and 7 above.
template <class F>
double median_us(F f, int inner) {
    std::vector<double> runs;
    for (int r = 0; r < 15; ++r) {
        const auto t = Clock::now();
        for (int i = 0; i < inner; ++i) f();
        runs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count() / inner);
    }
    std::nth_element(runs.begin(), runs.begin() + 7, runs.end());
    return runs[7];
}

// The same wing in every measurement, varied only by sweep_deg; the swept case uses −20.
wing::SolverInputs wing_at(double sweep_deg) {
    return wing::SolverInputs{.ag = 4.774, .Cmac = -0.04, .b2 = 5.0, .e = 0.25, .V = 300, .rho = 1.225, .G = 30e9,
                              .t = 0.001, .alpha_deg = 4.0, .l0 = 0.8, .l1 = 0.06, .k = 0.0257, .sweep_deg = sweep_deg};
}

// Because sink is volatile, each store to it is an observable effect, so the computations that
// feed it cannot be removed.
volatile double sink;

} // namespace

int main() {
    const wing::SolverInputs swept = wing_at(-20.0), straight = wing_at(0.0);
    const std::vector<double> speeds{0, 50, 100, 150, 200, 250};
    std::printf("swept series (16 functions per field):  %9.1f us\n", median_us([&] {
                    const auto r = wing::swept_divergence(swept);
                    // std::get throws if swept_divergence returns its other alternative.
                    sink = double(std::get<wing::SweptDivergence>(r).series.size());
                }, 5));
    int fresh = 0;
    std::printf("sweep curve, 91 angles + critical:       %9.1f us\n", median_us([&] {
                    wing::SolverInputs w = swept;
                    // fresh++ % 2 gives 0, 1, 0, 1…, so EI_GJ alternates between 2.0 and 2.0 +
                    // 1e-9, and each call differs from the one before it.
                    w.EI_GJ = 2.0 + 1e-9 * (fresh++ % 2); // a new structure each time: solved, not kept
                    sink = double(wing::sweep_study(w).curve.size());
                }, 5));
    std::printf("whole report, swept -20 deg:             %9.1f us\n", median_us([&] {
                    sink = wing::divergence_report(swept, 300.0, speeds).margin_V_D;
                }, 3));
    std::printf("whole report, straight (for scale):      %9.1f us\n", median_us([&] {
                    sink = wing::divergence_report(straight, 300.0, speeds).margin_V_D;
                }, 3));
    // The same reports with the taper changed at every call: the sweep curve is solved afresh each time
    // (an unchanged structure keeps the last curve).
    int typed = 0;
    std::printf("whole report, swept -20 deg, typed taper: %9.1f us\n", median_us([&] {
                    wing::SolverInputs w = swept;
                    // l1 cycles through 0.050 to 0.059. `typed` is shared with the straight wing's
                    // lambda below, so the sequence carries on across both.
                    w.l1 = 0.05 + 0.001 * (typed++ % 10);
                    sink = wing::divergence_report(w, 300.0, speeds).margin_V_D;
                }, 3));
    std::printf("whole report, straight, typed taper:      %9.1f us\n", median_us([&] {
                    wing::SolverInputs w = straight;
                    w.l1 = 0.05 + 0.001 * (typed++ % 10);
                    sink = wing::divergence_report(w, 300.0, speeds).margin_V_D;
                }, 3));
    std::printf("sweep curve of the straight wing:        %9.1f us\n", median_us([&] {
                    wing::SolverInputs w = straight;
                    // Reuses the `fresh` counter from the swept curve, so the alternation
                    // continues where it left off.
                    w.EI_GJ = 2.0 + 1e-9 * (fresh++ % 2);
                    sink = double(wing::sweep_study(w).curve.size());
                }, 5));
    // An empty speed list asks for the report with no speeds to evaluate, set against the
    // six-speed report above.
    const std::vector<double> none;
    std::printf("report without eta, swept -20 deg:       %9.1f us\n", median_us([&] {
                    sink = wing::divergence_report(swept, 300.0, none).margin_V_D;
                }, 3));
    // The parts of the report, to see where its time goes.
    for (const auto* w : {&swept, &straight}) {
        const char* name = w == &swept ? "swept" : "straight";
        std::printf("  %-8s analyse_divergence:          %9.1f us\n", name, median_us([&] {
                        sink = double(wing::analyse_divergence(*w).series.size());
                    }, 5));
        std::printf("  %-8s sensitivities 2 + 16:        %9.1f us\n", name, median_us([&] {
                        // The variant indices are summed only to give the store a value that
                        // depends on both calls, the 2-term and the 16-term.
                        sink = double(wing::divergence_sensitivities(*w, 2).index() + wing::divergence_sensitivities(*w, 16).index());
                    }, 5));
        std::printf("  %-8s lift effectiveness, 6 speeds:%9.1f us\n", name, median_us([&] {
                        for (const double V : speeds) {
                            wing::SolverInputs at = *w;
                            at.V = V;
                            // Each speed overwrites sink; the timed cost is the 2-term and the
                            // 16-term effectiveness together at all six speeds.
                            sink = wing::lift_effectiveness(at, 2) + wing::converged_lift_effectiveness(at, 16).eta;
                        }
                    }, 3));
    }
    // value_or(0.0) supplies a value when no required EI_GJ is returned, so the store always has a
    // number.
    std::printf("  swept    required EI_GJ:              %9.1f us\n", median_us([&] {
                    sink = wing::swept_required_EI_GJ(swept, 345.0, 8).value_or(0.0);
                }, 5));
}
