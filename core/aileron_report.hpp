#pragma once
// The aileron's part of the divergence report: the reversal (two-term and converged, or why there is
// none before divergence), the three effectivenesses at a set of speeds, and the reversal's margin
// against the design dive speed. Computed once (solver/aileron.hpp does the physics) and presented by
// every front end: `wingdiv divergence` (text and JSON), `wingdiv reversal`, the analysis window's
// "Aileron" tab and Python.
//
// Cost: one aileron assembly, the reversal series (about 0.1 ms) and a converged effectiveness per
// speed (10–20 µs each). Pure and reentrant.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/batch.hpp"
#include "core/wing_file.hpp"
#include "solver/aileron.hpp"
#include "solver/sections.hpp"
#include "solver/galerkin.hpp"

namespace wing {

// The three effectivenesses of the converged series at one speed.
struct AileronEffectivenessAt {
    double V; // m/s
    AileronEffectiveness value;
    int terms;
    bool settled;
};

// V_R against 1.15·V_max, and what alone would put V_R there: G (q_R ∝ G·k·t exactly) or cm_beta (the
// rolling moment is affine in e·cl_beta + cm_beta, so the cm_beta whose reversal falls at 1.15·V_max
// is found in one solve). cm_beta is empty when no flap moment can do it: 1.15·V_max at or above the
// divergence speed.
struct ReversalMargin {
    double factor;     // 1.15
    double V_required; // m/s
    double V_R;        // m/s, the converged value it is taken from
    double percent;    // (V_R − V_required)/V_required·100: positive when the wing meets the rule
    double G_required; // Pa
    std::optional<double> cm_beta_required; // 1/rad
};

struct ReversalReport {
    ReversalAnalysis analysis;
    // At the speeds asked for, those below the divergence speed (empty without speeds).
    std::vector<AileronEffectivenessAt> effectiveness;
    // Empty without a converged V_R or without a positive, finite V_max.
    std::optional<ReversalMargin> margin;
    // Of the converged V_R; empty without one.
    std::optional<ReversalSensitivities> sensitivities;
};

// The report of `in` (its V is not read): the converged effectiveness at each speed |V| < V_D (all of
// them when V_D is empty: a wing that does not diverge), and the margin against V_max when V_max is
// non-null, positive and finite. Throws SolverError for a wing the solver refuses.
ReversalReport reversal_report(const SolverInputs& in, std::span<const double> speeds, std::optional<double> V_D,
                               const double* V_max, int max_terms = kMaxRitzTerms);
// The same at speeds that depend on the reversal found (the analysis window's curve).
ReversalReport reversal_report(const SolverInputs& in,
                               const std::function<std::vector<double>(const ReversalAnalysis&)>& speeds,
                               std::optional<double> V_D, const double* V_max, int max_terms = kMaxRitzTerms);

// The margin alone, from a converged V_R. std::invalid_argument unless V_R and V_max are positive and
// finite.
ReversalMargin reversal_margin(const SolverInputs& in, double V_R, double V_max, std::optional<double> V_D,
                               int max_terms = kMaxRitzTerms);

// The speeds of the analysis window's effectiveness curves: kAileronCurveSpeedCount from 0 to just past
// V_R (1.25·V_R) or just below the lowest V_D (0.995 of it), whichever is lower; up to V_max when there
// is neither. None when there is no top at all.
inline constexpr int kAileronCurveSpeedCount = 51;
std::vector<double> aileron_curve_speeds(const ReversalAnalysis& reversal, std::optional<double> lowest_V_D,
                                         const double* V_max);

// "Reversal: 241.3 m/s converged (7 terms), 243.0 m/s with two terms" or "No reversal: REASON".
std::string reversal_sentence(const ReversalAnalysis& reversal);

// The "Aileron" tab's texts: its inputs ("Aileron from 0.60 to 1.00 of b2 (3.000 m to 5.000 m), cl_β =
// 3.4546 and cm_β = -0.6400 per radian, e·cl_β + cm_β = 0.2237"), and the margin in a sentence ("V_R =
// 379.4 m/s is 9.98 % above 1.15 × V_max = 345.0 m/s; G = 24.99 GPa or cm_β = -0.8107 alone would put
// it there"), or why there is none.
// span: the wing's span when a table of sections gives it (it replaces b2), else b2.
std::string aileron_inputs_text(const SolverInputs& in, std::optional<double> span = std::nullopt);
std::string reversal_margin_sentence(const ReversalReport& report);
// The name the tab's export writes.
inline constexpr const char* kAileronCsvName = "Aileron_effectiveness.csv";

// The aileron section of `wingdiv divergence` and `wingdiv reversal`: V_R (two-term and converged) or
// the reason, then the effectiveness table, in fixed point.
std::string reversal_text(const ReversalReport& report);

// The reversal's lines of the margin section: V_R against 1.15·V_max, G and cm_beta for it, or why none.
std::string reversal_margin_text(const ReversalReport& report);

// The report's JSON member "reversal": {"two_term": {"q_R", "V_R"} | null, "converged": {"q_R", "V_R",
// "terms"} | null, "reason": why there is no converged V_R | null, "effectiveness": [{"V",
// "rolling_moment", "lift", "roll_rate"}, …]}; an effectiveness that is not a number (no aileron) is null.
nlohmann::ordered_json reversal_json(const ReversalReport& report);
// The margin's member "reversal": {"V_R", "percent", "required": {"G" [GPa], "cm_beta" [1/rad] | null}}, or
// null without a reversal margin.
nlohmann::ordered_json reversal_margin_json(const ReversalReport& report);
// The report's member "reversal_sensitivities": {KEY: {"dVR_dp", "elasticity"}, …} for the keys of
// kReversalKeys, of the converged V_R (dVR_dp in m/s per SI unit, G per pascal), or null.
nlohmann::ordered_json reversal_sensitivities_json(const ReversalReport& report);

// The effectiveness table as CSV (`wingdiv reversal -o`): the wing as comment lines, "V [m/s],
// rolling_moment,lift,roll_rate,terms", one row per speed, then "# V_R = …" (or "# V_R = none: …").
std::string reversal_csv(const ReversalReport& report, const WingTexts& wing);

// ---- Many wings at once (Python's reversal_speed)

// What became of one wing: it reverses, one of NoReversalCause (in its order, from no_span = 1), or it
// failed (a SolverError).
enum class ReversalStatus : std::uint8_t {
    reverses, no_span, no_lift, no_lift_slope, no_air, moment_adds, diverges_first, never_reaches, not_settled, failed
};
inline constexpr std::size_t kReversalStatusCount = 10;

// For i in [0, count): V_R[i] the reversal speed in m/s of wing i, NaN when it has none, and status[i]
// why. terms == kConvergedSeries takes the converged value of the series of up to kMaxRitzTerms terms;
// any other count 1 … kMaxRitzTerms that many terms (2: the two-term model). The wings are solved in
// slices on every core (some 0.1 ms a wing); failures come back in index order with the solver's
// reason. Throws std::invalid_argument for a count of terms outside 0 … kMaxRitzTerms, before any work.
// With a table of sections every wing is that table's (its numbers fill what the table does not give).
std::vector<SpeedFailure> reversal_speeds(std::size_t count, const WingsAt& wings_at, int terms, double* V_R,
                                          ReversalStatus* status, const sections::SectionTable* table = nullptr);

} // namespace wing
