/*
 * Builds the wing's analysis report as titled sections of paragraphs, fixed-pitch lines, tables
 * and figures, and renders it as plain text. analysis_report reads the thirteen texts once into
 * parameters. It then computes two divergence reports, the loads at the form's speed and the
 * solved speed series, and gathers them in one ReportData that every section writer only reads.
 * The writers run in the fixed order of kSections, and the by-sections section is inserted
 * afterwards. The front page's caution count is taken last, from the finished Cautions section.
 */
#include "core/analysis_report.hpp"

#include <array>
#include <cmath>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <iterator>

#include "core/analysis_table.hpp"
#include "core/aileron_report.hpp"
#include "core/analysis_view.hpp"
#include "core/divergence_report.hpp"
#include "core/loads_report.hpp"
#include "core/sensitivity_table.hpp"
#include "core/text_format.hpp"
#include "core/version.hpp"
#include "core/wing_cautions.hpp"
#include "solver/swept_wing.hpp"

namespace wing {
namespace {

// Everything the sections say, computed once: each section only picks and words its part.
struct ReportData {
    // Borrowed from the caller of analysis_report; the data lives only for that call, so the
    // reference never outlives the source.
    const ReportSource& source;
    // The parameters read from source.texts; the cautions section checks their ranges.
    WingParams params;
    // The report `wingdiv divergence --json` writes: η at the speeds of the plot grid.
    DivergenceReport report;
    // The analysis window's: η on its curve of 51 speeds, and at V_max.
    DivergenceReport window;
    // Either the solved two-term twist series of the plot grid or the reason it was refused; the
    // plots and cautions sections branch on which one it holds.
    std::variant<SolvedSeries, SeriesRefusal> series;
    LoadsAtSpeed loads; // at V_max, as the window's loads page gives them
};

// The flag decides whether a front end sets the paragraph apart as a caution, and, inside the
// Cautions section, whether the front page counts it.
ReportParagraph text(std::string t) { return {std::move(t), false}; }
ReportParagraph caution(std::string t) { return {std::move(t), true}; }

// A caution of the core, which the command line writes after "wingdiv: ", as a sentence of its own.
std::string caution_sentence(std::string line) {
    // Strips a leading "warning: ", so "warning: x" becomes "Caution: x"; a line without that
    // prefix only gets "Caution: " put before it.
    constexpr std::string_view kWarning = "warning: ";
    if (line.starts_with(kWarning)) line.erase(0, kWarning.size());
    return "Caution: " + line;
}

// Whether the wing meets the speed margin, or has no margin to meet (no divergence, no V_max).
bool margin_met(const DivergenceReport& r) { return !r.margin || r.margin->percent >= 0; }

// ---- The sections, in the order of the document. Each is one function of the data. ---------------

ReportSection wing_section(const ReportData& d) {
    ReportSection s{"Wing", {}};
    // The wing name comes from the source, for example the file name or the main window's form.
    s.blocks.push_back(text(fmt::format("The lines of the wing file of {}: the thirteen texts of the form and the full "
                                        "model's keys that differ from their defaults, G in GPa and α in degrees. `wingdiv divergence --params FILE` reads the same lines.",
                                        d.source.wing_name)));
    // Splits the wing file's text at each LF into one fixed-pitch line each; when find returns
    // npos, substr takes the rest and from jumps to the end, so a final LF adds no empty line.
    ReportLines lines;
    const std::string file = wing_file_text(d.source.texts);
    for (std::size_t from = 0; from < file.size();) {
        const std::size_t end = file.find('\n', from);
        lines.lines.push_back(file.substr(from, end - from));
        from = end == std::string::npos ? file.size() : end + 1;
    }
    s.blocks.push_back(std::move(lines));
    return s;
}

// Fixed wording that does not depend on the wing; the data is unused.
ReportSection model_section(const ReportData&) {
    return {"Model",
            {text("A straight, linearly tapered wing, clamped at the root, twists in torsion under the steady "
                  "aerodynamic load of strip theory: the lift per unit span q·l·ag·(α + θ) acts e·l ahead of the "
                  "shear centre, with the section length l = l₀ − l₁·y and the torsional stiffness G·k·t·l³, and "
                  "twist, load and stiffness are linear (small twists, no bending, no compressibility, no "
                  "unsteady flow)."),
             text("The plots and the stepped sweep solve it with a two-term Galerkin method whose integrals are "
                  "exact, and the divergence analysis with a Ritz series of up to 16 terms that converges on the "
                  "equation: its converged divergence speed is the one to quote, the two-term one lies a little "
                  "above it.")}};
}

ReportSection divergence_section(const ReportData& d) {
    ReportSection s{"Divergence speed", {}};
    // speed_page_texts decides which texts exist; the converged group (converged value, two-term
    // error, closed form) exists only when the two-term model diverges or has no root.
    const SpeedPageTexts t = speed_page_texts(d.report);
    if (t.no_divergence) s.blocks.push_back(text(t.no_divergence->shown));
    if (t.two_term_q && t.two_term_v)
        s.blocks.push_back(text(fmt::format("{}: {}, {}", t.two_term_title, t.two_term_q->shown,
                                            t.two_term_v->shown)));
    s.blocks.push_back(text(t.sweep_reports.shown));
    if (t.sweep_caution) s.blocks.push_back(caution(t.sweep_caution->shown));
    if (t.converged_group) {
        s.blocks.push_back(text("Converged Ritz series: " + t.converged.shown));
        if (t.two_term_error) s.blocks.push_back(text(t.two_term_error->shown));
        if (t.closed_form) s.blocks.push_back(text(t.closed_form->shown));
    }

    // Rows skip every number of terms without a divergence speed, so an empty list means no term
    // count diverged at all.
    const std::vector<SeriesRow> rows = series_rows(d.report.analysis);
    if (rows.empty()) {
        s.blocks.push_back(text("Ritz series: no number of terms gives a divergence speed."));
        return s;
    }
    s.blocks.push_back(text("The Ritz series, each row with one term more than the last; the converged value is "
                            "the first that agrees with the last to a relative 1e-10."));
    // All three columns are numeric and right-aligned; the cells are the same texts the TSV and
    // CSV exports write.
    ReportTable table{{kSeriesColumns.begin(), kSeriesColumns.end()}, {true, true, true}, {}};
    for (const SeriesRow& row : rows) {
        const auto cells = series_cells(row);
        table.rows.emplace_back(cells.begin(), cells.end());
    }
    s.blocks.push_back(std::move(table));
    return s;
}

ReportSection margin_section(const ReportData& d) {
    ReportSection s{kMarginTitle, {}};
    const MarginTexts t = margin_texts(d.report);
    // A missed margin turns the margin sentence into a caution; a wing with no margin to meet
    // counts as meeting it.
    s.blocks.push_back(margin_met(d.report) ? text(t.margin.shown) : caution(t.margin.shown));
    if (t.required) {
        // t.required exists only when G, k or t alone scales V_D²; the values are joined as "…: t
        // alone: … m; k alone: …; G alone: … GPa".
        std::string needs = "V_D at 1.15 × V_max needs, each alone:";
        for (std::size_t i = 0; i < t.required->size(); ++i)
            needs += (i == 0 ? " " : "; ") + (*t.required)[i].shown;
        s.blocks.push_back(text(needs + " (V_D² is proportional to G·k·t)."));
    }
    return s;
}

ReportSection sensitivity_section(const ReportData& d) {
    ReportSection s{"Sensitivities of the divergence speed", {}};
    const DivergenceReport& r = d.report;
    // When no_sensitivities_text gives a reason (no divergence, no two-term root, or no converged
    // sensitivities), that sentence is the whole section.
    if (const auto none = no_sensitivities_text(r)) {
        s.blocks.push_back(text(*none));
        return s;
    }
    s.blocks.push_back(text("The elasticity (p/V_D)·dV_D/dp is the change of V_D in percent per percent of the "
                            "input p, ranked by the size of the converged one."));
    // Only the two elasticity columns are numeric; the input symbol and the sentence are text.
    ReportTable table{{"Input", "Two terms", fmt::format("Converged ({} terms)", r.max_terms), "+1 % of the input"},
                      {false, true, true, false},
                      {}};
    for (const SensitivityRow& row : report_sensitivity_rows(r)) {
        const std::string_view key = row.key;
        // A NaN two-term elasticity prints as an en dash; the converged one always prints with a
        // sign and four decimals.
        table.rows.push_back({input_symbol(key), std::isnan(row.two_term) ? std::string("–") : fmt::format("{:+.4f}", row.two_term),
                              fmt::format("{:+.4f}", row.converged), sensitivity_sentence(r, key, row.converged)});
    }
    s.blocks.push_back(std::move(table));
    s.blocks.push_back(text(kWithoutEffectText));
    return s;
}

ReportSection effectiveness_section(const ReportData& d) {
    ReportSection s{"Lift effectiveness", {}};
    const DivergenceReport& r = d.report;
    s.blocks.push_back(text("η is the flexible wing's lift-curve slope over the rigid wing's: 1 at rest, rising "
                            "towards divergence when the lift acts ahead of the shear centre."));
    if (r.lift_effectiveness) {
        ReportTable table{{"V [m/s]", "η two terms", fmt::format("η converged ({} terms)", r.max_terms)},
                          {true, true, true},
                          {}};
        // past becomes true once either column lacks a value, so the note explaining "none" is
        // added once below the table, and only when a row needs it.
        bool past = false;
        const auto eta = [&past](const std::optional<double>& value) {
            past = past || !value;
            return value ? fixed_text(*value, 0, 4) : std::string("none");
        };
        for (const EffectivenessAt& e : *r.lift_effectiveness) {
            std::string two = eta(e.two_term); // apart: the order of a call's arguments is unspecified
            std::string ritz = eta(e.converged);
            table.rows.push_back({fixed_text(e.V, 0, 1), std::move(two), std::move(ritz)});
        }
        s.blocks.push_back(text("At the speeds of the plot grid:"));
        s.blocks.push_back(std::move(table));
        if (past)
            s.blocks.push_back(text("none: at or above that model's divergence speed, where the wing holds no steady lift."));
    } else {
        // Without a table at the grid's speeds, the report's own reason is given instead.
        s.blocks.push_back(text("No table at the speeds of the plot grid: graphs: " + r.speeds_refusal));
    }
    // The η at V_max sentence and the figure come from the window's report with its 51-speed
    // curve, not from the grid report used above.
    s.blocks.push_back(text(eta_at_v_max_text(d.window).shown));
    EffectivenessFigure figure{effectiveness_curves(d.window), reference_V_D(d.window.analysis), d.window.eta_axis_top};
    // A wing whose curves have no speeds gets no figure.
    if (!figure.curves.speeds.empty()) s.blocks.push_back(std::move(figure));
    return s;
}

ReportSection aileron_section(const ReportData& d) {
    ReportSection s{"Aileron effectiveness and reversal", {}};
    const ReversalReport& r = d.report.reversal;
    // The inputs sentence takes the span of a wing by sections when the report has one.
    s.blocks.push_back(text(aileron_inputs_text(d.report.inputs, d.report.sections ? std::optional(d.report.sections->span)
                                                                                     : std::nullopt) +
                            "."));
    s.blocks.push_back(text("Each effectiveness is the flexible wing's over the rigid wing's at the same speed: the "
                            "rolling moment with the wing held, the lift due to the aileron, and the steady roll "
                            "rate. The reversal speed V_R is where the rolling moment's effectiveness falls to zero."));
    s.blocks.push_back(text(reversal_sentence(r.analysis)));
    if (r.margin) s.blocks.push_back(text(reversal_margin_sentence(r)));
    if (!r.effectiveness.empty()) {
        ReportTable table{{"V [m/s]", "Rolling moment", "Lift", "Roll rate"}, {true, true, true, true}, {}};
        // A non-finite effectiveness prints as a dash; finite ones get four decimals.
        const auto value = [](double v) { return std::isfinite(v) ? fixed_text(v, 0, 4) : std::string("–"); };
        for (const AileronEffectivenessAt& e : r.effectiveness)
            table.rows.push_back({fixed_text(e.V, 0, 1), value(e.value.rolling_moment), value(e.value.lift),
                                  value(e.value.roll_rate)});
        s.blocks.push_back(text("At the speeds of the plot grid below the divergence speed:"));
        s.blocks.push_back(std::move(table));
    }
    return s;
}

ReportSection loads_section(const ReportData& d) {
    ReportSection s{"Loads at V_max", {}};
    const LoadsAtSpeed& loads = d.loads;
    // A problem status, such as a speed that is not a number or one at or above V_D, is the
    // section's only block and is set as a caution.
    s.blocks.push_back(loads.problem ? caution(loads.status) : text(loads.status + ", per semi-span:"));
    if (loads.problem) return s;

    // One row per LoadTotal in enum order; a model without loads shows "–" and a NaN total shows
    // "none".
    ReportTable totals{{"Total", "Two terms", converged_loads_heading(loads.converged)}, {false, true, true}, {}};
    for (std::size_t i = 0; i < kLoadTotalCount; ++i) {
        const auto row = LoadTotal(i);
        totals.rows.push_back({load_total_heading(row), load_total_text(loads.two_term, row, false).shown,
                               load_total_text(loads.converged, row, true).shown});
    }
    s.blocks.push_back(std::move(totals));

    // The converged loads along the span at every tenth of it: the stations of the loads are evenly spaced.
    const SpanLoads& c = *loads.converged;
    s.blocks.push_back(text(fmt::format("Along the span, converged ({} terms):", c.terms)));
    ReportTable span{{"y [m]", "θ [°]", "L' flexible [N/m]", "L' rigid [N/m]"}, {true, true, true, true}, {}};
    // Eleven stations at every tenth of the span: with 51 stations, last is 50 and k·50/10 picks
    // 0, 5, …, 50, so root and tip are both rows. This relies on c.y being non-empty and on
    // converged loads being present whenever problem is false.
    const std::size_t last = c.y.size() - 1;
    for (std::size_t k = 0; k <= 10; ++k) {
        const std::size_t i = last * k / 10;
        span.rows.push_back({fixed_text(c.y[i], 0, 3), fixed_text(c.theta_deg[i], 0, 4),
                             fixed_text(c.lift_flexible[i], 0, 1), fixed_text(c.lift_rigid[i], 0, 1)});
    }
    s.blocks.push_back(std::move(span));
    // An unsettled converged load is flagged here and again under Cautions.
    if (!c.settled) s.blocks.push_back(caution("Caution: " + unsettled_loads_note(c)));
    return s;
}

ReportSection plots_section(const ReportData& d) {
    ReportSection s{"Plot grid", {}};
    // A refused series leaves only its reason, as a caution.
    if (const auto* refusal = std::get_if<SeriesRefusal>(&d.series)) {
        s.blocks.push_back(caution("No plots: " + refusal->why));
        return s;
    }
    const SolvedSeries& series = std::get<SolvedSeries>(d.series);
    s.blocks.push_back(text(fmt::format("The twist θ along the span of the two-term model at the {} speeds of the main "
                                        "window's Calculate, as its plot grid draws them, from green (slowest) to red "
                                        "(fastest).",
                                        series.count)));
    // An early stop is named by its speed and reason; the figure still draws whatever curves the
    // series holds.
    if (series.stop)
        s.blocks.push_back(caution(fmt::format("Caution: the series stopped at {}: {}", speed_text(series.stop->v),
                                               series.stop->why)));
    // With no curves, no figure is added.
    if (!series.curves.empty())
        s.blocks.push_back(TwistGridFigure{fmt::format("Galerkin FEM – {} speeds", series.count), series});
    return s;
}

ReportSection cautions_section(const ReportData& d) {
    ReportSection s{std::string(kCautionsTitle), {}};
    const DivergenceReport& r = d.report;
    // Each caution raised inline elsewhere is repeated here, so this section alone lists all of
    // them for the front page's count.
    if (r.sweep_caution) s.blocks.push_back(caution("Caution: the sweep: " + *r.sweep_caution));
    if (!margin_met(r))
        s.blocks.push_back(caution(fmt::format("Caution: {}: {}", kMarginTitle, margin_texts(r).margin.shown)));
    // The unsettled-series caution applies only to a two-term divergence; the count is the number
    // of series entries tried.
    if (!r.analysis.converged && std::holds_alternative<TwoTermDivergence>(r.analysis.two_term))
        s.blocks.push_back(caution(fmt::format("Caution: the Ritz series has not settled within {} terms; the margin "
                                               "is held against its last value",
                                               r.analysis.series.size())));
    // The speeds of the solved curves are checked against the inputs, so a grid speed at or past
    // divergence becomes a caution.
    if (const auto* series = std::get_if<SolvedSeries>(&d.series)) {
        std::vector<double> speeds;
        for (const SeriesCurve& curve : series->curves) speeds.push_back(curve.v);
        if (const auto past = past_divergence_warning(r.inputs, speeds)) s.blocks.push_back(caution(caution_sentence(*past)));
    }
    // Each out-of-range input warning is reworded by caution_sentence.
    for (std::string line : out_of_range_warnings(d.params)) s.blocks.push_back(caution(caution_sentence(std::move(line))));
    if (d.loads.converged && !d.loads.converged->settled)
        s.blocks.push_back(caution("Caution: the loads at V_max: " + unsettled_loads_note(*d.loads.converged)));
    // An empty section gets one plain paragraph that is not a caution, so the front page then
    // reads "Cautions: none".
    if (s.blocks.empty())
        s.blocks.push_back(text("None applies: the sweep reports the two-term divergence, the series has settled, the "
                                "speed margin is met, no speed of the plot grid is at or past divergence and every "
                                "input lies within the range of real wings."));
    return s;
}

// A wing by sections or on an elastic root: the file and the distributions the results above belong
// to, and the clamped root's speed beside an elastic one. Only in the document of such a wing.
ReportSection sections_section(const ReportData& d) {
    ReportSection s{"Wing by sections", {}};
    const DivergenceReport& r = d.report;
    // Only called for a wing by sections or a refusal of one; without sections, the refusal is the
    // whole section.
    if (!r.sections) {
        s.blocks.push_back(caution("Caution: the solver cannot take the wing by sections: " + r.sections_refusal));
        return s;
    }
    const SectionsReport& x = *r.sections;
    s.blocks.push_back(text(fmt::format("The results above are those of this wing: {}. Span {} m; the series raises the "
                                        "polynomial degree on each panel between the table's rows.",
                                        sections_note(x), fixed_text(x.span, 0, 3))));
    if (x.clamped_V_D)
        s.blocks.push_back(text(fmt::format("With a clamped root the same wing would diverge at V_D = {} m/s.",
                                            fixed_text(*x.clamped_V_D, 0, 2))));
    ReportTable table{{"y [m]", "l [m]", "GJ [N·m²]", "e", "ag [1/rad]"}, {true, true, true, true, true}, {}};
    // The points of the distributions, once each (neighbouring panels share their ends; a step shows as
    // two rows at one y); a long table or the taper law sampled to about twenty rows.
    std::vector<std::size_t> points;
    // An index is kept only when y or any distribution value differs from the last kept point: a
    // shared panel end appears once, and a step (same y, new values) appears as two rows.
    for (std::size_t i = 0; i < x.y.size(); ++i)
        if (points.empty() || x.y[i] != x.y[points.back()] || x.GJ[i] != x.GJ[points.back()] || x.l[i] != x.l[points.back()] ||
            x.e[i] != x.e[points.back()] || x.ag[i] != x.ag[points.back()])
            points.push_back(i);
    const std::size_t n = points.size();
    // Up to 24 points are all listed; beyond that, every every-th one, with the last row forced to
    // the final point. For n = 50, every = 69/20 = 3, giving rows 0, 3, …, 45; at i = 48 the index
    // becomes 49 and the loop stops, 17 rows in all.
    const std::size_t every = n <= 24 ? 1 : (n + 19) / 20;
    for (std::size_t i = 0; i < n; i += every) {
        const std::size_t k = points[i + every >= n ? n - 1 : i];
        table.rows.push_back({fixed_text(x.y[k], 0, 3), fixed_text(x.l[k], 0, 4), fmt::format("{:.4g}", x.GJ[k]),
                              fixed_text(x.e[k], 0, 4), fixed_text(x.ag[k], 0, 4)});
        if (i + every >= n) break;
    }
    s.blocks.push_back(std::move(table));
    return s;
}

// The document's sections in order. A new result gets its section by one function added here.
using SectionWriter = ReportSection (*)(const ReportData&);
// Ten writers in document order; sections_section is not among them because analysis_report
// inserts it only for some wings.
constexpr std::array<SectionWriter, 10> kSections{
    wing_section,          model_section,   divergence_section, margin_section, sensitivity_section,
    effectiveness_section, aileron_section, loads_section,      plots_section,  cautions_section,
};

// The divergence speed to quote, in the words of the command line's cautions, or why there is none.
std::string divergence_line(const DivergenceAnalysis& a) {
    // With no two-term root, the line quotes the converged Ritz value, else the last series entry
    // if it diverges, else says the series gives none.
    if (two_term_without_root(a)) {
        const auto* last = std::get_if<RitzDivergence>(&a.series.back());
        if (a.converged) return fmt::format("Divergence speed: {:.2f} m/s converged ({} terms); two functions per field have no root", a.converged->V_D, a.converged->terms);
        if (last) return fmt::format("Divergence speed: {:.2f} m/s ({} terms, not settled); two functions per field have no root", last->V_D, last->terms);
        return "No divergence of the Ritz series";
    }
    // Otherwise a two-term NoDivergence gives its reason. A two-term divergence quotes the
    // converged Ritz value, or the unsettled last one, with the two-term V_D beside it for
    // divergence_limit_text.
    if (const auto* none = std::get_if<NoDivergence>(&a.two_term)) return fmt::format("No divergence: {}", none->reason);
    const auto* last = std::get_if<RitzDivergence>(&a.series.back());
    if (!last) return "No divergence of the Ritz series";
    const RitzDivergence& quoted = a.converged ? *a.converged : *last;
    const DivergenceLimit limit{quoted.V_D, quoted.terms, a.converged.has_value(), std::get<TwoTermDivergence>(a.two_term).V_D};
    return "Divergence speed: " + divergence_limit_text(limit);
}

} // namespace

AnalysisReport analysis_report(const ReportSource& source) {
    // A text that does not read stops the report with ReportRefused naming the field's label, or
    // "?" when the failure names no parameter.
    const auto read = read_params(source.texts);
    if (const auto* failure = std::get_if<ReadFailure>(&read)) {
        const std::string_view label = failure->param ? param_row(*failure->param).label : std::string_view("?");
        throw ReportRefused(fmt::format("Field '{}' is not a number: '{}'", label, failure->text));
    }
    const WingParams& params = std::get<WingParams>(read);
    DivergenceReport report = divergence_report(params);
    auto window = analysis_window_report(source.texts);
    // The form read as a whole above, so only the solver can refuse it here, and it refused it already.
    DivergenceReport window_report = std::get<DivergenceReport>(std::move(window));
    // The loads take a pointer into report.inputs, so they must be computed before report is moved
    // into data. They use the form's V text, with the lowest divergence speed as the bound.
    LoadsAtSpeed loads = loads_at_speed(&report.inputs, lowest_V_D(report.analysis), source.texts[std::size_t(Param::V)],
                                        report.sections ? &report.sections->wing : nullptr);
    const ReportData data{source, params, std::move(report), std::move(window_report), solve_speed_series(params),
                          std::move(loads)};

    AnalysisReport out;
    out.title = "Divergence analysis of " + source.wing_name;
    out.front = {fmt::format("3D Wing Divergence {}", kVersion), "Written " + report_time_text(source.written),
                 divergence_line(data.report.analysis)};
    // Each writer gets the same data, so the order in kSections is the document's order.
    for (const SectionWriter section : kSections) out.sections.push_back(section(data));
    // Index 3 puts the by-sections section right after Wing, Model and Divergence speed.
    if (data.report.sections || !data.report.sections_refusal.empty()) // after the divergence speed it qualifies
        out.sections.insert(out.sections.begin() + 3, sections_section(data));
    // The cautions come after the results they qualify; the first page says whether there are any.
    std::size_t cautions = 0;
    // Only caution paragraphs of the Cautions section are counted, so a caution also shown inline
    // elsewhere counts once.
    for (const ReportSection& section : out.sections)
        if (section.title == kCautionsTitle)
            for (const ReportBlock& block : section.blocks)
                if (const auto* p = std::get_if<ReportParagraph>(&block); p && p->caution) ++cautions;
    out.front.push_back(cautions == 0 ? std::string("Cautions: none")
                                      : fmt::format("Cautions: {}, listed under \"{}\"", cautions, kCautionsTitle));
    return out;
}

std::string report_time_text(std::time_t moment) {
    std::tm local{};
    // localtime_r is the POSIX reentrant form, which keeps this function reentrant.
    localtime_r(&moment, &local);
    // %z writes +0100; a reader takes +01:00 more readily.
    std::string zone = fmt::format("{:%z}", local);
    // Only a five-character offset is split, "+0100" becoming "+01:00"; any other form is kept as
    // it is.
    if (zone.size() == 5) zone = zone.substr(0, 3) + ":" + zone.substr(3);
    // The text gives the date, hours and minutes in local time, followed by "UTC" and the offset,
    // such as "UTC+01:00".
    return fmt::format("{:%Y-%m-%d %H:%M} UTC{}", local, zone);
}

std::string report_plain_text(const AnalysisReport& report) {
    // The title and front lines come first; each section then starts with a blank line and its
    // title.
    std::string t = report.title + "\n";
    for (const std::string& line : report.front) t += line + "\n";
    for (const ReportSection& section : report.sections) {
        t += "\n" + section.title + "\n";
        for (const ReportBlock& block : section.blocks) {
            if (const auto* p = std::get_if<ReportParagraph>(&block)) {
                t += p->text + "\n";
            } else if (const auto* lines = std::get_if<ReportLines>(&block)) {
                for (const std::string& line : lines->lines) t += line + "\n";
            } else if (const auto* table = std::get_if<ReportTable>(&block)) {
                // A table prints its header and then each row, cells joined by " | ".
                t += fmt::format("{}\n", fmt::join(table->header, " | "));
                for (const auto& row : table->rows) t += fmt::format("{}\n", fmt::join(row, " | "));
            } else if (const auto* grid = std::get_if<TwistGridFigure>(&block)) {
                // Figures appear only as a marker and a title; the effectiveness figure has no
                // title field, so it gets a fixed one.
                t += "[figure] " + grid->title + "\n";
            } else if (std::holds_alternative<EffectivenessFigure>(block)) {
                t += "[figure] Lift effectiveness against speed\n";
            }
        }
    }
    return t;
}

} // namespace wing
