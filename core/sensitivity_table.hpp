#pragma once
// The sensitivities of the divergence speed as a table: one row per input that moves V_D, with its
// elasticity (p/V_D)·dV_D/dp for the two-term model and for the converged series, ranked by the size
// of the converged one (the figure a designer acts on). The analysis window draws and exports these
// rows; the CSV follows the data table's export rules behind the wing's comment lines. Pure.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/wing_file.hpp"
#include "solver/sensitivity.hpp"

namespace wing {

// The file that the analysis window's export writes into the current working directory.
inline constexpr std::string_view kSensitivityCsvName = "Divergence_sensitivities.csv";

struct SensitivityRow {
    std::size_t input; // index into kDivergenceKeys (of a wing by sections: into its scale factors)
    double two_term;   // elasticity of the two-term V_D (NaN for a wing by sections: that model gives none)
    double converged;  // elasticity of the converged series' V_D
    std::string_view key = {}; // the input's key (of a wing by sections: GJ, l, e, ag, EI, root_spring)
};

struct DivergenceReport;

// The rows of a report, ranked as sensitivity_rows ranks them: of the form's keys, or, for a wing by
// sections or on an elastic root, of a scale factor on each of its columns and on the spring. None
// for a wing that does not diverge.
std::vector<SensitivityRow> report_sensitivity_rows(const DivergenceReport& r);

// All kSensitivityCount inputs, the largest converged elasticity (in size) first. Inputs of equal
// size keep the order of the form: G, k and t always share +1/2, and a table that shuffled them from
// one wing to the next would read as a change where there is none.
std::vector<SensitivityRow> sensitivity_rows(const DivergenceSensitivities& two_term,
                                             const DivergenceSensitivities& converged);

// The wing's comment lines (wing_csv_preamble), the header "Input,Elasticity two terms [-],Elasticity
// converged [-]" and one record a row: the input's key as the wing file names it, then both
// elasticities in fixed point with six decimals. No rows (a wing that does not diverge): the header alone.
std::string sensitivities_csv(std::span<const SensitivityRow> rows, const WingTexts& wing);

} // namespace wing
