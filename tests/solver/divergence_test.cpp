/*
 * Checks the divergence solver against answers found another way. For uniform wings, the exact
 * quarter-sine divergence pressure and tip twist are the reference. For tapered wings, the
 * reference is a 2×2 generalised eigenproblem built from the program's own two-term stiffness
 * (own_basis_stiffness) and the sign of det K. Other tests check that the Ritz series falls and
 * settles, that wings with no divergence return a NoDivergence value with its cause and reason,
 * and that refused inputs throw SolverError. Tables of Wing rows, each the default wing changed by
 * with(), feed the parameterised suites, and the batch two_term_speeds is compared bit for bit
 * with the scalar root.
 */
#include "solver/divergence.hpp"
#include "tests/solver/default_wing.h"

#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>
#include <cmath>
#include <vector>
#include <span>
#include <random>
#include <optional>
#include <memory>
#include <cstdint>
#include <bit>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

namespace {

using wing_test::defaults;
using wing_test::with;
using wing_test::rel;

using wing::SolverInputs;

// K0 and K1 straight from the program's two-term solver (K = K0 + q·K1), in its own basis.
std::pair<Eigen::Matrix2d, Eigen::Matrix2d> own_basis_stiffness(SolverInputs in) {
    // With V = 0, q is zero, so the system's K is K0 alone; K100 at V = 100 then gives K1 by
    // difference, because K is affine in q.
    in.V = 0;
    const auto K0 = wing::galerkin_system(in).K;
    in.V = 100;
    // With the default rho this is q100 = 0.5·1.225·100² = 6125 Pa.
    const double q100 = 0.5 * in.rho * in.V * in.V;
    const auto K100 = wing::galerkin_system(in).K;
    Eigen::Matrix2d k0, k1;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            k0(i, j) = K0[i][j];
            // The difference quotient is exact apart from rounding, because K is linear in q; that
            // rounding is why k1 is symmetrised below.
            k1(i, j) = (K100[i][j] - K0[i][j]) / q100;
        }
    // .eval() builds the sum in a temporary before it is written back, since the expression reads
    // k1's transpose while assigning to k1.
    k1 = 0.5 * (k1 + k1.transpose()).eval(); // symmetric to rounding; make it exactly so for Eigen
    return {k0, k1};
}

// A labelled input for the parameterised suites; PrintTo makes gtest print the name instead of the
// struct's bytes.
struct Wing {
    const char* name;
    SolverInputs in;
};
void PrintTo(const Wing& w, std::ostream* os) { *os << w.name; }

// std::get throws bad_variant_access on a NoDivergence result, so only use this on wings that
// diverge.
double V_of(const wing::RitzResult& r) { return std::get<wing::RitzDivergence>(r).V_D; }

// ---- Uniform wings: the exact answers ---------------------------------------------------------------

// G·J·θ'' + q·ag·e·l0²·(θ + (ag·α·e + Cmac)/(ag·e)) = 0, θ(0) = 0, θ'(b2) = 0.
double closed_form_q(const SolverInputs& in) {
    // For a uniform wing, λ² = q·ag·e/(G·k·t·l0), and the twist first becomes unbounded at λ·b2 =
    // π/2. Squaring half_wave makes the sign of b2 irrelevant, so a mirrored span gets the same
    // q_D.
    const double half_wave = std::numbers::pi / (2.0 * in.b2);
    return half_wave * half_wave * in.G * in.k * in.t * in.l0 / (in.ag * in.e);
}
double closed_form_tip_deg(const SolverInputs& in) {
    // The tip twist of the loaded uniform wing, converted from radians to degrees at the end.
    const double alpha = in.alpha_deg * std::numbers::pi / 180.0;
    const double q = 0.5 * in.rho * in.V * in.V;
    // This is only real for ag·e > 0, which holds for every row of kUniformWings.
    const double lambda = std::sqrt(q * in.ag * in.e / (in.G * in.k * in.t * in.l0));
    const double ratio = (in.ag * alpha * in.e + in.Cmac) / (in.ag * in.e); // Dq/Cq
    // cos is even, so a mirrored span has the same tip twist. As V nears V_D, λ·b2 → π/2 and 1/cos
    // grows without bound.
    return ratio * (1.0 / std::cos(lambda * in.b2) - 1.0) * 180.0 / std::numbers::pi;
}

