#include "core/sweep.hpp"

#include <fmt/format.h>

#include "core/text_format.hpp"

namespace wing {

void format_step_line(std::string& out, double v, double tip) {
    // "V = {:8.2f} m/s   tip θ = {:10.4f}°", piece by piece into the caller's buffer.
    out.clear();
    out += "V = ";
    append_fixed(out, v, 8, 2);
    out += " m/s   tip θ = ";
    append_fixed(out, tip, 10, 4);
    out += "°";
}

std::string sweep_step_line(double v, double tip) {
    std::string line;
    format_step_line(line, v, tip);
    return line;
}

std::string divergence_text(double v) { return fmt::format("Divergence speed ≈ {:.2f} m/s", v); }

SweepEnd run_sweep(const std::function<double(double)>& tip_at, SweepSink& sink, SweepSeries& series) {
    if (!sink.write(kSweepStarting)) return SweepEnd::abandoned;
    double V = kSweepStart;
    const double step = kSweepStep;
    double prev_tip = 1.0; // reference before the first step: a negative first tip counts
    series.V_list.clear();
    series.theta_list.clear();
    // Room for the longest sweep: memory is only touched step by step, never copied on growth.
    series.V_list.reserve(std::size_t(kSweepLimit));
    series.theta_list.reserve(std::size_t(kSweepLimit));

    SweepEnd end;
    std::string line; // one buffer for every step's line: a million steps, no allocation each
    for (;;) {
        const double tip = tip_at(V);
        format_step_line(line, V, tip);
        if (!sink.write(line)) return SweepEnd::abandoned;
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
