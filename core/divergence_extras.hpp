#pragma once
// What the divergence analysis adds for a design review: how V_D answers to each input, the margin
// against the design dive speed, and the lift effectiveness over the speeds of the form's series, as
// the three JSON members "sensitivities", "margin" and "lift_effectiveness" of `wingdiv divergence
// --json`. The numbers come from solver/sensitivity.hpp and solver/loads.hpp; this file only chooses
// which and writes them.

#include <nlohmann/json.hpp>
#include <span>

#include "core/wing_params.hpp"
#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"

namespace wing {

// The three members, in this order:
//
//   "sensitivities": {"two_term": {KEY: {"dVD_dp", "elasticity"}, …}, "converged": {…}}
//       for the nine keys of kDivergenceKeys, in that order; dVD_dp in m/s per SI unit of the input
//       (G per pascal). "converged" is the max_terms series. null for a wing that does not diverge.
//   "margin": {"factor": 1.15, "percent", "required": {"t" [m], "k" [-], "G" [GPa]}}
//       against 1.15·V_max, from the converged V_D (the max_terms value when the series has not
//       settled). null for a wing that does not diverge or a V_max that is not positive and finite.
//   "lift_effectiveness": [{"V", "two_term", "converged"}, …] at each speed; a model's η is null at
//       and above its own divergence speed, where the wing has no static equilibrium.
//
// `in` is the wing (its V is not read), V_max in m/s. Throws SolverError for a wing the solver refuses
// and std::invalid_argument for max_terms outside 1 … kMaxRitzTerms. Costs one divergence analysis,
// two sensitivity solves and a converged lift effectiveness per speed: about 0.25 ms for six speeds
// (bench/loads_bench). Pure and reentrant.
nlohmann::ordered_json divergence_extras_json(const SolverInputs& in, double V_max, std::span<const double> speeds,
                                              int max_terms = kMaxRitzTerms);

// The same for the form's numbers: V_max is V, the speeds are those of the plot grid; when the form's
// graph count is refused there are no such speeds and "lift_effectiveness" is null.
nlohmann::ordered_json divergence_extras_json(const WingParams& params, int max_terms = kMaxRitzTerms);

} // namespace wing
