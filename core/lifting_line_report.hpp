#pragma once
// The divergence report of a wing with the lifting line (solver/lifting_line.hpp), held beside the
// strip theory's: the converged V_D with its table over the structural terms and the aerodynamic
// resolution, the rigid wing's lift slope, the lift effectiveness (lifting-line flexible over
// lifting-line rigid), the rigid wing's lift along the span in both theories, and the strip values
// of every headline number, so that the difference reads at a glance.
//
// With aero = strip there is no such report and every number of the report stays what it was. Pure
// and reentrant (the lifting line's operators are cached per planform, under a lock).

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/aileron_report.hpp"
#include "core/wing_file.hpp"
#include "solver/galerkin.hpp"
#include "solver/lifting_line.hpp"
#include "solver/lifting_line_aileron.hpp"

namespace wing {

struct DivergenceReport;

struct LiftingLineReport {
    lifting_line::Divergence analysis;
    // The strip theory's values of the headline numbers.
    std::optional<double> strip_V_D;     // converged series, m/s
    std::optional<double> strip_V_R;     // the aileron's reversal, m/s
    double lift_slope = 0.0;             // the rigid wing's dC_L/dα (1/rad), the finest resolution
    // η at the report's speeds, empty at and above each theory's own V_D.
    std::vector<double> speeds;
    std::vector<std::optional<double>> lift_effectiveness, strip_lift_effectiveness;
    // The rigid wing's section lift per unit q·α along the span (L'/(q·α), m·1/rad), for the Loads tab.
    std::vector<double> y, strip_lift, lifting_lift;
    // The aileron's reversal with the lifting line over the resolutions (its results go to the
    // report's `reversal`), empty where the aileron has no rolling moment to lose.
    std::optional<lifting_line::AileronAnalysis> aileron;

    std::optional<double> V_D() const {
        return analysis.converged ? std::optional(analysis.converged->V_D) : std::nullopt;
    }
};

// The report of `in` (in.aero = lifting_line; V not read) with η at `speeds`. SolverError for a wing
// the solver refuses.
LiftingLineReport lifting_line_report(const SolverInputs& in, std::span<const double> speeds);

// Makes the report's top-level results those of the lifting line: the series (the finest resolution's
// V_D by number of terms), the converged V_D, the margin with it (V_D² still scales with G·k·t, so the
// required t, k and G stand), η at the report's speeds; the strip theory's sensitivities, closed form
// and mode shapes, which do not describe this wing, are dropped. r.lifting_line must hold a report.
void adopt_lifting_line(DivergenceReport& r);

// The aileron's part of the report with the lifting line, in place of strip theory's `strip` (computed
// for the same wing): the reversal below V_D (the lifting line's), the effectiveness at the speeds
// (lifting-line flexible over lifting-line rigid), the margin (V_R² ∝ G·k·t still gives the G that
// would meet it; no cm_beta, no sensitivities). A wing whose aileron has no rolling moment to lose
// keeps strip theory's reason, which does not depend on the aerodynamics. Stores the resolutions'
// table in `ll.aileron`.
ReversalReport lifting_line_reversal_report(const SolverInputs& in, const ReversalReport& strip, LiftingLineReport& ll,
                                            const std::function<std::vector<double>(const ReversalAnalysis&)>& speeds,
                                            const double* V_max);

// The reversal of one wing with the lifting line, as the report gives it (Python's reversal_speed):
// strip theory's analysis where the aileron has no rolling moment to lose, else analyse_aileron below
// the lifting line's V_D. SolverError for a wing the solver refuses.
ReversalAnalysis lifting_line_reversal(const SolverInputs& in);

// The rigid wing's section lift along the span as CSV (the Loads tab's export): the wing's comment lines
// (wing_csv_preamble), then "y [m],strip theory [m/rad],lifting line [m/rad]", one record per station.
std::string rigid_lift_csv(const LiftingLineReport& r, const WingTexts& wing);
inline constexpr const char* kRigidLiftCsvName = "Rigid_lift.csv";

// "(strip theory: 322.94 m/s)" and the like.
std::string strip_beside(std::optional<double> value, const char* unit);

// The report as text (after the analysis in `wingdiv divergence`) and as the JSON object of the
// report's "lifting_line" key (also Python's).
std::string lifting_line_report_text(const LiftingLineReport& r);
nlohmann::ordered_json lifting_line_report_json(const LiftingLineReport& r);

} // namespace wing
