/*
 * Checks how a pointer readout chooses its decimals from the visible span and the pixels across
 * it, and how it writes a value and a named coordinate with those decimals. The decimals table
 * drives both a direct check and a purpose check that formats forty neighbouring pixels. The
 * numbers table covers signs, rounding, exponent form and NaN, and the coordinate test adds the
 * name and unit.
 */
#include "core/pointer_readout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace {

using wing::readout_coordinate;
using wing::readout_decimals;
using wing::readout_number;

struct DecimalsCase {
    const char* name;
    double span, pixels;
    int decimals;
};

// The rows agree with the smallest d ≥ 0 for which 10^−d does not exceed the step |span|/pixels:
// 5.5/600 ≈ 0.0092 needs 3, 15/400 = 0.0375 needs 2, and a step of 10 still needs 0. A zero,
// infinite or NaN span, or no pixels, gives 0.
const DecimalsCase kDecimals[] = {
    {"span_of_a_pop_out_5_5_m_over_600_px", 5.5, 600, 3},
    {"twist_span_15_deg_over_400_px", 15, 400, 2},
    {"a_pixel_of_exactly_a_hundredth", 4, 400, 2},
    {"a_pixel_of_exactly_a_thousandth", 1, 1000, 3},
    {"a_pixel_just_above_a_hundredth", 0.011, 1, 2},
    {"a_pixel_of_ten_units_needs_none", 1000, 100, 0},
    {"a_pixel_of_exactly_one_unit", 600, 600, 0},
    {"tiny_twists", 5e-7, 500, 9},
    {"reversed_axis_counts_by_its_size", -5.5, 600, 3},
    {"no_span", 0, 600, 0},
    {"no_pixels", 5.5, 0, 0},
    {"infinite_span", INFINITY, 600, 0},
    {"span_not_a_number", NAN, 600, 0},
};

void PrintTo(const DecimalsCase& c, std::ostream* os) { *os << c.name; }

class ReadoutDecimals : public testing::TestWithParam<DecimalsCase> {};

TEST_P(ReadoutDecimals, FollowTheVisibleSpan) {
    const DecimalsCase& c = GetParam();
    EXPECT_EQ(readout_decimals(c.span, c.pixels), c.decimals);
}

// What the rule is for: with its decimals, the values of neighbouring pixels read differently;
// with one decimal less, some neighbours share a reading. Checked on every row whose pixel is
// smaller than a unit (with none, whole numbers already tell them apart).
TEST(ReadoutDecimalsPurpose, TellNeighbouringPixelsApartAndNoMore) {
    for (const DecimalsCase& c : kDecimals) {
        const double step = std::abs(c.span) / c.pixels;
        // !(step > 0) also rejects a NaN step, and !(step < 1) rejects the infinite step that zero
        // pixels give.
        if (!(step > 0) || !(step < 1)) continue;
        SCOPED_TRACE(c.name);
        const int decimals = readout_decimals(c.span, c.pixels);
        const double origin = 1.2345678; // not on a round number
        const auto reading = [&](int i, int d) { return fmt::format("{:.{}f}", origin + i * step, d); };
        bool shared_with_fewer = false;
        for (int i = 0; i < 40; ++i) {
            EXPECT_NE(reading(i, decimals), reading(i + 1, decimals)) << "pixel " << i;
            // One shared pair among the forty is enough to show that one decimal fewer loses a
            // pixel.
            shared_with_fewer |= reading(i, decimals - 1) == reading(i + 1, decimals - 1);
        }
        EXPECT_TRUE(shared_with_fewer);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReadoutDecimals, testing::ValuesIn(kDecimals),
                         [](const testing::TestParamInfo<DecimalsCase>& info) { return std::string(info.param.name); });

struct NumberCase {
    const char* name;
    double value, span, pixels;
    const char* text;
};

// Negative values and negative exponents use U+2212 rather than the ASCII hyphen, while a positive
// exponent keeps '+'. The tiny twist's step 1e-4/400 = 2.5e-7 asks for 7 decimals, hence
// −0.0000300.
const NumberCase kNumbers[] = {
    {"station", 3.1204, 5.5, 600, "3.120"},
    {"negative_twist_with_a_typographic_minus", -11.8734, 15, 400, "\u221211.87"},
    {"tiny_twist_is_not_zero", -0.00003, 1e-4, 400, "\u22120.0000300"},
    {"negative_value_rounding_to_zero_keeps_its_minus", -1e-9, 5.5, 600, "\u22120.000"},
    {"whole_units", 250.25, 1000, 100, "250"},
    {"rounded_to_nearest_ties_to_even", 0.125, 4, 400, "0.12"},
    {"huge_twist_in_exponent_form", -9.4e201, 1e201, 400, "\u22129.400e+201"},
    {"huge_value_on_a_narrow_span", 2e15, 100, 500, "2.0000000000000000e+15"},
    {"minute_value_on_a_minute_span", 1.234e-200, 1e-203, 500, "1.234000e\u2212200"},
    {"not_a_number", NAN, 1, 100, "nan"},
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class ReadoutNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(ReadoutNumber, Text) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(readout_number(c.value, c.span, c.pixels), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadoutNumber, testing::ValuesIn(kNumbers),
                         [](const testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

TEST(ReadoutCoordinate, NamesAndUnits) {
    EXPECT_EQ(readout_coordinate("y", 3.1204, 5.5, 600, "m"), "y = 3.120 m");
    EXPECT_EQ(readout_coordinate("θ", -11.8734, 15, 400, "°"), "θ = \u221211.87°"); // the degree sign follows directly
    // The step 400/600 ≈ 0.67 asks for one decimal, so 123.44 reads 123.4; an empty unit leaves no
    // trailing space.
    EXPECT_EQ(readout_coordinate("V", 123.44, 400, 600, "m/s"), "V = 123.4 m/s");
    EXPECT_EQ(readout_coordinate("x", 0.5, 1, 10, ""), "x = 0.5");
}

} // namespace
