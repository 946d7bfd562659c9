#pragma once
// What the divergence analysis adds for a design review: how V_D answers to each input, the margin
// against the design dive speed, and the lift effectiveness over the speeds of the form's series. The
// numbers come from solver/sensitivity.hpp and solver/loads.hpp; this file only chooses which, and
// writes them twice from the same values: as the three JSON members "sensitivities", "margin" and
// "lift_effectiveness" of `wingdiv divergence --json`, and as the sections that follow the analysis
// table of `wingdiv divergence`.

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/wing_params.hpp"
#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"
#include "solver/sensitivity.hpp"

namespace wing {

// The lift effectiveness η at one speed, each model's empty at and above its own divergence speed,
// where the wing has no static equilibrium.
struct EffectivenessAt {
    double V; // m/s
    std::optional<double> two_term, converged;
};

struct DivergenceExtras {
    int max_terms = kMaxRitzTerms;
    // Of the two-term V_D and of the max_terms series; empty for a wing that does not diverge.
    std::optional<DivergenceSensitivities> two_term_sensitivities, converged_sensitivities;
    // Against 1.15·V_max, from margin_V_D: the converged V_D (the max_terms value when the series has
    // not settled, margin_settled false). Empty for a wing that does not diverge or a V_max that is not
    // positive and finite.
    double V_max = 0.0;
    std::optional<DivergenceMargin> margin;
    double margin_V_D = 0.0;
    int margin_terms = 0;
    bool margin_settled = false;
    // At each speed; empty when there are no speeds to give it at, and then speeds_refusal says why.
    std::optional<std::vector<EffectivenessAt>> lift_effectiveness;
    std::string speeds_refusal;
};

// The numbers of `in` (its V is not read), V_max in m/s, at `speeds`. Throws SolverError for a wing the
// solver refuses and std::invalid_argument for max_terms outside 1 … kMaxRitzTerms. Costs one
// divergence analysis, two sensitivity solves and a converged lift effectiveness per speed: about
// 0.25 ms for six speeds (bench/loads_bench). Pure and reentrant.
DivergenceExtras divergence_extras(const SolverInputs& in, double V_max, std::span<const double> speeds,
                                   int max_terms = kMaxRitzTerms);

// The same for the form's numbers: V_max is V, the speeds are those of the plot grid; when the form's
// graph count is refused there are no such speeds, and the refusal is kept for the reader.
DivergenceExtras divergence_extras(const WingParams& params, int max_terms = kMaxRitzTerms);

// The three members, in this order:
//
//   "sensitivities": {"two_term": {KEY: {"dVD_dp", "elasticity"}, …}, "converged": {…}}
//       for the nine keys of kDivergenceKeys, in that order; dVD_dp in m/s per SI unit of the input
//       (G per pascal). "converged" is the max_terms series. null for a wing that does not diverge.
//   "margin": {"factor": 1.15, "percent", "required": {"t" [m], "k" [-], "G" [GPa]}}
//       against 1.15·V_max, from the converged V_D (the max_terms value when the series has not
//       settled). null for a wing that does not diverge or a V_max that is not positive and finite.
//   "lift_effectiveness": [{"V", "two_term", "converged"}, …] at each speed; a model's η is null at
//       and above its own divergence speed; the member is null without speeds.
nlohmann::ordered_json divergence_extras_json(const DivergenceExtras& extras);
nlohmann::ordered_json divergence_extras_json(const SolverInputs& in, double V_max, std::span<const double> speeds,
                                              int max_terms = kMaxRitzTerms);
nlohmann::ordered_json divergence_extras_json(const WingParams& params, int max_terms = kMaxRitzTerms);

// The same numbers as three text sections, each after an empty line, for the aligned table of
// `wingdiv divergence`: "Margin …", "Sensitivities of V_D …" and "Lift effectiveness …", each
// saying in one line why it is empty when it is. Speeds and the margin in fixed point with six
// decimals, dV_D/dp with seven significant digits, elasticities and η with six decimals; LF line ends.
std::string divergence_extras_text(const DivergenceExtras& extras);

} // namespace wing
