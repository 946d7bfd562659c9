/*
 * Writes the texts about a divergence report that the report and the window share: the speed page,
 * the margin, η at V_max, sensitivity sentences and the loads totals. Most come as ShownText
 * pairs: a short shown form and a fuller second form that names the quantity. SeriesWording
 * switches the series' wording between numbers of terms and polynomial degrees on panels.
 * loads_at_speed is the one function here that solves. It checks the speed text, then computes
 * two-term and converged loads, or only converged loads for a wing by sections.
 */
#include "core/analysis_view.hpp"

#include "solver/swept_wing.hpp"

#include <cmath>
#include <fmt/format.h>
#include <variant>

#include "core/text_format.hpp"
#include "solver/lifting_line.hpp"

namespace wing {
namespace {

// Both forms are the same text, for lines that need no fuller form.
ShownText same(std::string text) { return {text, text}; }

// One row of the loads totals table; kTotalRows is indexed by LoadTotal, so its order must follow
// the enum's.
struct TotalRow {
    const char* name; // as shown, and as spoken before the model
    const char* unit;
    int decimals;
};
constexpr std::array<TotalRow, kLoadTotalCount> kTotalRows{{
    {"Lift, flexible", "N", 1},
    {"Lift, rigid", "N", 1},
    {"Root bending moment", "N·m", 1},
    {"Root torque", "N·m", 1},
    {"Centre of lift", "m", 4},
    {"Lift effectiveness η", "", 4},
}};

// η comes from the loads' lift effectiveness, not from their totals; a value outside the enum
// gives NaN, which the callers show as "none".
double total_of(const SpanLoads& loads, LoadTotal row) {
    switch (row) {
    case LoadTotal::lift_flexible: return loads.totals.lift_flexible;
    case LoadTotal::lift_rigid: return loads.totals.lift_rigid;
    case LoadTotal::root_bending_moment: return loads.totals.root_bending_moment;
    case LoadTotal::root_torque: return loads.totals.root_torque;
    case LoadTotal::centre_of_lift: return loads.totals.centre_of_lift;
    case LoadTotal::effectiveness: return loads.lift_effectiveness;
    }
    return NAN;
}

std::string with_unit(double value, const TotalRow& row) {
    std::string text = fixed_text(value, 0, row.decimals);
    // The dimensionless η has an empty unit and gets no trailing space.
    if (*row.unit) text += std::string(" ") + row.unit;
    return text;
}

} // namespace

// 8 gives "8 terms", or "degree 8 on each panel" for a wing by panels.
std::string SeriesWording::count(int n) const {
    return by_panels ? fmt::format("degree {} on each panel", n) : fmt::format("{} terms", n);
}

std::string SeriesWording::limit(int n) const {
    return by_panels ? fmt::format("by degree {}", n) : fmt::format("within {} terms", n);
}

SeriesWording series_wording(bool by_panels) {
    if (by_panels) return {true, "Two functions over the span", "Converged (degree on each panel)", "Degree"};
    return {false, "Two-term model (the plots and the sweep)", "Converged (Ritz series)", "Terms"};
}

SeriesWording series_wording(const DivergenceReport& report) {
    SeriesWording words = series_wording(report.sections.has_value());
    // A swept wing's two-term value is its own coupled model's, not the plots' straight wing's.
    if (!words.by_panels && is_swept(report.inputs)) words.two_term_heading = kSweptTwoTermTitle;
    return words;
}

SpeedPageTexts speed_page_texts(const DivergenceReport& report) {
    const DivergenceAnalysis& a = report.analysis;
    const SeriesWording words = series_wording(report);
    SpeedPageTexts t;
    if (is_swept(report.inputs)) t.two_term_title = kSweptTwoTermTitle;
    // Three cases. A two-term divergence gives q_D and V_D. A two-term model without a root shows
    // "none" with its reason and keeps the converged group, since the Ritz series can still
    // diverge. Otherwise only the no-divergence sentence is set.
    if (const auto* two = std::get_if<TwoTermDivergence>(&a.two_term)) {
        t.two_term_q = ShownText{fmt::format("q_D = {:.3f} Pa", two->q_D),
                                 fmt::format("Two-term divergence dynamic pressure: {:.3f} Pa", two->q_D)};
        t.two_term_v = ShownText{fmt::format("V_D = {:.3f} m/s", two->V_D),
                                 fmt::format("Two-term divergence speed: {:.3f} m/s", two->V_D)};
        t.converged_group = true;
    } else if (const auto* none = two_term_without_root(a)) {
        t.two_term_q = same("q_D: none");
        t.two_term_v = ShownText{fmt::format("V_D: none ({})", none->reason),
                                 fmt::format("Two-term divergence speed: none, {}", none->reason)};
        t.converged_group = true;
    } else {
        t.no_divergence = same(fmt::format("No divergence: {}", std::get<NoDivergence>(a.two_term).reason));
    }

    // The sweep steps the form's straight, clamped wing: beside a wing by panels it says so.
    const char* sweep = words.by_panels ? "The sweep of the form's straight wing" : "The sweep";
    if (a.sweep_reports)
        t.sweep_reports = {fmt::format("{} reports at {} m/s", sweep, *a.sweep_reports),
                           fmt::format("{} reports at: {} m/s", sweep, *a.sweep_reports)};
    else
        t.sweep_reports = {fmt::format("{} finds no sign change up to {} m/s", sweep, kSweepLastSpeed),
                           fmt::format("{} finds no sign change up to: {} m/s", sweep, kSweepLastSpeed)};
    if (report.sweep_caution) t.sweep_caution = same("Caution: " + *report.sweep_caution);

    // An unsettled series quotes the count of entries tried, for example "Not settled within 16
    // terms".
    if (a.converged) {
        t.converged = {fmt::format("V_D = {:.3f} m/s with {}", a.converged->V_D, words.count(a.converged->terms)),
                       fmt::format("Converged divergence speed: {:.3f} m/s with {}", a.converged->V_D,
                                   words.count(a.converged->terms))};
    } else {
        const std::string text = fmt::format("Not settled {}", words.limit(int(a.series.size())));
        t.converged = {text, "Converged divergence speed: " + text};
    }
    if (a.two_term_error_percent)
        t.two_term_error = ShownText{fmt::format("Two-term error: {:+.4f} %", *a.two_term_error_percent),
                                     fmt::format("Two-term model error: {:+.4f} %", *a.two_term_error_percent)};
    if (a.closed_form_V_D)
        t.closed_form =
            ShownText{fmt::format("Closed form (uniform wing): V_D = {:.3f} m/s", *a.closed_form_V_D),
                      fmt::format("Closed-form divergence speed of the uniform wing: {:.3f} m/s", *a.closed_form_V_D)};
    return t;
}

ShownText eta_at_v_max_text(const DivergenceReport& report) {
    // η at the design dive speed, the figure a designer reads off first.
    const double* v_max = report.V_max_value();
    // With η at V_max in the report, both models' values are shown with four decimals; an absent
    // one is passed on as NaN.
    if (const EffectivenessAt* e = report.at_V_max ? &*report.at_V_max : nullptr) {
        const std::string values =
            fmt::format("{} m/s: {} converged, {} with two terms", fixed_text(e->V, 0, 1),
                        fixed_text(e->converged.value_or(NAN), 0, 4), fixed_text(e->two_term.value_or(NAN), 0, 4));
        return {"η at V_max = " + values, "Lift effectiveness at V_max = " + values};
    }
    // Otherwise the reason, checked in order: no V_max (the report's stored message), a V_max that
    // is not finite and positive, or a V_max at or above the lowest V_D.
    std::string why_not;
    const std::optional<double> lowest = lowest_V_D(report.analysis);
    if (!v_max)
        why_not = std::get<std::string>(report.V_max);
    else if (!(std::isfinite(*v_max) && *v_max > 0))
        why_not = fmt::format("V_max = {} m/s is not a positive speed", fixed_text(*v_max, 0, 1));
    else if (lowest && *v_max >= *lowest)
        why_not = fmt::format("V_max = {} m/s is at or above V_D = {} m/s; the wing holds no static equilibrium there",
                              fixed_text(*v_max, 0, 1), fixed_text(*lowest, 0, 3));
    return {"η at V_max: " + why_not, "Lift effectiveness at V_max: " + why_not};
}

std::string input_symbol(std::string_view key) {
    // Solver keys become their symbols; any other key is returned unchanged.
    if (key == "rho") return "ρ";
    if (key == "l0") return "l₀";
    if (key == "l1") return "l₁";
    if (key == "sweep_deg") return "Λ";
    if (key == "EI_GJ") return "EI/GJ";
    if (key == "root_spring") return "k_root";
    return std::string(key);
}

std::string elasticity_sentence(std::string_view key, double elasticity) {
    // The size is rounded to two decimals first, and one that rounds to "0.00" gets the "less
    // than" sentence; −0.4321 for t gives "+1 % of t lowers V_D by 0.43 %".
    const std::string size = fixed_text(std::abs(elasticity), 0, 2);
    if (size == "0.00") return fmt::format("+1 % of {} changes V_D by less than 0.005 %", input_symbol(key));
    return fmt::format("+1 % of {} {} V_D by {} %", input_symbol(key), elasticity > 0 ? "raises" : "lowers", size);
}

std::optional<std::string> no_sensitivities_text(const DivergenceReport& report) {
    // The reasons are checked in order: no two-term root, no divergence, then no converged
    // sensitivities.
    if (const auto* none = two_term_without_root(report.analysis))
        return fmt::format("No sensitivities: the two-term model has none to compare with ({})", none->reason);
    if (const auto* none = std::get_if<NoDivergence>(&report.analysis.two_term))
        return fmt::format("No divergence, no sensitivities: {}", none->reason);
    if (!report.converged_sensitivities)
        return std::string("No sensitivities: a small change of an input takes this swept wing off its divergence branch "
                           "(it lies at the end of a branch)");
    return std::nullopt;
}

std::string sensitivity_sentence(const DivergenceReport& report, std::string_view key, double elasticity) {
    // At Λ = 0 the elasticity (p/V_D)·dV_D/dp is zero whatever the slope, so the slope itself is
    // worded per degree. dVD_dp = −2.5 with V_D = 250 gives "lowers V_D by 2.50 m/s (1.00 %)".
    if (key != "sweep_deg" || report.inputs.sweep_deg != 0.0 || !report.converged_sensitivities)
        return elasticity_sentence(key, elasticity);
    const DivergenceSensitivities& converged = *report.converged_sensitivities;
    for (const Sensitivity& s : converged.of) {
        if (s.key != key) continue;
        const std::string speed = fixed_text(std::abs(s.dVD_dp), 0, 2);
        if (speed == "0.00") return "+1° of Λ changes V_D by less than 0.005 m/s";
        return fmt::format("+1° of Λ {} V_D by {} m/s ({} %)", s.dVD_dp > 0 ? "raises" : "lowers", speed,
                           fixed_text(std::abs(s.dVD_dp) / converged.V_D * 100.0, 0, 2));
    }
    // Falls back to the elasticity when the converged list has no entry for the key.
    return elasticity_sentence(key, elasticity);
}

MarginTexts margin_texts(const DivergenceReport& report) {
    const double* v_max = report.V_max_value();
    std::string why_not;
    // The first reason that applies decides; with no reason, the full margin sentence and its
    // required values follow.
    if (!reference_V_D(report.analysis))
        why_not = "No divergence: the wing keeps any margin";
    else if (!v_max)
        why_not = "V_max: " + std::get<std::string>(report.V_max);
    else if (!(std::isfinite(*v_max) && *v_max > 0) || !report.margin)
        why_not = fmt::format("V_max = {} m/s is not a positive speed", fixed_text(*v_max, 0, 1));
    if (!why_not.empty()) return {{why_not, std::string(kMarginTitle) + ": " + why_not}, std::nullopt, std::nullopt};

    const DivergenceMargin& m = *report.margin;
    // A wing by sections has no G, k or t that alone scales V_D² (adopt_sections leaves them NaN).
    const bool scalable = std::isfinite(m.t_required);
    const std::string text =
        fmt::format("V_D = {} m/s against {} × V_max = {} m/s: {} %, {}", fixed_text(report.margin_V_D, 0, 2),
                    fixed_text(m.factor, 0, 2), fixed_text(m.V_required, 0, 2), fmt::format("{:+.2f}", m.percent),
                    m.percent >= 0 ? "the margin is met" : "the margin is not met");
    const std::string t = "t alone: " + fixed_text(m.t_required, 0, 6) + " m";
    const std::string k = "k alone: " + fixed_text(m.k_required, 0, 6);
    const std::string G = "G alone: " + fixed_text(m.G_required / 1e9, 0, 3) + " GPa";
    const std::string spoken = "for V_D at 1.15 × V_max, ";
    std::optional<ShownText> EI;
    if (report.margin_EI_GJ) {
        const std::string e = "EI_GJ alone: " + fixed_text(*report.margin_EI_GJ, 0, 3);
        EI = ShownText{e, spoken + e};
    }
    // The margin sentence always comes back; the three single-input requirements come only when
    // t_required is finite, and the EI/GJ value only when the report has one.
    if (!scalable) return {{text, std::string(kMarginTitle) + ": " + text}, std::nullopt, EI};
    return {{text, std::string(kMarginTitle) + ": " + text},
            std::array<ShownText, 3>{ShownText{t, spoken + t}, ShownText{k, spoken + k}, ShownText{G, spoken + G}}, EI};
}

std::string load_total_heading(LoadTotal row) {
    const TotalRow& r = kTotalRows[std::size_t(row)];
    std::string name = r.name;
    if (*r.unit) name += std::string(" [") + r.unit + "]";
    return name;
}

std::string converged_loads_heading(const std::optional<SpanLoads>& converged) {
    return converged ? fmt::format("Converged ({})", converged->terms) : "Converged";
}

ShownText load_total_text(const std::optional<SpanLoads>& loads, LoadTotal row, bool converged) {
    const TotalRow& r = kTotalRows[std::size_t(row)];
    const char* model = converged ? "converged" : "two terms";
    // A missing model shows "–", and "none" in the fuller text.
    if (!loads) return {"–", fmt::format("{}, {}: none", r.name, model)};
    const double value = total_of(*loads, row);
    // No lift, no centre of lift: the core gives NaN.
    const bool none = std::isnan(value);
    return {none ? std::string("none") : fixed_text(value, 0, r.decimals),
            fmt::format("{}, {}: {}", r.name, model, none ? std::string("none") : with_unit(value, r))};
}

LoadsAtSpeed loads_at_speed(const SolverInputs* wing, std::optional<double> lowest, std::string_view speed,
                            const sections::SpanWing* span_wing) {
    LoadsAtSpeed out;
    // The speed is read from its text, not taken from the inputs' V, so an unreadable text is
    // reported as such.
    const auto number = read_number(speed);
    const double* V = std::get_if<double>(&number);
    if (!wing) {
        out.status = "No wing to load: the form does not give one";
    } else if (!V) {
        out.status = fmt::format("The speed is not a number: '{}'", speed);
    } else if (!std::isfinite(*V)) {
        out.status = "The speed must be a finite number";
    } else if (lowest && std::abs(*V) >= *lowest) {
        out.status = fmt::format("{} is at or above the divergence speed V_D = {} m/s: the wing holds no static "
                                 "equilibrium there and carries no steady load",
                                 speed_text(*V), fixed_text(*lowest, 0, 3));
    } else if (span_wing) {
        out.converged = sections::loads(*span_wing, *V, kLoadStationCount);
        out.status = "Loads at " + speed_text(*V);
        out.problem = false;
    } else {
        // A copy with V replaced, so the caller's inputs keep their own speed.
        SolverInputs in = *wing;
        in.V = *V;
        if (in.aero == Aero::lifting_line) { // the lifting line's loads: the rigid lift falls to zero at the tip
            out.two_term = lifting_line::converged_loads(in, 2, kLoadStationCount);
            out.converged = lifting_line::converged_loads(in, kMaxRitzTerms, kLoadStationCount);
        } else {
            out.two_term = span_loads(in, 2, kLoadStationCount);
            out.converged = converged_span_loads(in, kMaxRitzTerms, kLoadStationCount);
        }
        out.status = "Loads at " + speed_text(*V);
        // problem is cleared only on the two paths that compute loads.
        out.problem = false;
    }
    return out;
}

} // namespace wing
