#pragma once
// The loads of one speed as `wingdiv loads` and the analysis window write them: the model chosen as
// the command line chooses it, a CSV table between the wing's comment lines and the totals as comment
// lines after it, or one JSON object.

#include <optional>
#include <stdexcept>
#include <string>

#include "core/sections_report.hpp"
#include "core/wing_file.hpp"
#include "core/wing_params.hpp"
#include "solver/loads.hpp"

namespace wing {

// A speed at or above the divergence speed of the model asked for: the wing has no static equilibrium
// there, so it carries no steady load. what() names the speed and V_D.
class BeyondDivergence : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The model of the twist that loads and divergence speeds come from: the converged Ritz series (the
// default of `wingdiv loads` and `wingdiv study`, the closest to the equation) or the two-term model of
// the plots, a little stiffer than the wing and so a little above its divergence speed.
enum class TwistModel { converged, two_term };

// The loads at speed V (m/s) on `stations` stations: the converged Ritz series of at most max_terms
// terms, or the two-term model (max_terms is then not read). Whatever the model, |V| at or above the
// wing's divergence limit (core/wing_cautions.hpp: the converged V_D of kMaxRitzTerms terms, below
// the two-term root) throws BeyondDivergence, whose what() names V, that V_D and the two-term one:
// near divergence a two-term load is too low, and past the converged V_D the wing holds no load at
// all. Throws SolverError for a wing the solver refuses or a V that is not finite,
// std::invalid_argument for max_terms or stations out of range.
SpanLoads model_loads(const WingParams& params, double V, TwistModel model = TwistModel::converged,
                      int max_terms = kMaxRitzTerms, int stations = kLoadStationCount);
// The loads of a wing by sections or with an elastic root (has_sections_model), which model_loads
// hands over to whatever model was asked for: the converged series of the sections' solver.
SpanLoads sections_loads(const WingParams& params, double V, int stations = kLoadStationCount);
// The same with the model given as a count of terms, as the Python module's loads() takes it: the
// two-term model when terms is empty, otherwise the converged series of at most *terms terms.
SpanLoads model_loads(const WingParams& params, double V, std::optional<int> terms, int stations = kLoadStationCount);

// The caution for loads whose series has not settled: "the series has not settled within N terms;
// these are the loads of N terms", as `wingdiv` and the Python module give it.
std::string unsettled_loads_note(const SpanLoads& loads);

// The wing the loads belong to as comment lines (wing_csv_preamble), then
// "y [m],θ [°],L' flexible [N/m],L' rigid [N/m],w [m]" and one row per station, then "# key = value unit"
// lines: V, q, terms, the five totals, the lift effectiveness and the tip deflection (the JSON keys). Numbers in fixed
// point with six decimals, lines ended by CR LF as the data table's export. A reader that skips `#`
// lines (pandas.read_csv(…, comment='#')) reads the stations' table alone.
std::string loads_csv(const SpanLoads& loads, const WingTexts& wing);

// "Loads_V_250.0.csv": the file the analysis window exports the loads of speed V (m/s) to.
std::string loads_csv_name(double V);

// {"V", "q", "terms", "stations": {"y", "theta_deg", "lift_flexible", "lift_rigid", "deflection"}, "totals":
// {"lift_flexible", "lift_rigid", "root_bending_moment", "root_torque", "centre_of_lift", "tip_deflection"},
// "lift_effectiveness"} on one line with a newline; shortest round-trip digits, null for a centre of
// lift that does not exist (no lift).
std::string loads_json(const SpanLoads& loads);

} // namespace wing
