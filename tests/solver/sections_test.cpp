// The wing by sections against closed forms and an independent shooting solution of the equation.

#include "solver/sections.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "solver/divergence.hpp"
#include "solver/loads.hpp"

namespace wing::sections {
namespace {

// π sets the end of the tangent condition's bracket, just below π/2, and turns the twist from
// degrees back to radians.
constexpr double kPi = std::numbers::pi;

SolverInputs form_wing() {
    SolverInputs in{4.774, -0.04, 5.0, 0.25, 0.0, 1.225, 30e9, 0.001, 4.0, 0.8, 0.06, 0.0257};
    return in;
}

SolverInputs uniform_wing() {
    SolverInputs in = form_wing();
    // The table test below samples the chord as l = l0 − l1·y, so l1 = 0 leaves a constant chord
    // and, with GJ = G·k·t·l0³, a constant stiffness: the case every closed form here assumes.
    in.l1 = 0.0;
    return in;
}

// The smallest root of f on (lo, hi) where f changes sign once, by bisection to the last bit.
double bisect(const std::function<double(double)>& f, double lo, double hi) {
    // The lower end's sign is kept and refreshed whenever lo moves, so each comparison is against
    // the current bracket.
    double flo = f(lo);
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        // Once lo and hi are neighbouring doubles the midpoint equals one of them, so the loop
        // ends there; 200 only bounds the passes.
        if (mid <= lo || mid >= hi) break;
        const double fm = f(mid);
        // If f(mid) has the sign of f(lo), no sign change lies in [lo, mid] and the root stays in
        // [mid, hi]; otherwise it is in [lo, mid]. A zero f(mid) counts as positive.
        if ((fm < 0) == (flo < 0)) {
            lo = mid;
            flo = fm;
        } else {
            hi = mid;
        }
    }
    return 0.5 * (lo + hi);
}

// Independent solution: (GJ·θ')' + q·ag·e·l²·θ = 0 integrated from the tip (θ = 1, GJ·θ' = 0) to the
// root by classical Runge-Kutta in the state (θ, T = GJ·θ'), panel by panel, so that θ and T carry
// over a step; the root's residual is θ(0) when clamped, T(0) − k_r·θ(0) otherwise. Fourth order, so
// two step sizes extrapolated (Richardson) leave an error far below the tolerances tested.
double root_residual(const SpanWing& wing, double q, int steps_per_panel) {
    // The equation is linear and homogeneous, so any nonzero tip twist serves: θ = 1 fixes the
    // scale, and T = 0 is the free tip, which carries no torque.
    double theta = 1.0, T = 0.0;
    // Panels are walked in reverse, from tip to root, and θ and T pass unchanged across each
    // boundary: twist and torque stay continuous where l or GJ steps.
    for (auto it = wing.panels.rbegin(); it != wing.panels.rend(); ++it) {
        const Panel& p = *it;
        const double h = -(p.yb - p.ya) / steps_per_panel;
        auto rhs = [&](double y, double th, double t, double& dth, double& dt) {
            const double l = p.l(y);
            dth = t / p.GJ(y);
            dt = -q * p.ag(y) * p.e(y) * l * l * th;
        };
        double y = p.yb;
        for (int s = 0; s < steps_per_panel; ++s) {
            double k1a, k1b, k2a, k2b, k3a, k3b, k4a, k4b;
            rhs(y, theta, T, k1a, k1b);
            rhs(y + h / 2, theta + h / 2 * k1a, T + h / 2 * k1b, k2a, k2b);
            rhs(y + h / 2, theta + h / 2 * k2a, T + h / 2 * k2b, k3a, k3b);
            rhs(y + h, theta + h * k3a, T + h * k3b, k4a, k4b);
            theta += h / 6 * (k1a + 2 * k2a + 2 * k3a + k4a);
            T += h / 6 * (k1b + 2 * k2b + 2 * k3b + k4b);
            // The last step lands exactly on ya, not on the sum of steps, so rounding in h leaves
            // no sliver between panels.
            y = (s == steps_per_panel - 1) ? p.ya : y + h;
        }
    }
    // Zero at a divergence q: θ(0) = 0 for a clamped root, or the torque GJ·θ'(0) equal to the
    // spring's k_r·θ(0).
    return wing.clamped() ? theta : T - wing.root_spring * theta;
}

// The shooting divergence speed: the first sign change of the residual in q, Richardson-extrapolated.
double shooting_V_D(const SpanWing& wing, double q_guess, int steps) {
    auto q_at = [&](int n) {
        // Scan up from 0 for the first change of sign, then bisect.
        const double r0 = root_residual(wing, 1e-9 * q_guess, n);
        double lo = 1e-9 * q_guess, hi = lo;
        // Steps of 0.05·q_guess up to about 10·q_guess, with lo one step behind hi, so the first
        // sign change is bracketed for the bisection.
        for (double f = 0.05; f < 10.0; f += 0.05) {
            hi = f * q_guess;
            if ((root_residual(wing, hi, n) < 0) != (r0 < 0)) break;
            lo = hi;
        }
        return bisect([&](double q) { return root_residual(wing, q, n); }, lo, hi);
    };
    // RK4 error falls as h⁴, so halving h cuts it by 16 and q ≈ fine + (fine − coarse)/15 removes
    // the leading term; e.g. coarse 1000.16 and fine 1000.01 give 1000.00.
    const double coarse = q_at(steps), fine = q_at(2 * steps);
    const double q = fine + (fine - coarse) / 15.0;
    return std::sqrt(2.0 * q / wing.rho);
}

double converged_V_D(const SpanWing& wing) {
    // EXPECT, not ASSERT, so a failure is recorded and NaN returned; the caller's EXPECT_NEAR
    // against NaN then fails as well, and no empty result is dereferenced.
    const SpanAnalysis a = analyse(wing);
    EXPECT_FALSE(a.none);
    EXPECT_TRUE(a.converged) << "the series has not settled";
    return a.converged ? a.converged->V_D : NAN;
}

// Rows at y = 0 and y = b2 with the same chord and stiffness give a uniform wing; the three
// trailing columns are empty.
SectionTable two_rows(double b2, double l, double GJ) { return {{0.0, b2}, {l, l}, {GJ, GJ}, {}, {}, {}}; }

// ---- The elastic root of a uniform wing: x·tan x = k_r·b2/GJ, q = x²·GJ/(b2²·ag·e·l²) -------------

struct SpringCase {
    double ratio; // k_r·b2/GJ
};
class ElasticRoot : public testing::TestWithParam<SpringCase> {};

TEST_P(ElasticRoot, UniformWingMeetsTheTangentCondition) {
    SolverInputs in = uniform_wing();
    const double GJ = in.G * in.k * in.t * std::pow(in.l0, 3);
    in.root_spring = GetParam().ratio * GJ / in.b2;
    // On (0, π/2), v·tan v rises from 0 to +∞, so any positive ratio has one root there; e.g.
    // ratio 1 gives x ≈ 0.860. Ending 1e-15 short of π/2 keeps tan finite. A large ratio drives x
    // toward π/2, the clamped root.
    const double x = bisect([&](double v) { return v * std::tan(v) - GetParam().ratio; }, 1e-12, kPi / 2 - 1e-15);
    // x = λ·b2 with λ² = q·ag·e·l0²/GJ, solved for q.
    const double q = x * x * GJ / (in.b2 * in.b2 * in.ag * in.e * in.l0 * in.l0);
    const double exact = std::sqrt(2.0 * q / in.rho);
    // Both routes: the form's wing with its spring, and a table of two rows with the same spring.
    EXPECT_NEAR(converged_V_D(taper_wing(in)), exact, 1e-9 * exact);
    EXPECT_NEAR(converged_V_D(table_wing(two_rows(in.b2, in.l0, GJ), in)), exact, 1e-9 * exact);
}

INSTANTIATE_TEST_SUITE_P(SpringStiffness, ElasticRoot,
                         testing::Values(SpringCase{0.01}, SpringCase{0.3}, SpringCase{1.0}, SpringCase{5.0},
                                         SpringCase{100.0}, SpringCase{1e6}));

TEST(ElasticRoot, InfiniteSpringIsTheClampedRootOfTheFormsSeries) {
    const SolverInputs in = form_wing();
    const SeriesDivergence clamped = std::get<SeriesDivergence>(converged_divergence(in));
    EXPECT_NEAR(converged_V_D(taper_wing(in)), clamped.converged->V_D, 1e-10 * clamped.converged->V_D);
}

TEST(ElasticRoot, TaperedWingWithSpringMatchesShooting) {
    SolverInputs in = form_wing();
    in.root_spring = 2e4;
    const SpanWing wing = taper_wing(in);
    const double series = converged_V_D(wing);
    // The series speed sets the scan's scale, q_guess = ½·ρ·V², and 4000 RK4 steps per panel are
    // doubled for the Richardson pass.
    EXPECT_NEAR(series, shooting_V_D(wing, std::pow(series, 2) * in.rho / 2, 4000), 1e-9 * series);
    // A softer root diverges sooner than the clamped one.
    EXPECT_LT(series, std::get<SeriesDivergence>(converged_divergence(in)).converged->V_D);
}

TEST(ElasticRoot, TwoTermValueOfTheClampedTaperIsTheFormsTwoTermRoot) {
    const SolverInputs in = form_wing();
    const SpanAnalysis a = analyse(taper_wing(in));
    const double two = std::get<TwoTermDivergence>(two_term_divergence(in)).V_D;
    ASSERT_TRUE(a.two_term_V_D);
    EXPECT_NEAR(*a.two_term_V_D, two, 1e-12 * two);
}

// ---- Steps: a two-step uniform wing, tan(λ1·y1)·tan(λ2·(b2 − y1)) = GJ1·λ1/(GJ2·λ2) -----------------

struct StepCase {
    double y1, GJ1, GJ2, l1, l2;
};
class TwoSteps : public testing::TestWithParam<StepCase> {};

TEST_P(TwoSteps, DivergenceIsTheRootOfTheProductOfTangents) {
    const StepCase c = GetParam();
    SolverInputs in = form_wing();
    const double b2 = 5.0;
    // Listing y1 twice makes a step: the first row at y1 ends the inner panel with l1 and GJ1, and
    // the second starts the outer one with l2 and GJ2.
    const SectionTable table{{0.0, c.y1, c.y1, b2}, {c.l1, c.l1, c.l2, c.l2}, {c.GJ1, c.GJ1, c.GJ2, c.GJ2}, {}, {}, {}};
    const double C = in.ag * in.e;
    auto lambdas = [&](double q) {
        return std::pair{std::sqrt(q * C * c.l1 * c.l1 / c.GJ1), std::sqrt(q * C * c.l2 * c.l2 / c.GJ2)};
    };
    // cos·cos·(tan·tan − ratio) has no poles: its first zero in q is the divergence.
    auto condition = [&](double q) {
        const auto [a, b] = lambdas(q);
        // tan(a·y1)·tan(b·(b2 − y1)) − ratio is multiplied through by both cosines, so the
        // function stays continuous where a tangent would reach its pole.
        return std::sin(a * c.y1) * std::sin(b * (b2 - c.y1)) -
               c.GJ1 * a / (c.GJ2 * b) * std::cos(a * c.y1) * std::cos(b * (b2 - c.y1));
    };
    // Near q = 1 both sines are small and the cosines near 1, so the condition is negative; q
    // grows by 1 % until the sign turns, leaving the first zero in [lo, hi].
    double lo = 1.0, hi = 1.0;
    while (condition(hi) < 0.0) {
        lo = hi;
        hi *= 1.01;
    }
    const double exact = std::sqrt(2.0 * bisect(condition, lo, hi) / in.rho);
    const double series = converged_V_D(table_wing(table, in));
    EXPECT_NEAR(series, exact, 1e-6 * exact);
    // Both checks must hold: at 1e-10 the panels must meet the step exactly instead of smearing
    // it.
    EXPECT_NEAR(series, exact, 1e-10 * exact) << "tighter than asked: the panels follow the step";
}

INSTANTIATE_TEST_SUITE_P(Steps, TwoSteps,
                         testing::Values(StepCase{2.0, 8e5, 2e5, 0.8, 0.6}, StepCase{1.0, 3e5, 9e5, 0.7, 0.7},
                                         StepCase{4.5, 6e5, 1e5, 0.9, 0.5}, StepCase{0.25, 2e6, 3e5, 1.0, 0.8}));

// ---- Tables against the form's wing ------------------------------------------------------------------

TEST(SectionsTable, UniformTableIsTheFormsUniformWing) {
    const SolverInputs in = uniform_wing();
    const double GJ = in.G * in.k * in.t * std::pow(in.l0, 3);
    const DivergenceAnalysis form = analyse_divergence(in);
    const double series = converged_V_D(table_wing(two_rows(in.b2, in.l0, GJ), in));
    // closed_form_V_D is dereferenced unchecked, because a uniform wing is expected to have one.
    EXPECT_NEAR(series, *form.closed_form_V_D, 1e-12 * series);
    // The form's series stops at the fewest terms within its own tolerance of 1e-10.
    EXPECT_NEAR(series, form.converged->V_D, 1e-10 * series);
}

TEST(SectionsTable, TenThousandRowsSamplingTheTaperAreTheFormsWing) {
    const SolverInputs in = form_wing();
    const int rows = 10000;
    SectionTable t;
    for (int i = 0; i < rows; ++i) {
        // The last row is set to b2 itself, since b2·i/(rows − 1) could round off the end of the
        // span.
        const double y = i == rows - 1 ? in.b2 : in.b2 * i / (rows - 1);
        const double l = in.l0 - in.l1 * y;
        t.y.push_back(y);
        t.l.push_back(l);
        // GJ ∝ l³ from the same G·k·t product, so each row lies on the form's own taper.
        t.GJ.push_back(in.G * in.k * in.t * l * l * l);
    }
    const double form = std::get<SeriesDivergence>(converged_divergence(in)).converged->V_D;
    // Linear interpolation of GJ ∝ l³ between rows 0.5 mm apart is stiffer by about h²/12·GJ''/GJ,
    // some 2e-9 of the stiffness: V_D within 1e-9.
    EXPECT_NEAR(converged_V_D(table_wing(t, in)), form, 1e-9 * form);
}

TEST(SectionsTable, OneSegmentMatchesShooting) {
    SolverInputs in = form_wing();
    // Chord and stiffness fall linearly over one 6 m segment, and the fifth and sixth columns are
    // filled too, so the series must follow quantities that vary inside a panel.
    const SectionTable t{{0.0, 6.0}, {1.1, 0.5}, {9e5, 1.2e5}, {}, {0.3, 0.15}, {5.5, 4.8}};
    const SpanWing wing = table_wing(t, in);
    const double series = converged_V_D(wing);
    EXPECT_NEAR(series, shooting_V_D(wing, series * series * in.rho / 2, 4000), 1e-9 * series);
}

TEST(SectionsTable, StepsAndSpringTogetherMatchShooting) {
    SolverInputs in = form_wing();
    in.root_spring = 5e4;
    // y = 1.2 and y = 3.0 each appear twice, so the three panels step in both GJ and chord, on a
    // spring root.
    const SectionTable t{{0.0, 1.2, 1.2, 3.0, 3.0, 5.0},
                         {0.9, 0.85, 0.85, 0.7, 0.7, 0.5},
                         {7e5, 6e5, 4e5, 2.5e5, 1.5e5, 0.6e5},
                         {},
                         {},
                         {}};
    const SpanWing wing = table_wing(t, in);
    const double series = converged_V_D(wing);
    EXPECT_NEAR(series, shooting_V_D(wing, series * series * in.rho / 2, 4000), 1e-9 * series);
}

// ---- Lift effectiveness, loads and sensitivities -----------------------------------------------------

TEST(SectionsLoads, UniformEffectivenessIsTanOverX) {
    const SolverInputs in = uniform_wing();
    const double GJ = in.G * in.k * in.t * std::pow(in.l0, 3);
    const SpanWing wing = table_wing(two_rows(in.b2, in.l0, GJ), in);
    for (const double V : {50.0, 150.0, 200.0}) {
        const double q = 0.5 * in.rho * V * V;
        // x = λ·b2 for the uniform wing; tan(x)/x tends to 1 as q → 0 and grows without bound as x
        // nears π/2.
        const double x = in.b2 * std::sqrt(q * in.ag * in.e * in.l0 * in.l0 / GJ);
        const ConvergedEffectiveness eta = lift_effectiveness(wing, V);
        EXPECT_TRUE(eta.settled);
        EXPECT_NEAR(eta.eta, std::tan(x) / x, 1e-10) << V;
        EXPECT_NEAR(loads(wing, V).lift_effectiveness, std::tan(x) / x, 1e-10) << V;
    }
}

TEST(SectionsLoads, ClampedTaperEqualsTheFormsConvergedLoads) {
    SolverInputs in = form_wing();
    in.V = 180.0;
    const SpanLoads form = converged_span_loads(in);
    const SpanLoads mine = loads(taper_wing(in), in.V);
    EXPECT_TRUE(mine.settled);
    EXPECT_NEAR(mine.totals.lift_flexible, form.totals.lift_flexible, 1e-9 * std::abs(form.totals.lift_flexible));
    EXPECT_NEAR(mine.totals.root_bending_moment, form.totals.root_bending_moment,
                1e-9 * std::abs(form.totals.root_bending_moment));
    EXPECT_NEAR(mine.totals.applied_torque, form.totals.applied_torque, 1e-9 * std::abs(form.totals.applied_torque));
    EXPECT_NEAR(mine.theta_deg.back(), form.theta_deg.back(), 1e-9 * std::abs(form.theta_deg.back()));
}

TEST(SectionsLoads, SpringCarriesTheAppliedTorque) {
    SolverInputs in = form_wing();
    in.root_spring = 3e4;
    const SpanWing wing = taper_wing(in);
    const SpanLoads l = loads(wing, 150.0);
    // The root equilibrium: the torque applied along the span goes into the spring, k_r·θ(0).
    const double spring_torque = in.root_spring * l.theta_deg.front() / (180.0 / kPi);
    EXPECT_NEAR(l.totals.applied_torque, spring_torque, 1e-7 * std::abs(spring_torque));
    // GJ·θ'(0) meets the natural condition only as the series converges (its slope converges slower
    // than the twist that the loads settle on).
    EXPECT_NEAR(l.totals.root_torque, spring_torque, 1e-5 * std::abs(spring_torque));
}

TEST(SectionsSensitivity, ElasticitiesMatchDifferencesOfTheSeries) {
    SolverInputs in = form_wing();
    in.root_spring = 4e4;
    const SectionTable t{{0.0, 2.0, 2.0, 5.0}, {0.8, 0.7, 0.7, 0.5}, {5e5, 4e5, 2e5, 1e5}, {}, {}, {}};
    const SpanAnalysis a = analyse(table_wing(t, in));
    ASSERT_TRUE(a.sensitivities);
    const double V = a.converged->V_D;
    // Scales every GJ row, every chord row and the spring by separate factors, and returns the
    // converged V_D.
    auto scaled_V = [&](double gj, double l, double k) {
        SectionTable s = t;
        for (double& v : s.GJ) v *= gj;
        for (double& v : s.l) v *= l;
        SolverInputs x = in;
        x.root_spring *= k;
        return converged_V_D(table_wing(s, x));
    };
    const double h = 1e-4;
    // With p scaled by s, dV/ds at s = 1 equals p·dV/dp, so the central difference divided by V is
    // the elasticity d ln V/d ln p.
    auto elasticity = [&](auto f) { return (f(1 + h) - f(1 - h)) / (2 * h) / V; };
    EXPECT_NEAR(a.sensitivities->GJ, elasticity([&](double s) { return scaled_V(s, 1, 1); }), 1e-6);
    EXPECT_NEAR(a.sensitivities->l, elasticity([&](double s) { return scaled_V(1, s, 1); }), 1e-6);
    EXPECT_NEAR(a.sensitivities->root_spring, elasticity([&](double s) { return scaled_V(1, 1, s); }), 1e-6);
    // Scaling GJ and k_r together by s scales the whole structural stiffness, so q_D ∝ s and V_D ∝
    // √s: the two elasticities add to exactly 1/2.
    EXPECT_NEAR(a.sensitivities->GJ + a.sensitivities->root_spring, 0.5, 1e-12);
}

// ---- No divergence and refusals ----------------------------------------------------------------------

TEST(SectionsTable, RestoringMomentEverywhereHasNoDivergence) {
    SolverInputs in = form_wing();
    // With ag positive, a negative e makes ag·e < 0 along the span, so no q destabilises the
    // twist.
    in.e = -0.1;
    const SpanAnalysis a = analyse(table_wing(two_rows(5.0, 0.8, 4e5), in));
    ASSERT_TRUE(a.none);
    EXPECT_EQ(a.none->reason, kNoUnstableMoment);
    in.e = 0.25;
    in.rho = 0.0;
    EXPECT_EQ(analyse(table_wing(two_rows(5.0, 0.8, 4e5), in)).none->cause, NoDivergenceCause::no_air);
}

struct RefusedTable {
    const char* name;
    SectionTable table;
    const char* says;
};
class TableRefusal : public testing::TestWithParam<RefusedTable> {};

TEST_P(TableRefusal, NamesTheFault) {
    // The message only has to contain the expected phrase, and table_wing must throw SolverError
    // for the same table.
    const auto why = table_refusal(GetParam().table);
    ASSERT_TRUE(why);
    EXPECT_NE(why->find(GetParam().says), std::string::npos) << *why;
    EXPECT_THROW(table_wing(GetParam().table, form_wing()), SolverError);
}

// One case per check: fewer than two rows, a first y off the root, y falling at row 3, a y listed
// three times (twice is a step), a zero chord, a negative GJ, a NaN, and zero span.
INSTANTIATE_TEST_SUITE_P(
    Tables, TableRefusal,
    testing::Values(RefusedTable{"OneRow", {{0.0}, {1.0}, {1e5}, {}, {}, {}}, "at least two rows"},
                    RefusedTable{"NotFromRoot", {{0.5, 1.0}, {1, 1}, {1e5, 1e5}, {}, {}, {}}, "y = 0"},
                    RefusedTable{"Falling", {{0.0, 2.0, 1.0}, {1, 1, 1}, {1e5, 1e5, 1e5}, {}, {}, {}}, "row 3: y falls"},
                    RefusedTable{"ThreeTimes", {{0.0, 1.0, 1.0, 1.0, 2.0}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {}, {}, {}},
                                 "three times"},
                    RefusedTable{"ZeroLength", {{0.0, 1.0}, {1, 0}, {1e5, 1e5}, {}, {}, {}}, "row 2: the section length"},
                    RefusedTable{"NegativeGJ", {{0.0, 1.0}, {1, 1}, {1e5, -1}, {}, {}, {}}, "torsional stiffness"},
                    RefusedTable{"NaN", {{0.0, 1.0}, {1, NAN}, {1e5, 1e5}, {}, {}, {}}, "not a finite"},
                    RefusedTable{"NoSpan", {{0.0, 0.0}, {1, 1}, {1e5, 1e5}, {}, {}, {}}, "no span"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace wing::sections
