#pragma once
// Cautions that go with a result the program computes correctly but a reader may misread: the
// sweep's report when it is no divergence speed, speeds at or past divergence, and inputs far
// outside any real wing (most often G typed in pascals instead of GPa). Each is one line of text
// without a final newline; the command line writes it to standard error after "wingdiv: ", the
// windows show it beside the result. Nothing here refuses an input: the numbers are still computed.

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/wing_params.hpp"
#include "solver/divergence.hpp"

namespace wing {

// One line per finite value outside its band of real wings (the table's low … high), in table order, e.g.
// "warning: G = 30000000000 GPa is far outside real wings (0.01 … 1000 GPa); G is entered in GPa".
// Values that are not finite get no line: the solver refuses them.
std::vector<std::string> out_of_range_warnings(const WingParams& params);

// The first of `values` that lies outside the band of real wings of p, or the first value when none
// does (none for no values): what a caution names for a key given as an array, once however many of
// its values are out of the band.
std::optional<double> value_to_caution(Param p, std::span<const double> values);

// The caution that goes with the sweep's report, or nothing when the report is the two-term
// model's divergence. Three cases, checked in this order:
//   - no load twists the wing (the tip twist at the first step is exactly zero): the sweep finds
//     no sign change whatever the divergence speed;
//   - the tip twist is negative at the first step: the sweep reports that first step, which is
//     no divergence;
//   - the analysis finds no divergence: whatever the sweep reports is no divergence speed.
// Each ends with "divergence analysis: " and what the analysis finds. `in` is the wing with G in
// pascals (its V is not read), `a` its analysis.
std::optional<std::string> sweep_caution(const SolverInputs& in, const DivergenceAnalysis& a);
// The same for the form's numbers; runs the analysis. Throws SolverError for a wing the solver refuses.
std::optional<std::string> sweep_caution(const WingParams& params);

// The divergence speed that a speed is held against. The plots and the sweep use the two-term model,
// whose root lies ABOVE the converged value of the Ritz series (323.19 against 322.94 m/s for the
// form's wing): a speed between the two is already past divergence, and a number computed there errs
// on the unsafe side. So every caution and refusal compares with the converged series of up to
// kMaxRitzTerms terms, or, where it has not settled, with its last value (the lowest it reached).
struct DivergenceLimit {
    double V_D;          // m/s: the converged value, or the last one when not settled
    int terms;           // the terms of that value
    bool settled;        // the series met kConvergedTolerance
    double two_term_V_D; // m/s: the two-term root, for the reader who knows the plots' number
};

// The limit of a wing, or nothing when it does not diverge. Costs one converged series (about 0.1 ms).
// Throws SolverError for a wing the solver refuses.
std::optional<DivergenceLimit> divergence_limit(const SolverInputs& in);

// "V_D = 322.94 m/s (converged, 6 terms; 323.19 m/s in the two-term model)", or with "(16 terms, not
// settled; …)". The speed is written with two decimals, or with more (up to six) when two would round
// it up to `below` or past it, so that a speed named beside it never looks below a smaller V_D.
std::string divergence_limit_text(const DivergenceLimit& limit, double below = INFINITY);

// The speeds of `speeds` at or above the divergence limit of the wing, in their order; none when the
// wing does not diverge or the solver refuses it.
std::vector<double> speeds_at_or_above_divergence(const SolverInputs& in, std::span<const double> speeds);

// One line naming those speeds, or nothing:
// "warning: V = 350.0, 400.0 m/s are at or above the divergence speed V_D = 322.94 m/s (converged, 6
// terms; 323.19 m/s in the two-term model), where the wing has no stable equilibrium". A speed is
// written with one decimal, or in its shortest digits when one decimal would not read back as it.
std::optional<std::string> past_divergence_warning(const SolverInputs& in, std::span<const double> speeds);

// The name among `names` that `given` most likely meant: the one equal to it but for letter case;
// otherwise the only one within one edit (a letter added, dropped, changed or two swapped, case
// ignored); otherwise the only one that starts with it, given three letters or more. Nothing when no
// name or more than one fits. For "did you mean --G?" after a mistyped option or key.
std::optional<std::string_view> closest_name(std::string_view given, std::span<const std::string_view> names);

} // namespace wing
