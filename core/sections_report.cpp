/*
 * Builds the report of a wing by sections or of the form's wing on an elastic root, and folds it
 * into the divergence report. span_wing_of turns the form into a SpanWing. sections_report
 * analyses that wing, compares it with a clamped root, adds lift effectiveness and fills the
 * plotted columns. adopt_sections then replaces the DivergenceReport's analysis, sensitivities,
 * margin and effectiveness with these results. sections_reversal_report does the aileron reversal
 * on the same wing. The remaining functions write a SectionsReport as text, CSV and JSON.
 */
#include "core/sections_report.hpp"

#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <iterator>

#include "core/divergence_report.hpp"
#include "core/text_format.hpp"
#include "core/wing_file.hpp"
#include "solver/divergence.hpp"

namespace wing {

bool has_sections_model(const WingParams& params) {
    // An infinite root spring is the clamped root, so only a table or a finite spring calls for
    // this model.
    return params.sections != nullptr || params[Param::root_spring] < std::numeric_limits<double>::infinity();
}

sections::SpanWing span_wing_of(const WingParams& params) {
    // The solver inputs are taken at the form's own speed V.
    const SolverInputs in = params.solver_inputs(params[Param::V]);
    return params.sections ? sections::table_wing(params.sections->table, in) : sections::taper_wing(in);
}

namespace {

void add_effectiveness(SectionsReport& r, const sections::SpanWing& wing, std::span<const double> speeds) {
    // The cutoff is the last (highest-degree) entry of the series, whether or not it settled. A
    // speed with |V| at or above it gets no η: with V_D = 120, V = −130 gives none.
    const std::optional<double> V_D = r.analysis.series.empty() ? std::nullopt : std::optional(r.analysis.series.back().V_D);
    r.lift_effectiveness.clear();
    for (const double V : speeds)
        r.lift_effectiveness.emplace_back(
            V, V_D && std::abs(V) >= *V_D ? std::nullopt : std::optional(sections::lift_effectiveness(wing, V).eta));
}

// Why the two-term model of a wing whose series diverges finds no root: its two functions cannot
// follow a twist that the aerodynamic moment turns one way over part of the span only.
constexpr std::string_view kTwoTermNoRoot =
    "the two-term model of this wing finds no positive root: its two functions over the span cannot follow the twist "
    "where ag·e changes sign";

} // namespace

void add_sections_effectiveness(SectionsReport& r, const WingParams& params, std::span<const double> speeds) {
    add_effectiveness(r, span_wing_of(params), speeds);
}

// Reversal of the aileron on the same span wing. speeds_of picks the speeds from the reversal
// analysis, and speeds at or above the divergence speed V_D are dropped.
ReversalReport sections_reversal_report(const WingParams& params,
                                        const std::function<std::vector<double>(const ReversalAnalysis&)>& speeds_of,
                                        std::optional<double> V_D, const double* V_max) {
    ReversalReport r;
    try {
        const sections::SpanWing wing = span_wing_of(params);
        const sections::SpanAileron aileron = sections::aileron_of(params.solver_inputs(0.0), wing.span());
        r.analysis = sections::reversal(wing, aileron);
        for (const double V : speeds_of(r.analysis)) {
            // The test `!(|V| < V_D)` also drops a NaN speed.
            if (V_D && !(std::abs(V) < *V_D)) continue;
            const ConvergedAileronEffectiveness e = sections::aileron_effectiveness(wing, aileron, V);
            r.effectiveness.push_back({V, e.value, e.terms, e.settled});
        }
    } catch (const SolverError& e) {
        r = ReversalReport{};
        r.analysis.none = NoReversal{NoReversalCause::failed, fmt::format("the aileron analysis failed: {}", e.what())};
        return r;
    }
    // The margin needs a converged reversal speed and a positive, finite V_max. With factor f,
    // V_required = f·V_max, and the percent is (V_R − V_required) / V_required · 100.
    if (r.analysis.converged && V_max && *V_max > 0.0 && std::isfinite(*V_max)) {
        const double V_required = kDivergenceSpeedFactor * *V_max, V_R = r.analysis.converged->V_R;
        r.margin = ReversalMargin{kDivergenceSpeedFactor, V_required, V_R, (V_R - V_required) / V_required * 100.0,
                                  std::numeric_limits<double>::quiet_NaN(), std::nullopt};
    }
    return r;
}

// Rebuilds the report's analysis from the span analysis. Only the sweep report of the form's
// analysis is kept.
void adopt_sections(DivergenceReport& r) {
    const SectionsReport& s = *r.sections;
    const sections::SpanAnalysis& a = s.analysis;
    DivergenceAnalysis d;
    d.sweep_reports = r.analysis.sweep_reports;
    // With no divergence, two_term and the single series entry both carry that reason.
    if (a.none) {
        d.two_term = *a.none;
        d.series = {RitzResult(*a.none)};
    } else {
        if (a.two_term_V_D) d.two_term = TwoTermDivergence{*a.two_term_q_D, *a.two_term_V_D};
        else d.two_term = NoDivergence{NoDivergenceCause::restoring_moment, kTwoTermNoRoot};
        for (const sections::SpanDivergence& p : a.series) d.series.push_back(RitzDivergence{p.degree, p.q_D, p.V_D});
        if (a.converged) {
            d.converged = RitzDivergence{a.converged->degree, a.converged->q_D, a.converged->V_D};
            d.converged_mode = a.mode;
            // The two-term error is relative to the converged value: 110 m/s against 100 m/s gives
            // +10 %.
            if (a.two_term_V_D) d.two_term_error_percent = (*a.two_term_V_D - a.converged->V_D) / a.converged->V_D * 100.0;
        }
    }
    r.analysis = std::move(d);
    // The highest degree the series reached, or kMaxDegree when the series is empty.
    r.max_terms = a.series.empty() ? sections::kMaxDegree : a.series.back().degree;

    // Sensitivities: a scale on each column and on the spring (the form's keys do not describe a table).
    r.two_term_sensitivities.reset();
    r.converged_sensitivities.reset();
    r.scale_sensitivities.reset();
    // The form's sensitivities are replaced above by scale sensitivities, which are computed only
    // when the series is not empty.
    if (a.sensitivities && !a.series.empty()) {
        const sections::SpanSensitivities& e = *a.sensitivities;
        const double V_D = a.converged ? a.converged->V_D : a.series.back().V_D;
        const std::array<std::pair<std::string_view, double>, 6> of{
            {{"GJ", e.GJ}, {"l", e.l}, {"e", e.e}, {"ag", e.ag}, {"EI", e.EI}, {"root_spring", e.root_spring}}};
        std::vector<Sensitivity> rows;
        for (const auto& [key, elasticity] : of)
            if (key != "root_spring" || !std::isinf(s.root_spring)) rows.push_back({key, elasticity * V_D, elasticity});
        r.scale_sensitivities = std::move(rows);
    }

    // The margin with this wing's V_D. V_D² is no longer proportional to G·k·t alone (a table has no
    // G, k or t; a spring does not scale with them): none of them is given alone.
    r.margin.reset();
    // The margin is recomputed only with a non-empty series and a V_max that is positive and
    // finite; otherwise it stays reset.
    if (const double* v_max = r.V_max_value(); !a.series.empty() && v_max && *v_max > 0.0 && std::isfinite(*v_max)) {
        const sections::SpanDivergence& from = a.converged ? *a.converged : a.series.back();
        DivergenceMargin m = divergence_margin(r.inputs, from.V_D, *v_max);
        // NaN marks the required t, k and G as not given, and report_extras_text then leaves those
        // lines out.
        m.t_required = m.k_required = m.G_required = std::numeric_limits<double>::quiet_NaN();
        r.margin = m;
        r.margin_V_D = from.V_D;
        r.margin_terms = from.degree;
        // Without a settled value, the margin uses the last term of the series and is marked not
        // settled.
        r.margin_settled = a.converged.has_value();
    }

    // Replaced only when the report already has effectiveness. The two-term η is null and the
    // converged η is the span model's.
    if (r.lift_effectiveness) {
        std::vector<EffectivenessAt> etas;
        for (const auto& [V, eta] : s.lift_effectiveness) etas.push_back({V, std::nullopt, eta});
        r.lift_effectiveness = std::move(etas);
    }
}

std::optional<SectionsReport> sections_report(const WingParams& params, std::span<const double> speeds) {
    if (!has_sections_model(params)) return std::nullopt;
    const sections::SpanWing wing = span_wing_of(params);
    SectionsReport r;
    r.source = params.sections ? params.sections->path : std::string();
    r.span = wing.span();
    // form_b2 is recorded only when the table's span differs from the form's b2, so the note can
    // say one replaced the other.
    if (params.sections && r.span != params[Param::b2]) r.form_b2 = params[Param::b2];
    r.root_spring = wing.root_spring;
    r.wing = wing;
    r.analysis = sections::analyse(wing);
    // For a wing that diverges on an elastic root, the same wing is analysed again with a clamped
    // root. clamped_V_D is set only when that series settled.
    if (!wing.clamped() && !r.analysis.none) {
        sections::SpanWing clamped = wing;
        clamped.root_spring = std::numeric_limits<double>::infinity();
        const sections::SpanAnalysis c = sections::analyse(clamped);
        if (c.converged) r.clamped_V_D = c.converged->V_D;
    }
    add_effectiveness(r, wing, speeds);
    auto add = [&](const sections::Panel& p, double y) {
        r.y.push_back(y);
        r.l.push_back(p.l(y));
        r.GJ.push_back(p.GJ(y));
        r.e.push_back(p.e(y));
        r.ag.push_back(p.ag(y));
    };
    if (params.sections) {
        // The table's own rows: the solver splits long panels into pieces, whose ends are no rows of
        // the table and would read as steps of zero height in the plot and the CSV.
        const sections::SectionTable& t = params.sections->table;
        const SolverInputs in = params.solver_inputs(params[Param::V]);
        // An optional column missing from the table takes the form's e or ag.
        const auto column = [](const std::vector<double>& c, std::size_t i, double fallback) { return c.empty() ? fallback : c[i]; };
        for (std::size_t i = 0; i < t.rows(); ++i) {
            r.y.push_back(t.y[i]);
            r.l.push_back(t.l[i]);
            r.GJ.push_back(t.GJ[i]);
            r.e.push_back(column(t.e, i, in.e));
            r.ag.push_back(column(t.ag, i, in.ag));
        }
    } else {
        // The form's wing is sampled at 51 evenly spaced points from root to tip on its first
        // panel: a span of 5 m gives y = 0, 0.1, …, 5.
        for (int k = 0; k < 51; ++k) add(wing.panels[0], wing.span() * k / 50.0);
    }
    return r;
}

std::string sections_note(const SectionsReport& r) {
    std::string note;
    if (!r.source.empty()) {
        // Only the file name appears in the note, not the folder.
        note = fmt::format("sections from {}", std::filesystem::path(r.source).filename().string());
        if (r.form_b2) note += fmt::format("; the table's span {:g} m replaces the form's b2 = {:g} m", r.span, *r.form_b2);
    }
    // A finite spring is appended, joined by "; " when a table note comes before it.
    if (r.root_spring < std::numeric_limits<double>::infinity())
        note += fmt::format("{}elastic root k_root = {:g} N·m/rad", note.empty() ? "" : "; ", r.root_spring);
    return note;
}

std::string sections_report_text(const SectionsReport& r) {
    std::string t;
    auto out = std::back_inserter(t);
    fmt::format_to(out, "\n{}\n", r.source.empty() ? "Elastic root (the form's wing)" : "Wing by sections");
    if (const std::string note = sections_note(r); !note.empty()) fmt::format_to(out, "  {}\n", note);
    fmt::format_to(out, "  span             {:>16.6f} m\n", r.span);
    const sections::SpanAnalysis& a = r.analysis;
    // A wing with no divergence stops after the span line.
    if (a.none) {
        fmt::format_to(out, "  No divergence: {}\n", a.none->reason);
        return t;
    }
    if (a.two_term_V_D) fmt::format_to(out, "  two-term V_D     {:>16.6f} m/s (two functions over the span)\n", *a.two_term_V_D);
    fmt::format_to(out, "  {:>7} {:>9} {:>16}\n", "degree", "unknowns", "V_D [m/s]");
    for (const sections::SpanDivergence& d : a.series)
        fmt::format_to(out, "  {:>7} {:>9} {:>16.6f}\n", d.degree, d.unknowns, d.V_D);
    if (a.converged)
        fmt::format_to(out, "  converged V_D    {:>16.6f} m/s (degree {} on each panel)\n", a.converged->V_D, a.converged->degree);
    else
        fmt::format_to(out, "  converged V_D    not settled by degree {}\n", a.series.back().degree);
    if (r.clamped_V_D) fmt::format_to(out, "  clamped root V_D {:>16.6f} m/s\n", *r.clamped_V_D);
    if (const auto& s = a.sensitivities)
        fmt::format_to(out, "  elasticity of V_D to a scale on  GJ {:+.6f}  l {:+.6f}  e {:+.6f}  ag {:+.6f}  EI {:+.6f}  root spring {:+.6f}\n",
                       s->GJ, s->l, s->e, s->ag, s->EI, s->root_spring);
    if (!r.lift_effectiveness.empty()) {
        fmt::format_to(out, "  {:>16} {:>16}\n", "V [m/s]", "η converged");
        for (const auto& [V, eta] : r.lift_effectiveness)
            fmt::format_to(out, "  {:>16.6f} {:>16}\n", V, eta ? fmt::format("{:.6f}", *eta) : std::string("none"));
    }
    return t;
}

std::string sections_csv(const SectionsReport& r, const WingTexts& wing) {
    std::string csv = wing_csv_preamble(wing);
    // CRLF line ends after the preamble; the columns are written in the order y, GJ, l, e, ag,
    // with GJ to three decimals and the others to six.
    csv += "y [m],GJ [N·m²],l [m],e [-],ag [1/rad]\r\n";
    for (std::size_t k = 0; k < r.y.size(); ++k) {
        append_fixed(csv, r.y[k], 0, 6);
        csv.push_back(',');
        append_fixed(csv, r.GJ[k], 0, 3);
        for (const double v : {r.l[k], r.e[k], r.ag[k]}) {
            csv.push_back(',');
            append_fixed(csv, v, 0, 6);
        }
        csv += "\r\n";
    }
    return csv;
}

nlohmann::ordered_json sections_report_json(const SectionsReport& r) {
    using Json = nlohmann::ordered_json;
    Json j;
    j["source"] = r.source.empty() ? Json(nullptr) : Json(r.source);
    j["span"] = r.span;
    j["form_b2"] = r.form_b2 ? Json(*r.form_b2) : Json(nullptr);
    j["root_spring"] = r.root_spring; // inf is written as null: the clamped root
    j["note"] = sections_note(r);
    const sections::SpanAnalysis& a = r.analysis;
    j["divergence"] = !a.none;
    // "reason" is written only without divergence, so the key set varies with the result.
    if (a.none) j["reason"] = std::string(a.none->reason);
    Json series = Json::array();
    for (const sections::SpanDivergence& d : a.series)
        series.push_back(Json{{"degree", d.degree}, {"unknowns", d.unknowns}, {"q_D", d.q_D}, {"V_D", d.V_D}});
    j["series"] = std::move(series);
    j["converged"] = a.converged ? Json{{"degree", a.converged->degree}, {"q_D", a.converged->q_D}, {"V_D", a.converged->V_D}}
                                 : Json(nullptr);
    j["two_term"] = a.two_term_V_D ? Json{{"q_D", *a.two_term_q_D}, {"V_D", *a.two_term_V_D}} : Json(nullptr);
    j["clamped_V_D"] = r.clamped_V_D ? Json(*r.clamped_V_D) : Json(nullptr);
    if (const auto& s = a.sensitivities)
        j["sensitivities"] = Json{{"GJ", s->GJ}, {"l", s->l}, {"e", s->e}, {"ag", s->ag}, {"EI", s->EI}, {"root_spring", s->root_spring}};
    else
        j["sensitivities"] = nullptr;
    Json etas = Json::array();
    // Each speed has only a converged η; it is null at or above the series' V_D.
    for (const auto& [V, eta] : r.lift_effectiveness) etas.push_back(Json{{"V", V}, {"converged", eta ? Json(*eta) : Json(nullptr)}});
    j["lift_effectiveness"] = std::move(etas);
    return j;
}

} // namespace wing
