#include "core/text_format.hpp"
#include "core/data_table.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kNegNaN = std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0);

// 1e302 is stored as this integer exactly; fixed point writes every digit of it.
constexpr const char* k1e302 =
    "100000000000000007629703079084894925347346855150656811701601734206211380288125794484142188964691784076"
    "639747577138548761372210387844799938291815611350519830750167649856488981626536368095414607314235151058"
    "373458986890825155659063617715863205282622390509284183439858617103083735673849899204570498157510656";

struct Fixed {
    const char* name;
    double value;
    int width, precision;
    std::string text; // what "{:W.Pf}" of the standard format notation writes
};
void PrintTo(const Fixed& f, std::ostream* os) { *os << f.name; }
class FixedNumbers : public testing::TestWithParam<Fixed> {};

TEST_P(FixedNumbers, WriteAsTheStandardNotation) {
    const auto& c = GetParam();
    EXPECT_EQ(wing::fixed_text(c.value, c.width, c.precision), c.text);
    std::string out = "x = ";
    out.reserve(400);
    const auto* storage = out.data();
    wing::append_fixed(out, c.value, c.width, c.precision);
    EXPECT_EQ(out, "x = " + c.text);
    EXPECT_EQ(out.data(), storage) << "appending within the capacity must not reallocate";
}

INSTANTIATE_TEST_SUITE_P(
    Values, FixedNumbers,
    testing::ValuesIn(std::vector<Fixed>{
        {"finite", -0.04, 12, 4, "     -0.0400"},
        {"tie_to_even", 0.125, 0, 2, "0.12"},
        {"plus_zero", 0.0, 12, 4, "      0.0000"},
        {"minus_zero", -0.0, 12, 4, "     -0.0000"},
        {"rounds_to_minus_zero", -1e-7, 10, 4, "   -0.0000"},
        {"wider_than_width", 1234567.0, 4, 4, "1234567.0000"},
        {"plus_inf", kInf, 12, 4, "         inf"},
        {"minus_inf", -kInf, 10, 4, "      -inf"},
        {"nan", kNaN, 12, 4, "         nan"},
        {"negative_nan", kNegNaN, 10, 4, "       nan"},
        {"nan_no_width", kNegNaN, 0, 6, "nan"},
        {"minus_inf_no_width", -kInf, 0, 6, "-inf"},
        {"inf_wider_than_width", -kInf, 2, 1, "-inf"},
        {"huge", 1e302, 12, 4, std::string(k1e302) + ".0000"},
        {"huge_negative", -1e302, 0, 0, std::string("-") + k1e302},
    }),
    [](const testing::TestParamInfo<Fixed>& info) { return std::string(info.param.name); });

TEST(FixedNumbers, NegativeNaNRowReallyCarriesTheSign) {
    // Guards the table above: the row must feed a NaN whose sign bit is set.
    EXPECT_TRUE(std::isnan(kNegNaN));
    EXPECT_TRUE(std::signbit(kNegNaN));
}

TEST(FixedNumbers, SpeedTitleOfANonFiniteSpeed) {
    EXPECT_EQ(wing::speed_text(kNegNaN), "V = nan m/s");
    EXPECT_EQ(wing::speed_text(-kInf), "V = -inf m/s");
    EXPECT_EQ(wing::speed_text(-0.01), "V = -0.0 m/s");
}

// write_fixed against {fmt} itself: exact ties, the edges of its integer path, and a million doubles
// spread over every magnitude and precision it takes.
std::string written(double value, int precision) {
    char text[400];
    return std::string(text, wing::write_fixed(text, value, precision));
}

TEST(WriteFixed, SameBytesAsTheFormatLibrary) {
    const std::vector<std::pair<double, int>> cases{
        {0.0078125, 6},        // 2^-7, a tie: rounds to the even 0.007812
        {0.0234375, 6},        // 3/128, a tie: rounds up to the even 0.023438
        {-0.0078125, 6},       {0.5, 0},  {1.5, 0},  {2.5, 0}, {-0.5, 0},
        {0.0, 6},              {-0.0, 6}, {-1e-9, 6}, {5e-324, 9}, {-5e-324, 0},
        {2.2250738585072014e-308, 9},     // the smallest normal double
        {999999999.9999999, 6}, {999999999.9999995, 9}, {1e9, 6}, {-1e9, 3},
        {999999999.5, 0},      {323.191273985627, 6}, {1e300, 6}, {-1.7976931348623157e308, 2},
        {0.1, 9},              {0.15, 1}, {0.25, 1}, {0.35, 1}, {1.0000005, 6}, {2.0000005, 6},
    };
    for (const auto& [value, precision] : cases)
        EXPECT_EQ(written(value, precision), fmt::format("{:.{}f}", value, precision))
            << value << " with precision " << precision;

    std::mt19937_64 random(20261216);
    for (int i = 0; i < 1'000'000; ++i) {
        // Uniform over the bits of finite doubles below 2^31 in magnitude, so that the integer path's
        // edge at 10⁹ and the subnormals are both met; and uniform speeds of a study.
        double value;
        if (i % 2 == 0) {
            const std::uint64_t exponent = random() % 0x41f, sign = random() & (std::uint64_t(1) << 63);
            value = std::bit_cast<double>(sign | (exponent << 52) | (random() & ((std::uint64_t(1) << 52) - 1)));
        } else {
            value = std::uniform_real_distribution<double>(0.0, 2000.0)(random);
        }
        const int precision = int(random() % 10);
        ASSERT_EQ(written(value, precision), fmt::format("{:.{}f}", value, precision))
            << std::hexfloat << value << " with precision " << precision;
    }
}

TEST(DataTable, NonFiniteTwistIsRightAlignedAndNaNUnsigned) {
    const double x[] = {0.0, 5.0, 2.5, 1.0};
    const double y[] = {kNegNaN, kInf, -kInf, kNaN};
    EXPECT_EQ(wing::data_table_text(wing::twist_quantity(x, y)), "       y [m]        θ [°]\n"
                                           "--------------------------\n"
                                           "      0.0000          nan\n"
                                           "      5.0000          inf\n"
                                           "      2.5000         -inf\n"
                                           "      1.0000          nan\n");
}

} // namespace
