#include "divergence/sweep.hpp"

#include <fmt/format.h>

namespace wing {

std::string sweep_step_line(double v, double tip) {
    return fmt::format("V = {:8.2f} m/s   tip θ = {:10.4f}°", v, tip);
}

std::string divergence_text(double v) { return fmt::format("Divergence speed ≈ {:.2f} m/s", v); }

SweepEnd run_sweep(const std::function<double(double)>& tip_at, SweepSink& sink, SweepSeries& series) {
    if (!sink.write(kSweepStarting)) return SweepEnd::abandoned;
    double V = kSweepStart;
    const double step = kSweepStep;
    double prev_tip = 1.0; // reference before the first step: a negative first tip counts
    series.V_list.clear();
    series.theta_list.clear();

    SweepEnd end;
    for (;;) {
        const double tip = tip_at(V);
        if (!sink.write(sweep_step_line(V, tip))) return SweepEnd::abandoned;
        series.V_list.push_back(V);
        series.theta_list.push_back(tip);
        // Strictly negative: an exact zero (either sign) or a NaN never counts as a sign change.
        if (tip * prev_tip < 0.0) {
            const std::string text = divergence_text(V);
            if (!sink.write(kSweepFound) || !sink.write(text) || !sink.announce(text))
                return SweepEnd::abandoned;
            end = SweepEnd::diverged;
            break;
        }
        prev_tip = tip;
        V += step; // repeated addition keeps V on the whole numbers 1, 2, 3, …
        if (V > kSweepLimit) {
            if (!sink.write(kSweepStopped)) return SweepEnd::abandoned;
            end = SweepEnd::no_sign_change;
            break;
        }
    }
    if (!sink.open_curve(series.V_list, series.theta_list)) return SweepEnd::abandoned;
    return end;
}

std::function<double(double)> solver_tip(const WingParams& params) {
    return [params](double V) { return galerkin_solution(params.solver_inputs(V)).y.back(); };
}

} // namespace wing
