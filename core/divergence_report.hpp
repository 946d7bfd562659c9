#pragma once
// The divergence report of one wing: everything the divergence analysis says about it, computed once
// and held as plain results. The analysis itself (two-term root, Ritz series, converged value, closed
// form, mode shapes), the caution beside the sweep's report, how V_D answers to each input, the margin
// against the design dive speed and the lift effectiveness at a set of speeds.
//
// Every front end asks for one report and only presents it: `wingdiv divergence` writes it as a table
// (core/report_text.hpp) or as one JSON object (core/report_json.hpp, also the Python module's dict),
// and the "Divergence analysis" window shows it on its pages (core/analysis_view.hpp gives the
// texts). A new result is computed here once, held in the struct, and each presenter writes it.
//
// Cost: one divergence analysis, two sensitivity solves and a converged lift effectiveness per speed:
// about 0.25 ms with six speeds (bench/loads_bench); the window's curve of 51 speeds costs
// proportionally more (bench/analysis_window_bench). Pure and reentrant.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/sections_report.hpp"
#include "core/aileron_report.hpp"
#include "core/lifting_line_report.hpp"
#include "core/wing_params.hpp"
#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"
#include "solver/sensitivity.hpp"
#include "solver/swept_wing.hpp"

namespace wing {

// The lift effectiveness η at one speed, each model's empty at and above its own divergence speed,
// where the wing has no static equilibrium.
struct EffectivenessAt {
    double V; // m/s
    std::optional<double> two_term, converged;
};

// The analysis window's curve of η(V): this many speeds, 0 included, and for a wing that diverges the
// last one at this fraction of the lowest V_D of the models drawn.
inline constexpr int kEffectivenessSpeedCount = 51;
inline constexpr double kEffectivenessLastFraction = 0.995;

struct DivergenceReport {
    SolverInputs inputs; // the wing; G in pascals, V not read
    int max_terms = kMaxRitzTerms;
    DivergenceAnalysis analysis; // with max_terms terms
    // Why the stepped sweep's report is no divergence speed (core/wing_cautions.hpp); empty when it is one.
    std::optional<std::string> sweep_caution;

    // Of the two-term V_D and of the max_terms series; empty for a wing that does not diverge.
    std::optional<DivergenceSensitivities> two_term_sensitivities, converged_sensitivities;
    // V_D against the sweep from −45° to 45°, the critical sweep back and the jump past it
    // (solver/swept_wing.hpp); empty when the wing's model cannot be assembled.
    std::optional<SweepStudy> sweep;

    // The design dive speed in m/s, or why the form's entry does not read.
    std::variant<double, std::string> V_max = 0.0;
    // Against 1.15·V_max, from margin_V_D: the converged V_D (the max_terms value when the series has
    // not settled, margin_settled false). Empty for a wing that does not diverge or a V_max that is not
    // positive and finite.
    std::optional<DivergenceMargin> margin;
    double margin_V_D = 0.0;
    int margin_terms = 0;
    bool margin_settled = false;
    // A forward-swept wing's bending stiffness EI_GJ alone that puts margin_V_D's model at 1.15·V_max
    // (swept_required_EI_GJ); empty for other wings or when no EI_GJ does.
    std::optional<double> margin_EI_GJ;

    // At each speed; empty when there are no speeds to give it at, and then speeds_refusal says why.
    std::optional<std::vector<EffectivenessAt>> lift_effectiveness;
    std::string speeds_refusal;
    // The window's report only (analysis_window_report): η at V_max, when V_max is a positive speed
    // below the lowest V_D; and the top of the η axis, a quarter above the two-term η at 0.9 × the
    // lowest V_D, which keeps the knee of the curve in view whatever the wing (1 without divergence).
    std::optional<EffectivenessAt> at_V_max;
    double eta_axis_top = 1.0;

    // A wing given by sections or with an elastic root: its own analysis (core/sections_report.hpp),
    // for what only it has (the file, the span, the clamped root's V_D, the distributions). The fields
    // above are then this wing's too (adopt_sections): its series by degree, its margin, its η, and
    // its sensitivities as scale factors on the table's columns and the spring in scale_sensitivities
    // (the form's keys' sensitivities are then empty). Empty for the form's clamped wing.
    std::optional<SectionsReport> sections;
    std::optional<std::vector<Sensitivity>> scale_sensitivities; // key: GJ, l, e, ag, EI, root_spring
    // Why the sections' analysis could not be made (the solver refused the table's wing), or empty.
    std::string sections_refusal;
    // The aileron (core/aileron_report.hpp): its reversal and margin, and its effectiveness at the speeds
    // of the lift effectiveness below the series' V_D (the window: on its own curve of speeds).
    ReversalReport reversal;
    // The lifting line (aero = lifting_line, core/lifting_line_report.hpp): the fields above are then
    // its results (adopt_lifting_line), and the strip theory's headline values are held in it.
    std::optional<LiftingLineReport> lifting_line;

    // V_max when it reads as a number, else null.
    const double* V_max_value() const { return std::get_if<double>(&V_max); }
};

// The two-term group's title: the plots and the stepped speed sweep draw the straight wing's two-term
// model, which is the group's value only for an unswept wing; a swept wing's is its own coupled one.
inline constexpr std::string_view kTwoTermTitle = "Two-term model (the plots and the sweep)";
inline constexpr std::string_view kSweptTwoTermTitle = "Two-term model (two functions per field)";

// The divergence speed that margins and asymptotes compare with: the converged value of the series,
// or its last (max_terms) value when the series has not settled. Empty for a wing that does not diverge.
std::optional<double> reference_V_D(const DivergenceAnalysis& analysis);

// The lowest divergence speed of the models drawn: the two-term value and every term of the series
// (the series never rises with N, so this is its last value). Empty without divergence.
std::optional<double> lowest_V_D(const DivergenceAnalysis& analysis);

// The speeds of the window's η curve: kEffectivenessSpeedCount of them from 0 to just below the
// lowest V_D (kEffectivenessLastFraction of it), closer together near it where η turns up (sine
// spacing); for a wing that does not diverge, evenly up to V_max. None when the wing does not diverge
// and V_max is no positive, finite speed.
std::vector<double> effectiveness_curve_speeds(std::optional<double> lowest_V_D, const double* V_max);

// The report of `in` (its V is not read) against V_max in m/s, with η at `speeds`. Throws SolverError
// for a wing the solver refuses and std::invalid_argument for max_terms outside 1 … kMaxRitzTerms.
DivergenceReport divergence_report(const SolverInputs& in, double V_max, std::span<const double> speeds,
                                   int max_terms = kMaxRitzTerms);

// The same for the form's numbers, as `wingdiv divergence` and the Python module ask for it: V_max is V,
// the speeds are those of the plot grid; when the form's graph count is refused there are no such
// speeds, and the refusal is kept for the reader.
DivergenceReport divergence_report(const WingParams& params, int max_terms = kMaxRitzTerms);

// The analysis window's report of the form's texts: the wing's inputs (V and the graphs play no part
// in divergence, so a half-typed entry there does not stop the window), kMaxRitzTerms terms, η on the
// curve of effectiveness_curve_speeds and at V_max. When the form gives no wing, why: "Field 't [m]'
// is not a number: '0.001x'" or "The solver cannot take this wing: …".
std::variant<DivergenceReport, std::string> analysis_window_report(const FormTexts& texts);

} // namespace wing
