#include "solver/aileron.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"
#include "tests/solver/default_wing.h"

namespace {

using wing_test::defaults;
using wing_test::rel;
using wing_test::with;

using wing::SolverInputs;
using Complex = std::complex<double>;

// A wing whose flap reverses before it diverges: the aerodynamic centre close to the elastic axis,
// so the flap's nose-down moment outweighs e·cl_beta.
SolverInputs reversing(double l1 = 0.06) {
    return with([&](SolverInputs& in) {
        in.e = 0.1;
        in.l1 = l1;
    });
}

double converged_VD(const SolverInputs& in) {
    const auto series = std::get<wing::SeriesDivergence>(wing::converged_divergence(in));
    return series.converged->V_D;
}
double pressure(const SolverInputs& in, double V) { return 0.5 * in.rho * V * V; }
double speed(const SolverInputs& in, double q) { return std::sqrt(2.0 * q / in.rho); }

// The lowest zero of f on (0, top): a scan for the first sign change, then bisection to the last bit.
// The scan starts just above 0, where the closed forms' 1/k² would divide by zero.
std::optional<double> first_zero(const std::function<double(double)>& f, double top, int scan = 400) {
    double a = 1e-6 * top / scan, fa = f(a);
    for (int i = 1; i <= scan; ++i) {
        double b = top * i / scan;
        const double fb = f(b);
        if (std::signbit(fa) != std::signbit(fb)) {
            for (int k = 0; k < 200 && b - a > 1e-16 * b; ++k) {
                const double m = 0.5 * (a + b), fm = f(m);
                if (std::signbit(fm) == std::signbit(fa)) a = m, fa = fm;
                else b = m;
            }
            return 0.5 * (a + b);
        }
        a = b;
        fa = fb;
    }
    return std::nullopt;
}

// ---- The uniform wing in closed form -----------------------------------------------------------------
//
// With l = l0 and G·J constant, k² = q·a·e·l0²/GJ, the twist of unit β solves θ'' + k²·θ = −Q·χ,
// Q = q·l0²·(e·cl_beta + cm_beta)/GJ, θ(0) = 0, θ'(b2) = 0. Its response that starts from rest at the
// root is −Q·h(y),
//
//     h = 0 (y ≤ y1),  (1 − cos k(y − y1))/k² (y1 ≤ y ≤ y2),  (cos k(y − y2) − cos k(y − y1))/k² (y ≥ y2),
//
// and the tip asks for A·sin(k·y) beside it with A = Q·h'(b2)/(k·cos(k·b2)). The roll's twist per unit
// p/V is y − sin(k·y)/(k·cos(k·b2)), so its angle θ − y is −sin(k·y)/(k·cos(k·b2)). The integrals of
// y·sin, y·cos(k(y − c)) are elementary; a complex k covers a·e < 0 (sinh and cosh) with the same text.
struct ClosedForm {
    double moment, lift, roll_rate;
};

ClosedForm uniform_closed_form(const SolverInputs& in, double q) {
    const double b = in.b2, y1 = in.aileron_from * b, y2 = in.aileron_to * b;
    const double GJ = in.G * in.k * in.t * in.l0 * in.l0 * in.l0;
    const Complex k = std::sqrt(Complex(q * in.ag * in.e * in.l0 * in.l0 / GJ));
    const double Q = q * in.l0 * in.l0 * (in.e * in.cl_beta + in.cm_beta) / GJ;
    const Complex k2 = k * k;
    // ∫ y·cos(k(y − c)) dy
    const auto Y = [&](double y, double c) { return y * std::sin(k * (y - c)) / k + std::cos(k * (y - c)) / k2; };
    const Complex dh_tip = (std::sin(k * (b - y1)) - std::sin(k * (b - y2))) / k;
    const Complex A = Q * dh_tip / (k * std::cos(k * b));
    const Complex Js = std::sin(k * b) / k2 - b * std::cos(k * b) / k; // ∫ y·sin(k·y) dy
    const Complex Jh = ((y2 * y2 - y1 * y1) / 2.0 - (Y(y2, y1) - Y(y1, y1)) + (Y(b, y2) - Y(y2, y2)) - (Y(b, y1) - Y(y2, y1))) / k2;
    const Complex Ih = ((y2 - y1) - std::sin(k * (y2 - y1)) / k + std::sin(k * (b - y2)) / k -
                        (std::sin(k * (b - y1)) - std::sin(k * (y2 - y1))) / k) / k2;
    const Complex int_theta_y = A * Js - Q * Jh;
    const Complex int_theta = A * (1.0 - std::cos(k * b)) / k - Q * Ih;
    const double rigid_moment = in.cl_beta * (y2 * y2 - y1 * y1) / 2.0;
    const double rigid_lift = in.cl_beta * (y2 - y1);
    const double moment = 1.0 + in.ag * int_theta_y.real() / rigid_moment;
    const double lift = 1.0 + in.ag * int_theta.real() / rigid_lift;
    // Damping in roll: −a·∫ y·sin(k·y) dy/(k·cos(k·b2)) over its rigid −a·b2³/3.
    const double damping = (3.0 * Js / (b * b * b * k * std::cos(k * b))).real();
    return {moment, lift, moment / damping};
}

double uniform_q_D(const SolverInputs& in) {
    const double half_wave = std::numbers::pi / (2.0 * in.b2);
    return half_wave * half_wave * in.G * in.k * in.t * in.l0 / (in.ag * in.e);
}

struct UniformCase {
    const char* name;
    double from, to;
};
void PrintTo(const UniformCase& c, std::ostream* os) { *os << c.name; }

const UniformCase kUniformCases[] = {
    {"full_span", 0.0, 1.0},
    {"outer_half", 0.5, 1.0},
    {"default_aileron", 0.6, 1.0},
    {"mid_span", 0.3, 0.7}, // both ends inside the span
};

SolverInputs uniform_reversing(const UniformCase& c) {
    SolverInputs in = reversing(0.0);
    in.aileron_from = c.from;
    in.aileron_to = c.to;
    return in;
}

class UniformAileron : public testing::TestWithParam<UniformCase> {};

// Each effectiveness of the converged series is the closed form's at q_D/2 and q_D/5, to 1e-9 of the
// rigid value (an effectiveness is a ratio to 1 that passes through zero: the lift of the outer-half
// aileron is down to 0.03 at q_D/2): the series settles to 1e-10, and the closed form loses a few
// digits to cancellation in its 1/k² terms.
TEST_P(UniformAileron, EffectivenessIsTheClosedForm) {
    const SolverInputs in = uniform_reversing(GetParam());
    const wing::AileronModel model(in);
    for (const double fraction : {0.2, 0.5}) {
        const double q = fraction * uniform_q_D(in);
        const auto got = model.converged_effectiveness(speed(in, q));
        const ClosedForm exact = uniform_closed_form(in, q);
        EXPECT_TRUE(got.settled);
        const auto tolerance = [](double v) { return 1e-9 * std::max(1.0, std::abs(v)); };
        EXPECT_NEAR(got.value.rolling_moment, exact.moment, tolerance(exact.moment)) << fraction;
        EXPECT_NEAR(got.value.lift, exact.lift, tolerance(exact.lift)) << fraction;
        EXPECT_NEAR(got.value.roll_rate, exact.roll_rate, tolerance(exact.roll_rate)) << fraction;
    }
}

// The reversal speed is the closed form's zero of the rolling moment, to 1e-9.
TEST_P(UniformAileron, ReversalIsTheClosedFormsZero) {
    const SolverInputs in = uniform_reversing(GetParam());
    const auto exact_q = first_zero([&](double q) { return uniform_closed_form(in, q).moment; }, uniform_q_D(in) * (1 - 1e-9));
    ASSERT_TRUE(exact_q);
    const wing::ReversalAnalysis r = wing::analyse_reversal(in);
    ASSERT_TRUE(r.converged) << (r.none ? r.none->reason : "");
    EXPECT_LT(rel(r.converged->q_R, *exact_q), 1e-9);
    EXPECT_LT(rel(r.converged->V_R, speed(in, *exact_q)), 1e-9);
    EXPECT_LE(r.converged->terms, wing::kMaxRitzTerms);
    // The roll rate vanishes with the rolling moment.
    const auto at = wing::AileronModel(in).converged_effectiveness(r.converged->V_R);
    EXPECT_NEAR(at.value.rolling_moment, 0.0, 1e-9);
    EXPECT_NEAR(at.value.roll_rate, 0.0, 1e-9);
    // The two-term model is near it, but not on it.
    ASSERT_TRUE(r.two_term);
    EXPECT_EQ(r.two_term->terms, 2);
    EXPECT_LT(rel(r.two_term->V_R, r.converged->V_R), 0.05);
}

INSTANTIATE_TEST_SUITE_P(Ailerons, UniformAileron, testing::ValuesIn(kUniformCases),
                         [](const auto& info) { return std::string(info.param.name); });

// a·e < 0 (sinh and cosh): no divergence; the closed form still holds and the wing still reverses.
TEST(Aileron, RestoringWingMeetsItsClosedForm) {
    SolverInputs in = uniform_reversing(kUniformCases[1]);
    in.e = -0.1; // κ = −0.345 − 0.64 < 0
    const wing::AileronModel model(in);
    const double q_scale = uniform_q_D(with([](SolverInputs& w) { w.l1 = 0.0; })); // a pressure of the right size
    for (const double q : {0.2 * q_scale, q_scale}) {
        const auto got = model.converged_effectiveness(speed(in, q));
        const ClosedForm exact = uniform_closed_form(in, q);
        EXPECT_NEAR(got.value.rolling_moment, exact.moment, 1e-9 * std::abs(exact.moment));
        EXPECT_NEAR(got.value.roll_rate, exact.roll_rate, 1e-9 * std::abs(exact.roll_rate));
    }
    const auto exact_q = first_zero([&](double q) { return uniform_closed_form(in, q).moment; }, 20 * q_scale, 4000);
    ASSERT_TRUE(exact_q);
    const auto r = model.reversal();
    ASSERT_TRUE(r.converged);
    EXPECT_LT(rel(r.converged->q_R, *exact_q), 1e-9);
}

// ---- Tapered wings against an independent solution ---------------------------------------------------
//
// Shooting on the first-order system θ' = τ/GJ, τ' = −q·a·e·l²·θ − D(y), with the classical
// Runge–Kutta method on steps that end at the aileron's ends (χ is constant within each piece) and
// Richardson's extrapolation of two step sizes. The homogeneous run (θ, τ) = (0, 1) and the loaded run
// (0, 0) are combined to meet τ(b2) = 0; the rolling moment and the lift ride along as quadratures.
struct Shot {
    double moment, lift; // ∫ L'·y dy and ∫ L' dy over q
};

Shot shoot_once(const SolverInputs& in, double q, double beta, double roll, int steps_per_piece) {
    const double b = in.b2, y1 = in.aileron_from * b, y2 = in.aileron_to * b;
    const double gkt = in.G * in.k * in.t;
    const double kappa = in.e * in.cl_beta + in.cm_beta;
    // State: θ, τ, ∫ (a·(θ − roll·y) + cl_beta·β·χ)·l·y dy, the same without y.
    using State = std::array<double, 4>;
    const auto run = [&](State s, bool loaded) {
        const double pieces[4] = {0.0, y1, y2, b};
        for (int piece = 0; piece < 3; ++piece) {
            const double from = pieces[piece], to = pieces[piece + 1];
            if (to <= from) continue;
            const double chi = piece == 1 ? 1.0 : 0.0;
            const auto rhs = [&](double y, const State& x) {
                const double l = in.l0 - in.l1 * y;
                const double GJ = gkt * l * l * l;
                const double load = loaded ? q * l * l * (kappa * beta * chi - in.ag * in.e * roll * y) : 0.0;
                const double angle = in.ag * (x[0] - (loaded ? roll * y : 0.0)) + (loaded ? in.cl_beta * beta * chi : 0.0);
                return State{x[1] / GJ, -q * in.ag * in.e * l * l * x[0] - load, angle * l * y, angle * l};
            };
            const double h = (to - from) / steps_per_piece;
            for (int i = 0; i < steps_per_piece; ++i) {
                const double y = from + i * h;
                const auto add = [](const State& x, const State& k, double f) {
                    return State{x[0] + f * k[0], x[1] + f * k[1], x[2] + f * k[2], x[3] + f * k[3]};
                };
                const State k1 = rhs(y, s);
                const State k2 = rhs(y + h / 2, add(s, k1, h / 2));
                const State k3 = rhs(y + h / 2, add(s, k2, h / 2));
                const State k4 = rhs(y + h, add(s, k3, h));
                for (int c = 0; c < 4; ++c) s[c] += h / 6 * (k1[c] + 2 * k2[c] + 2 * k3[c] + k4[c]);
            }
        }
        return s;
    };
    const State loaded = run({0, 0, 0, 0}, true);
    const State free = run({0, 1, 0, 0}, false);
    const double A = -loaded[1] / free[1];
    return {loaded[2] + A * free[2], loaded[3] + A * free[3]};
}

Shot shoot(const SolverInputs& in, double q, double beta, double roll) {
    const int n = 400;
    const Shot coarse = shoot_once(in, q, beta, roll, n), fine = shoot_once(in, q, beta, roll, 2 * n);
    return {(16 * fine.moment - coarse.moment) / 15, (16 * fine.lift - coarse.lift) / 15};
}

ClosedForm shot_effectiveness(const SolverInputs& in, double q) {
    const Shot beta = shoot(in, q, 1.0, 0.0), roll = shoot(in, q, 0.0, 1.0);
    const Shot rigid_beta = shoot(in, 0.0, 1.0, 0.0), rigid_roll = shoot(in, 0.0, 0.0, 1.0);
    const double moment = beta.moment / rigid_beta.moment;
    // Steady roll: p/V = −R_β/R_p, flexible over rigid.
    const double roll_rate = (beta.moment / roll.moment) / (rigid_beta.moment / rigid_roll.moment);
    return {moment, beta.lift / rigid_beta.lift, roll_rate};
}

struct TaperedCase {
    const char* name;
    SolverInputs in;
};
void PrintTo(const TaperedCase& c, std::ostream* os) { *os << c.name; }

const TaperedCase kTaperedCases[] = {
    {"defaults_taper", reversing(0.06)},
    {"strong_taper", reversing(0.09)},
    {"widening", reversing(-0.05)},
    {"inboard_aileron", with([](SolverInputs& in) {
         in = reversing(0.06);
         in.aileron_from = 0.2;
         in.aileron_to = 0.55;
     })},
    {"stiff_short", with([](SolverInputs& in) {
         in = reversing(0.1);
         in.b2 = 3.0;
         in.t = 0.002;
         in.cm_beta = -0.9;
     })},
};

class TaperedAileron : public testing::TestWithParam<TaperedCase> {};

TEST_P(TaperedAileron, EffectivenessSettlesOnTheShootingSolution) {
    const SolverInputs& in = GetParam().in;
    const wing::AileronModel model(in);
    const double q_D = pressure(in, converged_VD(in));
    for (const double fraction : {0.2, 0.5, 0.8}) {
        const double q = fraction * q_D;
        const auto got = model.converged_effectiveness(speed(in, q));
        const ClosedForm exact = shot_effectiveness(in, q);
        EXPECT_TRUE(got.settled);
        EXPECT_NEAR(got.value.rolling_moment, exact.moment, 1e-8 * std::max(1.0, std::abs(exact.moment))) << fraction;
        EXPECT_NEAR(got.value.lift, exact.lift, 1e-8 * std::abs(exact.lift)) << fraction;
        EXPECT_NEAR(got.value.roll_rate, exact.roll_rate, 1e-8 * std::max(1.0, std::abs(exact.roll_rate))) << fraction;
    }
}

TEST_P(TaperedAileron, ReversalSettlesOnTheShootingZero) {
    const SolverInputs& in = GetParam().in;
    const double q_D = pressure(in, converged_VD(in));
    const wing::ReversalAnalysis r = wing::analyse_reversal(in);
    ASSERT_TRUE(r.converged) << (r.none ? r.none->reason : "");
    EXPECT_FALSE(r.none);
    EXPECT_LT(r.converged->q_R, q_D);
    // Bisection of the shooting solution's rolling moment, started around the series' value.
    const auto moment = [&](double q) { return shoot(in, q, 1.0, 0.0).moment; };
    double a = 0.9 * r.converged->q_R, b = 1.1 * r.converged->q_R;
    ASSERT_NE(std::signbit(moment(a)), std::signbit(moment(b)));
    const bool a_sign = std::signbit(moment(a));
    while (b - a > 1e-14 * b) {
        const double m = 0.5 * (a + b);
        (std::signbit(moment(m)) == a_sign ? a : b) = m;
    }
    EXPECT_LT(rel(r.converged->q_R, 0.5 * (a + b)), 1e-8);
    // Nothing below it: the rolling moment keeps its sign from 0 up to 0.99·q_R.
    EXPECT_FALSE(first_zero(moment, 0.99 * r.converged->q_R, 50));
}

INSTANTIATE_TEST_SUITE_P(Wings, TaperedAileron, testing::ValuesIn(kTaperedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Special cases -----------------------------------------------------------------------------------

struct NoReversalCase {
    const char* name;
    SolverInputs in;
    wing::NoReversalCause cause;
    const char* begins;
};
void PrintTo(const NoReversalCase& c, std::ostream* os) { *os << c.name; }

const NoReversalCase kNoReversal[] = {
    // A flap without moment on a wing with e ≥ 0 twists it nose up: no reversal before divergence.
    {"no_flap_moment", with([](SolverInputs& in) { in.cm_beta = 0.0; }), wing::NoReversalCause::moment_adds,
     "e·cl_beta + cm_beta = 0.86"},
    {"no_flap_moment_uniform", with([](SolverInputs& in) { in.cm_beta = 0.0; in.l1 = 0.0; }),
     wing::NoReversalCause::moment_adds, "e·cl_beta + cm_beta"},
    {"no_flap_moment_e_zero", with([](SolverInputs& in) { in.cm_beta = 0.0; in.e = 0.0; }),
     wing::NoReversalCause::moment_adds, "e·cl_beta + cm_beta = 0 ≥ 0"},
    // The form's wing: e·cl_beta = 0.864 outweighs the 20 % flap's −0.64.
    {"defaults", defaults(), wing::NoReversalCause::moment_adds, "e·cl_beta + cm_beta = 0.223"},
    {"no_span", with([](SolverInputs& in) { in.aileron_from = in.aileron_to = 0.7; }), wing::NoReversalCause::no_span,
     "aileron_from = aileron_to"},
    {"no_lift", with([](SolverInputs& in) { in.cl_beta = 0.0; in.e = 0.1; }), wing::NoReversalCause::no_lift, "cl_beta = 0"},
    {"no_air", with([](SolverInputs& in) { in.rho = 0.0; in.e = 0.1; }), wing::NoReversalCause::no_air, "rho = 0"},
};

class NoReversal : public testing::TestWithParam<NoReversalCase> {};

TEST_P(NoReversal, IsAValueWithItsReason) {
    const NoReversalCase& c = GetParam();
    const wing::ReversalAnalysis r = wing::analyse_reversal(c.in);
    EXPECT_FALSE(r.converged);
    EXPECT_FALSE(r.two_term);
    for (const auto& v : r.series) EXPECT_FALSE(v);
    ASSERT_TRUE(r.none);
    EXPECT_EQ(r.none->cause, c.cause);
    EXPECT_EQ(r.none->reason.rfind(c.begins, 0), 0u) << r.none->reason;
}

// Where the aileron twists the wing nose up, its power only grows on the way to divergence.
TEST_P(NoReversal, MomentAddingFlapOnlyGainsPower) {
    const NoReversalCase& c = GetParam();
    if (c.cause != wing::NoReversalCause::moment_adds || c.in.e == 0.0) GTEST_SKIP();
    const wing::AileronModel model(c.in);
    const double V_D = converged_VD(c.in);
    double previous = 1.0;
    for (const double fraction : {0.1, 0.3, 0.5, 0.7, 0.9, 0.99}) {
        const double moment = model.converged_effectiveness(fraction * V_D).value.rolling_moment;
        EXPECT_GE(moment, previous) << fraction;
        previous = moment;
    }
}

INSTANTIATE_TEST_SUITE_P(Wings, NoReversal, testing::ValuesIn(kNoReversal),
                         [](const auto& info) { return std::string(info.param.name); });

// Reversal comes before divergence exactly when κ = e·cl_beta + cm_beta < 0 (the rolling moment
// falls from the start and the divergence mode drives it to −∞): around the threshold e = −cm_beta/cl_beta,
// for a full-span and an outboard aileron, tapered and uniform.
TEST(Aileron, ReversalComesFirstExactlyWhenTheFlapMomentIsNoseDown) {
    const double threshold = 0.64 / 3.4546;
    for (const double l1 : {0.0, 0.06})
        for (const double from : {0.0, 0.6, 0.9})
            for (const double e : {0.5 * threshold, 0.99 * threshold, 1.01 * threshold, 1.5 * threshold}) {
                const SolverInputs in = with([&](SolverInputs& w) { w.e = e; w.l1 = l1; w.aileron_from = from; });
                const wing::ReversalAnalysis r = wing::analyse_reversal(in);
                SCOPED_TRACE(::testing::Message() << "l1 = " << l1 << ", from = " << from << ", e = " << e);
                if (e < threshold) {
                    ASSERT_TRUE(r.converged) << (r.none ? r.none->reason : "");
                    EXPECT_LT(r.converged->V_R, converged_VD(in));
                    EXPECT_FALSE(r.half_power_V);
                } else {
                    ASSERT_TRUE(r.none);
                    EXPECT_EQ(r.none->cause, wing::NoReversalCause::moment_adds);
                    EXPECT_NE(r.none->reason.find("here for e < 0.1853"), std::string::npos) << r.none->reason;
                }
            }
}

// An aileron of no span has no effectiveness to speak of; nothing else about the wing changes.
TEST(Aileron, NoSpanHasNoEffectiveness) {
    const SolverInputs in = with([](SolverInputs& w) { w.aileron_from = w.aileron_to = 1.0; });
    const auto at = wing::AileronModel(in).converged_effectiveness(100.0);
    EXPECT_TRUE(std::isnan(at.value.rolling_moment));
    EXPECT_TRUE(std::isnan(at.value.lift));
    EXPECT_TRUE(std::isnan(at.value.roll_rate));
}

// At rest the flexible wing is the rigid one.
TEST(Aileron, AtRestEveryEffectivenessIsOne) {
    for (const SolverInputs& in : {defaults(), reversing()}) {
        const auto at = wing::AileronModel(in).converged_effectiveness(0.0);
        EXPECT_EQ(at.value.rolling_moment, 1.0);
        EXPECT_EQ(at.value.lift, 1.0);
        EXPECT_EQ(at.value.roll_rate, 1.0);
    }
}

// A mirrored span (b2 < 0, and l1 with it, so that l(y) = l0 − l1·y is the same section at each |y|)
// is the same wing: the same effectiveness and reversal.
TEST(Aileron, MirroredSpanIsTheSameWing) {
    const SolverInputs in = reversing();
    const SolverInputs mirrored = with([&](SolverInputs& w) { w = in; w.b2 = -in.b2; w.l1 = -in.l1; });
    const auto r = wing::analyse_reversal(in), m = wing::analyse_reversal(mirrored);
    ASSERT_TRUE(r.converged && m.converged);
    EXPECT_LT(rel(m.converged->V_R, r.converged->V_R), 1e-12);
    const auto a = wing::AileronModel(in).converged_effectiveness(0.5 * r.converged->V_R);
    const auto b = wing::AileronModel(mirrored).converged_effectiveness(0.5 * r.converged->V_R);
    EXPECT_LT(rel(b.value.roll_rate, a.value.roll_rate), 1e-12);
}

// The reversal speed scales as √(G·k·t) exactly (q_R ∝ G·k·t) and as 1/√rho.
TEST(Aileron, ReversalScalesWithTheStiffnessAndTheAir) {
    const SolverInputs in = reversing();
    const double V = wing::analyse_reversal(in).converged->V_R;
    const SolverInputs stiffer = with([&](SolverInputs& w) { w = in; w.G *= 2.0; });
    const SolverInputs thinner = with([&](SolverInputs& w) { w = in; w.rho /= 4.0; });
    EXPECT_LT(rel(wing::analyse_reversal(stiffer).converged->V_R, V * std::sqrt(2.0)), 1e-12);
    EXPECT_LT(rel(wing::analyse_reversal(thinner).converged->V_R, 2.0 * V), 1e-12);
}

struct BadAileron {
    const char* name;
    SolverInputs in;
    const char* key;
};
void PrintTo(const BadAileron& c, std::ostream* os) { *os << c.name; }

const BadAileron kBadAilerons[] = {
    {"from_negative", with([](SolverInputs& in) { in.aileron_from = -0.1; }), "aileron_from"},
    {"to_beyond_tip", with([](SolverInputs& in) { in.aileron_to = 1.5; }), "aileron_to"},
    {"reversed", with([](SolverInputs& in) { in.aileron_from = 0.8; in.aileron_to = 0.4; }), "aileron_from"},
    {"cl_beta_nan", with([](SolverInputs& in) { in.cl_beta = NAN; }), "cl_beta"},
    {"cm_beta_inf", with([](SolverInputs& in) { in.cm_beta = INFINITY; }), "cm_beta"},
};

class BadAileronInput : public testing::TestWithParam<BadAileron> {};

TEST_P(BadAileronInput, IsRefusedNamingTheKey) {
    const BadAileron& c = GetParam();
    for (const auto& call : std::array<std::function<void()>, 3>{
             [&] { wing::analyse_reversal(c.in); },
             [&] { wing::converged_aileron_effectiveness(c.in); },
             [&] { wing::aileron_effectiveness(c.in, 2); },
         }) {
        try {
            call();
            ADD_FAILURE() << "accepted";
        } catch (const wing::SolverError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.key, 0), 0u) << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadAileronInput, testing::ValuesIn(kBadAilerons),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Aileron, TermsOutsideTheRangeAreRefused) {
    EXPECT_THROW(wing::analyse_reversal(defaults(), 0), std::invalid_argument);
    EXPECT_THROW(wing::analyse_reversal(defaults(), 17), std::invalid_argument);
    EXPECT_THROW(wing::AileronModel(defaults(), 4).effectiveness(10.0, 5), std::invalid_argument);
    EXPECT_THROW(wing::AileronModel(defaults()).effectiveness(NAN, 5), wing::SolverError);
}

} // namespace

namespace {

// Each sensitivity of V_R is the central difference of the reversal itself, solved again at the same
// number of terms with the input moved by ±1e-5 of its scale: a second-order difference that close is
// good to about 1e-8, and the sensitivities' own steps to about 1e-9.
TEST(ReversalSensitivities, AreTheDifferencesOfTheReversal) {
    for (const SolverInputs& in : {reversing(), with([](SolverInputs& w) { w = reversing(0.0); w.aileron_from = 0.0; })}) {
        const auto r = wing::analyse_reversal(in);
        ASSERT_TRUE(r.converged);
        const wing::ReversalSensitivities s = wing::reversal_sensitivities(in, *r.converged);
        EXPECT_EQ(s.V_R, r.converged->V_R);
        const std::array<double SolverInputs::*, wing::kReversalKeyCount> fields{
            &SolverInputs::ag, &SolverInputs::b2, &SolverInputs::e, &SolverInputs::rho, &SolverInputs::G,
            &SolverInputs::t, &SolverInputs::l0, &SolverInputs::l1, &SolverInputs::k, &SolverInputs::aileron_from,
            &SolverInputs::aileron_to, &SolverInputs::cl_beta, &SolverInputs::cm_beta};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const double p = in.*fields[i];
            const bool fraction = i == 9 || i == 10;
            const double h = 1e-5 * (fraction ? 1.0 : std::max(std::abs(p), i == 7 ? in.l0 / in.b2 : 1e-3));
            const auto V_at = [&](double value) {
                SolverInputs moved = in;
                moved.*fields[i] = value;
                return wing::analyse_reversal(moved, r.converged->terms).series.back()->V_R;
            };
            // One-sided at an end of the span (an aileron from the root), second order all the same.
            const double expected = (fraction && p - 2 * h < 0.0)
                                        ? (-3 * r.converged->V_R + 4 * V_at(p + h) - V_at(p + 2 * h)) / (2 * h)
                                    : (fraction && p + 2 * h > 1.0)
                                        ? (3 * r.converged->V_R - 4 * V_at(p - h) + V_at(p - 2 * h)) / (2 * h)
                                        : (V_at(p + h) - V_at(p - h)) / (2 * h);
            EXPECT_EQ(s.of[i].key, wing::kReversalKeys[i]);
            EXPECT_NEAR(s.of[i].dVR_dp, expected, 1e-6 * std::abs(expected) + 1e-9 * r.converged->V_R / std::max(std::abs(p), 1e-3))
                << s.of[i].key;
            EXPECT_NEAR(s.of[i].elasticity, p * s.of[i].dVR_dp / r.converged->V_R, 1e-12) << s.of[i].key;
        }
    }
}

} // namespace
