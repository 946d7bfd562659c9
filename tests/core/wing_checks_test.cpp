// The warning for numbers that describe no real wing: a section length or a torsional stiffness that
// is not positive somewhere on the span.

#include <gtest/gtest.h>

#include <limits>

#include "core/wing_checks.hpp"

namespace {

struct Case {
    const char* name;
    wing::Param key;
    double value;
    const char* says; // empty: a real wing
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class UnrealWing : public testing::TestWithParam<Case> {};

TEST_P(UnrealWing, Warns) {
    auto params = std::get<wing::WingParams>(wing::read_params(wing::initial_texts()));
    params[GetParam().key] = GetParam().value;
    const auto warning = wing::unreal_wing_warning(params);
    if (std::string(GetParam().says).empty()) {
        EXPECT_FALSE(warning) << *warning;
        return;
    }
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find(GetParam().says), std::string::npos) << *warning;
    EXPECT_EQ(warning->find('\n'), std::string::npos);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The default wing: l0 = 0.8, l1 = 0.06, b2 = 5, so the tip section is 0.5 m.
INSTANTIATE_TEST_SUITE_P(
    Checks, UnrealWing,
    testing::Values(Case{"default", wing::Param::V, 300.0, ""},
                    Case{"widening_wing", wing::Param::l1, -0.1, ""},
                    Case{"tip_just_positive", wing::Param::l1, 0.159, ""},
                    Case{"root_zero", wing::Param::l0, 0.0, "is 0 m at x = 0 m"},
                    Case{"tip_negative", wing::Param::l1, 0.2, "is -0.2 m at x = 5 m"},
                    Case{"long_span", wing::Param::b2, 20.0, "is -0.4 m at x = 20 m"},
                    Case{"length_not_a_number", wing::Param::l0, kNaN, "section length"},
                    Case{"no_shear_modulus", wing::Param::G, 0.0, "torsional stiffness"},
                    Case{"negative_thickness", wing::Param::t, -0.001, "torsional stiffness"},
                    Case{"negative_k", wing::Param::k, -1.0, "k = -1"},
                    Case{"stiffness_not_a_number", wing::Param::G, kNaN, "torsional stiffness"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
