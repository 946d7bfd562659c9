// The aileron of a wing by sections or on an elastic root against a closed form, the form's aileron
// series and an independent shooting solution of the equation.

#include "solver/sections.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "solver/aileron.hpp"

namespace wing::sections {
namespace {

SolverInputs form_wing() { return SolverInputs{4.774, -0.04, 5.0, 0.25, 0.0, 1.225, 30e9, 0.001, 4.0, 0.8, 0.06, 0.0257}; }

// A nose-down flap moment strong enough for the aileron to reverse before the wing diverges (κ < 0).
SolverInputs reversing_wing() {
    SolverInputs in = form_wing();
    in.e = 0.1; // e·cl_beta + cm_beta = 0.3455 − 0.64 < 0
    return in;
}

double bisect(const std::function<double(double)>& f, double lo, double hi) {
    const bool negative_lo = f(lo) < 0;
    for (int i = 0; i < 200 && hi - lo > 1e-15 * hi; ++i) {
        const double mid = 0.5 * (lo + hi);
        ((f(mid) < 0) == negative_lo ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// ---- A uniform wing with the aileron over the whole span and an elastic root: closed form ---------
//
// GJ·θ'' + q·ag·e·l²·θ = −q·l²·κ (κ = e·cl_beta + cm_beta), θ'(b) = 0, GJ·θ'(0) = k·θ(0). With
// λ² = q·ag·e·l²/GJ: θ = A·(cos λy + tan λb·sin λy) − κ/(ag·e), A = k·κ/(ag·e·(k − GJ·λ·tan λb)) (A = κ/(ag·e)
// when clamped). The rolling moment ∫ l·(ag·θ + cl_beta)·y dy vanishes where
// ag·∫θ·y dy + cl_beta·b²/2 = 0.
double uniform_rolling_moment(const SolverInputs& in, double GJ, double k, double q) {
    const double b = in.b2, l = in.l0, ae = in.ag * in.e, kappa = in.e * in.cl_beta + in.cm_beta;
    const double lambda = std::sqrt(q * in.ag * in.e * l * l / GJ), tb = std::tan(lambda * b);
    const double A = std::isinf(k) ? kappa / ae : k * kappa / (ae * (k - GJ * lambda * tb));
    const double Ic = b * std::sin(lambda * b) / lambda + (std::cos(lambda * b) - 1.0) / (lambda * lambda);
    const double Is = -b * std::cos(lambda * b) / lambda + std::sin(lambda * b) / (lambda * lambda);
    const double theta_y = A * (Ic + tb * Is) - kappa * b * b / (2.0 * ae);
    return (in.ag * theta_y + in.cl_beta * b * b / 2.0) / (in.cl_beta * b * b / 2.0);
}

struct SpringCase {
    const char* name;
    double ratio; // k_r·b2/GJ; inf: clamped
};
class UniformAileron : public testing::TestWithParam<SpringCase> {};

TEST_P(UniformAileron, ReversalMeetsTheClosedForm) {
    SolverInputs in = reversing_wing();
    in.l1 = 0.0;
    in.aileron_from = 0.0;
    const double GJ = in.G * in.k * in.t * std::pow(in.l0, 3);
    in.root_spring = std::isinf(GetParam().ratio) ? INFINITY : GetParam().ratio * GJ / in.b2;
    const SpanWing wing = taper_wing(in);
    const ReversalAnalysis a = reversal(wing, aileron_of(in, in.b2));
    ASSERT_TRUE(a.converged) << (a.none ? a.none->reason : "");
    EXPECT_TRUE(a.by_degree);
    const SpanAnalysis d = analyse(wing);
    ASSERT_TRUE(d.converged);
    const double q_D = d.converged->q_D;
    const double q = bisect([&](double x) { return uniform_rolling_moment(in, GJ, in.root_spring, x); }, 1e-6 * q_D,
                            q_D * (1 - 1e-12));
    const double exact = std::sqrt(2.0 * q / in.rho);
    EXPECT_NEAR(a.converged->V_R, exact, 1e-9 * exact);
    // The effectiveness at 80 % of it.
    const double V = 0.8 * exact;
    const ConvergedAileronEffectiveness e = aileron_effectiveness(wing, aileron_of(in, in.b2), V);
    EXPECT_TRUE(e.settled);
    EXPECT_NEAR(e.value.rolling_moment, uniform_rolling_moment(in, GJ, in.root_spring, 0.5 * in.rho * V * V), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Springs, UniformAileron,
                         testing::Values(SpringCase{"clamped", INFINITY}, SpringCase{"stiff", 100.0},
                                         SpringCase{"medium", 3.0}, SpringCase{"soft", 0.3}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The form's tapered wing, clamped: the same answers as the form's aileron series ---------------

TEST(SectionsAileron, ClampedTaperIsTheFormsAileron) {
    for (const SolverInputs& in : {reversing_wing(), form_wing()}) {
        const SpanWing wing = taper_wing(in);
        const SpanAileron aileron = aileron_of(in, in.b2);
        const ReversalAnalysis mine = reversal(wing, aileron);
        const ReversalAnalysis form = analyse_reversal(in);
        ASSERT_EQ(mine.converged.has_value(), form.converged.has_value());
        if (form.converged) {
            EXPECT_NEAR(mine.converged->V_R, form.converged->V_R, 1e-9 * form.converged->V_R);
            ASSERT_TRUE(mine.two_term && form.two_term);
            EXPECT_NEAR(mine.two_term->V_R, form.two_term->V_R, 1e-9 * form.two_term->V_R);
        } else {
            ASSERT_TRUE(mine.none && form.none);
            EXPECT_EQ(mine.none->cause, form.none->cause) << mine.none->reason;
        }
        for (const double V : {50.0, 150.0, 250.0}) {
            SolverInputs at = in;
            at.V = V;
            const AileronEffectiveness f = converged_aileron_effectiveness(at).value;
            const AileronEffectiveness s = aileron_effectiveness(wing, aileron, V).value;
            EXPECT_NEAR(s.rolling_moment, f.rolling_moment, 1e-9) << V;
            EXPECT_NEAR(s.lift, f.lift, 1e-9) << V;
            EXPECT_NEAR(s.roll_rate, f.roll_rate, 1e-9) << V;
        }
    }
}

// ---- A stepped table on a spring, the aileron ending inside a panel: shooting ------------------------

// (θ, T = GJ·θ') from the tip (T = 0) to the root by RK4, per unit β: T' = −q·ag·e·l²·θ − q·l²·κ·χ.
// The solution is θp (θ(b) = 0, forced) + c·θh (θ(b) = 1, free); the root condition fixes c. The rolling
// moment ∫ ag·l·θ·y dy rides along. Returns the rolling moment over its rigid value.
double shooting_rolling_moment(const SpanWing& wing, const SpanAileron& ail, double q, int steps) {
    struct State {
        double theta, T, R;
    };
    auto run = [&](double theta_tip, double forcing) {
        State s{theta_tip, 0.0, 0.0};
        for (auto it = wing.panels.rbegin(); it != wing.panels.rend(); ++it) {
            const Panel& p = *it;
            std::vector<double> cuts{p.yb};
            for (const double y : {ail.to, ail.from})
                if (y < p.yb && y > p.ya) cuts.push_back(y);
            cuts.push_back(p.ya);
            for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
                const double top = cuts[c], bottom = cuts[c + 1];
                const bool on = 0.5 * (top + bottom) > ail.from && 0.5 * (top + bottom) < ail.to;
                const double kappa = on ? forcing : 0.0;
                const auto f = [&](double y, const State& x) {
                    const double l = p.l(y), e = p.e(y), ag = p.ag(y);
                    return State{x.T / p.GJ(y), -q * ag * e * l * l * x.theta - q * l * l * (e * ail.cl_beta + ail.cm_beta) * kappa,
                                 -ag * l * x.theta * y};
                };
                const double h = -(top - bottom) / steps;
                double y = top;
                for (int k = 0; k < steps; ++k) {
                    const State k1 = f(y, s);
                    const State k2 = f(y + h / 2, {s.theta + h / 2 * k1.theta, s.T + h / 2 * k1.T, 0});
                    const State k3 = f(y + h / 2, {s.theta + h / 2 * k2.theta, s.T + h / 2 * k2.T, 0});
                    const State k4 = f(y + h, {s.theta + h * k3.theta, s.T + h * k3.T, 0});
                    s.theta += h / 6 * (k1.theta + 2 * k2.theta + 2 * k3.theta + k4.theta);
                    s.T += h / 6 * (k1.T + 2 * k2.T + 2 * k3.T + k4.T);
                    s.R += h / 6 * (k1.R + 2 * k2.R + 2 * k3.R + k4.R);
                    y += h;
                }
            }
        }
        return s;
    };
    const State forced = run(0.0, 1.0), free = run(1.0, 0.0);
    // Root: θ(0) = 0 when clamped, T(0) = k·θ(0) otherwise.
    const double c = wing.clamped() ? -forced.theta / free.theta
                                    : -(forced.T - wing.root_spring * forced.theta) / (free.T - wing.root_spring * free.theta);
    double F_r = 0.0; // ∫_aileron cl_beta·l·y dy, by the same rule's accuracy (Simpson on each panel piece)
    for (const Panel& p : wing.panels) {
        const double a = std::max(p.ya, ail.from), b = std::min(p.yb, ail.to);
        if (b <= a) continue;
        const auto g = [&](double y) { return ail.cl_beta * p.l(y) * y; };
        F_r += (b - a) / 6 * (g(a) + 4 * g(0.5 * (a + b)) + g(b)); // exact: l·y is quadratic
    }
    return 1.0 + (forced.R + c * free.R) / F_r; // θ is per unit β and already carries q
}

TEST(SectionsAileron, SteppedTableOnASpringMatchesShooting) {
    SolverInputs in = reversing_wing();
    in.root_spring = 4e5;
    in.aileron_from = 0.55; // inside the outer panel: the solver must break the panel there
    const SectionTable table{{0.0, 2.0, 2.0, 5.0}, {0.8, 0.7, 0.6, 0.5}, {8e5, 6e5, 3e5, 1.5e5}, {}, {}, {}};
    const SpanWing wing = table_wing(table, in);
    const SpanAileron ail = aileron_of(in, wing.span());
    const ReversalAnalysis a = reversal(wing, ail);
    ASSERT_TRUE(a.converged) << (a.none ? a.none->reason : "");
    EXPECT_LE(a.converged->terms, 8);
    const double q_R = a.converged->q_R;
    // The shooting rolling moment changes sign at the series' q_R.
    EXPECT_GT(shooting_rolling_moment(wing, ail, q_R * (1 - 1e-8), 2000), 0.0);
    EXPECT_LT(shooting_rolling_moment(wing, ail, q_R * (1 + 1e-8), 2000), 0.0);
    // And the effectiveness agrees at a speed below it.
    const double V = 0.7 * a.converged->V_R;
    const ConvergedAileronEffectiveness e = aileron_effectiveness(wing, ail, V);
    EXPECT_TRUE(e.settled);
    EXPECT_NEAR(e.value.rolling_moment, shooting_rolling_moment(wing, ail, 0.5 * in.rho * V * V, 2000), 1e-9);
}

// ---- Why there is none --------------------------------------------------------------------------------

struct NoneCase {
    const char* name;
    std::function<void(SolverInputs&)> change;
    NoReversalCause cause;
};
class SectionsNoReversal : public testing::TestWithParam<NoneCase> {};

TEST_P(SectionsNoReversal, SaysWhy) {
    SolverInputs in = reversing_wing();
    in.root_spring = 1e5;
    GetParam().change(in);
    const ReversalAnalysis a = reversal(taper_wing(in), aileron_of(in, in.b2));
    EXPECT_FALSE(a.converged);
    ASSERT_TRUE(a.none);
    EXPECT_EQ(a.none->cause, GetParam().cause) << a.none->reason;
    EXPECT_FALSE(a.none->reason.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Causes, SectionsNoReversal,
    testing::Values(NoneCase{"no_span", [](SolverInputs& in) { in.aileron_from = in.aileron_to = 0.8; }, NoReversalCause::no_span},
                    NoneCase{"no_lift", [](SolverInputs& in) { in.cl_beta = 0.0; }, NoReversalCause::no_lift},
                    NoneCase{"no_air", [](SolverInputs& in) { in.rho = 0.0; }, NoReversalCause::no_air},
                    NoneCase{"moment_adds", [](SolverInputs& in) { in.cm_beta = 0.0; }, NoReversalCause::moment_adds},
                    // No divergence (ag·e < 0), and at high speed the twist −κ/(ag·e) leaves the lift
                    // −cm_beta/e > 0 per unit β: the rolling moment tends to a positive limit.
                    NoneCase{"never_reaches", [](SolverInputs& in) { in.e = -0.05, in.cm_beta = 0.1; },
                             NoReversalCause::never_reaches}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace wing::sections
