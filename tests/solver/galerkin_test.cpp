/*
 * Checks the two-term Galerkin model of wing twist. galerkin_system builds a 2×2 stiffness K and
 * load f, solve_coefficients solves them for two coefficients, and galerkin_solution gives the
 * twist y at stations x. The tests compare against worked and published figures and check the
 * split of K into a structural part plus q times an aerodynamic part. They also find the speeds
 * where the tip twist and det K change sign, and check that singular or non-finite systems throw
 * SolverError. Finally, an independent evaluation expands every integrand as a polynomial and
 * integrates it exactly.
 */
#include "solver/galerkin.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace wing {
// Names the varied wings in test output.
void PrintTo(const SolverInputs& in, std::ostream* os) {
    *os << "b2 " << in.b2 << ", V " << in.V << ", l0 " << in.l0 << ", l1 " << in.l1;
}
} // namespace wing

namespace {

using wing::SolverInputs;

// The worked wing with only the speed varied; each test starts here and changes one field at most.
SolverInputs defaults(double V) {
    return SolverInputs{.ag = 4.774, .Cmac = -0.04, .b2 = 5.0, .e = 0.25, .V = V,
                        .rho = 1.225, .G = 30e9, .t = 0.001, .alpha_deg = 4.0, .l0 = 0.8, .l1 = 0.06, .k = 0.0257};
}

// Twist at the last station, which is the tip at x = b2.
double tip(const SolverInputs& in) { return wing::galerkin_solution(in).y.back(); }

// A sign change of this determinant between two speeds brackets a speed where K is singular.
double det(const wing::GalerkinSystem& s) { return s.K[0][0] * s.K[1][1] - s.K[0][1] * s.K[1][0]; }

// The published figures carry three significant digits, so compare to half a unit in the third.
void expect_3sf(double actual, double expected) {
    // The band is relative: for an expected -17.3e3, any value within ±86.5 passes.
    EXPECT_NEAR(actual, expected, 0.005 * std::abs(expected)) << "expected about " << expected;
}

TEST(Galerkin, SystemAt300MatchesWorkedFigures) {
    const auto s = wing::galerkin_system(defaults(300));
    expect_3sf(s.K[0][0], -17.3e3);
    expect_3sf(s.K[0][1], -25.2e3);
    expect_3sf(s.K[1][0], -25.2e3);
    expect_3sf(s.K[1][1], -39.8e3);
    expect_3sf(s.f[0], -3.03e3);
    expect_3sf(s.f[1], -3.49e3);
    const auto a = wing::solve_coefficients(s);
    expect_3sf(a[0], 0.630);
    expect_3sf(a[1], -0.311);
    // Symmetric up to rounding (integration by parts with these end conditions).
    EXPECT_NEAR(s.K[0][1], s.K[1][0], 1e-9 * std::abs(s.K[0][1]));
}

TEST(Galerkin, StiffnessSplitsIntoStructuralAndAerodynamicParts) {
    // At V = 0, q is zero, so K holds only its structural part.
    const auto k0 = wing::galerkin_system(defaults(0));
    expect_3sf(k0.K[0][0], -79.8e3);
    expect_3sf(k0.K[0][1], -94.9e3);
    expect_3sf(k0.K[1][1], -118e3);
    // K = K0 + q·K1 with q = ½ρV²: recover K1 from the speed of 100 m/s.
    const double q = 0.5 * 1.225 * 100 * 100;
    const auto k = wing::galerkin_system(defaults(100));
    // Here q = 6125, so a K1 entry of 1.13 means K[0][0] rises by about 6.9e3 between 0 and 100
    // m/s.
    expect_3sf((k.K[0][0] - k0.K[0][0]) / q, 1.13);
    expect_3sf((k.K[0][1] - k0.K[0][1]) / q, 1.26);
    expect_3sf((k.K[1][1] - k0.K[1][1]) / q, 1.42);
}

TEST(Galerkin, StationsRunFromRootToTip) {
    const auto r = wing::galerkin_solution(defaults(150));
    // The stations are 0.5 m apart from the root at x = 0, and the last one is the 5 m tip.
    for (int n = 0; n < wing::kStationCount; ++n) EXPECT_DOUBLE_EQ(r.x[n], 0.5 * n);
    EXPECT_EQ(r.x.back(), 5.0);
    EXPECT_EQ(r.y.front(), 0.0);
}

struct TwistRow {
    double V, at_1m, at_2_5m, at_tip;
};
void PrintTo(const TwistRow& r, std::ostream* os) { *os << "V = " << r.V; }
class TwistTable : public testing::TestWithParam<TwistRow> {};

TEST_P(TwistTable, MatchesPublishedTwist) {
    const auto row = GetParam();
    const auto r = wing::galerkin_solution(defaults(row.V));
    // Indices 2, 5 and 10 are the stations at 1 m, 2.5 m and the 5 m tip.
    expect_3sf(r.y[2], row.at_1m);
    expect_3sf(r.y[5], row.at_2_5m);
    expect_3sf(r.y[10], row.at_tip);
}
INSTANTIATE_TEST_SUITE_P(Defaults, TwistTable,
                         testing::Values(TwistRow{50, 0.0202, 0.0469, 0.0684},
                                         TwistRow{150, 0.218, 0.521, 0.774},
                                         TwistRow{300, 4.30, 11.5, 18.3}));

TEST(Galerkin, TipTwistFirstChangesSignAt324) {
    double prev = 1.0;
    double V = 1.0;
    // Steps V by 1 m/s until the tip twist's sign differs from the previous speed's; prev starts
    // at 1.0, so a positive twist at 1 m/s keeps the loop going, and the assertion bounds the
    // scan.
    while (tip(defaults(V)) * prev >= 0.0) {
        prev = tip(defaults(V));
        V += 1.0;
        ASSERT_LT(V, 1000.0);
    }
    // The twist jumps from about +2.50e3 to -594 rather than passing through zero, so the sign
    // flips across the singular K that the determinant test brackets at the same speeds.
    EXPECT_EQ(V, 324.0);
    expect_3sf(tip(defaults(323)), 2.50e3);
    EXPECT_NEAR(tip(defaults(324)), -594, 5);
}

TEST(Galerkin, DeterminantVanishesNear323And884) {
    // det K is positive at 323, negative from 324 through 883, and positive again at 885, so it
    // has two roots in this range.
    EXPECT_GT(det(wing::galerkin_system(defaults(323))), 0);
    EXPECT_LT(det(wing::galerkin_system(defaults(324))), 0);
    EXPECT_LT(det(wing::galerkin_system(defaults(883))), 0);
    EXPECT_GT(det(wing::galerkin_system(defaults(885))), 0);
}

TEST(Galerkin, UniformSectionLength) {
    auto in = defaults(150);
    // With l1 = 0 the section length is uniform, and the first root of det K lies between 288 and
    // 290 m/s.
    in.l1 = 0;
    expect_3sf(tip(in), 0.958);
    in.V = 288;
    EXPECT_GT(det(wing::galerkin_system(in)), 0);
    in.V = 290;
    EXPECT_LT(det(wing::galerkin_system(in)), 0);
}

TEST(Galerkin, OneDegreeRootAngleReversesTheTwist) {
    auto in = defaults(50);
    // The load carries ag·α·e + Cmac. At 4° that is 4.774·0.0698·0.25 − 0.04 ≈ +0.043, and at 1°
    // it is ≈ 0.0208 − 0.04 < 0, so f and the twist change sign.
    in.alpha_deg = 1;
    expect_3sf(tip(in), -0.0302);
    for (double V : {50.0, 150.0, 300.0}) {
        in.V = V;
        EXPECT_LT(tip(in) * tip(defaults(V)), 0) << V;
    }
}

// Over x in [0, −5], l0 − l1·x equals l0 + 0.06·|x|, the same taper as l1 = −0.06 on [0, 5]. The
// stations therefore mirror and the twists agree, up to rounding relative to the tip twist.
TEST(Galerkin, NegativeSemiSpanMirrorsTheTaper) {
    auto neg = defaults(150);
    neg.b2 = -5;
    auto mirrored = defaults(150);
    mirrored.l1 = -0.06;
    const auto a = wing::galerkin_solution(neg);
    const auto b = wing::galerkin_solution(mirrored);
    for (int n = 0; n < wing::kStationCount; ++n) {
        EXPECT_DOUBLE_EQ(a.x[n], -b.x[n]);
        EXPECT_NEAR(a.y[n], b.y[n], 1e-12 * std::abs(b.y.back()));
    }
    expect_3sf(a.y.back(), 1.15);
}

TEST(Galerkin, NoLoadGivesNoTwist) {
    // Both cases make f zero: V = 0 gives q = 0, and α = Cmac = 0 clears the load term at any
    // speed, so the twist must be exactly zero.
    for (auto in : {defaults(0), [] { auto s = defaults(200); s.alpha_deg = 0; s.Cmac = 0; return s; }()}) {
        const auto r = wing::galerkin_solution(in);
        for (double y : r.y) EXPECT_EQ(y, 0.0);
    }
}

TEST(Galerkin, SingularSystemsFailWithoutResult) {
    // With G = 0 and V = 0, both the structural and the aerodynamic parts of K are zero.
    auto no_stiffness = defaults(0);
    no_stiffness.G = 0;
    EXPECT_THROW(wing::galerkin_solution(no_stiffness), wing::SolverError);
    auto no_section = defaults(0);
    // A zero section length removes every term, since each integrand carries a factor of l².
    no_section.l0 = 0;
    no_section.l1 = 0;
    EXPECT_THROW(wing::galerkin_solution(no_section), wing::SolverError);
    auto no_span = defaults(100);
    // With b2 = 0 the span interval collapses.
    no_span.b2 = 0;
    EXPECT_THROW(wing::galerkin_solution(no_span), wing::SolverError);
}

TEST(Galerkin, NonFiniteSystemsFailWithoutResult) {
    // Squaring 1e160 gives 1e320, beyond the largest double (about 1.8e308), so q becomes
    // infinite.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e160}) {
        auto in = defaults(100);
        in.V = bad; // 1e160 m/s: q overflows
        EXPECT_THROW(wing::galerkin_solution(in), wing::SolverError) << bad;
    }
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        auto in = defaults(100);
        in.e = bad;
        EXPECT_THROW(wing::galerkin_solution(in), wing::SolverError) << bad;
    }
    // Just below the overflow of q the system is finite and solved.
    EXPECT_NO_THROW(wing::galerkin_solution(defaults(7.5e153)));
}

