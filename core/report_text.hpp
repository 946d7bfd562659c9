#pragma once
// The divergence report as the aligned text table of `wingdiv divergence`: the analysis (two-term
// root, the sweep's report, the Ritz series with the change per term, the converged value and the
// two-term model's error, the closed form), then after an empty line each "Margin …", "Sensitivities
// of V_D …" and "Lift effectiveness …", each saying in one line why it is empty when it is. LF line
// ends. Only writes what the report holds; nothing is solved again.

#include <string>

#include "core/analysis_view.hpp"
#include "core/divergence_report.hpp"

namespace wing {

// The analysis part: q_D with three decimals, speeds with six, the two-term error with four. A wing by
// sections or on an elastic root (by_panels) names its two-term value "two functions over the span"
// and counts its series by the polynomial degree on each panel.
std::string analysis_text(const DivergenceAnalysis& analysis, bool by_panels = false);
// The same in the words of a report (series_wording: by panels, or the swept wing's two-term title).
std::string analysis_text(const DivergenceAnalysis& analysis, const SeriesWording& words);

// The three sections that follow it. Speeds and the margin in fixed point with six decimals,
// dV_D/dp with seven significant digits, elasticities and η with six decimals.
std::string report_extras_text(const DivergenceReport& report);

// The whole table: analysis_text of the report's analysis, then report_extras_text.
std::string divergence_report_text(const DivergenceReport& report);

} // namespace wing
