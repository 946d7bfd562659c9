#pragma once
// Lift effectiveness η(V) as a table: one row per speed, with η of the two-term model and of the
// converged series. The analysis window draws these curves and exports them; the CSV follows the
// data table's export rules behind the wing's comment lines. Pure.

#include <string>
#include <string_view>
#include <vector>

#include "core/divergence_report.hpp"
#include "core/wing_file.hpp"

namespace wing {

// The file that the analysis window's export writes into the current working directory.
inline constexpr std::string_view kEffectivenessCsvName = "Lift_effectiveness.csv";

// Both curves on one speed grid: the three vectors have the same length (empty when nothing is drawn).
struct EffectivenessCurves {
    std::vector<double> speeds;    // m/s, rising
    std::vector<double> two_term;  // η of the two-term model at each speed
    std::vector<double> converged; // η of the converged series at each speed
};

// The curves of a report's η at its speeds; a model without η at a speed (at and past its own
// divergence speed) is NaN there. Empty without speeds.
EffectivenessCurves effectiveness_curves(const DivergenceReport& report);

// The wing's comment lines (wing_csv_preamble), the header "V [m/s],η two terms [-],η converged [-]"
// and one record a speed, every number in fixed point with six decimals.
std::string lift_effectiveness_csv(const EffectivenessCurves& curves, const WingTexts& wing);

} // namespace wing
