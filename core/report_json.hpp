#pragma once
// The divergence analysis as one JSON object: what `wingdiv divergence --json` writes and what the
// Python module returns as a dict. Built here once so that every front end gives the same keys, in the
// same order, with the same numbers.
//
// Keys, in order: "divergence" (bool), "reason" (only without divergence), "two_term" {"q_D", "V_D",
// "sweep_reports"}, "series" [{"terms", "q_D", "V_D"} for N = 1 … max terms], "converged" {"terms",
// "q_D", "V_D"} or null, "two_term_error_percent", "closed_form" {"V_D"} or null. Pressures in Pa,
// speeds in m/s; a value the analysis does not have is null.

#include <nlohmann/json.hpp>
#include <string>

#include "core/divergence_report.hpp"
#include "core/wing_params.hpp"
#include "solver/divergence.hpp"

namespace wing {

// The analysis as an ordered JSON object (the key order above).
nlohmann::ordered_json analysis_json(const DivergenceAnalysis& analysis);

// The object on one line, ended by LF: ": " after a key and ", " between members. Numbers carry the
// shortest digits that read back as the same double; a value that is not finite is written null.
std::string analysis_json_text(const DivergenceAnalysis& analysis);

// The members that follow the analysis in a report, in this order:
//
//   "sensitivities": {"two_term": {KEY: {"dVD_dp", "elasticity"}, …}, "converged": {…}}
//       for the keys of kDivergenceKeys, in that order; dVD_dp in m/s per SI unit of the input (per
//       degree for sweep_deg)
//       (G per pascal). "converged" is the max_terms series. null for a wing that does not diverge.
//   "margin": {"factor": 1.15, "percent", "required": {"t" [m], "k" [-], "G" [GPa]}}
//       against 1.15·V_max, from the converged V_D (the max_terms value when the series has not
//       settled). null for a wing that does not diverge or a V_max that is not positive and finite.
//   "sweep": {"critical_sweep_deg": number | null, "curve": [{"sweep_deg", "V_D": number | null}, …]}
//       V_D of this wing swept every degree from −45° to 45° (solver/swept_wing.hpp), and the sweep
//       back at which the first branch ends (null when it does not end on the curve); null when the
//       curve cannot be computed.
//   "lift_effectiveness": [{"V", "two_term", "converged"}, …] at each speed; a model's η is null at
//       and above its own divergence speed; the member is null without speeds.
nlohmann::ordered_json report_extras_json(const DivergenceReport& report);

// The whole report: the analysis (the keys above), then the members of report_extras_json. Only
// writes what the report holds; nothing is solved again.
nlohmann::ordered_json divergence_report_json(const DivergenceReport& report);

// The report of a wing read from the form (divergence_report(params, max_terms)), as `wingdiv
// divergence --json` writes it and the Python module returns it: at the speeds of the form's plot grid.
nlohmann::ordered_json divergence_report_json(const WingParams& params, int max_terms);

// Any JSON value on one line in the same spacing.
std::string json_line(const nlohmann::ordered_json& value);

} // namespace wing
