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

#include "core/wing_params.hpp"
#include "solver/divergence.hpp"

namespace wing {

// The analysis as an ordered JSON object (the key order above).
nlohmann::ordered_json analysis_json(const DivergenceAnalysis& analysis);

// The object on one line, ended by LF: ": " after a key and ", " between members. Numbers carry the
// shortest digits that read back as the same double; a value that is not finite is written null.
std::string analysis_json_text(const DivergenceAnalysis& analysis);

// The whole divergence report of a wing read from the form, as `wingdiv divergence --json` writes it
// and the Python module returns it: the analysis with max_terms terms (the keys above), followed by
// "sensitivities", "margin" and "lift_effectiveness" (core/divergence_extras.hpp) at the speeds of the
// form's plot grid.
nlohmann::ordered_json divergence_report_json(const WingParams& params, int max_terms);

// Any JSON value on one line in the same spacing.
std::string json_line(const nlohmann::ordered_json& value);

} // namespace wing
