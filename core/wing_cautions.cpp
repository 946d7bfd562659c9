#include "core/wing_cautions.hpp"

#include <cmath>
#include <fmt/format.h>

#include "core/sweep.hpp"
#include "solver/galerkin.hpp"

namespace wing {
namespace {

// What the divergence analysis finds, to close a caution.
std::string analysis_summary(const DivergenceAnalysis& a) {
    if (const auto* none = std::get_if<NoDivergence>(&a.two_term)) return fmt::format("no divergence ({})", none->reason);
    const double two = std::get<TwoTermDivergence>(a.two_term).V_D;
    if (a.converged)
        return fmt::format("V_D = {:.2f} m/s converged ({} terms), {:.2f} m/s in the two-term model", a.converged->V_D,
                           a.converged->terms, two);
    return fmt::format("V_D = {:.2f} m/s in the two-term model", two);
}

} // namespace

std::string key_list_text(std::span<const Param> which, std::string_view prefix) {
    std::string keys;
    for (const Param p : which) {
        if (!keys.empty()) keys += ", ";
        keys += prefix;
        keys += param_row(p).key;
    }
    return keys;
}

std::vector<std::string> out_of_range_warnings(const WingParams& params) {
    std::vector<std::string> lines;
    for (const RealRange& r : kRealRanges) {
        const double v = params[r.param];
        if (!std::isfinite(v) || (v >= r.low && v <= r.high)) continue;
        const ParamRow& row = param_row(r.param);
        std::string line = fmt::format("warning: {} = {} {} is far outside real wings ({} … {} {})", row.key, v,
                                       row.unit, r.low, r.high, row.unit);
        if (r.param == Param::G) line += "; G is entered in GPa: 30 GPa is written 30";
        lines.push_back(std::move(line));
    }
    return lines;
}

std::optional<std::string> sweep_caution(const SolverInputs& in, const DivergenceAnalysis& a) {
    SolverInputs first = in;
    first.V = kSweepStart;
    const double tip = galerkin_solution(first).y.back();
    const std::string analysis = "divergence analysis: " + analysis_summary(a);
    if (tip == 0.0)
        return "no load twists the wing (the tip twist is zero at every speed): the sweep finds no sign change "
               "whatever the divergence speed; " + analysis;
    if (tip < 0.0)
        return "the tip twist is negative from the first step: the load twists the wing nose-down; this is not "
               "divergence; " + analysis;
    if (std::holds_alternative<NoDivergence>(a.two_term))
        return "the wing cannot diverge: the sweep's report is no divergence speed; " + analysis;
    return std::nullopt;
}

std::optional<std::string> sweep_caution(const WingParams& params) {
    const SolverInputs in = params.solver_inputs(params[Param::V]);
    return sweep_caution(in, analyse_divergence(in));
}

std::vector<double> speeds_at_or_above_divergence(const SolverInputs& in, std::span<const double> speeds) {
    std::vector<double> past;
    DivergenceResult result;
    try {
        result = two_term_divergence(in);
    } catch (const SolverError&) {
        return past; // the solve itself reports what is wrong with this wing
    }
    const auto* two = std::get_if<TwoTermDivergence>(&result);
    if (!two) return past;
    // Speeds are compared by magnitude: the dynamic pressure is ½·rho·V².
    for (const double v : speeds)
        if (std::abs(v) >= two->V_D) past.push_back(v);
    return past;
}

std::optional<std::string> past_divergence_warning(const SolverInputs& in, std::span<const double> speeds) {
    const std::vector<double> past = speeds_at_or_above_divergence(in, speeds);
    if (past.empty()) return std::nullopt;
    std::string list;
    for (const double v : past) list += fmt::format("{}{:.1f}", list.empty() ? "" : ", ", v);
    const double V_D = std::get<TwoTermDivergence>(two_term_divergence(in)).V_D;
    return fmt::format("warning: V = {} m/s {} at or above the two-term divergence speed V_D = {:.2f} m/s, where "
                       "the wing has no stable equilibrium",
                       list, past.size() == 1 ? "is" : "are", V_D);
}

} // namespace wing
