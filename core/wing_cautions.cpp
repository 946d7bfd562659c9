#include "core/wing_cautions.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

#include "core/sweep.hpp"
#include "core/text_format.hpp"
#include "solver/swept_wing.hpp"
#include "solver/galerkin.hpp"

namespace wing {
namespace {

// What the divergence analysis finds, to close a caution.
std::string analysis_summary(const DivergenceAnalysis& a) {
    if (two_term_without_root(a)) {
        if (a.converged)
            return fmt::format("V_D = {:.2f} m/s converged ({} terms); two functions per field have no root", a.converged->V_D,
                               a.converged->terms);
        return "no settled V_D; two functions per field have no root";
    }
    if (const auto* none = std::get_if<NoDivergence>(&a.two_term)) return fmt::format("no divergence ({})", none->reason);
    const double two = std::get<TwoTermDivergence>(a.two_term).V_D;
    if (a.converged)
        return fmt::format("V_D = {:.2f} m/s converged ({} terms), {:.2f} m/s in the two-term model", a.converged->V_D,
                           a.converged->terms, two);
    return fmt::format("V_D = {:.2f} m/s in the two-term model", two);
}

// The double a decimal text reads back as, whatever the locale (a window's process may have set one
// that writes a decimal comma).
double read_back(const std::string& text) {
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

std::vector<std::string> out_of_range_warnings(const WingParams& params) {
    std::vector<std::string> lines;
    for (const Param p : kAllParams) {
        const auto r = real_range(p);
        if (!r) continue;
        const double v = params[p];
        if (!std::isfinite(v) || (v >= r->low && v <= r->high)) continue;
        const ParamRow& row = param_row(p);
        std::string line = fmt::format("warning: {} = {} {} is far outside real wings ({} … {} {})", row.key, v,
                                       row.unit, r->low, r->high, row.unit);
        if (p == Param::G) line += "; G is entered in GPa: 30 GPa is written 30";
        // Not a slipped digit but the model's own limit: say why.
        if (p == Param::sweep_deg)
            line = fmt::format("warning: sweep_deg = {}°: beyond ±60° the strip theory of a swept wing is poor (the flow "
                               "along the span is no longer small); computed all the same",
                               v);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::optional<double> value_to_caution(Param p, std::span<const double> values) {
    if (values.empty()) return std::nullopt;
    if (const auto r = real_range(p))
        for (const double v : values)
            if (std::isfinite(v) && !(v >= r->low && v <= r->high)) return v;
    return values.front();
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

std::optional<DivergenceLimit> divergence_limit(const SolverInputs& in) {
    const SeriesResult series = converged_divergence(in);
    const auto* found = std::get_if<SeriesDivergence>(&series);
    if (!found) return std::nullopt;
    const RitzDivergence& value = found->converged ? *found->converged : found->last;
    // The series and the two-term root lose their stiffness under the same condition: a wing whose
    // series diverges has a two-term root too.
    const DivergenceResult two = two_term_divergence(in);
    const auto* root = std::get_if<TwoTermDivergence>(&two);
    return DivergenceLimit{value.V_D, value.terms, found->converged.has_value(), root ? root->V_D : double(INFINITY)};
}

std::string divergence_limit_text(const DivergenceLimit& limit, double below) {
    int decimals = 2;
    while (decimals < 6 && read_back(fixed_text(limit.V_D, 0, decimals)) >= below) ++decimals;
    return fmt::format("V_D = {} m/s ({}{} terms{}; {} m/s in the two-term model)", fixed_text(limit.V_D, 0, decimals),
                       limit.settled ? "converged, " : "", limit.terms, limit.settled ? "" : ", not settled",
                       fixed_text(limit.two_term_V_D, 0, 2));
}

std::vector<double> speeds_at_or_above_divergence(const SolverInputs& in, std::span<const double> speeds) {
    std::vector<double> past;
    std::optional<DivergenceLimit> limit;
    try {
        limit = divergence_limit(in);
    } catch (const SolverError&) {
        return past; // the solve itself reports what is wrong with this wing
    }
    if (!limit) return past;
    // Speeds are compared by magnitude: the dynamic pressure is ½·rho·V².
    for (const double v : speeds)
        if (std::abs(v) >= limit->V_D) past.push_back(v);
    return past;
}

std::optional<std::string> past_divergence_warning(const SolverInputs& in, std::span<const double> speeds) {
    const std::vector<double> past = speeds_at_or_above_divergence(in, speeds);
    if (past.empty()) return std::nullopt;
    std::string list;
    double lowest = INFINITY;
    for (const double v : past) {
        // One decimal as the plot titles write a speed, unless that would not be the speed itself
        // (323.19 is not 323.2 when V_D lies between them).
        std::string text = fixed_text(v, 0, 1);
        if (read_back(text) != v) text = fmt::format("{}", v);
        list += (list.empty() ? "" : ", ") + text;
        lowest = std::min(lowest, std::abs(v));
    }
    return fmt::format("warning: V = {} m/s {} at or above the divergence speed {}, where the wing has no stable "
                       "equilibrium",
                       list, past.size() == 1 ? "is" : "are", divergence_limit_text(*divergence_limit(in), lowest));
}

std::optional<std::string_view> closest_name(std::string_view given, std::span<const std::string_view> names) {
    const auto lower = [](std::string_view text) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return out;
    };
    const std::string g = lower(given);
    if (g.empty()) return std::nullopt;
    // Edit distance with adjacent swaps, cut off above one: enough to tell "one slip" from "other".
    const auto within_one_edit = [](const std::string& a, const std::string& b) {
        if (a == b) return true;
        const std::size_t n = a.size(), m = b.size();
        if (n + 1 < m || m + 1 < n) return false;
        std::size_t i = 0;
        while (i < n && i < m && a[i] == b[i]) ++i;
        if (n == m) {
            if (a.compare(i + 1, std::string::npos, b, i + 1) == 0) return true; // one changed
            return i + 1 < n && a[i] == b[i + 1] && a[i + 1] == b[i] &&
                   a.compare(i + 2, std::string::npos, b, i + 2) == 0; // two swapped
        }
        // One added or dropped: the rest of the longer, past the extra letter, is the rest of the shorter.
        return n > m ? a.compare(i + 1, std::string::npos, b, i) == 0 : b.compare(i + 1, std::string::npos, a, i) == 0;
    };
    const auto only = [&](const auto& fits) -> std::optional<std::string_view> {
        std::optional<std::string_view> found;
        for (const std::string_view name : names) {
            if (!fits(lower(name))) continue;
            if (found) return std::nullopt; // more than one: no guess
            found = name;
        }
        return found;
    };
    if (const auto same = only([&](const std::string& n) { return n == g; })) return same;
    if (const auto near = only([&](const std::string& n) { return within_one_edit(g, n); })) return near;
    if (g.size() >= 3) return only([&](const std::string& n) { return n.rfind(g, 0) == 0; });
    return std::nullopt;
}

} // namespace wing
