#include "solver/loads.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <variant>

#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"
#include "tests/solver/default_wing.h"

namespace {

using wing_test::defaults;
using wing_test::with;
using wing_test::rel;

using wing::SolverInputs;

struct Wing {
    const char* name;
    SolverInputs in;
};
void PrintTo(const Wing& w, std::ostream* os) { *os << w.name; }
std::string wing_name(const testing::TestParamInfo<Wing>& info) { return info.param.name; }

// Diverging wings of different shape: taper both ways, a mirrored span, a short stiff wing.
const Wing kWings[] = {
    {"defaults", defaults()},
    {"uniform", with([](SolverInputs& in) { in.l1 = 0.0; })},
    {"strong_taper", with([](SolverInputs& in) { in.l1 = 0.09; })},
    {"widening", with([](SolverInputs& in) { in.l1 = -0.05; })},
    {"mirrored", with([](SolverInputs& in) { in.b2 = -5.0; })},
    {"short_stiff", with([](SolverInputs& in) { in.b2 = 2.0; in.t = 0.003; in.e = 0.1; in.Cmac = 0.02; })},
};

double two_term_VD(const SolverInputs& in) { return std::get<wing::TwoTermDivergence>(wing::two_term_divergence(in)).V_D; }
double converged_VD(const SolverInputs& in) { return std::get<wing::RitzDivergence>(wing::ritz_divergence(in, 16)).V_D; }

// ---- Per wing ------------------------------------------------------------------------------------

class LoadsPerWing : public testing::TestWithParam<Wing> {};

// Two terms are the program's own model: the same twist as the plots at the same eleven stations.
TEST_P(LoadsPerWing, TwoTermTwistIsThePlotsTwist) {
    for (const double fraction : {0.2, 0.6, 0.95}) {
        SolverInputs in = GetParam().in;
        in.V = fraction * two_term_VD(in);
        const wing::SpanLoads loads = wing::span_loads(in, 2, wing::kStationCount);
        const wing::TwistSeries plot = wing::galerkin_solution(in);
        ASSERT_EQ(loads.y.size(), std::size_t(wing::kStationCount));
        for (int i = 0; i < wing::kStationCount; ++i) {
            EXPECT_EQ(loads.y[std::size_t(i)], plot.x[std::size_t(i)]);
            // The plots' solver integrates the stiffness term unintegrated by parts in another basis:
            // the two agree to rounding, amplified by the conditioning near divergence.
            EXPECT_NEAR(loads.theta_deg[std::size_t(i)], plot.y[std::size_t(i)], 1e-9 * std::abs(plot.y.back()))
                << "V = " << in.V << ", station " << i;
        }
    }
}

// The totals are integrals of the station values: a fine Simpson sum of L' and L'·x meets them.
TEST_P(LoadsPerWing, TotalsAreTheIntegralsOfTheDistribution) {
    SolverInputs in = GetParam().in;
    in.V = 0.7 * converged_VD(in);
    for (const int terms : {2, 16}) {
        const int n = 2001; // odd: Simpson's rule; its error is far below the tolerance at this spacing
        const wing::SpanLoads loads = wing::span_loads(in, terms, n);
        const double h = in.b2 / (n - 1);
        double lift = 0, moment = 0, rigid = 0;
        for (int i = 0; i < n; ++i) {
            const double w = (i == 0 || i == n - 1) ? 1.0 : (i % 2 ? 4.0 : 2.0);
            const auto k = std::size_t(i);
            lift += w * loads.lift_flexible[k];
            rigid += w * loads.lift_rigid[k];
            moment += w * loads.lift_flexible[k] * loads.y[k];
        }
        lift *= h / 3;
        rigid *= h / 3;
        moment *= h / 3;
        EXPECT_LT(rel(loads.totals.lift_flexible, lift), 1e-10) << terms;
        EXPECT_LT(rel(loads.totals.lift_rigid, rigid), 1e-10) << terms;
        EXPECT_LT(rel(loads.totals.root_bending_moment, moment), 1e-10) << terms;
        EXPECT_LT(rel(loads.totals.centre_of_lift, moment / lift), 1e-10) << terms;
        // The rigid lift in closed form: q·ag·α·∫(l0 − l1·x) dx.
        const double alpha = in.alpha_deg * std::numbers::pi / 180;
        EXPECT_LT(rel(loads.totals.lift_rigid, loads.q * in.ag * alpha * (in.l0 * in.b2 - in.l1 * in.b2 * in.b2 / 2)),
                  1e-13);
    }
}

// G·J(0)·θ'(0) = ∫ (C·θ + D) dx holds for the exact twist: the converged series meets it, the two-term
// model only approximately.
TEST_P(LoadsPerWing, RootTorqueEqualsTheAppliedTorque) {
    SolverInputs in = GetParam().in;
    for (const double fraction : {0.3, 0.8}) {
        in.V = fraction * converged_VD(in);
        const wing::SpanLoads converged = wing::span_loads(in, 16);
        EXPECT_LT(rel(converged.totals.root_torque, converged.totals.applied_torque), 1e-9) << fraction;
        const wing::SpanLoads two = wing::span_loads(in, 2);
        EXPECT_LT(rel(two.totals.root_torque, converged.totals.applied_torque), 0.2) << fraction;
        EXPECT_LT(rel(two.totals.applied_torque, converged.totals.applied_torque), 0.02) << fraction;
        EXPECT_GT(rel(two.totals.root_torque, two.totals.applied_torque), 1e-6) << fraction;
    }
}

// η grows without bound as V nears each model's own V_D and turns negative past it.
TEST_P(LoadsPerWing, EffectivenessBlowsUpAtDivergence) {
    SolverInputs in = GetParam().in;
    const double VD[2] = {two_term_VD(in), converged_VD(in)};
    const int terms[2] = {2, 16};
    for (int m = 0; m < 2; ++m) {
        double previous = 1.0;
        for (const double fraction : {0.0, 0.5, 0.9, 0.99, 0.9999}) {
            in.V = fraction * VD[m];
            const double eta = wing::lift_effectiveness(in, terms[m]);
            if (fraction == 0.0) EXPECT_EQ(eta, 1.0);
            else EXPECT_GT(eta, previous) << fraction;
            previous = eta;
        }
        EXPECT_GT(previous, 1000.0);
        in.V = 1.0001 * VD[m];
        EXPECT_LT(wing::lift_effectiveness(in, terms[m]), -1000.0);
    }
}

// The converged loads take the fewest terms that settle them, and those meet the full series.
TEST_P(LoadsPerWing, ConvergedLoadsSettleBeforeSixteenTerms) {
    SolverInputs in = GetParam().in;
    in.V = 0.8 * converged_VD(in);
    const wing::SpanLoads c = wing::converged_span_loads(in);
    const wing::SpanLoads full = wing::span_loads(in, 16);
    EXPECT_TRUE(c.settled);
    EXPECT_GT(c.terms, 2);
    EXPECT_LT(c.terms, 16);
    EXPECT_LT(rel(c.totals.lift_flexible, full.totals.lift_flexible), 1e-10);
    EXPECT_LT(rel(c.lift_effectiveness, full.lift_effectiveness), 1e-10);
    EXPECT_LT(rel(c.theta_deg.back(), full.theta_deg.back()), 1e-10);
    const wing::ConvergedEffectiveness eta = wing::converged_lift_effectiveness(in);
    EXPECT_TRUE(eta.settled);
    EXPECT_LE(eta.terms, c.terms);
    EXPECT_LT(rel(eta.eta, full.lift_effectiveness), 1e-10);
}

INSTANTIATE_TEST_SUITE_P(Wings, LoadsPerWing, testing::ValuesIn(kWings), wing_name);

// ---- LoadsUniform wings: η in closed form ----------------------------------------------------------------

struct UniformCase {
    const char* name;
    SolverInputs in;
    double fraction; // of the exact divergence speed
};
void PrintTo(const UniformCase& c, std::ostream* os) { *os << c.name; }

// θα'' + λ²·(θα + 1) = 0, θα(0) = 0, θα'(b2) = 0 gives 1 + θα = cos(λ·(b2 − x))/cos(λ·b2): its mean is
// tan(λ·b2)/(λ·b2).
double exact_eta(const SolverInputs& in) {
    const double q = 0.5 * in.rho * in.V * in.V;
    const double lb = std::sqrt(q * in.ag * in.e / (in.G * in.k * in.t * in.l0)) * std::abs(in.b2);
    return std::tan(lb) / lb;
}

double exact_VD(const SolverInputs& in) {
    const double half_wave = std::numbers::pi / (2.0 * in.b2);
    return std::sqrt(2.0 * half_wave * half_wave * in.G * in.k * in.t * in.l0 / (in.ag * in.e) / in.rho);
}

class LoadsUniform : public testing::TestWithParam<UniformCase> {};

TEST_P(LoadsUniform, EffectivenessIsTanOverArgument) {
    SolverInputs in = GetParam().in;
    in.V = GetParam().fraction * exact_VD(in);
    const double exact = exact_eta(in);
    const wing::ConvergedEffectiveness c = wing::converged_lift_effectiveness(in);
    EXPECT_TRUE(c.settled);
    EXPECT_LT(rel(c.eta, exact), 1e-9) << "converged η " << c.eta << ", exact " << exact;
    EXPECT_LT(rel(wing::converged_span_loads(in).lift_effectiveness, exact), 1e-9);
    // The two-term model's own small error: visible, and small.
    const double two = wing::lift_effectiveness(in, 2);
    EXPECT_GT(rel(two, exact), 1e-7) << two;
    EXPECT_LT(rel(two, exact), 0.05) << two;
}

const UniformCase kUniform[] = {
    {"defaults_low", with([](SolverInputs& in) { in.l1 = 0; }), 0.3},
    {"defaults_half", with([](SolverInputs& in) { in.l1 = 0; }), 0.5},
    {"defaults_near", with([](SolverInputs& in) { in.l1 = 0; }), 0.95},
    {"long_flexible", with([](SolverInputs& in) { in.l1 = 0; in.b2 = 9; in.G = 20e9; }), 0.7},
    {"mirrored", with([](SolverInputs& in) { in.l1 = 0; in.b2 = -3; in.e = 0.4; }), 0.6},
};
INSTANTIATE_TEST_SUITE_P(Wings, LoadsUniform, testing::ValuesIn(kUniform),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Wings that never diverge --------------------------------------------------------------------

struct StableCase {
    const char* name;
    SolverInputs in;
    bool unit; // ag·e = 0: the twist does not feed the load, η stays 1
};
void PrintTo(const StableCase& c, std::ostream* os) { *os << c.name; }

class LoadsStable : public testing::TestWithParam<StableCase> {};

TEST_P(LoadsStable, EffectivenessBelowOneAndFalling) {
    SolverInputs in = GetParam().in;
    ASSERT_TRUE(std::holds_alternative<wing::NoDivergence>(wing::two_term_divergence(in)));
    for (const int terms : {2, 16}) {
        double previous = 1.0;
        for (const double V : {100.0, 300.0, 1000.0, 5000.0}) {
            in.V = V;
            const double eta = wing::lift_effectiveness(in, terms);
            if (GetParam().unit) {
                EXPECT_EQ(eta, 1.0);
            } else {
                EXPECT_LT(eta, previous) << V;
                EXPECT_GT(eta, 0.0) << V;
            }
            previous = eta;
        }
        const wing::SpanLoads loads = wing::span_loads(in, terms);
        EXPECT_TRUE(std::isfinite(loads.totals.lift_flexible));
    }
}

const StableCase kStable[] = {
    {"aft_eccentricity", with([](SolverInputs& in) { in.e = -0.1; }), false},
    {"negative_slope", with([](SolverInputs& in) { in.ag = -2.0; in.alpha_deg = -4; }), false},
    {"uniform_aft", with([](SolverInputs& in) { in.e = -0.25; in.l1 = 0; }), false},
    {"no_eccentricity", with([](SolverInputs& in) { in.e = 0; }), true},
};
INSTANTIATE_TEST_SUITE_P(Wings, LoadsStable, testing::ValuesIn(kStable),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Edges and refusals ---------------------------------------------------------------------------

TEST(Loads, StillAirCarriesNothing) {
    const SolverInputs in = with([](SolverInputs& in) { in.V = 0; });
    const wing::SpanLoads loads = wing::span_loads(in, 2, 5);
    EXPECT_EQ(loads.q, 0.0);
    for (std::size_t i = 0; i < loads.y.size(); ++i) {
        EXPECT_EQ(loads.theta_deg[i], 0.0);
        EXPECT_EQ(loads.lift_flexible[i], 0.0);
    }
    EXPECT_EQ(loads.totals.lift_flexible, 0.0);
    EXPECT_TRUE(std::isnan(loads.totals.centre_of_lift)); // no lift: no centre
    EXPECT_EQ(loads.lift_effectiveness, 1.0);
}

// A tip chord of 0.02 m puts the twist's singularity (where l would vanish) just past the tip: sixteen
// terms do not settle it, and the loads say so instead of claiming convergence.
TEST(Loads, NearlyPointedWingDoesNotSettle) {
    SolverInputs in = with([](SolverInputs& in) { in.l1 = 0.156; });
    in.V = 100;
    const wing::SpanLoads c = wing::converged_span_loads(in);
    EXPECT_FALSE(c.settled);
    EXPECT_EQ(c.terms, 16);
    EXPECT_FALSE(wing::converged_lift_effectiveness(in).settled);
    EXPECT_FALSE(wing::converged_span_loads(defaults(), 1).settled); // one term has nothing to compare with
}

TEST(Loads, StationsRunRootToTip) {
    const wing::SpanLoads loads = wing::span_loads(with([](SolverInputs& in) { in.b2 = 4.7; }), 2, 7);
    ASSERT_EQ(loads.y.size(), 7u);
    EXPECT_EQ(loads.y.front(), 0.0);
    EXPECT_EQ(loads.y.back(), 4.7);
    EXPECT_EQ(loads.theta_deg.front(), 0.0);
    EXPECT_EQ(loads.lift_flexible.size(), 7u);
    EXPECT_EQ(loads.lift_rigid.size(), 7u);
}

// The tip twist follows ag·α·e + Cmac, the lift-curve slope does not: η is blind to Cmac.
TEST(Loads, EffectivenessIgnoresTheLoadsOffset) {
    const SolverInputs a = defaults();
    const SolverInputs b = with([](SolverInputs& in) { in.Cmac = 0.3; in.alpha_deg = -2; });
    EXPECT_EQ(wing::lift_effectiveness(a, 2), wing::lift_effectiveness(b, 2));
    EXPECT_EQ(wing::converged_lift_effectiveness(a).eta, wing::converged_lift_effectiveness(b).eta);
    EXPECT_NE(wing::span_loads(a, 2).totals.lift_flexible, wing::span_loads(b, 2).totals.lift_flexible);
}

TEST(Loads, Refusals) {
    EXPECT_THROW(wing::span_loads(defaults(), 0), std::invalid_argument);
    EXPECT_THROW(wing::span_loads(defaults(), 17), std::invalid_argument);
    EXPECT_THROW(wing::span_loads(defaults(), 2, 1), std::invalid_argument);
    EXPECT_THROW(wing::converged_span_loads(defaults(), 16, 0), std::invalid_argument);
    EXPECT_THROW(wing::span_loads(with([](SolverInputs& in) { in.V = NAN; }), 2), wing::SolverError);
    EXPECT_THROW(wing::lift_effectiveness(with([](SolverInputs& in) { in.V = INFINITY; }), 2), wing::SolverError);
    EXPECT_THROW(wing::span_loads(with([](SolverInputs& in) { in.b2 = 0; }), 2), wing::SolverError);
    EXPECT_THROW(wing::span_loads(with([](SolverInputs& in) { in.G = 0; }), 2), wing::SolverError);
}

} // namespace
