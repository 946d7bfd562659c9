/*
 * Checks divergence_sensitivities and divergence_margin against the V_D they describe. For uniform
 * wings each elasticity must equal its exponent in the closed form V_D² ∝ G·k·t·l0/(ρ·ag·e·b2²).
 * For tapered wings each dV_D/dp must match a central difference of V_D, computed by VD with the
 * same term count after input() finds and perturbs the field that the entry names. Stable wings
 * must give NoDivergence with a cause and a reason, and bad inputs must throw. Each required value
 * from the margin, put in alone, must bring the 16-term V_D onto 1.15·V_max.
 */
#include "solver/sensitivity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <variant>

#include "solver/divergence.hpp"
#include "tests/solver/default_wing.h"

namespace {

using wing_test::defaults;
using wing_test::with;
using wing_test::rel;

using wing::SolverInputs;

// Returns the field by reference so a test can read it or perturb it. A key not listed throws
// invalid_argument, which fails the test instead of checking the wrong field.
double& input(SolverInputs& in, std::string_view key) {
    if (key == "ag") return in.ag;
    if (key == "b2") return in.b2;
    if (key == "e") return in.e;
    if (key == "rho") return in.rho;
    if (key == "G") return in.G;
    if (key == "t") return in.t;
    if (key == "l0") return in.l0;
    if (key == "l1") return in.l1;
    if (key == "k") return in.k;
    if (key == "sweep_deg") return in.sweep_deg;
    if (key == "EI_GJ") return in.EI_GJ;
    if (key == "Cmac") return in.Cmac;
    if (key == "V") return in.V;
    if (key == "alpha_deg") return in.alpha_deg;
    throw std::invalid_argument(std::string(key));
}

// V_D of the model that `terms` names: the two-term root for 2, the Ritz value otherwise.
double VD(const SolverInputs& in, int terms) {
    // Two terms select the two-term root and any other count the Ritz solve; std::get throws when
    // the model reports no divergence.
    if (terms == 2) return std::get<wing::TwoTermDivergence>(wing::two_term_divergence(in)).V_D;
    return std::get<wing::RitzDivergence>(wing::ritz_divergence(in, terms)).V_D;
}

const wing::DivergenceSensitivities& sensitivities(const wing::SensitivityResult& r) {
    return std::get<wing::DivergenceSensitivities>(r);
}

struct Wing {
    const char* name;
    SolverInputs in;
};
// GoogleTest prints parameters through PrintTo, so a failure shows the case's name.
void PrintTo(const Wing& w, std::ostream* os) { *os << w.name; }

// ---- SensitivityUniform wings: the exact elasticities ----------------------------------------------------------

class SensitivityUniform : public testing::TestWithParam<Wing> {};

TEST_P(SensitivityUniform, ElasticitiesAreHalvesAndMinusOne) {
    struct Expected {
        std::string_view key;
        double elasticity;
    };
    // Compared by index with s.of, so this order must match the library's kSensitivityCount keys.
    // The values are the exponents in V_D ∝ √(G·k·t·l0/(ρ·ag·e))/b2.
    const Expected expected[] = {{"ag", -0.5}, {"b2", -1.0}, {"e", -0.5}, {"rho", -0.5}, {"G", 0.5},
                                 {"t", 0.5},   {"l0", 0.5},  {"l1", 0.0}, {"k", 0.5},
                                 {"sweep_deg", 0.0}, {"EI_GJ", 0.0}}; // unswept: the sweep's elasticity is 0·dV_D/dΛ
    // 2 takes the two-term path and 16 the Ritz path.
    for (const int terms : {2, 16}) {
        const auto s = sensitivities(wing::divergence_sensitivities(GetParam().in, terms));
        EXPECT_EQ(s.terms, terms);
        EXPECT_LT(rel(s.V_D, VD(GetParam().in, terms)), 1e-13);
        for (std::size_t i = 0; i < wing::kSensitivityCount; ++i) {
            EXPECT_EQ(s.of[i].key, expected[i].key);
            // b2 and l0 come through the eigenvector: exact up to the rounding of the eigensolve.
            EXPECT_NEAR(s.of[i].elasticity, expected[i].elasticity, 1e-12) << expected[i].key << ", " << terms;
        }
    }
}

// A negative b2 must still give −1 for b2.
const Wing kUniform[] = {
    {"defaults", with([](SolverInputs& in) { in.l1 = 0; })},
    {"long_flexible", with([](SolverInputs& in) { in.l1 = 0; in.b2 = 9; in.G = 20e9; in.l0 = 1.3; })},
    {"mirrored", with([](SolverInputs& in) { in.l1 = 0; in.b2 = -3; in.e = 0.4; })},
};
INSTANTIATE_TEST_SUITE_P(Wings, SensitivityUniform, testing::ValuesIn(kUniform),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- SensitivityTapered wings: agreement with central differences ----------------------------------------------

class SensitivityTapered : public testing::TestWithParam<Wing> {};

TEST_P(SensitivityTapered, DerivativesMeetCentralDifferences) {
    for (const int terms : {2, 16}) {
        const auto s = sensitivities(wing::divergence_sensitivities(GetParam().in, terms));
        for (const wing::Sensitivity& entry : s.of) {
            // Unswept, the bending stiffness does not reach the twist at all.
            if (entry.key == "EI_GJ") {
                EXPECT_EQ(entry.dVD_dp, 0.0);
                continue;
            }
            SolverInputs up = GetParam().in, down = GetParam().in;
            // A step of 1e-4 of the input's size (of the root chord per unit span for l1): the
            // truncation error is then ~1e-8 relative and the rounding ~1e-12.
            const double size = entry.key == "l1"          ? GetParam().in.l0 / std::abs(GetParam().in.b2)
                                : entry.key == "sweep_deg" ? 10.0 // degrees: a step of 1e-3°
                                                           : std::abs(input(up, entry.key));
            const double h = 1e-4 * size;
            input(up, entry.key) += h;
            input(down, entry.key) -= h;
            const double fd = (VD(up, terms) - VD(down, terms)) / (2 * h);
            EXPECT_LT(rel(entry.dVD_dp, fd), 1e-6) << entry.key << ", " << terms << " terms: " << entry.dVD_dp
                                                   << " against " << fd;
            // input(up) − h is the unperturbed p, so the expected elasticity is p/V_D·dV_D/dp, and
            // 0 when the perturbed value is 0. The tolerance is relative for elasticities above 1
            // in size and absolute below.
            EXPECT_NEAR(entry.elasticity, input(up, entry.key) == 0 ? 0 : (input(up, entry.key) - h) / s.V_D * fd,
                        1e-6 * std::max(1.0, std::abs(entry.elasticity)))
                << entry.key;
        }
    }
}

const Wing kTapered[] = {
    {"defaults", defaults()},
    {"strong_taper", with([](SolverInputs& in) { in.l1 = 0.12; })},
    {"widening", with([](SolverInputs& in) { in.l1 = -0.05; })},
    {"mirrored", with([](SolverInputs& in) { in.b2 = -5; })},
    {"short_stiff", with([](SolverInputs& in) { in.b2 = 2; in.t = 0.003; in.e = 0.1; in.l1 = 0.2; })},
    {"near_point_tip", with([](SolverInputs& in) { in.l1 = 0.15; })}, // tip chord 0.05 m
};
INSTANTIATE_TEST_SUITE_P(Wings, SensitivityTapered, testing::ValuesIn(kTapered),
                         [](const auto& info) { return std::string(info.param.name); });

// The inputs left out do not move V_D at all.
TEST(Sensitivity, OtherInputsLeaveTheSpeedAlone) {
    for (const std::string_view key : wing::kKeysWithoutDivergenceEffect) {
        SolverInputs in = defaults();
        // Each key is set to 7.5, and V_D must be bitwise equal to the defaults' for both models,
        // not merely close.
        input(in, key) = 7.5;
        EXPECT_EQ(VD(in, 2), VD(defaults(), 2)) << key;
        EXPECT_EQ(VD(in, 16), VD(defaults(), 16)) << key;
    }
}

struct StableCase {
    const char* name;
    SolverInputs in;
    wing::NoDivergenceCause cause;
};
void PrintTo(const StableCase& c, std::ostream* os) { *os << c.name; }

class SensitivityStable : public testing::TestWithParam<StableCase> {};

TEST_P(SensitivityStable, NoSensitivitiesAndTheReason) {
    // Both models must refuse the same wing with the same cause and a non-empty reason.
    for (const int terms : {2, 16}) {
        const auto r = wing::divergence_sensitivities(GetParam().in, terms);
        ASSERT_TRUE(std::holds_alternative<wing::NoDivergence>(r));
        EXPECT_EQ(std::get<wing::NoDivergence>(r).cause, GetParam().cause);
        EXPECT_FALSE(std::get<wing::NoDivergence>(r).reason.empty());
    }
}

// ag·e < 0 from either factor gives a restoring moment; e = 0 removes the aerodynamic stiffness.
const StableCase kStable[] = {
    {"aft_eccentricity", with([](SolverInputs& in) { in.e = -0.1; }), wing::NoDivergenceCause::restoring_moment},
    {"negative_slope", with([](SolverInputs& in) { in.ag = -1; }), wing::NoDivergenceCause::restoring_moment},
    {"no_eccentricity", with([](SolverInputs& in) { in.e = 0; }), wing::NoDivergenceCause::no_aerodynamic_stiffness},
    {"no_air", with([](SolverInputs& in) { in.rho = 0; }), wing::NoDivergenceCause::no_air},
};
INSTANTIATE_TEST_SUITE_P(Wings, SensitivityStable, testing::ValuesIn(kStable),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Sensitivity, Refusals) {
    // 2 and 16 terms are accepted above; 0 and 17 throw invalid_argument, while inputs the solver
    // refuses throw SolverError.
    EXPECT_THROW(wing::divergence_sensitivities(defaults(), 0), std::invalid_argument);
    EXPECT_THROW(wing::divergence_sensitivities(defaults(), 17), std::invalid_argument);
    EXPECT_THROW(wing::divergence_sensitivities(with([](SolverInputs& in) { in.t = -1; }), 2), wing::SolverError);
    EXPECT_THROW(wing::divergence_sensitivities(with([](SolverInputs& in) { in.l0 = NAN; }), 2), wing::SolverError);
}

// ---- Margin ---------------------------------------------------------------------------------------

struct MarginCase {
    const char* name;
    SolverInputs in;
    double V_max;
};
void PrintTo(const MarginCase& c, std::ostream* os) { *os << c.name; }

class MarginCases : public testing::TestWithParam<MarginCase> {};

// Each required value, put in alone, moves the converged V_D exactly onto 1.15·V_max.
TEST_P(MarginCases, RequiredValuesPutDivergenceOnTheLine) {
    const SolverInputs& in = GetParam().in;
    const double V_D = VD(in, 16);
    const wing::DivergenceMargin m = wing::divergence_margin(in, V_D, GetParam().V_max);
    EXPECT_EQ(m.factor, 1.15);
    EXPECT_DOUBLE_EQ(m.V_required, 1.15 * GetParam().V_max);
    EXPECT_NEAR(m.percent, (V_D / (1.15 * GetParam().V_max) - 1) * 100, 1e-12);
    for (const char* key : {"t", "k", "G"}) {
        SolverInputs changed = in;
        const std::string_view k = key;
        // Each of t, k and G is replaced alone by its required value, and the 16-term V_D must
        // then equal V_required to 1e-12.
        input(changed, k) = k == "t" ? m.t_required : k == "k" ? m.k_required : m.G_required;
        EXPECT_LT(rel(VD(changed, 16), m.V_required), 1e-12) << key;
    }
    // A stiffer wing than required has a positive margin and needs less of each.
    EXPECT_EQ(m.percent > 0, m.t_required < in.t);
}

// V_max of 300 needs 345 and V_max of 250 needs 287.5, either side of the defaults' V_D of about
// 323, so both signs of the margin are checked.
const MarginCase kMargins[] = {
    {"defaults_short_of_it", defaults(), 300},     // V_D ≈ 323 < 345
    {"defaults_with_room", defaults(), 250},       // V_D ≈ 323 > 287.5
    {"uniform", with([](SolverInputs& in) { in.l1 = 0; }), 200},
    {"mirrored", with([](SolverInputs& in) { in.b2 = -5; }), 300},
};
INSTANTIATE_TEST_SUITE_P(Wings, MarginCases, testing::ValuesIn(kMargins),
                         [](const auto& info) { return std::string(info.param.name); });

// For a uniform wing V_D² = G·k·t·l0·(π/2/b2)²·2/(rho·ag·e): the required t in closed form.
TEST(Margin, UniformWingRequiredThicknessInClosedForm) {
    const SolverInputs in = with([](SolverInputs& in) { in.l1 = 0; });
    const double V_req = 1.15 * 300;
    // acos(−1) is π; λ = π/(2·b2) makes λ·b2 = π/2, the clamped uniform wing's divergence.
    const double half_wave = std::acos(-1.0) / (2 * in.b2);
    // Solves V_D² = 2·G·k·t·l0·λ²/(ρ·ag·e) for t at V_D = V_req.
    const double t_exact = V_req * V_req * in.rho * in.ag * in.e / (2 * half_wave * half_wave * in.G * in.k * in.l0);
    const wing::DivergenceMargin m = wing::divergence_margin(in, VD(in, 16), 300);
    EXPECT_LT(rel(m.t_required, t_exact), 1e-10);
}

TEST(Margin, Refusals) {
    // A zero, negative or infinite V_max, and a NaN or zero V_D, each throw invalid_argument.
    EXPECT_THROW(wing::divergence_margin(defaults(), 323, 0), std::invalid_argument);
    EXPECT_THROW(wing::divergence_margin(defaults(), 323, -5), std::invalid_argument);
    EXPECT_THROW(wing::divergence_margin(defaults(), 323, INFINITY), std::invalid_argument);
    EXPECT_THROW(wing::divergence_margin(defaults(), NAN, 300), std::invalid_argument);
    EXPECT_THROW(wing::divergence_margin(defaults(), 0, 300), std::invalid_argument);
}

} // namespace