// Every row sets l1 = 0, so the closed forms above apply; the mirrored row checks that the sign of
// b2 changes nothing.
const Wing kUniformWings[] = {
    {"defaults with l1 = 0", with([](auto& in) { in.l1 = 0; })},
    {"short stiff aluminium wing", with([](auto& in) { in.l1 = 0, in.b2 = 2.5, in.G = 27e9, in.l0 = 1.2, in.t = 0.002; })},
    {"long glider wing", with([](auto& in) { in.l1 = 0, in.b2 = 9, in.l0 = 0.6, in.ag = 6.0, in.e = 0.1; })},
    {"mirrored span", with([](auto& in) { in.l1 = 0, in.b2 = -5; })},
    {"large eccentricity, thin air", with([](auto& in) { in.l1 = 0, in.e = 0.45, in.rho = 0.4; })},
};

class UniformWing : public testing::TestWithParam<Wing> {};

TEST_P(UniformWing, SeriesReachesTheClosedFormByTwelveTerms) {
    const SolverInputs in = GetParam().in;
    // Inverts q = ½·rho·V².
    const double V_exact = std::sqrt(2.0 * closed_form_q(in) / in.rho);
    const auto a = wing::analyse_divergence(in);
    ASSERT_TRUE(a.closed_form_V_D);
    EXPECT_LT(rel(*a.closed_form_V_D, V_exact), 1e-14);
    // Ritz values bound the exact one from above and reach it exponentially fast.
    EXPECT_LT(rel(V_of(a.series[11]), V_exact), 1e-9);
    // series[1] is the two-term value; as an upper bound it must lie strictly above the exact
    // speed.
    EXPECT_GT(V_of(a.series[1]), V_exact);
    // The tolerance on q is twice the one on V, since q ∝ V² doubles a relative error.
    EXPECT_LT(rel(std::get<wing::RitzDivergence>(wing::ritz_divergence(in, 12)).q_D, closed_form_q(in)), 2e-9);
    ASSERT_TRUE(a.converged);
    EXPECT_LT(rel(a.converged->V_D, V_exact), 1e-9);
}

TEST_P(UniformWing, ModeIsTheQuarterSine) {
    const SolverInputs in = GetParam().in;
    const auto a = wing::analyse_divergence(in);
    // The mode is scaled to 1 at the tip, like sin(π/2). With b2 < 0 the stations run from 0 to
    // b2, so x/b2 still spans [0, 1].
    ASSERT_TRUE(a.converged_mode);
    for (int k = 0; k < wing::kModeStationCount; ++k) {
        const double x = a.converged_mode->x[k];
        // Mode amplitudes of order one: an absolute tolerance.
        EXPECT_NEAR(a.converged_mode->theta[k], std::sin(std::numbers::pi * x / (2.0 * in.b2)), 1e-7) << "x = " << x;
    }
}

// The static twist at a fraction of the divergence speed against θ(b2) = (Dq/Cq)·(1/cos(λ·b2) − 1).
TEST_P(UniformWing, TipTwistBelowDivergenceMatchesTheClosedForm) {
    const double V_exact = std::sqrt(2.0 * closed_form_q(GetParam().in) / GetParam().in.rho);
    // At 0.99 the amplification is 1/(1 − 0.98) ≈ 50, which is the hardest of the four cases.
    for (double fraction : {0.1, 0.5, 0.9, 0.99}) {
        SolverInputs in = GetParam().in;
        in.V = fraction * V_exact;
        const auto twist = wing::ritz_twist(in, 16);
        // Near divergence the twist is amplified by 1/(1 − (V/V_D)²), and so is any error of V_D.
        EXPECT_LT(rel(twist.y.back(), closed_form_tip_deg(in)), 1e-9) << "V/V_D = " << fraction;
        // The root is clamped, so its twist is exactly zero, and the last station lies exactly on
        // the tip.
        EXPECT_EQ(twist.y.front(), 0.0);
        EXPECT_EQ(twist.x.back(), in.b2);
    }
}

