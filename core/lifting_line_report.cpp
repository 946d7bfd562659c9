/*
 * Builds the lifting-line side of a wing's divergence and aileron reports and writes it out as
 * text, JSON and CSV. lifting_line_report runs the lifting-line analysis alongside a strip-theory
 * copy of the same inputs, then adds η at the requested speeds and the rigid lift along the span.
 * lifting_line_reversal_report adds the aileron part and stores its table in ll.aileron.
 * adopt_lifting_line then rewrites a DivergenceReport's top-level results from the
 * LiftingLineReport already held in r.lifting_line, so that report must be stored first. The text
 * and JSON writers only read the report.
 */
#include "core/lifting_line_report.hpp"

#include <cmath>
#include <fmt/format.h>
#include <iterator>
#include <numbers>

#include "core/divergence_report.hpp"
#include "core/text_format.hpp"
#include "solver/divergence.hpp"
#include "solver/loads.hpp"

namespace wing {

// The strip series runs before the early return, so strip_V_D is filled even when the lifting line
// finds no divergence. It takes the converged V_D when there is one, else the last term's V_D.
LiftingLineReport lifting_line_report(const SolverInputs& in, std::span<const double> speeds) {
    LiftingLineReport r;
    r.analysis = lifting_line::analyse(in);
    SolverInputs strip = in;
    strip.aero = Aero::strip;
    const SeriesResult series = converged_divergence(strip);
    if (const auto* s = std::get_if<SeriesDivergence>(&series)) r.strip_V_D = s->converged ? s->converged->V_D : s->last.V_D;
    // With no divergence the report holds only the analysis and strip_V_D; lift slope, η and the
    // rigid lift stay empty.
    if (r.analysis.none) return r;
    // back() is the finest resolution's ratio, scaled by the section slope in.ag.
    r.lift_slope = in.ag * r.analysis.lift_slope_ratio.back();
    // A converged_points of 0 means the resolutions did not settle, and the finest resolution
    // tried is used instead.
    const int points = r.analysis.converged_points ? r.analysis.converged_points : r.analysis.points.back();
    // The same fallback as for points: the last row (finest resolution) at its last entry (most
    // terms).
    const double V_D = r.analysis.converged ? r.analysis.converged->V_D : r.analysis.V_D.back().back();
    for (const double V : speeds) {
        SolverInputs at = strip; // the strip analyses do not read aero; the lifting line's are asked by name
        at.V = V;
        r.speeds.push_back(V);
        // η is computed only strictly below each theory's own V_D, comparing |V|, so a negative
        // speed counts by its size. Other speeds get nullopt, which keeps both η vectors as long
        // as speeds.
        r.lift_effectiveness.push_back(std::abs(V) < V_D ? std::optional(lifting_line::converged_effectiveness(at, kMaxRitzTerms, points).eta)
                                                          : std::nullopt);
        r.strip_lift_effectiveness.push_back(r.strip_V_D && std::abs(V) < *r.strip_V_D
                                                 ? std::optional(converged_lift_effectiveness(at, kMaxRitzTerms).eta)
                                                 : std::nullopt);
    }
    // The rigid wing's lift per unit q·α: the loads at a speed whose q is 1, α of one radian, no twist
    // (θ = 0 is the rigid wing; the rigid distribution does not depend on the speed's q otherwise).
    SolverInputs unit = in;
    // q = ½ρV² is 1 when V = √(2/ρ); for example ρ = 1.225 gives V ≈ 1.278 m/s. An alpha of 180/π
    // degrees is one radian.
    unit.V = std::sqrt(2.0 / in.rho);
    unit.alpha_deg = 180.0 / std::numbers::pi;
    // With ρ zero or negative, V is not finite and y, strip_lift and lifting_lift stay empty.
    if (std::isfinite(unit.V)) {
        // Both runs use one term and 51 stations, and the lifting line uses the same resolution as
        // η. rigid_lift_csv indexes all three vectors by the same station k.
        const SpanLoads ll = lifting_line::converged_loads(unit, 1, 51, points);
        SolverInputs unit_strip = unit;
        unit_strip.aero = Aero::strip;
        const SpanLoads st = span_loads(unit_strip, 1, 51);
        r.y = ll.y;
        r.lifting_lift = ll.lift_rigid;
        r.strip_lift = st.lift_rigid;
    }
    return r;
}

namespace {

// Returns true only when strip theory found no reversal for one of the listed causes. A found
// reversal, or any other cause, returns false, and the lifting line is then run.
bool keeps_strip_reason(const ReversalAnalysis& strip) {
    if (!strip.none) return false;
    switch (strip.none->cause) {
    case NoReversalCause::no_span:
    case NoReversalCause::no_lift:
    case NoReversalCause::no_lift_slope:
    case NoReversalCause::no_air:
    case NoReversalCause::failed: return true;
    default: return false;
    }
}

} // namespace

ReversalAnalysis lifting_line_reversal(const SolverInputs& in) {
    const ReversalAnalysis strip = analyse_reversal(in);
    if (keeps_strip_reason(strip)) return strip;
    const lifting_line::Divergence d = lifting_line::analyse(in);
    // analyse_aileron gets the lifting line's V_D only when the resolutions converged; otherwise
    // it gets nullopt.
    return lifting_line::analyse_aileron(in, d.converged ? std::optional(d.converged->V_D) : std::nullopt).reversal;
}

ReversalReport lifting_line_reversal_report(const SolverInputs& in, const ReversalReport& strip, LiftingLineReport& ll,
                                            const std::function<std::vector<double>(const ReversalAnalysis&)>& speeds_of,
                                            const double* V_max) {
    // For a kept cause the strip report is returned unchanged except that its sensitivities are
    // dropped, and ll.aileron is left as it was.
    if (keeps_strip_reason(strip.analysis)) {
        ReversalReport same = strip;
        same.sensitivities.reset();
        return same;
    }
    const std::optional<double> V_D = ll.V_D();
    ll.aileron = lifting_line::analyse_aileron(in, V_D);
    const lifting_line::AileronAnalysis& a = *ll.aileron;
    ReversalReport r;
    r.analysis = a.reversal;
    // Same fallback as in lifting_line_report: the finest resolution when none converged.
    const int points = a.converged_points ? a.converged_points : a.points.back();
    std::vector<double> below;
    // The caller chooses the speeds from the lifting-line reversal. Without a converged V_D every
    // speed is kept.
    for (const double V : speeds_of(r.analysis))
        if (!V_D || std::abs(V) < *V_D) below.push_back(V);
    const auto values = lifting_line::converged_aileron_effectiveness(in, below, points);
    // values is indexed in step with below. Empty entries are skipped, so r.effectiveness can be
    // shorter than below.
    for (std::size_t i = 0; i < below.size(); ++i) // none at the antisymmetric system's own singular speed
        if (const auto& e = values[i]) r.effectiveness.push_back({below[i], e->value, e->terms, e->settled});
    // A margin needs a converged V_R and a positive, finite V_max. Example: V_required 200 and V_R
    // 250 give a margin of (250−200)/200·100 = 25 % and a G factor of (200/250)² = 0.64.
    if (const auto& c = r.analysis.converged; c && V_max && *V_max > 0.0 && std::isfinite(*V_max)) {
        const double V_required = kDivergenceSpeedFactor * *V_max;
        const double ratio = V_required / c->V_R;
        r.margin = ReversalMargin{kDivergenceSpeedFactor, V_required, c->V_R, (c->V_R - V_required) / V_required * 100.0,
                                  in.G * ratio * ratio, std::nullopt};
    }
    return r;
}

// The series is rebuilt from the finest resolution's row: entry n becomes term n+1 with q_D =
// ½ρV². Example: ρ = 1.225 and V = 295 give q_D ≈ 53 303 Pa.
void adopt_lifting_line(DivergenceReport& r) {
    const LiftingLineReport& l = *r.lifting_line;
    const lifting_line::Divergence& a = l.analysis;
    DivergenceAnalysis d;
    d.sweep_reports = r.analysis.sweep_reports;
    if (a.none) {
        d.two_term = *a.none;
        // With no divergence, each of the max_terms series entries carries the same reason.
        d.series.assign(std::size_t(r.max_terms), RitzResult(*a.none));
    } else {
        const std::vector<double>& row = a.V_D.back();
        const double rho = r.inputs.rho;
        for (std::size_t n = 0; n < row.size(); ++n) {
            const double V = row[n];
            if (std::isfinite(V)) d.series.push_back(RitzDivergence{int(n + 1), 0.5 * rho * V * V, V});
            else d.series.push_back(NoDivergence{NoDivergenceCause::restoring_moment, "no real root at this count of terms"});
        }
        // Index 1 of the row is the two-term V_D. A row shorter than 2, or a non-finite entry,
        // gives NoDivergence.
        if (row.size() >= 2 && std::isfinite(row[1])) d.two_term = TwoTermDivergence{0.5 * rho * row[1] * row[1], row[1]};
        else d.two_term = NoDivergence{NoDivergenceCause::restoring_moment, "the two-term lifting-line model finds no real root"};
        d.converged = a.converged;
        // Example: a two-term V_D of 295 against a converged 300 gives (295−300)/300·100 ≈ −1.67
        // %.
        if (a.converged && row.size() >= 2 && std::isfinite(row[1]))
            d.two_term_error_percent = (row[1] - a.converged->V_D) / a.converged->V_D * 100.0;
    }
    r.analysis = std::move(d);
    // The strip-theory sensitivities and margin are cleared; the margin is then recomputed from
    // the lifting line's V_D when that is possible.
    r.two_term_sensitivities.reset();
    r.converged_sensitivities.reset();
    r.scale_sensitivities.reset();
    r.margin.reset();
    if (const double* v_max = r.V_max_value(); !a.none && v_max && *v_max > 0.0 && std::isfinite(*v_max)) {
        const double V_D = a.converged ? a.converged->V_D : a.V_D.back().back();
        if (std::isfinite(V_D)) {
            r.margin = divergence_margin(r.inputs, V_D, *v_max);
            r.margin_V_D = V_D;
            // Without convergence, the margin is recorded at r.max_terms and marked unsettled.
            r.margin_terms = a.converged ? a.converged->terms : r.max_terms;
            r.margin_settled = a.converged.has_value();
        }
    }
    // η is replaced only when the report already had a list. Each entry's middle field is nullopt
    // and its last is the lifting-line η, at l.speeds.
    if (r.lift_effectiveness) {
        std::vector<EffectivenessAt> etas;
        for (std::size_t i = 0; i < l.speeds.size(); ++i) etas.push_back({l.speeds[i], std::nullopt, l.lift_effectiveness[i]});
        r.lift_effectiveness = std::move(etas);
    }
}

// One CRLF-ended record per station in r.y order. There are none when ρ was not positive.
std::string rigid_lift_csv(const LiftingLineReport& r, const WingTexts& wing) {
    std::string csv = wing_csv_preamble(wing);
    csv += "y [m],strip theory [m/rad],lifting line [m/rad]\r\n";
    for (std::size_t k = 0; k < r.y.size(); ++k) {
        append_fixed(csv, r.y[k], 0, 6);
        csv.push_back(',');
        append_fixed(csv, r.strip_lift[k], 0, 6);
        csv.push_back(',');
        append_fixed(csv, r.lifting_lift[k], 0, 6);
        csv += "\r\n";
    }
    return csv;
}

std::string strip_beside(std::optional<double> value, const char* unit) {
    // The value is printed with six decimals, followed directly by the unit.
    return value ? fmt::format("(strip theory: {:.6f}{})", *value, unit) : std::string("(strip theory: none)");
}

std::string lifting_line_report_text(const LiftingLineReport& r) {
    std::string t;
    auto out = std::back_inserter(t);
    const lifting_line::Divergence& a = r.analysis;
    fmt::format_to(out, "\nLifting line (the whole wing's induced angle; unswept)\n");
    // Without divergence the section ends after the reason.
    if (a.none) {
        fmt::format_to(out, "  No divergence: {}\n", a.none->reason);
        return t;
    }
    if (a.converged)
        fmt::format_to(out, "  converged V_D    {:>16.6f} m/s {} ({} terms, {} points)\n", a.converged->V_D,
                       strip_beside(r.strip_V_D, " m/s"), a.converged->terms, a.converged_points);
    else
        fmt::format_to(out, "  converged V_D    not settled by {} points {}\n", a.points.back(), strip_beside(r.strip_V_D, " m/s"));
    fmt::format_to(out, "  lift slope       {:>16.6f} 1/rad (rigid wing; strip theory: the section's own)\n", r.lift_slope);
    // V_D over the terms (rows) and the resolution (columns): both series shown.
    fmt::format_to(out, "  {:>6}", "terms");
    // One column for each resolution tried.
    for (const int N : a.points) fmt::format_to(out, " {:>14}", fmt::format("N = {}", N));
    fmt::format_to(out, "\n");
    // Rows are shown for these term counts only; each row is indexed at n−1.
    for (const int n : {1, 2, 4, 8, 12, 16}) {
        // Stops at the first count beyond the terms held in the first resolution's row.
        if (std::size_t(n) > a.V_D.front().size()) break;
        fmt::format_to(out, "  {:>6}", n);
        for (const auto& row : a.V_D) fmt::format_to(out, " {:>14.6f}", row[std::size_t(n - 1)]);
        fmt::format_to(out, "\n");
    }
    fmt::format_to(out, "  {:>6}", "extrap");
    // The empty cell shifts the extrapolated values one column right, so they start under the
    // second resolution.
    fmt::format_to(out, " {:>14}", "");
    for (const double V : a.extrapolated) fmt::format_to(out, " {:>14.6f}", V);
    fmt::format_to(out, "\n");
    if (r.aileron) {
        const lifting_line::AileronAnalysis& ail = *r.aileron;
        if (const auto& c = ail.reversal.converged)
            fmt::format_to(out, "  converged V_R    {:>16.6f} m/s {} ({} terms, {} points)\n", c->V_R,
                           strip_beside(r.strip_V_R, " m/s"), c->terms, ail.converged_points);
        else
            fmt::format_to(out, "  converged V_R    none {}\n", strip_beside(r.strip_V_R, " m/s"));
        fmt::format_to(out, "  {:>6} {:>16} {:>16} {:>16}\n", "N", "V_R [m/s]", "extrapolated", "rigid R/(q·β)");
        // extrapolated[k−1] sits beside resolution k, so the first row's cell is blank; non-finite
        // values are also left blank.
        for (std::size_t k = 0; k < ail.points.size(); ++k) {
            const auto& V = ail.V_R[k].back();
            fmt::format_to(out, "  {:>6} {:>16} {:>16} {:>16.6f}\n", ail.points[k], V ? fmt::format("{:.6f}", *V) : "none",
                           k > 0 && std::isfinite(ail.extrapolated[k - 1]) ? fmt::format("{:.6f}", ail.extrapolated[k - 1]) : "",
                           ail.rigid_rolling_moment[k]);
        }
    }
    if (!r.speeds.empty()) {
        fmt::format_to(out, "  {:>16} {:>16} {:>16}\n", "V [m/s]", "η lifting line", "η strip theory");
        auto eta = [](const std::optional<double>& e) { return e ? fmt::format("{:.6f}", *e) : std::string("none"); };
        // Both η vectors are indexed by i, so they must be as long as speeds, which
        // lifting_line_report guarantees.
        for (std::size_t i = 0; i < r.speeds.size(); ++i)
            fmt::format_to(out, "  {:>16.6f} {:>16} {:>16}\n", r.speeds[i], eta(r.lift_effectiveness[i]), eta(r.strip_lift_effectiveness[i]));
    }
    return t;
}

nlohmann::ordered_json lifting_line_report_json(const LiftingLineReport& r) {
    using Json = nlohmann::ordered_json;
    auto optional = [](const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); };
    const lifting_line::Divergence& a = r.analysis;
    Json j;
    // True when a divergence was found.
    j["divergence"] = !a.none;
    if (a.none) j["reason"] = std::string(a.none->reason);
    j["converged"] = a.converged ? Json{{"terms", a.converged->terms}, {"points", a.converged_points},
                                        {"q_D", a.converged->q_D}, {"V_D", a.converged->V_D}}
                                 : Json(nullptr);
    Json table = Json::array();
    for (std::size_t k = 0; k < a.points.size(); ++k) {
        Json row = Json::array();
        // Non-finite V_D entries are written as null, because JSON has no infinity or NaN.
        for (const double V : a.V_D[k]) row.push_back(std::isfinite(V) ? Json(V) : Json(nullptr));
        table.push_back(Json{{"points", a.points[k]}, {"V_D", std::move(row)}});
    }
    j["table"] = std::move(table);
    j["extrapolated"] = a.extrapolated;
    j["lift_slope"] = r.lift_slope;
    Json etas = Json::array();
    for (std::size_t i = 0; i < r.speeds.size(); ++i)
        etas.push_back(Json{{"V", r.speeds[i]}, {"converged", optional(r.lift_effectiveness[i])}});
    j["lift_effectiveness"] = std::move(etas);
    Json strip_etas = Json::array();
    for (std::size_t i = 0; i < r.speeds.size(); ++i)
        strip_etas.push_back(Json{{"V", r.speeds[i]}, {"converged", optional(r.strip_lift_effectiveness[i])}});
    j["strip"] = Json{{"V_D", optional(r.strip_V_D)}, {"lift_effectiveness", std::move(strip_etas)}, {"V_R", optional(r.strip_V_R)}};
    j["rigid_lift"] = Json{{"y", r.y}, {"strip", r.strip_lift}, {"lifting_line", r.lifting_lift}};
    if (r.aileron) {
        const lifting_line::AileronAnalysis& ail = *r.aileron;
        Json V_R = Json::array(), extrapolated = Json::array();
        // Each resolution contributes its row's last entry, or null when that entry is empty.
        for (const auto& row : ail.V_R) V_R.push_back(row.back() ? Json(*row.back()) : Json(nullptr));
        for (const double V : ail.extrapolated) extrapolated.push_back(std::isfinite(V) ? Json(V) : Json(nullptr));
        j["reversal"] = Json{{"points", ail.points}, {"V_R", std::move(V_R)}, {"extrapolated", std::move(extrapolated)},
                             {"rigid_rolling_moment", ail.rigid_rolling_moment},
                             {"converged_points", ail.converged_points ? Json(ail.converged_points) : Json(nullptr)}};
    } else {
        j["reversal"] = nullptr;
    }
    return j;
}

} // namespace wing