// An independent evaluation: expand every integrand as a polynomial in x and integrate it term by
// term, ∫₀^b x^n dx = b^(n+1)/(n+1).
using Poly = std::vector<double>;
// Coefficient index is the power of x, so the product is the convolution of the two lists.
Poly mul(const Poly& a, const Poly& b) {
    Poly r(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) r[i + j] += a[i] * b[j];
    return r;
}
// Pads the shorter list with zeros so different degrees add term by term.
Poly add(Poly a, const Poly& b) {
    if (b.size() > a.size()) a.resize(b.size(), 0.0);
    for (std::size_t i = 0; i < b.size(); ++i) a[i] += b[i];
    return a;
}
Poly scale(Poly a, double s) {
    for (double& c : a) c *= s;
    return a;
}
// power starts at b, so coefficient n contributes p[n]·b^(n+1)/(n+1).
double integrate(const Poly& p, double b) {
    double sum = 0, power = b;
    for (std::size_t n = 0; n < p.size(); ++n, power *= b) sum += p[n] * power / (n + 1);
    return sum;
}

// The operator is A·φ″ + B·φ′ + C·φ. A = G·k·t·l³, and B is A's derivative, since dl/dx = −l1
// gives d(l³)/dx = −3·l1·l². C and D carry q; K_ij = ∫ φ_i·(op φ_j) and f_i = −∫ D·φ_i.
wing::GalerkinSystem reference_system(const SolverInputs& in) {
    const double b = in.b2;
    const double alpha = in.alpha_deg * std::numbers::pi / 180;
    const double q = 0.5 * in.rho * in.V * in.V;
    const Poly l{in.l0, -in.l1};
    const Poly l2 = mul(l, l);
    const Poly A = scale(mul(l2, l), in.G * in.k * in.t);
    const Poly B = scale(l2, -3 * in.G * in.k * in.t * in.l1);
    const Poly C = scale(l2, q * in.ag * in.e);
    const Poly D = scale(l2, q * (in.ag * alpha * in.e + in.Cmac));
    // u = 1 − x/b runs from 1 at the root to 0 at the tip. Thus φ = 1 − u² and 1 − u³ vanish at
    // the root, their slopes 2u/b and 3u²/b vanish at the tip, and each x-derivative brings a
    // factor of −1/b.
    const Poly u{1, -1 / b};
    const Poly u2 = mul(u, u);
    const Poly u3 = mul(u2, u);
    const Poly phi[2] = {add({1}, scale(u2, -1)), add({1}, scale(u3, -1))};
    const Poly dphi[2] = {scale(u, 2 / b), scale(u2, 3 / b)};
    const Poly ddphi[2] = {Poly{-2 / (b * b)}, scale(u, -6 / (b * b))};
    wing::GalerkinSystem s{};
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            // Degrees: A·φ″·φ reaches 3 + 1 + 3 = 7, and C·φ·φ reaches 2 + 3 + 3 = 8.
            const Poly op = add(add(mul(A, ddphi[j]), mul(B, dphi[j])), mul(C, phi[j]));
            s.K[i][j] = integrate(mul(op, phi[i]), b);
        }
        s.f[i] = -integrate(mul(D, phi[i]), b);
    }
    return s;
}

