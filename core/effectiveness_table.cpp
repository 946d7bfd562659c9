/*
 * Converts a divergence report's lift effectiveness into three parallel vectors, then writes them
 * as CSV: the wing's preamble, a header and one record per speed.
 */
#include "core/effectiveness_table.hpp"

#include <cassert>
#include <cmath>

#include "core/csv_export.hpp"

namespace wing {

EffectivenessCurves effectiveness_curves(const DivergenceReport& report) {
    EffectivenessCurves curves;
    // Without η data all three vectors stay empty, so the CSV gets only the preamble and header.
    if (!report.lift_effectiveness) return curves;
    for (const EffectivenessAt& e : *report.lift_effectiveness) {
        curves.speeds.push_back(e.V);
        // A missing η becomes NaN so every vector keeps one entry per speed.
        curves.two_term.push_back(e.two_term.value_or(NAN));
        curves.converged.push_back(e.converged.value_or(NAN));
    }
    return curves;
}

std::string lift_effectiveness_csv(const EffectivenessCurves& curves, const WingTexts& wing) {
    assert(curves.two_term.size() == curves.speeds.size() && curves.converged.size() == curves.speeds.size() &&
           "both curves are drawn on the one speed grid");
    std::string out = wing_csv_preamble(wing);
    // Room for about 48 bytes of header and 36 per record, so appending rarely reallocates.
    out.reserve(out.size() + 48 + 36 * curves.speeds.size());
    append_record(out, {"V [m/s]", "η two terms [-]", "η converged [-]"});
    for (std::size_t i = 0; i < curves.speeds.size(); ++i)
        append_csv_numbers(out, {curves.speeds[i], curves.two_term[i], curves.converged[i]});
    return out;
}

} // namespace wing
