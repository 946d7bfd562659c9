// The one place that checks a wing (wing_inputs.hpp) and the model assembled from its distributions
// (wing_model.hpp).
#include "solver/wing_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "solver/divergence.hpp"
#include "tests/solver/default_wing.h"

namespace {

using wing_test::defaults;
using wing_test::with;

using wing::SolverInputs;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- The rules of a wing -------------------------------------------------------------------------

struct RefusalRow {
    const char* name;
    SolverInputs in;
    const char* refusal; // the whole text of the first rule broken
};
void PrintTo(const RefusalRow& r, std::ostream* os) { *os << r.name; }

class WingRefusal : public testing::TestWithParam<RefusalRow> {};

// Every analysis refuses the wing with the text of the first rule it breaks, and the rules evaluated
// together (as the vector lanes evaluate them) refuse it too.
TEST_P(WingRefusal, FirstBrokenRuleGivesTheText) {
    const RefusalRow& row = GetParam();
    EXPECT_FALSE(wing::inputs::accepted(row.in));
    try {
        wing::inputs::checked(row.in);
        ADD_FAILURE() << "accepted";
    } catch (const wing::SolverError& e) {
        EXPECT_EQ(std::string(e.what()), row.refusal);
    }
    try {
        wing::two_term_divergence(row.in);
        ADD_FAILURE() << "accepted";
    } catch (const wing::SolverError& e) {
        EXPECT_EQ(std::string(e.what()), row.refusal);
    }
}

const RefusalRow kRefusals[] = {
    {"zero span", with([](auto& in) { in.b2 = 0; }), "the semi-span b2 is zero: the wing has no span"},
    {"zero span before a NaN", with([](auto& in) { in.b2 = -0.0, in.ag = kNaN; }),
     "the semi-span b2 is zero: the wing has no span"},
    {"NaN lift slope", with([](auto& in) { in.ag = kNaN; }), "ag is not a finite number"},
    {"infinite torsion constant", with([](auto& in) { in.k = -kInf; }), "k is not a finite number"},
    {"the first of two inputs", with([](auto& in) { in.k = kInf, in.e = kNaN; }), "e is not a finite number"},
    {"NaN density before its sign", with([](auto& in) { in.rho = kNaN; }), "rho is not a finite number"},
    {"negative density", with([](auto& in) { in.rho = -1.225; }), "the air density rho is negative"},
    {"no stiffness at the root",
     with([](auto& in) { in.G = 0; }),
     "the torsional stiffness G·J = G·k·t·l³ is not positive at the root (G·k·t = 0 N/m, l = l0 = 0.8 m): the "
     "wing has no torsional stiffness there"},
    {"section closes before the tip",
     with([](auto& in) { in.l1 = 0.2; }),
     "the torsional stiffness G·J = G·k·t·l³ is not positive at the tip (G·k·t = 771000 N/m, l = l0 − l1·b2 = "
     "-0.2 m): the wing has no torsional stiffness there"},
    {"negative density before the stiffness", with([](auto& in) { in.rho = -1, in.G = 0; }),
     "the air density rho is negative"},
};
INSTANTIATE_TEST_SUITE_P(Wings, WingRefusal, testing::ValuesIn(kRefusals));

// Each input of the declared list is checked under its own name: a rule that read the wrong field
// would let a non-finite input through or name another.
TEST(WingRules, EveryModelInputMustBeFinite) {
    for (const wing::inputs::Input& input : wing::inputs::kModelInputs) {
        for (const double bad : {kNaN, kInf, -kInf}) {
            SolverInputs in = defaults();
            in.*input.field = bad;
            EXPECT_FALSE(wing::inputs::accepted(in)) << input.name;
            try {
                wing::inputs::checked(in);
                ADD_FAILURE() << input.name << " accepted";
            } catch (const wing::SolverError& e) {
                EXPECT_EQ(std::string(e.what()), std::string(input.name) + " is not a finite number");
            }
        }
    }
}

// Edge cases that the rules accept: a signed zero density (no air, not negative), a mirrored span,
// a speed that is not a number (the wing does not include it).
TEST(WingRules, AcceptedEdges) {
    for (const SolverInputs& in : {defaults(), with([](auto& in) { in.rho = -0.0; }), with([](auto& in) { in.b2 = -5; }),
                                   with([](auto& in) { in.V = kNaN; })}) {
        EXPECT_TRUE(wing::inputs::accepted(in));
        EXPECT_NO_THROW(wing::inputs::checked(in));
    }
}

struct CauseRow {
    const char* name;
    SolverInputs in;
    wing::NoDivergenceCause cause;
};
void PrintTo(const CauseRow& r, std::ostream* os) { *os << r.name; }
class DivergenceRules : public testing::TestWithParam<CauseRow> {};

// The first divergence rule broken names the cause, as the scalar analyses report it; the rules
// together say there is nothing to look for.
TEST_P(DivergenceRules, FirstBrokenRuleNamesTheCause) {
    const auto w = wing::inputs::checked(GetParam().in);
    EXPECT_FALSE(wing::inputs::may_diverge(w));
    const auto none = wing::inputs::no_divergence(w);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->cause, GetParam().cause);
}
const CauseRow kCauses[] = {
    {"restoring moment in still air", with([](auto& in) { in.e = -0.25, in.rho = 0; }), wing::NoDivergenceCause::restoring_moment},
    {"no aerodynamic stiffness in still air", with([](auto& in) { in.ag = 0, in.rho = 0; }),
     wing::NoDivergenceCause::no_aerodynamic_stiffness},
    {"negative zero offset", with([](auto& in) { in.e = -0.0; }), wing::NoDivergenceCause::no_aerodynamic_stiffness},
    {"negative zero density", with([](auto& in) { in.rho = -0.0; }), wing::NoDivergenceCause::no_air},
};
INSTANTIATE_TEST_SUITE_P(Wings, DivergenceRules, testing::ValuesIn(kCauses));

