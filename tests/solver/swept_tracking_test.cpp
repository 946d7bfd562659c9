// The swept wing's roots followed by Newton instead of solved afresh: the sweep curve and the series
// against a full eigen-solve at every point, the critical sweep back from the fold against the
// characteristic equation, and the sensitivities from the left and right vectors against central
// differences of the series.

#include "solver/swept_wing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <variant>

#include "solver/divergence.hpp"
#include "solver/sensitivity.hpp"
#include "tests/solver/default_wing.h"

namespace {

using wing::SolverInputs;
using wing_test::rel;
using wing_test::with;

struct WingCase {
    std::string name;
    SolverInputs in;
};
std::string case_name(const testing::TestParamInfo<WingCase>& info) { return info.param.name; }

SolverInputs wing_of(double sweep_deg, double l1, double EI_GJ, double e = 0.25, double b2 = 5.0) {
    return with([&](SolverInputs& in) {
        in.sweep_deg = sweep_deg;
        in.l1 = l1;
        in.EI_GJ = EI_GJ;
        in.e = e;
        in.b2 = b2;
    });
}

std::optional<double> full_solve(const SolverInputs& in, int terms) {
    const wing::RitzResult r = wing::swept_ritz_divergence(in, terms);
    if (const auto* v = std::get_if<wing::RitzDivergence>(&r)) return v->V_D;
    return std::nullopt;
}

// ---- The sweep curve ---------------------------------------------------------------------------------

// Wings whose curves differ in kind: one branch ending and a higher one taking over (the default
// section), stiff and soft bending (the critical sweep moves), a small offset (bending dominates), a
// long span (more roots within reach), and a curve whose first branch does not end.
const WingCase kCurveWings[] = {
    {"uniform", wing_of(0, 0.0, 2.0)},
    {"tapered", wing_of(0, 0.06, 2.0)},
    {"soft_bending", wing_of(0, 0.06, 0.5)},
    {"stiff_bending", wing_of(0, 0.0, 20.0)},
    {"small_offset", wing_of(0, 0.06, 2.0, 0.05)},
    {"long_span", wing_of(0, 0.03, 5.0, 0.25, 9.0)},
};

class SweepCurve : public testing::TestWithParam<WingCase> {};

// Every point of the followed curve is the lowest root of a full eigen-solve with the curve's terms,
// to 1e-10, and a point is empty exactly where that root lies beyond the curve's reach.
TEST_P(SweepCurve, EveryPointIsTheFullSolvesLowestRoot) {
    const SolverInputs in = GetParam().in;
    const wing::SweepStudy study = wing::sweep_study(in);
    ASSERT_EQ(study.curve.size(), 91u);
    SolverInputs straight = in;
    straight.sweep_deg = 0.0;
    const auto V0 = full_solve(straight, wing::kSweepCurveTerms);
    ASSERT_TRUE(V0);
    const double V_reach = *V0 * std::sqrt(wing::kSweepCurveReach); // the reach is in dynamic pressure
    int values = 0;
    for (const wing::SweepCurvePoint& p : study.curve) {
        SolverInputs at = in;
        at.sweep_deg = p.sweep_deg;
        const auto V = full_solve(at, wing::kSweepCurveTerms);
        const bool within = V && *V <= V_reach;
        ASSERT_EQ(p.V_D.has_value(), within) << "sweep " << p.sweep_deg << ", full solve " << (V ? *V : -1.0);
        if (!within) continue;
        EXPECT_LT(rel(*p.V_D, *V), 1e-10) << "sweep " << p.sweep_deg;
        ++values;
    }
    EXPECT_GE(values, 46) << "every forward-swept point at least";
}

INSTANTIATE_TEST_SUITE_P(Swept, SweepCurve, testing::ValuesIn(kCurveWings), case_name);

// The exact critical sweep back of a uniform wing from its characteristic equation: the ratio
// κ = B/A (= tan Λ·b2/(e·l·EI_GJ)) at which its first two roots meet, where the condition's smallest
// value between them rises through zero. Bisection on whether the condition still changes sign twice
// below A = 40.
double exact_critical_sweep_deg(const SolverInputs& in) {
    auto two_roots = [](double kappa) {
        int changes = 0;
        double a = 0.01, fa = wing::uniform_swept_condition(a, kappa * a);
        for (double b = a + 0.001; b < 40.0; b += 0.001) {
            const double fb = wing::uniform_swept_condition(b, kappa * b);
            if ((fa > 0) != (fb > 0)) ++changes;
            fa = fb;
        }
        return changes >= 2;
    };
    double lo = 0.5, hi = 3.0;
    while (hi - lo > 1e-9) {
        const double m = 0.5 * (lo + hi);
        (two_roots(m) ? lo : hi) = m;
    }
    const double kappa = 0.5 * (lo + hi);
    return std::atan(kappa * in.e * in.l0 * in.EI_GJ / in.b2) * 180.0 / std::numbers::pi;
}

// Solved at the fold of the first branch and polished with kCriticalSweepTerms functions, the critical
// sweep of a uniform wing is the characteristic equation's to a thousandth of a degree.
TEST(SweepCurve, CriticalSweepFromTheFoldIsTheExactOne) {
    for (const double EI_GJ : {1.0, 2.0, 5.0}) {
        const SolverInputs in = wing_of(0, 0.0, EI_GJ);
        const wing::SweepStudy study = wing::sweep_study(in);
        ASSERT_TRUE(study.critical_sweep_deg.has_value()) << EI_GJ;
        EXPECT_NEAR(*study.critical_sweep_deg, exact_critical_sweep_deg(in), 1e-3) << EI_GJ;
    }
}

// ---- The series, each term followed from the one before ---------------------------------------------

const WingCase kSeriesWings[] = {
    {"forward_45", wing_of(-45, 0.06, 2.0)},       {"forward_10", wing_of(-10, 0.0, 2.0)},
    {"back_3", wing_of(3, 0.06, 2.0)},             {"back_7", wing_of(7, 0.0, 2.0)},
    {"near_critical_7_25", wing_of(7.25, 0.0, 2.0)}, {"past_critical_8", wing_of(8, 0.0, 2.0)},
    {"soft_back_5", wing_of(5, 0.06, 0.5)},        {"bending_only", wing_of(-20, 0.0, 2.0, 0.0)},
};

class SweptSeries : public testing::TestWithParam<WingCase> {};

// Each term of the followed series is the full solve's lowest root of that many functions, to 1e-10.
TEST_P(SweptSeries, EveryTermIsTheFullSolvesLowestRoot) {
    const SolverInputs in = GetParam().in;
    const wing::SweptResult result = wing::swept_divergence(in);
    const auto& d = std::get<wing::SweptDivergence>(result);
    for (int n = 1; n <= wing::kMaxRitzTerms; ++n) {
        const auto V = full_solve(in, n);
        const auto* v = std::get_if<wing::RitzDivergence>(&d.series[std::size_t(n - 1)]);
        ASSERT_EQ(v != nullptr, V.has_value()) << n;
        if (v) {
            EXPECT_LT(rel(v->V_D, *V), 1e-10) << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Swept, SweptSeries, testing::ValuesIn(kSeriesWings), case_name);

// ---- Sensitivities from the left and right vectors ----------------------------------------------------

const WingCase kSensitivityWings[] = {
    {"forward_20_tapered", wing_of(-20, 0.06, 2.0)}, {"forward_35_uniform", wing_of(-35, 0.0, 5.0)},
    {"back_4_tapered", wing_of(4, 0.06, 2.0)},       {"back_6_soft", wing_of(6, 0.0, 3.0)},
    {"bending_only", wing_of(-15, 0.06, 2.0, 0.0)},  {"long_span", wing_of(-10, 0.03, 1.0, 0.25, 9.0)},
};

class SweptSensitivities : public testing::TestWithParam<WingCase> {};

// Every key's dV_D/dp and elasticity against central differences of the series (swept_key_sensitivity),
// for the two-term value and the full series: to 2e-6 of V_D per unit of the key's own size.
TEST_P(SweptSensitivities, MatchCentralDifferences) {
    const SolverInputs in = GetParam().in;
    static constexpr std::array<double SolverInputs::*, wing::kSensitivityCount> kFields{
        &SolverInputs::ag, &SolverInputs::b2, &SolverInputs::e,  &SolverInputs::rho,       &SolverInputs::G,
        &SolverInputs::t,  &SolverInputs::l0, &SolverInputs::l1, &SolverInputs::k, &SolverInputs::sweep_deg,
        &SolverInputs::EI_GJ};
    for (const int terms : {2, wing::kMaxRitzTerms}) {
        const wing::SensitivityResult r = wing::divergence_sensitivities(in, terms);
        const auto& s = std::get<wing::DivergenceSensitivities>(r);
        EXPECT_LT(rel(s.V_D, *full_solve(in, terms)), 1e-10) << terms;
        for (std::size_t i = 0; i < wing::kSensitivityCount; ++i) {
            const double value = in.*kFields[i];
            // A zero key (e, l1) moves V_D per unit of itself; the sweep per degree.
            const double scale = value != 0.0 ? std::abs(value) : 1.0;
            const auto d = wing::swept_key_sensitivity(in, kFields[i], terms);
            ASSERT_TRUE(d) << s.of[i].key;
            EXPECT_NEAR(s.of[i].dVD_dp * scale / s.V_D, d->dVD_dp * scale / s.V_D, 2e-6) << s.of[i].key << ", " << terms;
            EXPECT_NEAR(s.of[i].elasticity, d->elasticity, 2e-6) << s.of[i].key << ", " << terms;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Swept, SweptSensitivities, testing::ValuesIn(kSensitivityWings), case_name);

// An unswept wing: the sweep's slope per degree from the torsion mode and the bending it drives,
// against differences across Λ = 0; EI_GJ has none (the twist does not see the bending), and the
// sweep's elasticity is zero at zero.
TEST(SweptSensitivities, UnsweptWingHasTheSweepsSlopeAndNoneForEI_GJ) {
    for (const double l1 : {0.0, 0.06}) {
        const SolverInputs in = wing_of(0, l1, 2.0);
        for (const int terms : {2, wing::kMaxRitzTerms}) {
            const wing::SensitivityResult r = wing::divergence_sensitivities(in, terms);
            const auto& s = std::get<wing::DivergenceSensitivities>(r);
            const auto d = wing::swept_key_sensitivity(in, &SolverInputs::sweep_deg, terms);
            ASSERT_TRUE(d);
            const wing::Sensitivity& sweep = s.of[wing::kSensitivityCount - 2];
            const wing::Sensitivity& bending = s.of[wing::kSensitivityCount - 1];
            EXPECT_GT(sweep.dVD_dp, 0.0) << "sweep back raises V_D";
            EXPECT_NEAR(sweep.dVD_dp / s.V_D, d->dVD_dp / s.V_D, 1e-7) << l1 << ", " << terms;
            EXPECT_EQ(sweep.elasticity, 0.0);
            EXPECT_EQ(bending.dVD_dp, 0.0);
            EXPECT_EQ(bending.elasticity, 0.0);
        }
    }
}

} // namespace
