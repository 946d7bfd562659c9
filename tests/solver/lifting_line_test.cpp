// The lifting line against what can be derived: the elliptic wing, the long-wing limit, the scaling of
// a rectangular wing's divergence with its aspect ratio, an independent discrete-vortex solution, and
// the loads' identities.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <variant>

#include "core/batch.hpp"
#include "core/divergence_report.hpp"
#include "core/loads_report.hpp"
#include "core/report_json.hpp"
#include "solver/divergence.hpp"
#include "solver/lifting_line.hpp"
#include "solver/loads.hpp"
#include "solver/wing_inputs.hpp"

namespace {

using namespace wing;
using namespace wing::lifting_line;
constexpr double kPi = std::numbers::pi;

SolverInputs form_wing() { return SolverInputs{4.774, -0.04, 5.0, 0.25, 300.0, 1.225, 30e9, 0.001, 4.0, 0.8, 0.06, 0.0257}; }

// A rectangular uniform wing of aspect ratio AR = 2·b2/l0.
SolverInputs rectangular(double AR, double l0 = 1.0) {
    SolverInputs in = form_wing();
    in.l0 = l0;
    in.l1 = 0.0;
    in.b2 = AR * l0 / 2.0;
    return in;
}

double strip_V_D(const SolverInputs& in) {
    return std::get<SeriesDivergence>(converged_divergence(in)).converged.value().V_D;
}

// ---- The elliptic wing ---------------------------------------------------------------------------------
// l = l_root·√(1 − η²) with a uniform lift slope has a constant induced angle α·(a/(π·AR))/(1 + a/(π·AR)),
// and its lift slope is a/(1 + a/(π·AR)) exactly, from the first harmonic on.
struct Elliptic {
    double AR, a;
};
class EllipticWing : public ::testing::TestWithParam<Elliptic> {};

TEST_P(EllipticWing, ConstantInducedAngleAndExactLiftSlope) {
    const auto [AR, a] = GetParam();
    const double b2 = 4.0, root = 8.0 * b2 / (kPi * AR); // area π·b2·root/2 = (2·b2)²/AR
    const Planform planform{b2, [=](double eta) { return root * std::sqrt(std::max(0.0, 1.0 - eta * eta)); },
                            [=](double) { return a; }};
    const double slope = a / (1.0 + a / (kPi * AR));
    for (const int N : {1, 4, 17}) {
        const SpanOperator op(planform, Symmetry::symmetric, N);
        const Eigen::VectorXd A = op.coefficients(Eigen::MatrixXd::Ones(N, 1)).col(0); // α = 1 rad
        for (const double eta : {0.0, 0.3, 0.77, 0.999}) {
            EXPECT_NEAR(op.induced_angle(A, eta), 1.0 - slope / a, 1e-13) << "N " << N << " η " << eta;
            const double chord = root * std::sqrt(1.0 - eta * eta);
            EXPECT_NEAR(op.lift(A, eta) / chord, slope, 1e-12 * slope) << "N " << N << " η " << eta;
        }
        EXPECT_EQ(op.lift(A, 1.0), 0.0) << "the lift falls to zero at the tip";
    }
}

INSTANTIATE_TEST_SUITE_P(Planforms, EllipticWing,
                         ::testing::Values(Elliptic{3.0, 2 * kPi}, Elliptic{8.0, 4.774}, Elliptic{30.0, 5.5}));

// ---- An independent solution: a discrete lifting line of horseshoe vortices ------------------------------
// The full span is cut into M panels at cosine-spaced edges; each carries a constant circulation, whose
// jumps at the edges shed the trailing vortices. The induced angle at a panel's centre is the sum of
// their 1/(4π·V·(y − y_e)); the section law is solved at the centres. Its lift converges like 1/M²
// (cosine spacing), and Richardson's step on M and 2·M takes that term away.
double discrete_lift_slope(double AR, double taper, int M) {
    const double b2 = 1.0, root = 2.0 * 2.0 * b2 / (AR * (1.0 + 1.0 / (1.0 + taper))); // area (root + tip)·b2 = 4·b2²/AR
    const double tip = root / (1.0 + taper);
    const double a = 4.774;
    auto chord = [&](double y) { return root - (root - tip) * std::abs(y) / b2; };
    std::vector<double> edge(std::size_t(M + 1));
    std::vector<double> centre(std::size_t(M), 0.0);
    for (int i = 0; i <= M; ++i) edge[std::size_t(i)] = -b2 * std::cos(kPi * i / M);
    for (int i = 0; i < M; ++i) centre[std::size_t(i)] = -b2 * std::cos(kPi * (i + 0.5) / M);
    // Γ_i/V for α = 1: Γ_i/V·2/(a·l) + Σ_e ΔΓ_e/(4π·V·(y_i − y_e)) = 1, ΔΓ_e = Γ_e − Γ_{e−1}.
    Eigen::MatrixXd K = Eigen::MatrixXd::Zero(M, M);
    for (int i = 0; i < M; ++i) {
        const double y = centre[std::size_t(i)];
        K(i, i) += 2.0 / (a * chord(y));
        for (int e = 0; e <= M; ++e) {
            const double influence = 1.0 / (4.0 * kPi * (y - edge[std::size_t(e)]));
            if (e < M) K(i, e) += influence;     // the panel e starts here: +Γ_e
            if (e > 0) K(i, e - 1) -= influence; // the panel e − 1 ends here: −Γ_{e−1}
        }
    }
    const Eigen::VectorXd gamma = K.partialPivLu().solve(Eigen::VectorXd::Ones(M));
    double lift = 0.0; // ∫ 2Γ/V dy over the full span, over its area: C_L per radian
    for (int i = 0; i < M; ++i) lift += 2.0 * gamma(i) * (edge[std::size_t(i + 1)] - edge[std::size_t(i)]);
    return lift / ((root + tip) * b2);
}

struct Taper {
    double AR, taper; // taper = root/tip − 1
};
class DiscreteVortices : public ::testing::TestWithParam<Taper> {};

TEST_P(DiscreteVortices, RigidLiftSlopeAgrees) {
    const auto [AR, taper] = GetParam();
    const double fine = discrete_lift_slope(AR, taper, 1600), coarse = discrete_lift_slope(AR, taper, 800);
    const double reference = fine + (fine - coarse) / 3.0;
    // The same planform through the form's keys: l = l0 − l1·y with b2 = 1.
    SolverInputs in = form_wing();
    in.b2 = 1.0;
    const double root = 4.0 / (AR * (1.0 + 1.0 / (1.0 + taper)));
    in.l0 = root;
    in.l1 = root - root / (1.0 + taper);
    const Divergence d = analyse(in);
    ASSERT_TRUE(d.converged);
    const double slope = in.ag * d.lift_slope_ratio.back();
    EXPECT_NEAR(slope, reference, 2e-4 * reference) << "AR " << AR;
}

INSTANTIATE_TEST_SUITE_P(Planforms, DiscreteVortices,
                         ::testing::Values(Taper{3.0, 0.0}, Taper{7.0, 0.0}, Taper{7.0, 1.5}, Taper{12.0, 0.6}));

// ---- Convergence in the resolution ---------------------------------------------------------------------

TEST(LiftingLine, RigidLiftConvergesAsTheResolutionGrows) {
    for (const double l1 : {0.06, 0.0}) {
        SolverInputs in = form_wing();
        in.l1 = l1;
        double previous_step = INFINITY, previous = NAN;
        for (int N = kFirstPoints; N <= kMaxPoints; N *= 2) {
            const double ratio = ritz_aero(in, Symmetry::symmetric, N)->lift(kMaxRitzTerms);
            if (!std::isnan(previous)) {
                const double step = std::abs(ratio - previous);
                EXPECT_LT(step, 0.5 * previous_step) << "N " << N << " l1 " << l1;
                previous_step = step;
            }
            previous = ratio;
        }
        EXPECT_LT(previous_step, 1e-5 * previous);
    }
}

TEST(LiftingLine, DivergenceSettlesInBothResolutions) {
    const Divergence d = analyse(form_wing());
    ASSERT_TRUE(d.converged);
    EXPECT_LE(d.converged_points, kMaxPoints);
    EXPECT_EQ(d.V_D.size(), d.points.size());
    EXPECT_EQ(d.V_D.back().size(), std::size_t(kMaxRitzTerms));
    // The structural series of the last resolution has settled at the reported count of terms.
    const std::vector<double>& row = d.V_D.back();
    EXPECT_NEAR(row[std::size_t(d.converged->terms - 1)], row.back(), kStructuralTolerance * row.back());
    // The extrapolation moved the value by less than the last resolution's own step.
    const double last = row.back(), before = d.V_D[d.V_D.size() - 2].back();
    EXPECT_LT(std::abs(d.converged->V_D - last), std::abs(last - before));
    // The lifting line raises the divergence speed of an ordinary wing.
    EXPECT_GT(d.converged->V_D, strip_V_D(form_wing()) * 1.05);
}

// ---- Aspect ratio ----------------------------------------------------------------------------------------
// For a rectangular uniform wing, V_D with the lifting line over V_D in strip theory depends on the
// aspect ratio alone: every other input scales both alike.
struct Scaled {
    const char* what;
    void (*change)(SolverInputs&);
};
class RectangularWing : public ::testing::TestWithParam<Scaled> {};

TEST_P(RectangularWing, RatioToStripDependsOnAspectRatioOnly) {
    const SolverInputs base = rectangular(6.0);
    SolverInputs other = base;
    GetParam().change(other);
    const double base_ratio = analyse(base).converged.value().V_D / strip_V_D(base);
    const double other_ratio = analyse(other).converged.value().V_D / strip_V_D(other);
    EXPECT_NEAR(other_ratio, base_ratio, 1e-6) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RectangularWing,
    ::testing::Values(Scaled{"chord and span together", [](SolverInputs& in) { in.l0 *= 2.5; in.b2 *= 2.5; }},
                      Scaled{"stiffness", [](SolverInputs& in) { in.G *= 3.0; in.t *= 0.7; in.k *= 1.3; }},
                      Scaled{"eccentricity", [](SolverInputs& in) { in.e = 0.1; }},
                      Scaled{"density", [](SolverInputs& in) { in.rho = 0.4; }}));

TEST(LiftingLine, LongWingTendsToStripTheory) {
    // The three-dimensional loss falls like log(AR)/AR (the tip's share of a square-tipped span): doubling
    // a long wing's AR takes away close to half of it, and it vanishes as AR grows.
    auto loss = [](double AR) {
        const SolverInputs in = rectangular(AR);
        return analyse(in).converged.value().V_D / strip_V_D(in) - 1.0;
    };
    const double at200 = loss(200.0), at400 = loss(400.0);
    EXPECT_GT(at400, 0.0);
    EXPECT_LT(at200, 0.02);
    EXPECT_GT(at200 / at400, 1.6) << at200 << " " << at400;
    EXPECT_LT(at200 / at400, 2.0) << at200 << " " << at400;
}

// ---- Loads ---------------------------------------------------------------------------------------------

TEST(LiftingLineLoads, TotalsMeetTheEquilibriumIdentities) {
    SolverInputs in = form_wing();
    in.V = 200.0;
    const SpanLoads L = converged_loads(in);
    // The lift falls to zero at the tip; at the root it is below the strip value (the induced angle).
    EXPECT_EQ(L.lift_rigid.back(), 0.0);
    EXPECT_EQ(L.lift_flexible.back(), 0.0);
    const SpanLoads strip = converged_span_loads(in);
    EXPECT_LT(L.lift_rigid.front(), strip.lift_rigid.front());
    // Root torque from the twist's slope and the applied torque from the loads: the same as the series
    // converges (the lifting line's √ at the tip makes that slower than in strip theory).
    EXPECT_NEAR(L.totals.root_torque, L.totals.applied_torque, 2e-4 * std::abs(L.totals.applied_torque));
    const SpanLoads few = converged_loads(in, 4);
    EXPECT_GT(std::abs(few.totals.root_torque - few.totals.applied_torque),
              std::abs(L.totals.root_torque - L.totals.applied_torque));
    // The centre of lift is the bending moment over the lift.
    EXPECT_DOUBLE_EQ(L.totals.centre_of_lift, L.totals.root_bending_moment / L.totals.lift_flexible);
    // Without Cmac the lift is proportional to α: η is the flexible lift over the rigid one.
    SolverInputs no_moment = in;
    no_moment.Cmac = 0.0;
    const SpanLoads M = converged_loads(no_moment);
    EXPECT_NEAR(M.lift_effectiveness, M.totals.lift_flexible / M.totals.lift_rigid, 1e-12);
    // The totals are the integrals of the distributions (Simpson on a fine grid, the tip's √ aside).
    const SpanLoads fine = converged_loads(no_moment, kMaxRitzTerms, 4001);
    double lift = 0.0;
    const double h = fine.y[1] - fine.y[0];
    for (std::size_t k = 0; k + 2 < fine.y.size(); k += 2)
        lift += h / 3.0 * (fine.lift_flexible[k] + 4.0 * fine.lift_flexible[k + 1] + fine.lift_flexible[k + 2]);
    EXPECT_NEAR(lift, fine.totals.lift_flexible, 1e-4 * fine.totals.lift_flexible);
}

TEST(LiftingLineLoads, EffectivenessGrowsWithoutBoundTowardsTheLiftingLineDivergence) {
    SolverInputs in = form_wing();
    const double V_D = analyse(in).converged.value().V_D;
    in.V = 0.0;
    EXPECT_NEAR(converged_effectiveness(in).eta, 1.0, 1e-14);
    double previous = 1.0;
    for (const double f : {0.5, 0.9, 0.99}) {
        in.V = f * V_D;
        const double eta = converged_effectiveness(in).eta;
        EXPECT_GT(eta, previous);
        previous = eta;
    }
    EXPECT_GT(previous, 20.0);
    // Past the strip theory's V_D the lifting-line wing still holds: η is finite and positive.
    in.V = 1.02 * strip_V_D(form_wing());
    EXPECT_GT(converged_effectiveness(in).eta, 1.0);
}

// ---- Refusals --------------------------------------------------------------------------------------------

TEST(LiftingLineInputs, RefusedCombinationsNameTheReason) {
    SolverInputs in = form_wing();
    in.aero = Aero::lifting_line;
    EXPECT_FALSE(inputs::model_refusal(in));
    SolverInputs swept = in;
    swept.sweep_deg = 20.0;
    EXPECT_EQ(inputs::model_refusal(swept).value(), "sweep_deg = 20: the lifting line is for unswept wings (sweep_deg = 0)");
    SolverInputs sprung = in;
    sprung.root_spring = 1e5;
    EXPECT_NE(inputs::model_refusal(sprung).value().find("not available yet"), std::string::npos);
    SolverInputs unknown = in;
    unknown.aero = static_cast<Aero>(7);
    EXPECT_NE(inputs::model_refusal(unknown).value().find("unknown aerodynamics"), std::string::npos);
}

// ---- The report and the batch ----------------------------------------------------------------------------

WingParams lifting_line_params() {
    WingParams p = initial_params();
    p[Param::aero] = double(static_cast<unsigned char>(Aero::lifting_line));
    return p;
}

TEST(LiftingLineReport, HeadlinesAreTheLiftingLinesWithTheStripValueBeside) {
    const DivergenceReport strip = divergence_report(initial_params());
    EXPECT_FALSE(strip.lifting_line);
    EXPECT_FALSE(divergence_report_json(strip).contains("lifting_line"));

    const DivergenceReport r = divergence_report(lifting_line_params());
    ASSERT_TRUE(r.lifting_line && r.analysis.converged);
    EXPECT_EQ(r.analysis.converged->V_D, r.lifting_line->V_D().value());
    EXPECT_EQ(r.lifting_line->strip_V_D.value(), strip.analysis.converged->V_D);
    EXPECT_EQ(r.margin_V_D, r.analysis.converged->V_D);
    // η with the lifting line at the plot grid's speeds, each lifting-line flexible over rigid.
    ASSERT_TRUE(r.lift_effectiveness);
    SolverInputs at = lifting_line_params().solver_inputs(r.lift_effectiveness->back().V);
    EXPECT_EQ(r.lift_effectiveness->back().converged.value(), lifting_line::converged_effectiveness(at, kMaxRitzTerms, r.lifting_line->analysis.converged_points).eta);
    const auto j = divergence_report_json(r);
    EXPECT_EQ(j["converged"]["V_D"].get<double>(), r.analysis.converged->V_D);
    EXPECT_EQ(j["lifting_line"]["strip"]["V_D"].get<double>(), strip.analysis.converged->V_D);
    EXPECT_EQ(j["lifting_line"]["strip"]["V_R"].is_null(), !strip.reversal.analysis.converged); // none here: κ > 0
    WingParams reversing = lifting_line_params(), reversing_strip = initial_params();
    reversing[Param::e] = reversing_strip[Param::e] = 0.12; // e·cl_beta + cm_beta < 0: the aileron reverses
    EXPECT_EQ(divergence_report(reversing).lifting_line->strip_V_R.value(),
              divergence_report(reversing_strip).reversal.analysis.converged.value().V_R);
    EXPECT_EQ(j["lifting_line"]["table"].size(), r.lifting_line->analysis.points.size());
    // The rigid wing's lift along the span: the lifting line's below the strip's, zero at the tip.
    const LiftingLineReport& l = *r.lifting_line;
    ASSERT_EQ(l.y.size(), l.strip_lift.size());
    EXPECT_EQ(l.lifting_lift.back(), 0.0);
    EXPECT_GT(l.strip_lift.back(), 0.0);
    for (std::size_t k = 0; k < l.y.size(); ++k) EXPECT_LT(l.lifting_lift[k], l.strip_lift[k]) << k;
}

TEST(LiftingLineReport, LoadsAreTheLiftingLinesAndStopAtItsDivergence) {
    const SpanLoads L = model_loads(lifting_line_params(), 200.0);
    EXPECT_EQ(L.lift_rigid.back(), 0.0);
    // Above the strip theory's V_D and below the lifting line's, the wing still carries its load.
    EXPECT_NO_THROW(model_loads(lifting_line_params(), 330.0));
    EXPECT_THROW(model_loads(lifting_line_params(), 360.0), BeyondDivergence);
}

TEST(LiftingLineBatch, OnePlanformOfVariedStiffnessGivesEachWingsOwnSpeed) {
    const SolverInputs base = lifting_line_params().solver_inputs(0.0);
    constexpr std::size_t kWings = 40;
    std::vector<double> V(kWings);
    std::vector<SpeedStatus> status(kWings);
    std::vector<std::uint8_t> terms(kWings);
    const WingAt wing_at = [&](std::size_t i) {
        SolverInputs w = base;
        w.G = base.G * (0.5 + 0.05 * double(i));
        if (i == 7) w.e = -0.1; // no divergence: the restoring moment's reason
        return w;
    };
    divergence_speeds(kWings, wing_at, kConvergedSeries, V.data(), status.data(), terms.data());
    for (const std::size_t i : {std::size_t(0), std::size_t(13), kWings - 1}) {
        const Divergence d = analyse(wing_at(i));
        EXPECT_EQ(status[i], SpeedStatus::diverges);
        EXPECT_NEAR(V[i], d.converged.value().V_D, 1e-12 * V[i]) << i;
        EXPECT_EQ(terms[i], d.converged->terms);
    }
    EXPECT_EQ(status[7], SpeedStatus::restoring_moment);
    EXPECT_TRUE(std::isnan(V[7]));
}

} // namespace
