// The swept wing's coupled bending-torsion divergence: the Ritz series against the uniform wing's
// characteristic equation and against an independent shooting solution of the differential equations.

#include "solver/swept_wing.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <thread>
#include <variant>

#include "solver/divergence.hpp"
#include "solver/loads.hpp"
#include "tests/solver/default_wing.h"

namespace {

using wing::SolverInputs;
using wing_test::rel;
using wing_test::with;

constexpr double kPi = std::numbers::pi;

SolverInputs swept(double sweep_deg, double l1 = 0.0, double EI_GJ = 2.0) {
    return with([&](SolverInputs& in) {
        in.sweep_deg = sweep_deg;
        in.l1 = l1;
        in.EI_GJ = EI_GJ;
    });
}

const wing::SweptDivergence& series_of(const wing::SweptResult& r) { return std::get<wing::SweptDivergence>(r); }

// ---- The uniform wing's characteristic equation, solved by scanning from zero -----------------------

// A and B of the characteristic equation per unit of Q = q·cos²Λ·ag.
struct Uniform {
    double A1, B1, c2ag;
};
Uniform uniform_factors(const SolverInputs& in) {
    const double lambda = in.sweep_deg * kPi / 180.0;
    const double GJ = in.G * in.k * in.t * in.l0 * in.l0 * in.l0;
    return {in.e * in.l0 * in.l0 * in.b2 * in.b2 / GJ,
            in.l0 * std::tan(lambda) * in.b2 * in.b2 * in.b2 / (in.EI_GJ * GJ),
            std::cos(lambda) * std::cos(lambda) * in.ag};
}

// The lowest A > 0 at which the condition changes sign along the ray B = κ·A, found by a fine scan
// up to A_max and bisected to rounding; NaN when there is none.
double lowest_root_A(double kappa, double A_max = 400.0) {
    double lo = 1e-3, f_lo = wing::uniform_swept_condition(lo, kappa * lo);
    while (lo < A_max) {
        const double hi = lo + 0.002 * (1.0 + lo), f_hi = wing::uniform_swept_condition(hi, kappa * hi);
        if ((f_lo > 0) != (f_hi > 0)) {
            double a = lo, b = hi, fa = f_lo;
            for (int i = 0; i < 200 && b - a > 1e-15 * b; ++i) {
                const double m = 0.5 * (a + b), fm = wing::uniform_swept_condition(m, kappa * m);
                if ((fm > 0) == (fa > 0)) a = m, fa = fm;
                else b = m;
            }
            return 0.5 * (a + b);
        }
        lo = hi;
        f_lo = f_hi;
    }
    return NAN;
}

double exact_uniform_V_D(const SolverInputs& in) {
    const Uniform u = uniform_factors(in);
    const double A = lowest_root_A(u.B1 / u.A1);
    const double q = A / u.A1 / u.c2ag;
    return std::sqrt(2.0 * q / in.rho);
}

// Unswept, the twist alone: A = ((2k − 1)·π/2)², k = 1, 2, 3, whatever B's factor.
TEST(UniformSweptCondition, UnsweptRootsAreTheTorsionModes) {
    for (int k = 1; k <= 3; ++k) {
        const double A = std::pow((2 * k - 1) * kPi / 2, 2);
        const double h = 1e-7 * A;
        EXPECT_LT(wing::uniform_swept_condition(A - h, 0.0) * wing::uniform_swept_condition(A + h, 0.0), 0.0) << k;
    }
}

// ---- An independent solution: shooting along the span with a Runge-Kutta integrator ------------------

// The state (θ, GJ·θ', w, w', EI·w'', (EI·w'')') from the root to the tip; the three unknown root
// values GJ·θ'(0), EI·w''(0), (EI·w'')'(0) are shot as unit vectors, and the free tip asks for the
// determinant of the tip's torque, moment and shear to vanish.
double shooting_determinant(const SolverInputs& in, double q, int steps) {
    const double lambda = in.sweep_deg * kPi / 180.0;
    const double Q = q * std::cos(lambda) * std::cos(lambda) * in.ag, tau = std::tan(lambda);
    const double gkt = in.G * in.k * in.t;
    using State = std::array<double, 6>;
    auto rate = [&](double y, const State& s) {
        const double l = in.l0 - in.l1 * y, GJ = gkt * l * l * l, EI = in.EI_GJ * GJ;
        const double angle = s[0] - tau * s[3]; // the strip's angle, twist less the bending's wash-out
        return State{s[1] / GJ, -Q * in.e * l * l * angle, s[3], s[4] / EI, s[5], Q * l * angle};
    };
    constexpr std::array<int, 3> kFree{1, 4, 5}; // GJ·θ', EI·w'', (EI·w'')': unknown at the root, zero at the tip
    std::array<State, 3> tip{};
    for (int col = 0; col < 3; ++col) {
        State s{};
        s[kFree[col]] = 1.0;
        const double h = in.b2 / steps;
        for (int i = 0; i < steps; ++i) {
            const double y = i * h;
            auto add = [](const State& a, const State& b, double f) {
                State r;
                for (int j = 0; j < 6; ++j) r[j] = a[j] + f * b[j];
                return r;
            };
            const State k1 = rate(y, s), k2 = rate(y + h / 2, add(s, k1, h / 2)), k3 = rate(y + h / 2, add(s, k2, h / 2)),
                        k4 = rate(y + h, add(s, k3, h));
            for (int j = 0; j < 6; ++j) s[j] += h / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
        }
        tip[col] = s;
    }
    auto m = [&](int row, int col) { return tip[col][kFree[row]]; };
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// The shooting divergence speed within 1 % of `near`, by bisection of the determinant's sign change,
// with Richardson's extrapolation of the fourth-order integrator (steps and 2·steps).
double shooting_V_D(const SolverInputs& in, double near, int steps = 800) {
    auto root = [&](int n) {
        auto f = [&](double V) { return shooting_determinant(in, 0.5 * in.rho * V * V, n); };
        double a = near * 0.99, b = near * 1.01, fa = f(a);
        EXPECT_LT(fa * f(b), 0.0) << "no sign change within 1 % of " << near;
        for (int i = 0; i < 100 && b - a > 1e-14 * b; ++i) {
            const double m = 0.5 * (a + b), fm = f(m);
            if ((fm > 0) == (fa > 0)) a = m, fa = fm;
            else b = m;
        }
        return 0.5 * (a + b);
    };
    const double coarse = root(steps), fine = root(2 * steps);
    return fine + (fine - coarse) / 15.0;
}

// ---- The series against the exact solutions ----------------------------------------------------------

struct Case {
    const char* name;
    SolverInputs in;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
std::string case_name(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// Uniform wings, forward and back, near the critical sweep back (7.28° for the default section) on
// both sides of it, and a stiffer and a softer bending.
const Case kUniform[] = {
    {"forward_30", swept(-30)},    {"forward_10", swept(-10)},          {"back_5", swept(5)},
    {"back_7", swept(7)},          {"back_7_2", swept(7.2)},            {"past_critical_8", swept(8)},
    {"forward_45", swept(-45)},    {"forward_20_soft", swept(-20, 0, 0.5)}, {"back_10_stiff", swept(10, 0, 8)},
};

class UniformSwept : public testing::TestWithParam<Case> {};

// The converged series is the lowest root of the characteristic equation, to 1e-8; past the critical
// sweep that root is a higher branch's, and the series gives it too.
TEST_P(UniformSwept, SeriesMatchesTheCharacteristicEquation) {
    const SolverInputs in = GetParam().in;
    const wing::SweptResult result = wing::swept_divergence(in);
    const auto& d = series_of(result);
    ASSERT_TRUE(d.converged.has_value());
    const double exact = exact_uniform_V_D(in);
    EXPECT_LT(rel(d.converged->V_D, exact), 1e-8) << d.converged->V_D << " against " << exact;
    // The analysis reports the same converged value, and the root of the equation as its closed form.
    const wing::DivergenceAnalysis a = wing::analyse_divergence(in);
    ASSERT_TRUE(a.converged && a.closed_form_V_D);
    EXPECT_EQ(a.converged->V_D, d.converged->V_D);
    EXPECT_LT(rel(*a.closed_form_V_D, exact), 1e-12);
}

// The characteristic equation is the shooting solution's (which knows nothing of its derivation).
TEST_P(UniformSwept, CharacteristicEquationMatchesShooting) {
    const SolverInputs in = GetParam().in;
    const double exact = exact_uniform_V_D(in);
    EXPECT_LT(rel(shooting_V_D(in, exact), exact), 1e-8);
}

INSTANTIATE_TEST_SUITE_P(Swept, UniformSwept, testing::ValuesIn(kUniform), case_name);

// Tapered wings: no closed form; the series settles and agrees with shooting to 1e-7.
const Case kTapered[] = {
    {"default_forward_20", swept(-20, 0.06)},
    {"default_back_5", swept(5, 0.06)},
    {"strong_taper_forward_35", swept(-35, 0.09)},
    {"widening_back_3", swept(3, -0.05)},
    {"taper_soft_bending_forward_10", swept(-10, 0.06, 0.7)},
};

class TaperedSwept : public testing::TestWithParam<Case> {};

TEST_P(TaperedSwept, SeriesSettlesOnTheShootingSolution) {
    const SolverInputs in = GetParam().in;
    const wing::SweptResult result = wing::swept_divergence(in);
    const auto& d = series_of(result);
    ASSERT_TRUE(d.converged.has_value());
    EXPECT_LT(d.converged->terms, wing::kMaxRitzTerms);
    EXPECT_LT(rel(d.converged->V_D, shooting_V_D(in, d.converged->V_D)), 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Swept, TaperedSwept, testing::ValuesIn(kTapered), case_name);

// ---- Physics -------------------------------------------------------------------------------------------

// Forward sweep lowers V_D, a little sweep back raises it; an unswept wing keeps the torsion model's
// numbers bit for bit whatever its bending stiffness.
TEST(Swept, SweepMovesTheDivergenceSpeedAndZeroSweepIsTheStraightWing) {
    const wing::DivergenceAnalysis straight = wing::analyse_divergence(with([](SolverInputs&) {}));
    const wing::DivergenceAnalysis soft = wing::analyse_divergence(with([](SolverInputs& in) { in.EI_GJ = 0.3; }));
    ASSERT_TRUE(straight.converged && soft.converged);
    EXPECT_EQ(straight.converged->V_D, soft.converged->V_D);
    EXPECT_EQ(std::get<wing::TwoTermDivergence>(straight.two_term).V_D, std::get<wing::TwoTermDivergence>(soft.two_term).V_D);
    const auto forward = wing::analyse_divergence(swept(-10, 0.06)), back = wing::analyse_divergence(swept(3, 0.06));
    ASSERT_TRUE(forward.converged && back.converged);
    EXPECT_LT(forward.converged->V_D, straight.converged->V_D);
    EXPECT_GT(back.converged->V_D, straight.converged->V_D);
    // A tiny sweep is the straight wing in the limit.
    const auto tiny = wing::analyse_divergence(swept(1e-9, 0.06));
    ASSERT_TRUE(tiny.converged);
    EXPECT_LT(rel(tiny.converged->V_D, straight.converged->V_D), 1e-9);
}

// Two functions per field: a value of the series' second term, different from the converged one.
TEST(Swept, TwoTermIsTwoFunctionsPerField) {
    const SolverInputs in = swept(-20, 0.06);
    const wing::DivergenceAnalysis a = wing::analyse_divergence(in);
    const auto& two = std::get<wing::TwoTermDivergence>(a.two_term);
    EXPECT_EQ(two.V_D, std::get<wing::RitzDivergence>(a.series[1]).V_D);
    ASSERT_TRUE(a.two_term_error_percent && a.two_term_mode && a.converged_mode);
    EXPECT_NE(*a.two_term_error_percent, 0.0);
    EXPECT_EQ(a.converged_mode->theta.back(), 1.0);
}

// In forward sweep the wing diverges in bending alone, without an aerodynamic moment (e = 0); a
// swept wing without air or lift slope does not diverge.
TEST(Swept, ForwardSweepDivergesWithoutOffsetAndNoAirStillRules) {
    const auto bending = wing::swept_divergence(with([](SolverInputs& in) { in.e = 0, in.sweep_deg = -30, in.l1 = 0; }));
    ASSERT_TRUE(std::holds_alternative<wing::SweptDivergence>(bending));
    const auto& d = series_of(bending);
    ASSERT_TRUE(d.converged.has_value());
    EXPECT_LT(rel(d.converged->V_D, shooting_V_D(with([](SolverInputs& in) { in.e = 0, in.sweep_deg = -30, in.l1 = 0; }),
                                                 d.converged->V_D)),
              1e-7);
    const auto no_air = wing::swept_divergence(with([](SolverInputs& in) { in.rho = 0, in.sweep_deg = 10; }));
    EXPECT_EQ(std::get<wing::NoDivergence>(no_air).cause, wing::NoDivergenceCause::no_air);
}

// ---- The critical sweep back and the curve ---------------------------------------------------------------

// The exact critical sweep of a uniform wing: the ratio κ = B/A at which the first two roots of the
// characteristic equation meet, by bisection on whether two roots lie below A = 40 (the third branch
// starts above 60 there).
double exact_critical_sweep_deg(const SolverInputs& in) {
    auto two_roots = [](double kappa) {
        int changes = 0;
        double a = 0.01, fa = wing::uniform_swept_condition(a, kappa * a);
        for (double b = a + 0.002; b < 40.0; b += 0.002) {
            const double fb = wing::uniform_swept_condition(b, kappa * b);
            if ((fa > 0) != (fb > 0)) ++changes;
            fa = fb;
        }
        return changes >= 2;
    };
    double lo = 0.5, hi = 3.0;
    while (hi - lo > 1e-7) {
        const double m = 0.5 * (lo + hi);
        (two_roots(m) ? lo : hi) = m;
    }
    const double kappa = 0.5 * (lo + hi);
    // κ = tan Λ·b2/(e·l·EI_GJ)
    return std::atan(kappa * in.e * in.l0 * in.EI_GJ / in.b2) * 180.0 / kPi;
}

TEST(SweepStudy, CriticalSweepIsTheExactOneToAHundredthOfADegree) {
    for (const double EI_GJ : {2.0, 5.0}) {
        const SolverInputs in = swept(0.0, 0.0, EI_GJ);
        const wing::SweepStudy study = wing::sweep_study(in);
        ASSERT_TRUE(study.critical_sweep_deg.has_value()) << EI_GJ;
        EXPECT_NEAR(*study.critical_sweep_deg, exact_critical_sweep_deg(in), 0.01) << EI_GJ;
        // The jump is to a higher branch, stated by the values on both sides.
        ASSERT_TRUE(study.V_D_before && study.V_D_after);
        EXPECT_GT(*study.V_D_after, 2.0 * *study.V_D_before);
    }
}

// The curve's modest number of terms against the converged series, at every degree where both give a
// value: to 1e-4 near and past the critical sweep (the higher branches' modes have more half-waves),
// to 1e-8 elsewhere.
TEST(SweepStudy, CurveAgreesWithTheConvergedSeries) {
    for (const double l1 : {0.0, 0.06}) {
        const SolverInputs in = swept(0.0, l1);
        const wing::SweepStudy study = wing::sweep_study(in);
        ASSERT_EQ(study.curve.size(), 91u);
        int compared = 0;
        for (const wing::SweepCurvePoint& p : study.curve) {
            SolverInputs at = in;
            at.sweep_deg = p.sweep_deg;
            const wing::SeriesResult s = wing::converged_divergence(at);
            const auto* found = std::get_if<wing::SeriesDivergence>(&s);
            if (!p.V_D || !found || !found->converged) continue;
            const bool near_critical = study.critical_sweep_deg && p.sweep_deg > *study.critical_sweep_deg - 3;
            EXPECT_LT(rel(*p.V_D, found->converged->V_D), near_critical ? 1e-4 : 1e-8) << "l1 " << l1 << ", sweep " << p.sweep_deg;
            ++compared;
        }
        EXPECT_GE(compared, 50) << l1;
        // Every forward-swept point has its value.
        for (const wing::SweepCurvePoint& p : study.curve) {
            if (p.sweep_deg <= 0) {
                EXPECT_TRUE(p.V_D.has_value()) << p.sweep_deg;
            }
        }
    }
}

// ---- Loads and the bending deflection ----------------------------------------------------------------

// The static solution by shooting: the particular solution from a root at rest and the three
// fundamental ones, combined so that the tip's torque, moment and shear vanish. Returns the tip twist
// (rad) and the tip deflection (m).
std::pair<double, double> shooting_tip(const SolverInputs& in, int steps = 4000) {
    const double lambda = in.sweep_deg * kPi / 180.0, c = std::cos(lambda), tau = std::tan(lambda);
    const double q = 0.5 * in.rho * in.V * in.V, Q = q * c * c * in.ag, alpha = in.alpha_deg * kPi / 180.0;
    const double gkt = in.G * in.k * in.t;
    using State = std::array<double, 6>;
    auto rate = [&](double y, const State& s, double load) {
        const double l = in.l0 - in.l1 * y, GJ = gkt * l * l * l, EI = in.EI_GJ * GJ;
        const double lift = Q * l * (load * alpha / c + s[0] - tau * s[3]);
        return State{s[1] / GJ, -(in.e * l * lift + load * q * c * c * l * l * in.Cmac), s[3], s[4] / EI, s[5], lift};
    };
    auto integrate = [&](State s, double load) {
        const double h = in.b2 / steps;
        auto add = [](const State& a, const State& b, double f) {
            State r;
            for (int j = 0; j < 6; ++j) r[j] = a[j] + f * b[j];
            return r;
        };
        for (int i = 0; i < steps; ++i) {
            const double y = i * h;
            const State k1 = rate(y, s, load), k2 = rate(y + h / 2, add(s, k1, h / 2), load),
                        k3 = rate(y + h / 2, add(s, k2, h / 2), load), k4 = rate(y + h, add(s, k3, h), load);
            for (int j = 0; j < 6; ++j) s[j] += h / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
        }
        return s;
    };
    constexpr std::array<int, 3> kFree{1, 4, 5};
    const State particular = integrate(State{}, 1.0);
    std::array<State, 3> unit{};
    for (int col = 0; col < 3; ++col) {
        State s{};
        s[kFree[col]] = 1.0;
        unit[col] = integrate(s, 0.0);
    }
    // Cramer's rule for the three root values.
    auto det3 = [](const std::array<std::array<double, 3>, 3>& m) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    std::array<std::array<double, 3>, 3> A{};
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) A[r][col] = unit[col][kFree[r]];
    const double D = det3(A);
    std::array<double, 3> root{};
    for (int col = 0; col < 3; ++col) {
        auto Ac = A;
        for (int r = 0; r < 3; ++r) Ac[r][col] = -particular[kFree[r]];
        root[col] = det3(Ac) / D;
    }
    double theta = particular[0], w = particular[2];
    for (int col = 0; col < 3; ++col) {
        theta += root[col] * unit[col][0];
        w += root[col] * unit[col][2];
    }
    return {theta, w};
}

// A straight uniform wing without an aerodynamic moment carries the even load q·ag·l0·α untwisted:
// w = p·y²·(6·b2² − 4·b2·y + y²)/(24·EI).
TEST(SweptLoads, StraightUniformBeamUnderAnEvenLoad) {
    SolverInputs in = with([](SolverInputs& w) { w.l1 = 0, w.e = 0, w.Cmac = 0, w.V = 200; });
    const wing::SpanLoads loads = wing::converged_span_loads(in);
    const double p = 0.5 * in.rho * in.V * in.V * in.ag * in.l0 * in.alpha_deg * kPi / 180.0;
    const double EI = in.EI_GJ * in.G * in.k * in.t * std::pow(in.l0, 3);
    ASSERT_EQ(loads.deflection.size(), loads.y.size());
    for (std::size_t i = 0; i < loads.y.size(); i += 10) {
        const double y = loads.y[i], b = in.b2;
        EXPECT_NEAR(loads.deflection[i], p * y * y * (6 * b * b - 4 * b * y + y * y) / (24 * EI), 1e-12 * std::abs(loads.tip_deflection));
    }
    EXPECT_LT(rel(loads.tip_deflection, p * std::pow(in.b2, 4) / (8 * EI)), 1e-12);
}

// Tip twist and tip deflection against shooting, unswept and swept, at a fraction of V_D.
const Case kLoadWings[] = {
    {"straight_default", with([](SolverInputs&) {})},
    {"forward_20_tapered", swept(-20, 0.06)},
    {"back_5_uniform", swept(5)},
    {"forward_10_soft", swept(-10, 0.06, 0.7)},
};
class SweptLoads : public testing::TestWithParam<Case> {};

TEST_P(SweptLoads, TipTwistAndDeflectionMatchShooting) {
    SolverInputs in = GetParam().in;
    const wing::SeriesResult s = wing::converged_divergence(in);
    in.V = 0.8 * std::get<wing::SeriesDivergence>(s).converged->V_D;
    const wing::SpanLoads loads = wing::converged_span_loads(in);
    EXPECT_TRUE(loads.settled);
    const auto [theta, w] = shooting_tip(in);
    EXPECT_LT(rel(loads.theta_deg.back() * kPi / 180.0, theta), 1e-7);
    EXPECT_LT(rel(loads.tip_deflection, w), 1e-7);
    EXPECT_EQ(loads.deflection.back(), loads.tip_deflection);
    // η of the swept wing rises towards divergence as the straight wing's does.
    EXPECT_GT(loads.lift_effectiveness, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Swept, SweptLoads, testing::ValuesIn(kLoadWings), case_name);


// ---- The curve kept from one report to the next ----------------------------------------------------------

// The curve of a wing as a thread that has solved nothing before solves it.
wing::SweepStudy fresh_study(const SolverInputs& in) {
    wing::SweepStudy out;
    std::thread([&] { out = wing::sweep_study(in); }).join();
    return out;
}

bool same_study(const wing::SweepStudy& a, const wing::SweepStudy& b) {
    if (a.curve.size() != b.curve.size() || a.critical_sweep_deg != b.critical_sweep_deg) return false;
    for (std::size_t i = 0; i < a.curve.size(); ++i)
        if (a.curve[i].sweep_deg != b.curve[i].sweep_deg || a.curve[i].V_D != b.curve[i].V_D) return false;
    return true;
}

struct KeyMove {
    const char* name;
    double SolverInputs::*key;
    double value;
    bool moves_curve;
};
void PrintTo(const KeyMove& m, std::ostream* os) { *os << m.name; }

class KeptCurve : public testing::TestWithParam<KeyMove> {};

// After the curve of one wing, a wing that differs in one input gets its own curve, the very doubles
// of a fresh solve; only the inputs the curve does not read (the wing's own sweep, speed, incidence,
// moment) leave it as it was.
TEST_P(KeptCurve, ChangedStructureIsSolvedAfresh) {
    const SolverInputs first = swept(-20, 0.06);
    const wing::SweepStudy before = wing::sweep_study(first);
    SolverInputs next = first;
    next.*GetParam().key = GetParam().value;
    const wing::SweepStudy after = wing::sweep_study(next);
    EXPECT_TRUE(same_study(after, fresh_study(next)));
    EXPECT_EQ(same_study(after, before), !GetParam().moves_curve);
}

INSTANTIATE_TEST_SUITE_P(
    Swept, KeptCurve,
    testing::Values(KeyMove{"e", &SolverInputs::e, 0.3, true}, KeyMove{"b2", &SolverInputs::b2, 5.5, true},
                    KeyMove{"l1", &SolverInputs::l1, 0.05, true}, KeyMove{"G", &SolverInputs::G, 31e9, true},
                    KeyMove{"rho", &SolverInputs::rho, 1.0, true}, KeyMove{"EI_GJ", &SolverInputs::EI_GJ, 3.0, true},
                    KeyMove{"ag", &SolverInputs::ag, 5.0, true}, KeyMove{"sweep", &SolverInputs::sweep_deg, 10.0, false},
                    KeyMove{"straight", &SolverInputs::sweep_deg, 0.0, false}, KeyMove{"V", &SolverInputs::V, 100.0, false},
                    KeyMove{"alpha", &SolverInputs::alpha_deg, 1.0, false}, KeyMove{"Cmac", &SolverInputs::Cmac, 0.1, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
