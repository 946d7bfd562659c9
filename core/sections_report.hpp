#pragma once
// The divergence analysis of a wing given by sections or with an elastic root (solver/sections.hpp),
// held beside the form's analysis in the divergence report: the converged V_D with its series and
// two-term value, the clamped root's V_D beside an elastic one, the lift effectiveness, the
// sensitivities to a scale on each distribution and on the spring, and the distributions for a plot.
//
// With the form's wing clamped and without a table there is no such report: every number of the
// form's analysis then stays what it was. Pure and reentrant.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/aileron_report.hpp"
#include "core/wing_params.hpp"
#include "solver/sections.hpp"

namespace wing {

struct DivergenceReport;

struct SectionsReport {
    std::string source;            // the table's path as given; empty for the form's taper law
    double span = 0.0;             // m: the table's last y (or b2)
    std::optional<double> form_b2; // the form's b2 when the table's span replaces a different one
    double root_spring = 0.0;      // N·m/rad, inf: clamped
    sections::SpanWing wing; // as the solver takes it (the table's panels, or the taper's pieces)
    sections::SpanAnalysis analysis;
    std::optional<double> clamped_V_D; // the same wing with a clamped root (elastic root only)
    // The converged lift effectiveness at the report's speeds: empty at and above V_D.
    std::vector<std::pair<double, std::optional<double>>> lift_effectiveness;
    // The distributions along the span, for a plot: the table's rows (a step, a y given twice, shows
    // as a vertical rise; e and ag are the form's where the table has no such column), or 51 points of
    // the taper law.
    std::vector<double> y, l, GJ, e, ag;

    std::optional<double> V_D() const { return analysis.converged ? std::optional(analysis.converged->V_D) : std::nullopt; }
};

// Whether the wing needs this report: a table of sections, or a root spring that is not inf.
bool has_sections_model(const WingParams& params);

// The report of `params` (G in GPa as the form has it), η at `speeds`; nothing for a clamped wing of
// the form. Throws SolverError for a wing the sections' solver refuses.
std::optional<SectionsReport> sections_report(const WingParams& params, std::span<const double> speeds);

// The wing the sections' solver is given: the table's, or the form's taper law with its root spring.
sections::SpanWing span_wing_of(const WingParams& params);

// The converged lift effectiveness of the report's wing at each of `speeds`, empty at and above its
// lowest V_D (the last degree's): fills r.lift_effectiveness.
void add_sections_effectiveness(SectionsReport& r, const WingParams& params, std::span<const double> speeds);

// Makes the report's top-level results those of the wing by sections or on its elastic root, which is
// the wing the user gave: the two-term and converged V_D, the series by degree (its "terms" are the
// degree on each panel), the mode, the margin with that V_D, η at the report's speeds (the converged
// series; the two-term model gives no η here) and the sensitivities, which become scale factors on
// the table's columns and the spring (scale_sensitivities). The form's stepped sweep report stays:
// it is the main window's sweep of the form's straight wing. r.sections must hold a report.
void adopt_sections(DivergenceReport& r);

// The aileron of the wing by sections or on its elastic root (solver/sections.hpp): the reversal by
// degree, the converged effectiveness at the speeds below V_D (all of them without one), and V_R against
// 1.15·V_max. Neither G nor cm_beta alone is sought for it (G_required is NaN): a table has no G, and a
// root spring does not scale with it. No sensitivities. A SolverError becomes the reason there is none.
ReversalReport sections_reversal_report(const WingParams& params,
                                        const std::function<std::vector<double>(const ReversalAnalysis&)>& speeds_of,
                                        std::optional<double> V_D, const double* V_max);

// "the table's span 6.2 m replaces the form's b2 = 5 m" and the like: what a reader must know to read
// the numbers; empty when nothing needs saying.
std::string sections_note(const SectionsReport& r);

// The file the analysis window's "Sections" tab exports its distributions to.
inline constexpr const char* kSectionsCsvName = "Sections.csv";

// The distributions as CSV: the wing's texts as comment lines (wing_csv_preamble), then a header and
// one record per point (y, GJ, l, e, ag), CR LF.
std::string sections_csv(const SectionsReport& r, const std::array<std::string, kParamCount>& wing);

// The report as a table of text (after the form's analysis in `wingdiv divergence`) and as the JSON
// object of the report's "sections" key (also Python's).
std::string sections_report_text(const SectionsReport& r);
nlohmann::ordered_json sections_report_json(const SectionsReport& r);

} // namespace wing
