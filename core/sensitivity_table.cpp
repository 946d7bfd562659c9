#include "core/sensitivity_table.hpp"

#include <algorithm>
#include <cmath>

#include "core/csv_export.hpp"

namespace wing {

std::vector<SensitivityRow> sensitivity_rows(const DivergenceSensitivities& two_term,
                                             const DivergenceSensitivities& converged) {
    std::vector<SensitivityRow> rows;
    rows.reserve(kSensitivityCount);
    for (std::size_t i = 0; i < kSensitivityCount; ++i)
        rows.push_back({i, two_term.of[i].elasticity, converged.of[i].elasticity});
    std::stable_sort(rows.begin(), rows.end(), [](const SensitivityRow& a, const SensitivityRow& b) {
        return std::abs(a.converged) > std::abs(b.converged);
    });
    return rows;
}

std::string sensitivities_csv(std::span<const SensitivityRow> rows, const WingTexts& wing) {
    std::string out = wing_csv_preamble(wing);
    out.reserve(out.size() + 64 + 40 * rows.size());
    append_record(out, {"Input", "Elasticity two terms [-]", "Elasticity converged [-]"});
    for (const SensitivityRow& row : rows) {
        out += kDivergenceKeys[row.input];
        out.push_back(',');
        append_csv_numbers(out, {row.two_term, row.converged});
    }
    return out;
}

} // namespace wing
