#pragma once
// What the "Sweep" page says about V_D against the sweep (solver/swept_wing.hpp): the sentences
// beside the curve and the CSV of the curve. Pure texts of the divergence report; no Qt.

#include <string>
#include <vector>

#include "core/divergence_report.hpp"
#include "core/wing_file.hpp"

namespace wing {

inline constexpr std::string_view kSweepCsvName = "Sweep_curve.csv";

// The wing's own sweep and V_D, the critical sweep back and what V_D does past it, and what an
// empty point of the curve means; one sentence a line. Empty without a curve.
std::vector<std::string> sweep_summary_lines(const DivergenceReport& report);

// The wing as comment lines (wing_csv_preamble), then "Λ [°],V_D [m/s]" and a row a degree; a point
// without a root within reach has an empty V_D cell. Then "# critical_sweep_deg = …" when there is one.
std::string sweep_curve_csv(const SweepStudy& study, const WingTexts& wing);

} // namespace wing
