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

// The keys of `which`, in that order, each after `prefix`, separated by ", ": "ag, Cmac, b2, …" or
// "--ag, --Cmac, …". For the messages that refuse an unknown key and say which are known.
std::string key_list_text(std::span<const Param> which = kAllParams, std::string_view prefix = "");

// The band of a parameter that real wings lie in, in the unit the form takes. A value outside it is
// computed all the same, with a warning. The limits are generous: they catch a wrong unit (G in Pa,
// t in mm, α in radians is not caught) or a slipped digit, not an unusual design.
struct RealRange {
    Param param;
    double low, high;
};

// Every key but graphs, which the series refuses outside 1 … 16 on its own.
inline constexpr std::array<RealRange, kParamCount - 1> kRealRanges{{
    {Param::ag, 0.1, 20.0},         // 1/rad; thin-aerofoil theory gives 2π
    {Param::Cmac, -1.0, 1.0},       // -
    {Param::b2, 0.01, 100.0},       // m
    {Param::e, -1.0, 1.0},          // fraction of the section length
    {Param::V, 0.0, 3000.0},        // m/s
    {Param::rho, 0.0, 2.0},         // kg/m³; sea level is 1.225
    {Param::G, 0.01, 1000.0},       // GPa; foams to the stiffest metals
    {Param::t, 1e-5, 0.1},          // m
    {Param::alpha_deg, -30.0, 30.0},// degrees
    {Param::l0, 0.01, 20.0},        // m
    {Param::l1, -1.0, 1.0},         // m/m
    {Param::k, 1e-4, 1.0},          // -
}};

// One line per finite value outside its band, in table order, e.g.
// "warning: G = 30000000000 GPa is far outside real wings (0.01 … 1000 GPa); G is entered in GPa".
// Values that are not finite get no line: the solver refuses them.
std::vector<std::string> out_of_range_warnings(const WingParams& params);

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