// No name generator is given here, so gtest labels these instances by index, and PrintTo shows the
// wing's name in failure messages.
INSTANTIATE_TEST_SUITE_P(Wings, UniformWing, testing::ValuesIn(kUniformWings));

TEST(Divergence, DefaultsAndUniformDefaults) {
    // Pinned values for the default wing and for its uniform variant.
    const auto a = wing::analyse_divergence(defaults());
    const auto& two = std::get<wing::TwoTermDivergence>(a.two_term);
    EXPECT_NEAR(two.V_D, 323.19, 0.005);
    // The two-term q_D must agree with ½·rho·V_D² at the default rho of 1.225.
    EXPECT_NEAR(two.q_D, 0.5 * 1.225 * two.V_D * two.V_D, 1e-9 * two.q_D);
    EXPECT_EQ(a.sweep_reports, 324);
    // A tapered wing has no closed form, so closed_form_V_D stays empty; it appears once l1 = 0.
    EXPECT_FALSE(a.closed_form_V_D);
    ASSERT_TRUE(a.converged);
    EXPECT_NEAR(a.converged->V_D, 322.937, 0.0005);
    ASSERT_TRUE(a.two_term_error_percent);
    EXPECT_NEAR(*a.two_term_error_percent, (two.V_D - a.converged->V_D) / a.converged->V_D * 100.0, 1e-12);
    EXPECT_GT(*a.two_term_error_percent, 0.0); // two terms overestimate

    const auto uniform = wing::analyse_divergence(with([](auto& in) { in.l1 = 0; }));
    ASSERT_TRUE(uniform.closed_form_V_D);
    EXPECT_NEAR(*uniform.closed_form_V_D, 288.57, 0.005);
    EXPECT_NEAR(std::get<wing::TwoTermDivergence>(uniform.two_term).V_D, 288.61, 0.005);
}

// ---- Tapered wings -----------------------------------------------------------------------------------

const Wing kTaperedWings[] = {
    {"defaults", defaults()},
    {"strong taper", with([](auto& in) { in.l1 = 0.1; })},
    {"reverse taper", with([](auto& in) { in.l1 = -0.06; })},
    {"mirrored span", with([](auto& in) { in.b2 = -5; })},
    {"short stubby wing", with([](auto& in) { in.b2 = 2, in.l0 = 1.5, in.l1 = 0.3; })},
    {"long slender wing", with([](auto& in) { in.b2 = 12, in.l0 = 1.5, in.l1 = 0.08, in.G = 70e9; })},
};

// Tapered and mirrored wings have no closed form, so these tests compare the solver with itself
// and with an eigenproblem.
class TaperedWing : public testing::TestWithParam<Wing> {};

TEST_P(TaperedWing, SeriesFallsAndSettles) {
    const auto a = wing::analyse_divergence(GetParam().in);
    // One entry per term count, from 1 to kMaxRitzTerms; series[n] holds n + 1 terms.
    ASSERT_EQ(a.series.size(), std::size_t(wing::kMaxRitzTerms));
    for (int n = 1; n < wing::kMaxRitzTerms; ++n) {
        ASSERT_EQ(std::get<wing::RitzDivergence>(a.series[n]).terms, n + 1);
        // Each basis contains the last, so V_D(N) cannot rise.
        EXPECT_LE(V_of(a.series[n]), V_of(a.series[n - 1])) << "N = " << n + 1;
    }
    const double V15 = V_of(a.series[14]);
    const double V16 = V_of(a.series[15]);
    // The last two members agree to 1e-10, which is the premise for calling the series settled.
    EXPECT_LT(std::abs(V16 - V15), 1e-10 * V16);
    ASSERT_TRUE(a.converged);
    ASSERT_GE(a.converged->terms, 2);
    EXPECT_LT(rel(a.converged->V_D, V16), wing::kConvergedTolerance);
    // The converged value is that of the fewest terms that agree: one term fewer does not.
    EXPECT_GT(rel(V_of(a.series[a.converged->terms - 2]), V16), wing::kConvergedTolerance);
    EXPECT_EQ(a.converged->V_D, V_of(a.series[a.converged->terms - 1]));
}