// ---- The operators -------------------------------------------------------------------------------

using wing::model::WingModel;
constexpr int kN = wing::kMaxRitzTerms;

double largest(const wing::model::Matrix<kN>& A) {
    double m = 0.0;
    for (const auto& row : A)
        for (double v : row) m = std::max(m, std::abs(v));
    return m;
}

// For a uniform wing S = G·k·t·l0³·∫ψi·ψj du, and ψj = cj·(Lj + Lj−1) with orthogonal Legendre Ln of
// norm² 1/(2n + 1): ∫ψj² = 1, ∫ψj·ψj+1 = cj·cj+1/(2j + 1), zero otherwise.
TEST(WingModel, UniformStiffnessIsTridiagonal) {
    const SolverInputs in = with([](auto& in) { in.l1 = 0; });
    const WingModel model = WingModel::of(in);
    const auto ops = model.operators<kN, wing::gauss::kRule19>(kN);
    const double GJ = in.G * in.k * in.t * in.l0 * in.l0 * in.l0;
    for (int i = 0; i < kN; ++i) {
        for (int j = 0; j < kN; ++j) {
            const int lo = std::min(i, j) + 1; // 1-based index of the lower function
            double expected = 0.0;
            if (i == j) expected = 1.0;
            if (std::abs(i - j) == 1)
                expected = wing::ritz::basis_scale(lo) * wing::ritz::basis_scale(lo + 1) / (2 * lo + 1);
            // Sums of 19 terms of order one, against exact values: a few units of rounding.
            EXPECT_NEAR(ops.S[i][j] / GJ, expected, 1e-13) << i << ", " << j;
        }
    }
}

// The Gauss rule mapped onto two panels of the span, as a tabulated distribution with a step would be
// integrated: both rules are exact for the model's polynomials, so they agree to rounding. A rule one
// degree short, or an assembly that assumed the nodes of a single rule, would not.
template <std::size_t Points>
std::array<wing::gauss::Node, 2 * Points> two_panels(const std::array<wing::gauss::Node, Points>& rule, double split) {
    std::array<wing::gauss::Node, 2 * Points> nodes{};
    for (std::size_t p = 0; p < Points; ++p) {
        nodes[p] = {split * rule[p].u, split * rule[p].w};
        nodes[Points + p] = {split + (1.0 - split) * rule[p].u, (1.0 - split) * rule[p].w};
    }
    return nodes;
}

struct Wing {
    const char* name;
    SolverInputs in;
};
void PrintTo(const Wing& w, std::ostream* os) { *os << w.name; }
class PanelledRule : public testing::TestWithParam<Wing> {};

TEST_P(PanelledRule, AgreesWithTheSingleRule) {
    const WingModel model = WingModel::of(GetParam().in);
    const auto whole = model.operators<kN, wing::gauss::kRule19>(kN);
    const auto table = wing::ritz::make_basis_table<kN>(two_panels(wing::gauss::kRule19, 0.3));
    const auto panels = model.operators<kN>(kN, table);
    const double S_scale = largest(whole.S), W_scale = largest(whole.W);
    double m_scale = 0.0;
    for (double v : whole.m) m_scale = std::max(m_scale, std::abs(v));
    // 38 against 19 terms of either sign: rounding of a few units in the largest entry.
    for (int i = 0; i < kN; ++i) {
        for (int j = 0; j < kN; ++j) {
            EXPECT_NEAR(panels.S[i][j], whole.S[i][j], 1e-13 * S_scale) << i << ", " << j;
            EXPECT_NEAR(panels.W[i][j], whole.W[i][j], 1e-13 * W_scale) << i << ", " << j;
        }
        EXPECT_NEAR(panels.m[i], whole.m[i], 1e-13 * m_scale) << i;
        EXPECT_EQ(panels.tip[i], whole.tip[i]);
    }
}

TEST(WingModel, ShortRuleOnPanelsIsNotExact) {
    // The check above can fail: the 5-point rule, exact only to degree 9, misses the 16-term integrals.
    const WingModel model = WingModel::of(defaults());
    const auto whole = model.operators<kN, wing::gauss::kRule19>(kN);
    const auto table = wing::ritz::make_basis_table<kN>(two_panels(wing::gauss::kRule5, 0.3));
    const auto panels = model.operators<kN>(kN, table);
    EXPECT_GT(std::abs(panels.W[kN - 1][kN - 1] - whole.W[kN - 1][kN - 1]), 1e-6 * largest(whole.W));
}

const Wing kPanelWings[] = {
    {"defaults", defaults()},
    {"strong taper", with([](auto& in) { in.l1 = 0.15; })},
    {"widening, mirrored", with([](auto& in) { in.l1 = -0.06, in.b2 = -5; })},
};
INSTANTIATE_TEST_SUITE_P(Wings, PanelledRule, testing::ValuesIn(kPanelWings));

} // namespace
