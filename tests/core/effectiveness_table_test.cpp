// Lift effectiveness as a table: the CSV.
#include "core/effectiveness_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/wing_params.hpp"

namespace {

TEST(EffectivenessTable, CsvByteForByte) {
    auto texts = wing::initial_texts();
    // wing_with is not used here, so an unreadable V reaches the CSV and must appear in the
    // preamble as typed.
    texts[std::size_t(wing::Param::V)] = "3e"; // not a number: written all the same, quoted or not
    // Speeds, two-term η and converged η; row i takes point i of each. Every value prints with six
    // decimals, so 12.0000004 becomes 12.000000, and each row ends in CRLF.
    const wing::EffectivenessCurves curves{{0.0, 150.25, 321.3}, {1.0, 1.2786, 40.5}, {1.0, 1.28, 12.0000004}};
    EXPECT_EQ(wing::lift_effectiveness_csv(curves, texts), wing::wing_csv_preamble(texts) +
                                                               "V [m/s],η two terms [-],η converged [-]\r\n"
                                                               "0.000000,1.000000,1.000000\r\n"
                                                               "150.250000,1.278600,1.280000\r\n"
                                                               "321.300000,40.500000,12.000000\r\n");
}

TEST(EffectivenessTable, NoCurvesGiveTheHeaderAlone) {
    const auto texts = wing::initial_texts();
    // With no points, only the preamble and the header row remain.
    EXPECT_EQ(wing::lift_effectiveness_csv({}, texts),
              wing::wing_csv_preamble(texts) + "V [m/s],η two terms [-],η converged [-]\r\n");
}

} // namespace
