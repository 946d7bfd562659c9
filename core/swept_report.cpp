/*
 * Turns a report's sweep study into plain summary lines and into a CSV of V_D against the sweep
 * angle. Both read only the study and the report's own analysis. The summary is empty when the
 * report carries no sweep study.
 */
#include "core/swept_report.hpp"

#include <fmt/format.h>

#include "core/csv_export.hpp"
#include "core/text_format.hpp"

namespace wing {

std::vector<std::string> sweep_summary_lines(const DivergenceReport& r) {
    std::vector<std::string> lines;
    if (!r.sweep) return lines;
    const SweepStudy& s = *r.sweep;
    const std::string angle = fixed_text(r.inputs.sweep_deg, 0, 2);
    // The parenthesis tells whether this V_D comes from a converged series, giving its function
    // count, or from a series that has not settled.
    if (const auto V_D = reference_V_D(r.analysis))
        lines.push_back(fmt::format("This wing: Λ = {}°, V_D = {} m/s ({}).", angle, fixed_text(*V_D, 0, 2),
                                    r.analysis.converged ? fmt::format("converged, {} functions per field", r.analysis.converged->terms)
                                                         : std::string("the series has not settled")));
    else
        lines.push_back(fmt::format("This wing: Λ = {}°, no divergence speed.", angle));
    if (s.critical_sweep_deg) {
        lines.push_back(fmt::format("Critical sweep back: Λ = {}°. There the first two branches of divergence meet and "
                                    "vanish (the roots turn complex).",
                                    fixed_text(*s.critical_sweep_deg, 0, 2)));
        // The jump line needs V_D on both sides of the critical angle. If either side is missing,
        // the line says instead that no higher branch is in reach.
        if (s.V_D_before && s.V_D_after)
            lines.push_back(fmt::format("Past it V_D jumps to a higher branch: {} m/s just before, {} m/s just after.",
                                        fixed_text(*s.V_D_before, 0, 1), fixed_text(*s.V_D_after, 0, 1)));
        else
            lines.push_back("Past it no higher branch lies within the curve's reach.");
    } else {
        // Without a critical angle, the first branch runs unbroken over the whole curve's range.
        lines.push_back(fmt::format("The first branch does not end between {}° and {}°.", kSweepCurveFirst, kSweepCurveLast));
    }
    lines.push_back(fmt::format("Curve: {} functions per field; an empty point has no divergence root within {} times "
                                "the straight wing's dynamic pressure.",
                                kSweepCurveTerms, fixed_text(kSweepCurveReach, 0, 0)));
    return lines;
}

std::string sweep_curve_csv(const SweepStudy& study, const WingTexts& wing) {
    std::string out = wing_csv_preamble(wing);
    append_record(out, {"Λ [°]", "V_D [m/s]"});
    for (const SweepCurvePoint& p : study.curve) {
        out += fixed_text(p.sweep_deg, 0, 1);
        out.push_back(',');
        // A point with no divergence root leaves the line ending at the comma, so every curve
        // point still gets a record.
        if (p.V_D) out += fixed_text(*p.V_D, 0, 6);
        out += "\r\n";
    }
    // The critical angle follows the records as a comment line, at four decimals, so the data rows
    // stay two columns.
    if (study.critical_sweep_deg) out += "# critical_sweep_deg = " + fixed_text(*study.critical_sweep_deg, 0, 4) + "\r\n";
    return out;
}

} // namespace wing
