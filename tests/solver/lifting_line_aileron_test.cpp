// The aileron with the lifting line: the rigid wing's rolling moment against an independent discrete
// vortex solution and its convergence in the resolution, the long-wing limit of the reversal speed, a
// rolling moment that vanishes at V_R when evaluated by the linear solve, and the report's use of it.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/divergence_report.hpp"
#include "core/report_json.hpp"
#include "core/report_text.hpp"
#include "solver/aileron.hpp"
#include "solver/lifting_line.hpp"
#include "solver/lifting_line_aileron.hpp"

namespace {

using namespace wing;
using namespace wing::lifting_line;
constexpr double kPi = std::numbers::pi;

SolverInputs form_wing() { return SolverInputs{4.774, -0.04, 5.0, 0.25, 300.0, 1.225, 30e9, 0.001, 4.0, 0.8, 0.06, 0.0257}; }

// A wing whose aileron reverses before divergence: e·cl_beta + cm_beta < 0.
SolverInputs reversing_wing() {
    SolverInputs in = form_wing();
    in.e = 0.1;
    return in;
}

// ---- The rigid wing's rolling moment: an independent discrete lifting line ---------------------------
// Horseshoe vortices on M panels of the full span at cosine-spaced edges (as in lifting_line_test), the
// right aileron up by one radian of flap and the left one down: the section's angle on a panel is the
// aileron's share of the panel times cl_beta/a, so a panel the aileron's end cuts carries that share. The
// rolling moment ∫ L'·y dy per unit q·β converges like 1/M²; Richardson's step on M and 2·M removes it.
double discrete_rolling_moment(const SolverInputs& in, int M) {
    const double b2 = in.b2, a = in.ag;
    auto chord = [&](double y) { return in.l0 - in.l1 * std::abs(y); };
    auto share = [&](double y0, double y1) { // the signed share of [y0, y1] the aileron covers
        const double sign = y0 + y1 >= 0.0 ? 1.0 : -1.0;
        const double lo = std::max(std::abs(y0) < std::abs(y1) ? std::abs(y0) : std::abs(y1), in.aileron_from * b2);
        const double hi = std::min(std::max(std::abs(y0), std::abs(y1)), in.aileron_to * b2);
        return sign * std::max(0.0, hi - lo) / std::abs(y1 - y0);
    };
    std::vector<double> edge(static_cast<std::size_t>(M + 1));
    std::vector<double> centre(static_cast<std::size_t>(M));
    for (int i = 0; i <= M; ++i) edge[std::size_t(i)] = -b2 * std::cos(kPi * i / M);
    for (int i = 0; i < M; ++i) centre[std::size_t(i)] = -b2 * std::cos(kPi * (i + 0.5) / M);
    Eigen::MatrixXd K = Eigen::MatrixXd::Zero(M, M);
    Eigen::VectorXd angle(M);
    for (int i = 0; i < M; ++i) {
        const double y = centre[std::size_t(i)];
        K(i, i) += 2.0 / (a * chord(y));
        for (int e = 0; e <= M; ++e) {
            const double influence = 1.0 / (4.0 * kPi * (y - edge[std::size_t(e)]));
            if (e < M) K(i, e) += influence;
            if (e > 0) K(i, e - 1) -= influence;
        }
        angle(i) = in.cl_beta / a * share(edge[std::size_t(i)], edge[std::size_t(i + 1)]);
    }
    const Eigen::VectorXd gamma = K.partialPivLu().solve(angle); // Γ/V
    double moment = 0.0; // ½ of ∫ 2·Γ/V·y dy over the full span: the right half-wing's, as the solver's
    for (int i = 0; i < M; ++i) {
        const double y0 = edge[std::size_t(i)], y1 = edge[std::size_t(i + 1)];
        moment += gamma(i) * (y1 * y1 - y0 * y0) / 2.0;
    }
    return moment;
}

struct Aileron {
    double from, to;
};
class RigidRollingMoment : public ::testing::TestWithParam<Aileron> {};

TEST_P(RigidRollingMoment, ConvergesInTheResolutionToTheDiscreteVortices) {
    SolverInputs in = reversing_wing();
    in.aileron_from = GetParam().from;
    in.aileron_to = GetParam().to;
    const AileronAnalysis a = analyse_aileron(in, std::nullopt);
    // The ladder to its end: the steps fall like N⁻² (each about a quarter of the one before) once N
    // resolves the aileron's span.
    std::vector<double> R;
    for (int N = kFirstPoints; N <= kMaxPoints; N *= 2) {
        const auto aero = ritz_aero(in, Symmetry::antisymmetric, N);
        R.push_back(in.b2 * in.b2 * in.cl_beta * aero->moment_arm(kMaxRitzTerms));
    }
    EXPECT_EQ(a.rigid_rolling_moment.front(), R.front());
    for (std::size_t k = 4; k < R.size(); ++k) {
        const double ratio = (R[k - 1] - R[k - 2]) / (R[k] - R[k - 1]);
        EXPECT_GT(ratio, 2.5) << "N " << kFirstPoints * (1 << k);
        EXPECT_LT(ratio, 6.0) << "N " << kFirstPoints * (1 << k);
    }
    const double extrapolated = R.back() + (R.back() - R[R.size() - 2]) / 3.0;
    const double fine = discrete_rolling_moment(in, 2400), coarse = discrete_rolling_moment(in, 1200);
    const double reference = fine + (fine - coarse) / 3.0;
    EXPECT_NEAR(extrapolated, reference, 2e-4 * std::abs(reference));
    // The trailing vortices take lift away: below strip theory's b2³·cl_beta·∫ l·η dη over the aileron.
    const double strip = in.b2 * in.b2 * in.cl_beta *
                         ((in.l0 / 2.0) * (in.aileron_to * in.aileron_to - in.aileron_from * in.aileron_from) -
                          (in.l1 * in.b2 / 3.0) * (std::pow(in.aileron_to, 3) - std::pow(in.aileron_from, 3)));
    EXPECT_LT(extrapolated, strip);
    EXPECT_GT(extrapolated, 0.5 * strip);
}

INSTANTIATE_TEST_SUITE_P(Spans, RigidRollingMoment,
                         ::testing::Values(Aileron{0.6, 1.0}, Aileron{0.3, 0.8}, Aileron{0.0, 1.0}, Aileron{0.45, 0.55}));

// ---- The reversal ---------------------------------------------------------------------------------------

TEST(LiftingLineAileron, ReversalSettlesAndTheRollingMomentVanishesThere) {
    const SolverInputs in = reversing_wing();
    const Divergence d = analyse(in);
    const AileronAnalysis a = analyse_aileron(in, d.converged.value().V_D);
    ASSERT_TRUE(a.reversal.converged) << (a.reversal.none ? a.reversal.none->reason : "");
    const ReversalValue& R = *a.reversal.converged;
    EXPECT_LT(R.V_R, d.converged->V_D);
    EXPECT_EQ(R.q_R, 0.5 * in.rho * R.V_R * R.V_R);
    // The linear solve at V_R (not the eigenproblem that found it): the rolling moment is gone, and it
    // changes sign there.
    SolverInputs at = in;
    at.V = R.V_R;
    const auto zero = lifting_line::converged_aileron_effectiveness(at, a.converged_points);
    EXPECT_NEAR(zero.value.rolling_moment, 0.0, 1e-5); // V_R settles to about 1e-6 (kAileronTolerance)
    EXPECT_TRUE(zero.settled);
    at.V = 0.98 * R.V_R;
    EXPECT_GT(lifting_line::converged_aileron_effectiveness(at, a.converged_points).value.rolling_moment, 0.0);
    at.V = 1.02 * R.V_R;
    EXPECT_LT(lifting_line::converged_aileron_effectiveness(at, a.converged_points).value.rolling_moment, 0.0);
    // At a crawl every effectiveness is the rigid wing's.
    at.V = 1.0;
    const auto slow = lifting_line::converged_aileron_effectiveness(at, a.converged_points).value;
    for (const double e : {slow.rolling_moment, slow.lift, slow.roll_rate}) EXPECT_NEAR(e, 1.0, 1e-4);
    // The lifting line unloads the aileron and the twist alike; the reversal moves, but stays near strip theory's.
    const double strip = analyse_reversal(in).converged.value().V_R;
    EXPECT_NEAR(R.V_R / strip, 1.0, 0.2);
}

TEST(LiftingLineAileron, LongWingTendsToStripTheorysReversal) {
    // A rectangular wing of growing aspect ratio (the span grows, the chord and the aileron's share stay):
    // the lifting line's V_R approaches strip theory's.
    std::vector<double> gap;
    for (const double AR : {10.0, 40.0, 160.0}) {
        SolverInputs in = reversing_wing();
        in.l1 = 0.0;
        in.l0 = 1.0;
        in.b2 = AR / 2.0;
        in.G *= AR * AR / 100.0; // keep V_R of the same order as the span grows (q_R ∝ G/b2²)
        const AileronAnalysis a = analyse_aileron(in, std::nullopt);
        ASSERT_TRUE(a.reversal.converged) << AR;
        gap.push_back(std::abs(a.reversal.converged->V_R / analyse_reversal(in).converged.value().V_R - 1.0));
    }
    EXPECT_LT(gap[1], gap[0]);
    EXPECT_LT(gap[2], gap[1]);
    EXPECT_LT(gap[2], 0.02) << gap[0] << " " << gap[1] << " " << gap[2];
}

// ---- The report ---------------------------------------------------------------------------------------

WingParams lifting_line_params(double e) {
    WingParams p = initial_params();
    p[Param::aero] = double(static_cast<unsigned char>(Aero::lifting_line));
    p[Param::e] = e;
    return p;
}

TEST(LiftingLineAileronReport, ReversalIsTheLiftingLinesWithStripTheorysBeside) {
    const DivergenceReport r = divergence_report(lifting_line_params(0.1));
    WingParams strip_params = lifting_line_params(0.1);
    strip_params[Param::aero] = 0.0;
    const DivergenceReport strip = divergence_report(strip_params);
    ASSERT_TRUE(r.lifting_line && r.lifting_line->aileron);
    ASSERT_TRUE(r.reversal.analysis.converged);
    EXPECT_EQ(r.reversal.analysis.converged->V_R, r.lifting_line->aileron->reversal.converged->V_R);
    EXPECT_NE(r.reversal.analysis.converged->V_R, strip.reversal.analysis.converged.value().V_R);
    EXPECT_EQ(r.lifting_line->strip_V_R, strip.reversal.analysis.converged->V_R);
    EXPECT_FALSE(r.reversal.sensitivities); // strip theory's derivatives do not describe this wing
    // The effectiveness at the report's speeds: the lifting line's, at its converged resolution.
    ASSERT_FALSE(r.reversal.effectiveness.empty());
    const auto& row = r.reversal.effectiveness.back();
    SolverInputs at = r.inputs;
    at.V = row.V;
    EXPECT_EQ(row.value.rolling_moment,
              lifting_line::converged_aileron_effectiveness(at, r.lifting_line->aileron->converged_points).value.rolling_moment);
    const auto j = divergence_report_json(r);
    EXPECT_EQ(j["reversal"]["converged"]["V_R"].get<double>(), r.reversal.analysis.converged->V_R);
    EXPECT_EQ(j["lifting_line"]["strip"]["V_R"].get<double>(), strip.reversal.analysis.converged->V_R);
    EXPECT_EQ(j["lifting_line"]["reversal"]["points"].size(), r.lifting_line->aileron->points.size());
    const std::string text = divergence_report_text(r);
    EXPECT_EQ(text.find("not available"), std::string::npos);
    EXPECT_NE(text.find("converged V_R"), std::string::npos);
}

struct NoReversalCase {
    const char* what;
    void (*change)(WingParams&);
    NoReversalCause cause;
};
class LiftingLineNoReversal : public ::testing::TestWithParam<NoReversalCase> {};

TEST_P(LiftingLineNoReversal, SaysWhy) {
    WingParams p = lifting_line_params(0.25);
    GetParam().change(p);
    const DivergenceReport r = divergence_report(p);
    EXPECT_FALSE(r.reversal.analysis.converged) << GetParam().what;
    ASSERT_TRUE(r.reversal.analysis.none) << GetParam().what;
    EXPECT_EQ(r.reversal.analysis.none->cause, GetParam().cause) << r.reversal.analysis.none->reason;
    EXPECT_EQ(r.reversal.analysis.none->reason.find("not available"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Wings, LiftingLineNoReversal,
    ::testing::Values(
        NoReversalCase{"the form's wing: the flap's moment adds", [](WingParams&) {}, NoReversalCause::moment_adds},
        NoReversalCase{"no aileron", [](WingParams& p) { p[Param::aileron_from] = p[Param::aileron_to]; }, NoReversalCause::no_span},
        NoReversalCase{"no flap lift", [](WingParams& p) { p[Param::cl_beta] = 0.0; }, NoReversalCause::no_lift},
        NoReversalCase{"no air", [](WingParams& p) { p[Param::rho] = 0.0; }, NoReversalCause::no_air}));

} // namespace
