#include "core/divergence_report.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <numbers>

#include "core/plot_series.hpp"
#include "core/wing_cautions.hpp"
#include "solver/loads.hpp"
#include "solver/swept_wing.hpp"

namespace wing {
namespace {

// η of one model at V, or nothing at and above that model's divergence speed.
template <class Eta>
std::optional<double> effectiveness(double V, double V_D, Eta eta) {
    return std::abs(V) < V_D ? std::optional(eta()) : std::nullopt;
}

// η of both models at V. A wing that does not diverge has no speed to answer to: its V_D is infinite.
EffectivenessAt effectiveness_at(const SolverInputs& in, double V, double two_V_D, double series_V_D, int max_terms) {
    SolverInputs at = in;
    at.V = V;
    return {V, effectiveness(V, two_V_D, [&] { return lift_effectiveness(at, 2); }),
            effectiveness(V, series_V_D, [&] { return converged_lift_effectiveness(at, max_terms).eta; })};
}

// Everything but the lift effectiveness, whose speeds may depend on the analysis.
DivergenceReport analysed(const SolverInputs& in, std::variant<double, std::string> V_max, int max_terms) {
    DivergenceReport r;
    r.inputs = in;
    r.max_terms = max_terms;
    r.analysis = analyse_divergence(in, max_terms);
    r.sweep_caution = sweep_caution(in, r.analysis);
    r.V_max = std::move(V_max);
    const DivergenceAnalysis& a = r.analysis;
    if (std::holds_alternative<TwoTermDivergence>(a.two_term)) {
        // A swept wing's differences need a root on both sides of each step: near the end of a branch
        // one may be missing, and the wing then has no sensitivities to show.
        const SensitivityResult two = divergence_sensitivities(in, 2), series = divergence_sensitivities(in, max_terms);
        const auto* two_s = std::get_if<DivergenceSensitivities>(&two);
        const auto* series_s = std::get_if<DivergenceSensitivities>(&series);
        if (two_s && series_s) {
            r.two_term_sensitivities = *two_s;
            r.converged_sensitivities = *series_s;
        }
    }
    try {
        r.sweep = sweep_study(in);
    } catch (const SolverError&) {
        // A wing whose swept model cannot be solved has no curve; the straight analysis stands.
    }
    const auto* last = std::get_if<RitzDivergence>(&a.series.back());
    const double* v_max = r.V_max_value();
    if (last && v_max && *v_max > 0.0 && std::isfinite(*v_max)) {
        const RitzDivergence& from = a.converged ? *a.converged : *last;
        r.margin = divergence_margin(in, from.V_D, *v_max);
        r.margin_V_D = from.V_D;
        r.margin_terms = from.terms;
        r.margin_settled = a.converged.has_value();
        if (in.sweep_deg < 0.0) r.margin_EI_GJ = swept_required_EI_GJ(in, r.margin->V_required, from.terms);
    }
    return r;
}

void add_effectiveness(DivergenceReport& r, std::span<const double> speeds) {
    const auto* two = std::get_if<TwoTermDivergence>(&r.analysis.two_term);
    const auto* last = std::get_if<RitzDivergence>(&r.analysis.series.back());
    const double two_V_D = two ? two->V_D : INFINITY;
    const double series_V_D = last ? last->V_D : INFINITY;
    std::vector<EffectivenessAt> etas;
    etas.reserve(speeds.size());
    for (const double V : speeds) etas.push_back(effectiveness_at(r.inputs, V, two_V_D, series_V_D, r.max_terms));
    r.lift_effectiveness = std::move(etas);
}

// The wing by sections or with an elastic root, beside the form's analysis.
void add_sections(DivergenceReport& r, const WingParams& params, std::span<const double> speeds) {
    try {
        r.sections = sections_report(params, speeds);
        if (r.sections) adopt_sections(r);
    } catch (const SolverError& e) {
        r.sections_refusal = e.what();
    }
}

// The lowest V_D of a wing by sections (its last degree's, or the two functions' if lower), below
// which its aileron's effectiveness is given.
std::optional<double> sections_lowest_V_D(const DivergenceReport& r) {
    if (!r.sections || r.sections->analysis.series.empty()) return std::nullopt;
    const sections::SpanAnalysis& a = r.sections->analysis;
    return std::min(a.series.back().V_D, a.two_term_V_D.value_or(INFINITY));
}

// The window's report of a wing by sections or on an elastic root: the curve's speeds and the η axis
// follow that wing's V_D, not the form's.
DivergenceReport sections_window_report(DivergenceReport r, const WingParams& params) {
    r.sections = sections_report(params, {});
    const std::optional<double> lowest = sections_lowest_V_D(r);
    const double* v_max = r.V_max_value();
    std::vector<double> speeds = effectiveness_curve_speeds(lowest, v_max);
    const bool at_V_max = v_max && std::isfinite(*v_max) && *v_max > 0 && !(lowest && *v_max >= *lowest);
    if (lowest) speeds.push_back(0.9 * *lowest);
    if (at_V_max) speeds.push_back(*v_max);
    add_sections_effectiveness(*r.sections, params, speeds);
    std::vector<std::pair<double, std::optional<double>>>& etas = r.sections->lift_effectiveness;
    if (at_V_max) {
        r.at_V_max = EffectivenessAt{*v_max, std::nullopt, etas.back().second};
        etas.pop_back();
    }
    if (lowest) {
        r.eta_axis_top = 1.25 * std::max(1.0, etas.back().second.value_or(1.0));
        etas.pop_back();
    }
    r.lift_effectiveness.emplace();
    adopt_sections(r);
    return r;
}

} // namespace

std::optional<double> reference_V_D(const DivergenceAnalysis& a) {
    if (a.converged) return a.converged->V_D;
    if (!a.series.empty())
        if (const auto* last = std::get_if<RitzDivergence>(&a.series.back())) return last->V_D;
    return std::nullopt;
}

std::optional<double> lowest_V_D(const DivergenceAnalysis& a) {
    const auto* two = std::get_if<TwoTermDivergence>(&a.two_term);
    if (!two) return std::nullopt;
    double lowest = two->V_D;
    for (const RitzResult& r : a.series)
        if (const auto* d = std::get_if<RitzDivergence>(&r)) lowest = std::min(lowest, d->V_D);
    return lowest;
}

std::vector<double> effectiveness_curve_speeds(std::optional<double> lowest, const double* V_max) {
    const bool V_max_usable = V_max && std::isfinite(*V_max) && *V_max > 0;
    if (!lowest && !V_max_usable) return {};
    const double last = lowest ? kEffectivenessLastFraction * *lowest : *V_max;
    std::vector<double> speeds(kEffectivenessSpeedCount);
    for (int i = 0; i < kEffectivenessSpeedCount; ++i) {
        const double s = double(i) / (kEffectivenessSpeedCount - 1);
        speeds[std::size_t(i)] = lowest ? last * std::sin(std::numbers::pi / 2 * s) : last * s;
    }
    speeds.back() = last; // exactly, whatever the sine's rounding
    return speeds;
}

// The series' last V_D, below which both the converged η and the aileron's effectiveness are given.
static std::optional<double> series_last_V_D(const DivergenceAnalysis& a) {
    if (const auto* last = std::get_if<RitzDivergence>(&a.series.back())) return last->V_D;
    return std::nullopt;
}

// The aileron's part; a wing whose divergence analysis stands keeps it when the aileron's fails.
template <class Speeds>
static ReversalReport aileron_part(const SolverInputs& in, const Speeds& speeds, const DivergenceAnalysis& a,
                                   const double* V_max, int max_terms) {
    try {
        return reversal_report(in, speeds, series_last_V_D(a), V_max, max_terms);
    } catch (const SolverError& e) {
        ReversalReport r;
        r.analysis.none = NoReversal{NoReversalCause::failed, e.what() == kSweptAileronRefusal
                                                                  ? std::string(kSweptAileronRefusal)
                                                                  : fmt::format("the aileron analysis failed: {}", e.what())};
        return r;
    }
}

// The lifting line's analysis beside the strip theory's, which then gives only the values beside it.
// The aileron's curve speeds may depend on the lifting line's reversal (the analysis window's).
static void add_lifting_line(DivergenceReport& r, std::span<const double> speeds,
                             const std::function<std::vector<double>(const ReversalAnalysis&)>& aileron_speeds,
                             const double* V_max) {
    if (r.inputs.aero != Aero::lifting_line) return;
    r.lifting_line = lifting_line_report(r.inputs, speeds);
    if (const auto& converged = r.reversal.analysis.converged) r.lifting_line->strip_V_R = converged->V_R;
    adopt_lifting_line(r);
    try {
        r.reversal = lifting_line_reversal_report(r.inputs, r.reversal, *r.lifting_line, aileron_speeds, V_max);
    } catch (const SolverError& e) {
        r.reversal = ReversalReport{};
        r.reversal.analysis.none = NoReversal{NoReversalCause::failed, fmt::format("the aileron analysis failed: {}", e.what())};
    }
}


DivergenceReport divergence_report(const SolverInputs& in, double V_max, std::span<const double> speeds, int max_terms) {
    DivergenceReport r = analysed(in, V_max, max_terms);
    add_effectiveness(r, speeds);
    r.reversal = aileron_part(in, speeds, r.analysis, &V_max, max_terms);
    const std::vector<double> given(speeds.begin(), speeds.end());
    add_lifting_line(r, speeds, [&](const ReversalAnalysis&) { return given; }, &V_max);
    return r;
}

DivergenceReport divergence_report(const WingParams& params, int max_terms) {
    // The divergence speed does not depend on the graph count, so a refused one only leaves the
    // lift effectiveness without speeds to be given at.
    const GraphCount count = graph_count(params[Param::graphs]);
    const double V_max = params[Param::V];
    const std::vector<double> speeds = count.refusal.empty() ? speed_series(V_max, count.count) : std::vector<double>{};
    DivergenceReport r = divergence_report(params.solver_inputs(V_max), V_max, speeds, max_terms);
    if (!count.refusal.empty()) {
        r.lift_effectiveness.reset();
        r.speeds_refusal = count.refusal;
    }
    add_sections(r, params, speeds);
    if (has_sections_model(params))
        r.reversal = sections_reversal_report(params, [&](const ReversalAnalysis&) { return speeds; },
                                              sections_lowest_V_D(r), &V_max);
    return r;
}

std::variant<DivergenceReport, std::string> analysis_window_report(const FormTexts& texts) {
    const auto read = read_params(texts, kWingParamsOnly); // V and the graphs play no part in divergence
    if (const auto* failure = std::get_if<ReadFailure>(&read); failure && is_text_param(*failure->param))
        return failure->description; // the table's own refusal: file, line and column
    if (const auto* failure = std::get_if<ReadFailure>(&read))
        return fmt::format("Field '{}' is not a number: '{}'", param_row(*failure->param).label, failure->text);
    // Nor does the speed; G goes from GPa to Pa here.
    const WingParams& params = std::get<WingParams>(read);
    if (const auto why = model_key_refusal(params)) return *why; // the full model's keys out of their range
    const SolverInputs in = params.solver_inputs(0.0);

    // The design dive speed, or why its entry does not read: only the margin and η at V_max need it.
    const std::size_t v = static_cast<std::size_t>(Param::V);
    std::variant<double, std::string> V_max;
    const auto number = read_number(texts[v]);
    if (const auto* value = std::get_if<double>(&number)) V_max = *value;
    else V_max = fmt::format("Field '{}' is not a number: '{}'", kWingParams[v].label, texts[v]);

    try {
        DivergenceReport r = analysed(in, std::move(V_max), kMaxRitzTerms);
        if (has_sections_model(params)) {
            r = sections_window_report(std::move(r), params);
            const std::optional<double> lowest = sections_lowest_V_D(r);
            const double* v_max = r.V_max_value();
            r.reversal = sections_reversal_report(
                params, [&](const ReversalAnalysis& a) { return aileron_curve_speeds(a, lowest, v_max); }, lowest, v_max);
            return r;
        }
        const std::optional<double> lowest = lowest_V_D(r.analysis);
        const double* v_max = r.V_max_value();
        add_effectiveness(r, effectiveness_curve_speeds(lowest, v_max));
        if (lowest) {
            SolverInputs near = in;
            near.V = 0.9 * *lowest;
            r.eta_axis_top = 1.25 * std::max(1.0, lift_effectiveness(near, 2));
        }
        if (v_max && std::isfinite(*v_max) && *v_max > 0 && !(lowest && *v_max >= *lowest))
            r.at_V_max = effectiveness_at(in, *v_max, INFINITY, INFINITY, kMaxRitzTerms);
        if (r.lift_effectiveness) {
            std::vector<double> speeds;
            for (const EffectivenessAt& e : *r.lift_effectiveness) speeds.push_back(e.V);
            add_sections(r, params, speeds);
        }
        const std::function<std::vector<double>(const ReversalAnalysis&)> curve = [&](const ReversalAnalysis& a) {
            return aileron_curve_speeds(a, lowest, v_max);
        };
        r.reversal = aileron_part(in, curve, r.analysis, v_max, kMaxRitzTerms);
        if (in.aero == Aero::lifting_line) {
            // The curve runs up to the lifting line's own V_D, which lies above the strip theory's.
            const lifting_line::Divergence d = lifting_line::analyse(in);
            std::optional<double> ll_V_D;
            if (d.converged) ll_V_D = d.converged->V_D;
            add_lifting_line(r, effectiveness_curve_speeds(ll_V_D, v_max),
                             [&](const ReversalAnalysis& a) { return aileron_curve_speeds(a, ll_V_D, v_max); }, v_max);
            r.at_V_max.reset();
            if (v_max && std::isfinite(*v_max) && *v_max > 0 && !(ll_V_D && *v_max >= *ll_V_D)) {
                SolverInputs at = in;
                at.V = *v_max;
                r.at_V_max = EffectivenessAt{*v_max, std::nullopt, lifting_line::converged_effectiveness(at).eta};
            }
            if (ll_V_D) {
                SolverInputs near = in;
                near.V = 0.9 * *ll_V_D;
                r.eta_axis_top = 1.25 * std::max(1.0, lifting_line::converged_effectiveness(near).eta);
            }
        }
        return r;
    } catch (const SolverError& e) {
        return fmt::format("The solver cannot take this wing: {}", e.what());
    }
}

} // namespace wing
