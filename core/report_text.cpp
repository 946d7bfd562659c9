/*
 * Renders a divergence report as the aligned text of `wingdiv divergence`, all of it appended to
 * one string through a back_inserter. analysis_text writes the two-term root, the sweep's report,
 * the Ritz series with its changes, the converged value and the closed form; report_extras_text
 * writes the margin, the reversal margin, the sensitivities, the lift effectiveness, the sweep
 * summary and the reversal text. divergence_report_text joins the two and then adds the sections,
 * lifting-line and refusal parts the report holds. Every number comes from the report; nothing
 * here calls a solver.
 */
#include "core/report_text.hpp"

#include <cmath>
#include <fmt/format.h>
#include <iterator>
#include <variant>

#include "core/analysis_table.hpp"
#include "core/analysis_view.hpp"
#include "core/sweep.hpp"
#include "core/swept_report.hpp"
#include "core/text_format.hpp"
#include "solver/swept_wing.hpp"

namespace wing {
namespace {

// A number in a text column: {fmt}'s notation for a finite value, a right-aligned word otherwise
// ({fmt} would pad "nan" on the left and sign it).
std::string column(double value, int width, const char* notation) {
    // A value that is not finite is written as a word padded on the left to the width: column(NAN,
    // 16, ".6f") gives 13 spaces and "nan".
    if (!std::isfinite(value))
        return fmt::format("{:>{}}", std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf"), width);
    // The sign option goes before the width: "{:>+16.6f}".
    const bool sign = notation[0] == '+';
    // The format string is built at run time, so fmt::runtime is needed. `notation + sign` skips a
    // leading '+' so that it lands before the width: ("+.6f", 16) gives "{:>+16.6f}", and (".6e",
    // 16) gives "{:>16.6e}".
    return fmt::format(fmt::runtime(fmt::format("{{:>{}{}{}}}", sign ? "+" : "", width, notation + sign)), value);
}

} // namespace

std::string analysis_text(const DivergenceAnalysis& a, bool by_panels) { return analysis_text(a, series_wording(by_panels)); }

std::string analysis_text(const DivergenceAnalysis& a, const SeriesWording& words) {
    std::string t;
    auto out = std::back_inserter(t);
    // The swept wing's wording is recognised by its two-term heading alone; only then is the
    // kSweptTwoTermWhich line added under the root.
    const bool swept = words.two_term_heading == kSweptTwoTermTitle;
    // The case that two_term_without_root reports is tested first and is written under the
    // two-term heading as "none". Only after it does a NoDivergence give the single "No
    // divergence" line. Anything else is taken to be a TwoTermDivergence with a root.
    if (const auto* none = two_term_without_root(a)) {
        fmt::format_to(out, "{}\n  none: {}\n", words.two_term_heading, none->reason);
    } else if (const auto* none = std::get_if<NoDivergence>(&a.two_term)) {
        fmt::format_to(out, "No divergence: {}\n", none->reason);
    } else {
        const auto& two = std::get<TwoTermDivergence>(a.two_term);
        fmt::format_to(out, "{}\n", words.two_term_heading);
        fmt::format_to(out, "  q_D              {:>16.3f} Pa\n", two.q_D);
        fmt::format_to(out, "  V_D              {:>16.6f} m/s\n", two.V_D);
        if (swept) fmt::format_to(out, "  {}\n", kSweptTwoTermWhich);
    }
    // With no speed, the line names the last speed the sweep tried (sweep_last_speed_text).
    if (a.sweep_reports) fmt::format_to(out, "  sweep reports at {:>9}     m/s\n", *a.sweep_reports);
    else fmt::format_to(out, "  sweep reports    no sign change up to {} m/s\n", sweep_last_speed_text());
    fmt::format_to(out, "\n{}\n{:>7} {:>16} {:>16}\n", words.by_panels ? "Ritz series on the panels" : "Ritz series",
                   words.by_panels ? "degree" : "terms", "V_D [m/s]", "change [m/s]");
    // The rows of the window's table, in the same order as the series' divergence speeds.
    const std::vector<SeriesRow> rows = series_rows(a);
    auto row = rows.begin();
    for (std::size_t i = 0; i < a.series.size(); ++i) {
        if (std::holds_alternative<RitzDivergence>(a.series[i])) {
            fmt::format_to(out, "{:>7} {:>16.6f}", row->terms, row->V_D);
            // The change column is left off for a row that has none.
            if (row->change) fmt::format_to(out, " {:>16.6f}", *row->change);
            t += "\n";
            ++row;
        } else {
            fmt::format_to(out, "{:>7} {:>16}\n", i + 1, "none");
        }
    }
    // With no converged value, "not settled" is written only for a wing that has a root, either
    // two-term or the no-root case. A NoDivergence wing writes neither line.
    if (a.converged) {
        fmt::format_to(out, "\nConverged V_D    {:>16.6f} m/s ({})\n", a.converged->V_D, words.count(a.converged->terms));
        if (a.two_term_error_percent)
            fmt::format_to(out, "Two-term error   {:>+16.4f} %\n", *a.two_term_error_percent);
    } else if (std::holds_alternative<TwoTermDivergence>(a.two_term) || two_term_without_root(a)) {
        fmt::format_to(out, "\nConverged V_D    not settled {}\n", words.limit(int(a.series.size())));
    }
    if (a.closed_form_V_D) fmt::format_to(out, "Closed form V_D  {:>16.6f} m/s (uniform wing)\n", *a.closed_form_V_D);
    return t;
}

std::string report_extras_text(const DivergenceReport& x) {
    std::string t;
    auto out = std::back_inserter(t);
    const bool diverges = x.two_term_sensitivities.has_value() || x.scale_sensitivities.has_value();
    // A null pointer when the report has no V_max; NAN is then passed on for fixed_text to write.
    const double* V_max = x.V_max_value();

    fmt::format_to(out, "\nMargin against {} × V_max (V_max = {} m/s)\n", kDivergenceSpeedFactor,
                   fixed_text(V_max ? *V_max : NAN, 0, 6));
    if (const auto& m = x.margin) {
        fmt::format_to(out, "  required V_D    {} m/s\n", column(m->V_required, 16, ".6f"));
        // The label and the count say whether the margin's V_D is the settled value or the last
        // term of the series; the count is worded by series_wording (terms or degree).
        fmt::format_to(out, "  {:<15} {} m/s ({}{})\n", x.margin_settled ? "converged V_D" : "series V_D",
                       column(x.margin_V_D, 16, ".6f"), series_wording(x).count(x.margin_terms),
                       x.margin_settled ? "" : ", not settled");
        fmt::format_to(out, "  margin           {} %\n", column(m->percent, 16, "+.6f"));
        // V_D² is proportional to G·k·t: each alone can make up the difference.
        if (std::isfinite(m->t_required)) { // a wing by sections has no G, k, t that alone scale V_D²
        fmt::format_to(out, "  t alone for it   {} m\n", column(m->t_required, 16, ".7g"));
        fmt::format_to(out, "  k alone for it   {}\n", column(m->k_required, 16, ".7g"));
        // G is held in pascals and shown in GPa.
        fmt::format_to(out, "  G alone for it   {} GPa\n", column(m->G_required / 1e9, 16, ".7g"));
        }
        // Forward sweep: stiffer bending washes the strips in less.
        if (x.margin_EI_GJ) fmt::format_to(out, "  EI_GJ alone      {}\n", column(*x.margin_EI_GJ, 16, ".7g"));
    } else {
        // The margin is also missing for a wing that diverges when V_max is missing, not positive
        // or not finite, so `diverges` chooses the wording.
        fmt::format_to(out, "  none: {}\n", diverges ? "V_max is not a positive speed" : "the wing does not diverge");
    }
    t += reversal_margin_text(x.reversal);

    fmt::format_to(out, "\nSensitivities of V_D (dV_D/dp in m/s per SI unit of p, G per Pa; elasticity (p/V_D)·dV_D/dp)\n");
    // The scale sensitivities of a wing by sections come first. They list one row per scaled
    // column, and the root-spring row only when the spring is finite.
    if (x.scale_sensitivities) {
        fmt::format_to(out, "  of a scale factor s on each column of the wing by sections and on its root spring (degree {})\n",
                       x.max_terms);
        fmt::format_to(out, "  {:<11} {:>16} {:>11}\n", "scale on", "dV_D/ds", "elasticity");
        for (const Sensitivity& s : *x.scale_sensitivities)
            fmt::format_to(out, "  {:<11} {} {}\n", s.key, column(s.dVD_dp, 16, ".6e"), column(s.elasticity, 11, "+.6f"));
    } else if (diverges) {
        const std::string series = fmt::format("{} terms", x.max_terms);
        fmt::format_to(out, "  {:<9} {:>16} {:>11} {:>16} {:>11}\n", "key", "two-term dV_D/dp", "elasticity",
                       series + " dV_D/dp", "elasticity");
        for (std::size_t i = 0; i < kSensitivityCount; ++i) {
            const Sensitivity& two = x.two_term_sensitivities->of[i];
            const Sensitivity& ritz = x.converged_sensitivities->of[i];
            fmt::format_to(out, "  {:<9} {} {} {} {}\n", two.key, column(two.dVD_dp, 16, ".6e"),
                           column(two.elasticity, 11, "+.6f"), column(ritz.dVD_dp, 16, ".6e"),
                           column(ritz.elasticity, 11, "+.6f"));
        }
    } else {
        // The lifting-line wording is used when that model found divergence but the strip-theory
        // sensitivities were not computed.
        fmt::format_to(out, "  none: {}\n", x.lifting_line && !x.lifting_line->analysis.none
                                                ? "not computed with the lifting line (the strip theory's do not describe this wing)"
                                                : "the wing does not diverge");
    }

    fmt::format_to(out, "\nLift effectiveness η (flexible over rigid lift-curve slope) at the speeds of the plot grid\n");
    if (x.lift_effectiveness) {
        fmt::format_to(out, "  {:>16} {:>16} {:>16}\n", "V [m/s]", "two-term",
                       x.scale_sensitivities ? fmt::format("degree {}", x.max_terms) : fmt::format("{} terms", x.max_terms));
        // Set by any missing η in either column, so a single footnote follows the table.
        bool past = false;
        for (const EffectivenessAt& e : *x.lift_effectiveness) {
            const auto eta = [&](const std::optional<double>& value) {
                past = past || !value;
                return value ? column(*value, 16, ".6f") : fmt::format("{:>16}", "none");
            };
            // Written apart: the order of a call's arguments is unspecified.
            const std::string two = x.sections ? fmt::format("{:>16}", "–") : eta(e.two_term);
            const std::string ritz = eta(e.converged);
            fmt::format_to(out, "  {} {} {}\n", column(e.V, 16, ".6f"), two, ritz);
        }
        if (past) fmt::format_to(out, "  none: at or above that model's divergence speed, where the wing holds no steady lift\n");
    } else {
        // With no speeds, the refusal reason for the graphs stands in for the table.
        fmt::format_to(out, "  none: graphs: {}\n", x.speeds_refusal);
    }

    // The curve itself is in --json ("sweep"); the text says where the first branch ends.
    fmt::format_to(out, "\nSweep of the elastic axis (V_D from -45° to 45°)\n");
    // sweep_summary_lines gives the lines about the swept curve, each indented by two spaces.
    for (const std::string& line : sweep_summary_lines(x)) fmt::format_to(out, "  {}\n", line);
    t += reversal_text(x.reversal);
    return t;
}

std::string divergence_report_text(const DivergenceReport& report) {
    // The analysis is worded by the report, so a wing by sections counts its series by degree.
    std::string t = analysis_text(report.analysis, series_wording(report)) + report_extras_text(report);
    if (report.sections) t += sections_report_text(*report.sections);
    if (report.lifting_line) t += lifting_line_report_text(*report.lifting_line);
    // A non-empty sections_refusal adds one closing line with the solver's reason.
    if (!report.sections_refusal.empty()) t += fmt::format("\nWing by sections: the solver cannot take this wing: {}\n", report.sections_refusal);
    return t;
}

} // namespace wing