// The two-term model's root: the same as two-term Ritz in the program's own basis, and a root of det K.
TEST_P(TaperedWing, TwoTermRootIsTheOwnBasisRitzValueAndZeroesDetK) {
    SolverInputs in = GetParam().in;
    const auto two = std::get<wing::TwoTermDivergence>(wing::two_term_divergence(in));

    // K0 and K1 are read from the program's own two-term system, so no second basis is involved.
    const auto [k0, k1] = own_basis_stiffness(in);
    // Multiplied by b2 so that −K0 is positive definite for a mirrored span too.
    const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::Matrix2d> es(in.b2 * k1, -in.b2 * k0, Eigen::EigenvaluesOnly);
    // The eigenvalues come out in ascending order, so (1) is the largest μ, which is the smallest
    // positive q.
    const double q_own_basis = 1.0 / es.eigenvalues()(1);
    // K1 recovered from a difference of two systems carries a few units of rounding of K0.
    EXPECT_LT(rel(two.q_D, q_own_basis), 1e-12);
    EXPECT_LT(rel(two.V_D, V_of(wing::ritz_divergence(GetParam().in, 2))), 1e-13);

    // det K divided by the sum of its two products' magnitudes: a scale-free value in [−1, 1] that
    // compares across wings. It changes the copied in.V through the reference capture.
    auto det_ratio = [&](double V) {
        in.V = V;
        const auto K = wing::galerkin_system(in).K;
        const double a = K[0][0] * K[1][1], b = K[0][1] * K[1][0];
        return (a - b) / (std::abs(a) + std::abs(b));
    };
    // Zero to rounding at the root (the entries themselves carry rounding of order 1e-16)...
    EXPECT_LT(std::abs(det_ratio(two.V_D)), 1e-12);
    // ... and a simple root: positive just below, negative just above.
    EXPECT_GT(det_ratio(two.V_D * (1 - 1e-6)), 1e-9);
    EXPECT_LT(det_ratio(two.V_D * (1 + 1e-6)), -1e-9);
    // The smallest positive root: det K > 0 all the way up from rest.
    for (double f = 0.05; f < 1.0; f += 0.05) EXPECT_GT(det_ratio(f * two.V_D), 0.0) << "V/V_D = " << f;
}

// In the same two-dimensional space the two-term Ritz twist is the program's two-term twist.
TEST_P(TaperedWing, TwoTermRitzTwistIsTheGalerkinTwist) {
    // Below divergence at three speeds, the two-term Ritz twist and galerkin_solution span the
    // same space and must give the same twist.
    for (double V : {50.0, 150.0, 250.0}) {
        SolverInputs in = GetParam().in;
        in.V = V;
        const auto ritz = wing::ritz_twist(in, 2);
        const auto galerkin = wing::galerkin_solution(in);
        for (int n = 0; n < wing::kStationCount; ++n) {
            // Both must use identical stations, so they are compared with ==; twists are compared
            // relative to the tip twist, since values near the root are close to zero.
            EXPECT_EQ(ritz.x[n], galerkin.x[n]);
            EXPECT_NEAR(ritz.y[n], galerkin.y[n], 1e-11 * std::abs(galerkin.y.back())) << "V " << V << ", n " << n;
        }
    }
}

