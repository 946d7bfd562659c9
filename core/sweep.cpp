#include "core/sweep.hpp"

#include <cmath>
#include <fmt/format.h>

#include "core/text_format.hpp"

namespace wing {

namespace {

// "{:8.2f}" of a speed. The sweep's speeds are whole numbers, whose two decimals are exactly ".00":
// their digits come from the integer, sparing a million steps the general decimal conversion.
void append_speed(std::string& out, double v) {
    if (!(v >= 0.0 && v < 1e15 && v == std::floor(v)) || std::signbit(v)) {
        append_fixed(out, v, 8, 2);
        return;
    }
    const fmt::format_int digits(static_cast<long long>(v));
    for (std::size_t width = digits.size() + 3; width < 8; ++width) out.push_back(' ');
    out.append(digits.data(), digits.size());
    out += ".00";
}

} // namespace

void format_step_line(std::string& out, double v, double tip) {
    // "V = {:8.2f} m/s   tip θ = {:10.4f}°", piece by piece into the caller's buffer.
    out.clear();
    out += "V = ";
    append_speed(out, v);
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

std::string grouped_digits(long n) {
    // The magnitude as unsigned: the most negative long has no positive counterpart.
    const unsigned long magnitude = n < 0 ? 0UL - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
    const std::string digits = fmt::format("{}", magnitude);
    std::string out = n < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(' ');
        out.push_back(digits[i]);
    }
    return out;
}

SweepEnd run_sweep(const std::function<double(double)>& tip_at, SweepSink& sink, SweepSeries& series) {
    if (!sink.started()) return SweepEnd::abandoned;
    const double last = double(kSweepLastSpeed);
    double V = kSweepStart;
    const double step = kSweepStep;
    double prev_tip = 1.0; // reference before the first step: a negative first tip counts
    series.V_list.clear();
    series.theta_list.clear();
    // Room for the longest sweep: memory is only touched step by step, never copied on growth.
    series.V_list.reserve(std::size_t(kSweepLastSpeed));
    series.theta_list.reserve(std::size_t(kSweepLastSpeed));

    SweepEnd end;
    for (;;) {
        const double tip = tip_at(V);
        if (!sink.step(V, tip)) return SweepEnd::abandoned;
        series.V_list.push_back(V);
        series.theta_list.push_back(tip);
        // Strictly negative: an exact zero (either sign) or a NaN never counts as a sign change.
        if (tip * prev_tip < 0.0) {
            if (!sink.found(V) || !sink.announce(V)) return SweepEnd::abandoned;
            end = SweepEnd::diverged;
            break;
        }
        prev_tip = tip;
        V += step; // repeated addition keeps V on the whole numbers 1, 2, 3, …
        if (V > last) {
            if (!sink.stopped()) return SweepEnd::abandoned;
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
