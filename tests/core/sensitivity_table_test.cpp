// The sensitivities as a table: the ranking and the CSV.
#include "core/sensitivity_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <variant>

#include "core/wing_params.hpp"

namespace {

// Elasticities in the order of kDivergenceKeys (ag, b2, e, rho, G, t, l0, l1, k, sweep_deg, EI_GJ).
wing::DivergenceSensitivities with(int terms, const std::array<double, wing::kSensitivityCount>& elasticities) {
    wing::DivergenceSensitivities s{terms, 300.0, {}};
    for (std::size_t i = 0; i < wing::kSensitivityCount; ++i)
        s.of[i] = {wing::kDivergenceKeys[i], 0.0, elasticities[i]};
    return s;
}

// As a tapered wing has them: five inputs of the same size ±1/2, which must keep the order of the form
// whatever their signs; the two-term values travel with their input, not with the rank.
const wing::DivergenceSensitivities kConverged = with(16, {0.5, -0.8712, 0.5, -0.5, 0.5, 0.5, 0.3649, -0.004, 0.5, 0.0, 0.0});
const wing::DivergenceSensitivities kTwoTerm = with(2, {0.51, -0.88, 0.52, -0.53, 0.54, 0.55, 0.37, -0.006, 0.56, 0.0, 0.0});

TEST(SensitivityTable, RankedByTheSizeOfTheConvergedElasticityTiesInFormOrder) {
    const auto rows = wing::sensitivity_rows(kTwoTerm, kConverged);
    ASSERT_EQ(rows.size(), wing::kSensitivityCount);
    std::string order;
    for (const auto& row : rows) {
        order += std::string(wing::kDivergenceKeys[row.input]) + ' ';
        EXPECT_EQ(row.converged, kConverged.of[row.input].elasticity);
        EXPECT_EQ(row.two_term, kTwoTerm.of[row.input].elasticity);
    }
    EXPECT_EQ(order, "b2 ag e rho G t k l0 l1 sweep_deg EI_GJ ");
}

TEST(SensitivityTable, CsvByteForByte) {
    auto texts = wing::initial_texts();
    texts[std::size_t(wing::Param::G)] = " 30 "; // a text the wing file quotes
    const auto rows = wing::sensitivity_rows(kTwoTerm, kConverged);
    const std::string csv = wing::sensitivities_csv(std::span(rows).first(3), texts);
    EXPECT_EQ(csv, wing::wing_csv_preamble(texts) +
                       "Input,Elasticity two terms [-],Elasticity converged [-]\r\n"
                       "b2,-0.880000,-0.871200\r\n"
                       "ag,0.510000,0.500000\r\n"
                       "e,0.520000,0.500000\r\n");
    // A wing that does not diverge has no rows: the header alone, still behind the wing.
    EXPECT_EQ(wing::sensitivities_csv({}, texts),
              wing::wing_csv_preamble(texts) + "Input,Elasticity two terms [-],Elasticity converged [-]\r\n");
}

TEST(SensitivityTable, TheSpanRanksFirstForTheFormsWing) {
    const auto in = std::get<wing::WingParams>(wing::read_params(wing::initial_texts())).solver_inputs(0);
    const auto rows = wing::sensitivity_rows(std::get<wing::DivergenceSensitivities>(wing::divergence_sensitivities(in, 2)),
                                             std::get<wing::DivergenceSensitivities>(
                                                 wing::divergence_sensitivities(in, wing::kMaxRitzTerms)));
    ASSERT_EQ(rows.size(), wing::kSensitivityCount);
    EXPECT_EQ(wing::kDivergenceKeys[rows[0].input], "b2");
    EXPECT_LT(rows[0].converged, 0.0); // a longer wing diverges sooner
}

} // namespace