TEST_P(TaperedWing, ModeShapesAreNormalisedTwists) {
    const auto a = wing::analyse_divergence(GetParam().in);
    ASSERT_TRUE(a.two_term_mode && a.converged_mode);
    // Pointers to both modes, which the assertion above guarantees exist.
    for (const auto* mode : {&*a.two_term_mode, &*a.converged_mode}) {
        EXPECT_EQ(mode->x.front(), 0.0);
        EXPECT_EQ(mode->x.back(), GetParam().in.b2);
        EXPECT_NEAR(mode->theta.front(), 0.0, 1e-14);
        // θ(b2) = 1 together with a largest |θ| of 1 means the normalisation sits at the tip and
        // no inner station exceeds it.
        EXPECT_NEAR(mode->theta.back(), 1.0, 1e-14); // the lowest mode is largest at the free tip
        double largest = 0;
        for (double v : mode->theta) largest = std::max(largest, std::abs(v));
        EXPECT_NEAR(largest, 1.0, 1e-14);
    }
}

TEST_P(TaperedWing, RitzTwistConvergesBelowDivergence) {
    SolverInputs in = GetParam().in;
    // The speed is 0.9 of the 16-term V_D: close enough that the twist is amplified about
    // fivefold, yet finite.
    in.V = 0.9 * V_of(wing::ritz_divergence(in, 16));
    const double tip16 = wing::ritz_twist(in, 16).y.back();
    EXPECT_LT(rel(wing::ritz_twist(in, 15).y.back(), tip16), 1e-9);
    // Zero load, zero twist.
    in.alpha_deg = 0, in.Cmac = 0;
    for (double y : wing::ritz_twist(in, 16).y) EXPECT_EQ(y, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Wings, TaperedWing, testing::ValuesIn(kTaperedWings));

// Against the two-term mode from the program's own basis: the eigenvector of K1·v = μ·(−K0)·v.
TEST(Divergence, TwoTermModeIsTheOwnBasisEigenvector) {
    const SolverInputs in = defaults();
    const auto [k0, k1] = own_basis_stiffness(in);
    // The default wing has b2 > 0, so −K0 can be used here without the b2 sign factor.
    const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::Matrix2d> es(k1, -k0);
    const Eigen::Vector2d v = es.eigenvectors().col(1);
    const auto mode = *wing::analyse_divergence(defaults()).two_term_mode;
    // Dividing by v(0) + v(1) scales the mode to 1 at the tip and removes the eigenvector's
    // arbitrary sign.
    const double tip = v(0) + v(1); // both functions are 1 at the tip
    for (int k = 0; k < wing::kModeStationCount; ++k) {
        // u = 1 − x/b2, so both basis functions 1 − u² and 1 − u³ vanish at the root (u = 1) and
        // equal 1 at the tip (u = 0).
        const double u = 1.0 - mode.x[k] / in.b2;
        const double theta = (v(0) * (1 - u * u) + v(1) * (1 - u * u * u)) / tip;
        EXPECT_NEAR(mode.theta[k], theta, 1e-12) << "x = " << mode.x[k];
    }
}

TEST(Divergence, SlowSeriesIsNotCalledConverged) {
    // The section nearly closes at the tip (l = 0.05 m): J = k·t·l³ almost vanishes there and the
    // series creeps.
    const auto a = wing::analyse_divergence(with([](auto& in) { in.l1 = 0.15; }));
    ASSERT_EQ(a.series.size(), 16u);
    // The last two members still differ by more than kConvergedTolerance, so every converged
    // output must be empty.
    EXPECT_GT(rel(V_of(a.series[14]), V_of(a.series[15])), wing::kConvergedTolerance);
    EXPECT_FALSE(a.converged);
    EXPECT_FALSE(a.converged_mode);
    EXPECT_FALSE(a.two_term_error_percent);
    // The two-term results do not depend on the series settling, so they are still present.
    EXPECT_TRUE(a.two_term_mode);
    EXPECT_TRUE(std::holds_alternative<wing::TwoTermDivergence>(a.two_term));
}

TEST(Divergence, FewerTermsThanTheMaximum) {
    // With one term there is no pair of counts to compare, so nothing is converged, but the
    // two-term mode is still produced.
    const auto one = wing::analyse_divergence(defaults(), 1);
    ASSERT_EQ(one.series.size(), 1u);
    EXPECT_FALSE(one.converged);
    EXPECT_TRUE(one.two_term_mode);
    const auto twelve = wing::analyse_divergence(defaults(), 12);
    ASSERT_EQ(twelve.series.size(), 12u);
    ASSERT_TRUE(twelve.converged);
    // The converged count is the first that agrees, so cutting the series at 12 terms must give
    // the same count as the full run.
    EXPECT_EQ(twelve.converged->terms, wing::analyse_divergence(defaults()).converged->terms);
}

// ---- No divergence --------------------------------------------------------------------------------

struct NoDivergenceRow {
    const char* name;
    SolverInputs in;
    wing::NoDivergenceCause cause;
    // The expected start of the reason text; IsAValueWithItsReason compares only this prefix.
    const char* reason_start;
};
void PrintTo(const NoDivergenceRow& r, std::ostream* os) { *os << r.name; }

class NoDivergence : public testing::TestWithParam<NoDivergenceRow> {};

TEST_P(NoDivergence, IsAValueWithItsReason) {
    const auto& row = GetParam();
    // Every entry point must return NoDivergence with the same cause, and a reason longer than 20
    // characters, so more than a bare prefix.
    auto expect_none = [&](const auto& result) {
        ASSERT_TRUE(std::holds_alternative<wing::NoDivergence>(result));
        const auto& none = std::get<wing::NoDivergence>(result);
        EXPECT_EQ(none.cause, row.cause);
        EXPECT_EQ(none.reason.substr(0, std::string_view(row.reason_start).size()), row.reason_start);
        EXPECT_GT(none.reason.size(), 20u);
    };
    expect_none(wing::two_term_divergence(row.in));
    expect_none(wing::ritz_divergence(row.in, 16));
    const auto a = wing::analyse_divergence(row.in);
    expect_none(a.two_term);
    ASSERT_EQ(a.series.size(), 16u);
    // Every term count must agree that there is no divergence.
    for (const auto& r : a.series) expect_none(r);
    EXPECT_FALSE(a.converged);
    EXPECT_FALSE(a.closed_form_V_D);
    EXPECT_FALSE(a.two_term_error_percent);
    EXPECT_FALSE(a.two_term_mode);
    EXPECT_FALSE(a.converged_mode);
    // The static twist is still there, finite at every speed.
    SolverInputs in = row.in;
    // An arbitrary high speed: with no divergence the twist must stay finite however fast the wing
    // flies.
    in.V = 2000;
    for (double y : wing::ritz_twist(in, 16).y) EXPECT_TRUE(std::isfinite(y));
}

// The three causes are ag·e < 0 (a restoring moment), ag·e = 0 (no aerodynamic stiffness) and rho
// = 0; a negative ag with positive e falls in the first.
const NoDivergenceRow kNoDivergence[] = {
    {"negative eccentricity", with([](auto& in) { in.e = -0.25; }), wing::NoDivergenceCause::restoring_moment, "ag·e < 0:"},
    {"negative lift slope, uniform", with([](auto& in) { in.ag = -4.774, in.l1 = 0; }), wing::NoDivergenceCause::restoring_moment, "ag·e < 0:"},
    {"zero eccentricity", with([](auto& in) { in.e = 0; }), wing::NoDivergenceCause::no_aerodynamic_stiffness, "ag·e = 0:"},
    {"zero lift slope", with([](auto& in) { in.ag = 0; }), wing::NoDivergenceCause::no_aerodynamic_stiffness, "ag·e = 0:"},
    {"no air", with([](auto& in) { in.rho = 0; }), wing::NoDivergenceCause::no_air, "rho = 0:"},
};

INSTANTIATE_TEST_SUITE_P(Wings, NoDivergence, testing::ValuesIn(kNoDivergence));

// ---- Bad inputs -----------------------------------------------------------------------------------

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Non-finite or non-positive inputs, and sections l = l0 − l1·y that reach zero on the span. For
// example, 1 − 0.25·4 = 0 at the tip, and 0.8 − 0.2·5 = −0.2 before it. The overflow row has G·l0³
// = 1e300·1e30, which overflows.
const Wing kBadWings[] = {
    {"zero span", with([](auto& in) { in.b2 = 0; })},
    {"NaN lift slope", with([](auto& in) { in.ag = kNaN; })},
    {"infinite Cmac", with([](auto& in) { in.Cmac = kInf; })},
    {"infinite span", with([](auto& in) { in.b2 = -kInf; })},
    {"NaN eccentricity", with([](auto& in) { in.e = kNaN; })},
    {"infinite density", with([](auto& in) { in.rho = kInf; })},
    {"NaN shear modulus", with([](auto& in) { in.G = kNaN; })},
    {"infinite thickness", with([](auto& in) { in.t = kInf; })},
    {"NaN angle", with([](auto& in) { in.alpha_deg = kNaN; })},
    {"NaN root length", with([](auto& in) { in.l0 = kNaN; })},
    {"infinite taper", with([](auto& in) { in.l1 = kInf; })},
    {"NaN torsion constant", with([](auto& in) { in.k = kNaN; })},
    {"negative density", with([](auto& in) { in.rho = -1.225; })},
    {"zero shear modulus", with([](auto& in) { in.G = 0; })},
    {"negative thickness", with([](auto& in) { in.t = -0.001; })},
    {"zero torsion constant", with([](auto& in) { in.k = 0; })},
    {"zero root length", with([](auto& in) { in.l0 = 0, in.l1 = -0.1; })},
    {"section closes at the tip", with([](auto& in) { in.b2 = 4, in.l0 = 1, in.l1 = 0.25; })},
    {"section turns negative before the tip", with([](auto& in) { in.l1 = 0.2; })},
    {"mirrored span, section turns negative", with([](auto& in) { in.b2 = -5, in.l1 = -0.2; })},
    {"stiffness overflows", with([](auto& in) { in.G = 1e300, in.l0 = 1e10, in.l1 = 0; })},
};

class BadInput : public testing::TestWithParam<Wing> {};

TEST_P(BadInput, FailsWithTheSolversFailureType) {
    const SolverInputs in = GetParam().in;
    // Every public entry point is tried, so no path can skip input validation.
    const std::function<void()> calls[] = {
        [&] { wing::two_term_divergence(in); },   [&] { wing::sweep_report_speed(in); },
        [&] { wing::ritz_divergence(in, 16); },   [&] { wing::ritz_twist(in, 16); },
        [&] { wing::analyse_divergence(in); },
    };
    for (const auto& call : calls) {
        try {
            call();
            // Any other exception type escapes the catch and fails the test as well.
            ADD_FAILURE() << "no failure";
        } catch (const wing::SolverError& e) {
            // The message must carry some text, not just be thrown empty.
            EXPECT_GT(std::string(e.what()).size(), 10u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Wings, BadInput, testing::ValuesIn(kBadWings));

// The batch root against the scalar one, to the last bit: random wings over wide ranges (mirrored
// spans, tiny and huge moduli, both signs of e), every refused wing above, the three without a
// divergence, overflows and signed zeros, in runs whose length is not a multiple of four.
TEST(Divergence, BatchRootIsTheScalarRootBitForBit) {
    std::vector<SolverInputs> wings;
    // The refused wings must come out refused from the batch too, with fast[i] false.
    for (const Wing& bad : kBadWings) wings.push_back(bad.in);
    wings.push_back(with([](auto& in) { in.e = -0.25; }));
    wings.push_back(with([](auto& in) { in.e = 0.0; }));
    wings.push_back(with([](auto& in) { in.e = -0.0; }));
    wings.push_back(with([](auto& in) { in.rho = 0.0; }));
    wings.push_back(with([](auto& in) { in.rho = -0.0; }));
    wings.push_back(with([](auto& in) { in.rho = 1e-300, in.e = 1e-300; })); // the speed overflows
    wings.push_back(with([](auto& in) { in.ag = 1e200, in.e = 1e200; }));     // ag·e overflows
    wings.push_back(with([](auto& in) { in.G = 5e-324; }));                  // a subnormal stiffness
    // V stays NaN here because neither the batch nor the scalar two-term root reads the speed.
    wings.push_back(with([](auto& in) { in.V = kNaN; }));                    // the speed is not read
    // A fixed seed keeps the hundred thousand wings the same on every run.
    std::mt19937_64 random(7);
    // Log-uniform over six decades around the typical value.
    const auto spread = [&](double typical) {
        return typical * std::pow(10.0, std::uniform_real_distribution<double>(-3.0, 3.0)(random));
    };
    for (int i = 0; i < 100'000; ++i) {
        SolverInputs in = defaults();
        in.ag = spread(4.774);
        // About one wing in five gets a negative e, and one in seven a mirrored span.
        in.e = (random() % 5 == 0 ? -1.0 : 1.0) * spread(0.25);
        in.b2 = (random() % 7 == 0 ? -1.0 : 1.0) * spread(5.0);
        in.rho = spread(1.225);
        in.G = spread(30e9);
        in.t = spread(0.001);
        in.l0 = spread(0.8);
        // l1 up to ±0.2 lets some sections turn negative on longer spans, so refused wings are
        // mixed in with the valid ones.
        in.l1 = std::uniform_real_distribution<double>(-0.2, 0.2)(random);
        in.k = spread(0.0257);
        wings.push_back(in);
    }
    // The full set, a run of 3 (not a multiple of four), and an empty span.
    for (const std::size_t count : {wings.size(), std::size_t(3), std::size_t(0)}) {
        std::vector<double> V(count);
        // A bool array rather than a std::vector<bool>, because the packed vector has no bool*
        // data() to pass.
        std::unique_ptr<bool[]> fast(new bool[count]);
        wing::two_term_speeds(std::span<const SolverInputs>(wings.data(), count), V.data(), fast.get());
        std::size_t diverging = 0;
        for (std::size_t i = 0; i < count; ++i) {
            std::optional<double> expected;
            // expected stays empty both when the scalar root refuses the wing and when the wing
            // does not diverge.
            try {
                const wing::DivergenceResult r = wing::two_term_divergence(wings[i]);
                if (const auto* d = std::get_if<wing::TwoTermDivergence>(&r)) expected = d->V_D;
            } catch (const wing::SolverError&) {
            }
            ASSERT_EQ(fast[i], expected.has_value()) << i;
            if (expected) {
                // Comparing bit patterns is stricter than ==: it also catches a differing sign of
                // zero or a different NaN.
                EXPECT_EQ(std::bit_cast<std::uint64_t>(V[i]), std::bit_cast<std::uint64_t>(*expected)) << i;
                ++diverging;
            }
        }
        // Only the full run has enough random wings for the proportion to mean anything.
        if (count > 1000) {
            EXPECT_GT(diverging, count / 2) << "the random wings must mostly diverge";
        }
    }
}

TEST(Divergence, SpeedIsReadOnlyByTheTwist) {
    SolverInputs in = defaults();
    in.V = kNaN;
    // The divergence analysis never reads V, so a NaN speed passes; the twist reads it and
    // refuses.
    EXPECT_NO_THROW(wing::analyse_divergence(in));
    EXPECT_THROW(wing::ritz_twist(in, 4), wing::SolverError);
}

TEST(Divergence, TermsOutsideTheRangeAreRefused) {
    // The valid term counts are 1 to kMaxRitzTerms; zero, negative and one-too-many counts must
    // throw std::invalid_argument, not SolverError.
    for (int terms : {0, -1, wing::kMaxRitzTerms + 1}) {
        EXPECT_THROW(wing::ritz_divergence(defaults(), terms), std::invalid_argument) << terms;
        EXPECT_THROW(wing::ritz_twist(defaults(), terms), std::invalid_argument) << terms;
        EXPECT_THROW(wing::analyse_divergence(defaults(), terms), std::invalid_argument) << terms;
    }
}

} // namespace