class IndependentEvaluation : public testing::TestWithParam<SolverInputs> {};

TEST_P(IndependentEvaluation, QuadratureAgreesWithTermByTermIntegration) {
    const auto in = GetParam();
    const auto s = wing::galerkin_system(in);
    const auto ref = reference_system(in);
    // Tolerances scale with the largest reference entry, so small entries are held to the same
    // absolute band as the largest.
    double k_scale = 0, f_scale = 0;
    for (int i = 0; i < 2; ++i) {
        f_scale = std::max(f_scale, std::abs(ref.f[i]));
        for (int j = 0; j < 2; ++j) k_scale = std::max(k_scale, std::abs(ref.K[i][j]));
    }
    // Both are exact up to rounding; 1e-12 of the largest entry leaves room for the cancellation in
    // the expanded polynomials while still catching a rule that is one degree short.
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(s.f[i], ref.f[i], 1e-12 * f_scale);
        for (int j = 0; j < 2; ++j) EXPECT_NEAR(s.K[i][j], ref.K[i][j], 1e-12 * k_scale) << i << j;
    }
}

// The wings vary sign and size: negative e, negative taper, negative span, zero Cmac and negative
// angle. In the last wing, l = 1 − 0.2·x reaches zero at x = 5, inside the 10 m span.
INSTANTIATE_TEST_SUITE_P(
    VariedWings, IndependentEvaluation,
    testing::Values(SolverInputs{.ag = 4.774, .Cmac = -0.04, .b2 = 5.0, .e = 0.25, .V = 300,
                                 .rho = 1.225, .G = 30e9, .t = 0.001, .alpha_deg = 4.0, .l0 = 0.8, .l1 = 0.06, .k = 0.0257},
                    SolverInputs{.ag = 6.0, .Cmac = 0.02, .b2 = 12.0, .e = 0.4, .V = 180,
                                 .rho = 0.9, .G = 70e9, .t = 0.004, .alpha_deg = -2.0, .l0 = 2.5, .l1 = 0.15, .k = 0.05},
                    SolverInputs{.ag = 3.2, .Cmac = -0.1, .b2 = 2.0, .e = -0.3, .V = 90,
                                 .rho = 1.3, .G = 5e9, .t = 0.01, .alpha_deg = 10.0, .l0 = 0.3, .l1 = -0.05, .k = 0.1},
                    SolverInputs{.ag = 5.5, .Cmac = 0.0, .b2 = -4.0, .e = 0.2, .V = 250,
                                 .rho = 1.0, .G = 25e9, .t = 0.002, .alpha_deg = 3.0, .l0 = 1.0, .l1 = 0.2, .k = 0.03},
                    // A section length that changes sign within the span makes the C term degree 8
                    // count in full.
                    SolverInputs{.ag = 5.0, .Cmac = -0.05, .b2 = 10.0, .e = 1.5, .V = 400,
                                 .rho = 1.225, .G = 1e9, .t = 0.001, .alpha_deg = 5.0, .l0 = 1.0, .l1 = 0.2, .k = 0.02}));

} // namespace
