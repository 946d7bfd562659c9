/*
 * Builds the rows of the divergence sensitivity table and writes them as CSV.
 * report_sensitivity_rows picks the report's source: the scale factors of a wing by sections when
 * the report holds them, otherwise the form's paired two-term and converged sensitivities. Both
 * paths rank rows by the size of the converged elasticity. sensitivities_csv then writes the
 * wing's comment lines, a header and one record per row in the order given.
 */
#include "core/sensitivity_table.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/csv_export.hpp"
#include "core/divergence_report.hpp"

namespace wing {

std::vector<SensitivityRow> sensitivity_rows(const DivergenceSensitivities& two_term,
                                             const DivergenceSensitivities& converged) {
    std::vector<SensitivityRow> rows;
    rows.reserve(kSensitivityCount);
    for (std::size_t i = 0; i < kSensitivityCount; ++i)
        rows.push_back({i, two_term.of[i].elasticity, converged.of[i].elasticity, kDivergenceKeys[i]});
    // A stable sort keeps inputs of equal size in their input order. For example, G, k and t at
    // +1/2 each always appear as G, k, t.
    std::stable_sort(rows.begin(), rows.end(), [](const SensitivityRow& a, const SensitivityRow& b) {
        return std::abs(a.converged) > std::abs(b.converged);
    });
    return rows;
}

std::vector<SensitivityRow> report_sensitivity_rows(const DivergenceReport& r) {
    // Scale factors take precedence over the form's sensitivities whenever the report has them.
    if (r.scale_sensitivities) {
        std::vector<SensitivityRow> rows;
        for (std::size_t i = 0; i < r.scale_sensitivities->size(); ++i) {
            const Sensitivity& s = (*r.scale_sensitivities)[i];
            // The sections' model gives no two-term elasticity, so that column is NaN; the key
            // comes from the sensitivity itself, not from kDivergenceKeys.
            rows.push_back({i, std::numeric_limits<double>::quiet_NaN(), s.elasticity, s.key});
        }
        std::stable_sort(rows.begin(), rows.end(), [](const SensitivityRow& a, const SensitivityRow& b) {
            return std::abs(a.converged) > std::abs(b.converged);
        });
        return rows;
    }
    if (r.two_term_sensitivities && r.converged_sensitivities)
        return sensitivity_rows(*r.two_term_sensitivities, *r.converged_sensitivities);
    // The converged value alone is not enough: without both sets there are no rows, and the CSV is
    // then the header alone.
    return {};
}

std::string sensitivities_csv(std::span<const SensitivityRow> rows, const WingTexts& wing) {
    std::string out = wing_csv_preamble(wing);
    out.reserve(out.size() + 64 + 40 * rows.size());
    append_record(out, {"Input", "Elasticity two terms [-]", "Elasticity converged [-]"});
    for (const SensitivityRow& row : rows) {
        out += row.key;
        out.push_back(',');
        append_csv_numbers(out, {row.two_term, row.converged});
    }
    return out;
}

} // namespace wing
