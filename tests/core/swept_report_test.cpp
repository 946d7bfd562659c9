// The swept wing in the divergence report: the unswept wing's numbers as they were, the sweep curve
// and its critical sweep in the JSON, the Sweep page's texts and CSV, and the loads' deflection.

#include "core/swept_report.hpp"
#include "core/wing_cautions.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <cmath>

#include "core/divergence_report.hpp"
#include "core/analysis_view.hpp"
#include "core/report_json.hpp"
#include "core/report_text.hpp"
#include "core/wing_file.hpp"
#include "core/wing_params.hpp"
#include "core/text_format.hpp"
#include "solver/loads.hpp"
#include "solver/swept_wing.hpp"
#include "tests/solver/default_wing.h"

namespace {

using wing::SolverInputs;
using wing_test::with;

wing::WingParams form() { return std::get<wing::WingParams>(wing::read_params(wing::initial_texts())); }

// Captured from `wingdiv divergence --json` and `wingdiv loads --V 250 --json` before the bending field
// existed: the form's wing keeps every one of these doubles.
TEST(SweptReport, UnsweptWingKeepsItsNumbersBitForBit) {
    const auto j = wing::divergence_report_json(form(), wing::kMaxRitzTerms);
    EXPECT_EQ(j["converged"]["V_D"].get<double>(), 322.93698822697945);
    EXPECT_EQ(j["converged"]["terms"].get<int>(), 6);
    EXPECT_EQ(j["two_term"]["V_D"].get<double>(), 323.191273985627);
    EXPECT_EQ(j["two_term"]["sweep_reports"].get<int>(), 324);
    EXPECT_EQ(j["sensitivities"]["converged"]["l1"]["dVD_dp"].get<double>(), 717.8168097300679);
    EXPECT_EQ(j["lift_effectiveness"][3]["converged"].get<double>(), 1.482469243985372);
    SolverInputs in = with([](SolverInputs& w) { w.V = 250; });
    const wing::SpanLoads loads = wing::converged_span_loads(in);
    EXPECT_EQ(loads.terms, 10);
    EXPECT_EQ(loads.totals.root_bending_moment, 173301.94017618406);
    EXPECT_EQ(loads.totals.root_torque, 7373.85467923453);
    EXPECT_EQ(loads.theta_deg.back(), 4.368111806249757);
    EXPECT_EQ(loads.lift_flexible[50], 14010.929992551923);
    EXPECT_EQ(loads.lift_effectiveness, 2.1531883414886828);
    // The deflection is new beside them: up under an upward lift, largest at the tip.
    EXPECT_GT(loads.tip_deflection, 0.0);
    EXPECT_EQ(loads.deflection.front(), 0.0);
}

// "sweep": {"critical_sweep_deg", "curve": [{"sweep_deg", "V_D"}, …]} every degree from −45° to 45°; the
// curve passes through the wing's own converged V_D at its own sweep.
TEST(SweptReport, JsonHoldsTheCurveAndTheCriticalSweep) {
    for (const double sweep : {0.0, -20.0}) {
        const SolverInputs in = with([&](SolverInputs& w) { w.sweep_deg = sweep; });
        const wing::DivergenceReport r = wing::divergence_report(in, 300.0, std::vector<double>{0.0, 100.0});
        const auto j = wing::divergence_report_json(r);
        std::vector<std::string> keys;
        for (const auto& item : j["sweep"].items()) keys.push_back(item.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"critical_sweep_deg", "curve"}));
        ASSERT_EQ(j["sweep"]["curve"].size(), 91u);
        EXPECT_EQ(j["sweep"]["curve"][0]["sweep_deg"].get<double>(), -45.0);
        EXPECT_EQ(j["sweep"]["curve"][90]["sweep_deg"].get<double>(), 45.0);
        const auto& own = j["sweep"]["curve"][std::size_t(45 + int(sweep))];
        EXPECT_NEAR(own["V_D"].get<double>(), r.analysis.converged->V_D, 1e-7 * r.analysis.converged->V_D);
        ASSERT_TRUE(j["sweep"]["critical_sweep_deg"].is_number());
        EXPECT_GT(j["sweep"]["critical_sweep_deg"].get<double>(), 0.0);
        // Sensitivities to the model's keys, the sweep's nonzero at every sweep.
        EXPECT_NE(j["sensitivities"]["converged"]["sweep_deg"]["dVD_dp"].get<double>(), 0.0);
        EXPECT_EQ(j["sensitivities"]["converged"]["EI_GJ"]["dVD_dp"].get<double>() == 0.0, sweep == 0.0);
    }
}

// Past the critical sweep back the converged V_D is the higher branch's (not null), and the page says
// the speed jumps to a higher branch.
// The aileron's equations are the straight wing's: a swept wing's report says its aileron is not
// analysed rather than give the straight wing's reversal for it.
TEST(SweptReport, AileronOfASweptWingIsRefusedWithItsReason) {
    const SolverInputs in = with([](SolverInputs& w) { w.sweep_deg = -10, w.e = 0.1; });
    const wing::DivergenceReport r = wing::divergence_report(in, 300.0, std::vector<double>{100.0});
    ASSERT_TRUE(r.reversal.analysis.none);
    EXPECT_EQ(r.reversal.analysis.none->reason, wing::kSweptAileronRefusal);
    EXPECT_FALSE(r.reversal.analysis.converged);
    EXPECT_TRUE(r.reversal.effectiveness.empty());
    EXPECT_TRUE(r.analysis.converged); // the divergence analysis stands
}

TEST(SweptReport, PastTheCriticalSweepTheHigherBranchIsTheDivergenceSpeed) {
    const SolverInputs in = with([](SolverInputs& w) { w.l1 = 0, w.sweep_deg = 8; });
    const wing::DivergenceReport r = wing::divergence_report(in, 300.0, std::vector<double>{});
    ASSERT_TRUE(r.analysis.converged && r.sweep && r.sweep->critical_sweep_deg);
    EXPECT_GT(in.sweep_deg, *r.sweep->critical_sweep_deg);
    EXPECT_GT(r.analysis.converged->V_D, *r.sweep->V_D_before);
    const auto lines = wing::sweep_summary_lines(r);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[1].find("Critical sweep back: Λ = 7.28°"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("jumps to a higher branch"), std::string::npos) << lines[2];
    const std::string csv = wing::sweep_curve_csv(*r.sweep, wing::initial_texts());
    EXPECT_NE(csv.find("Λ [°],V_D [m/s]\r\n-45.0,"), std::string::npos);
    EXPECT_NE(csv.find("# critical_sweep_deg = 7.28"), std::string::npos);
}

// A sweep beyond ±60° is computed with a warning that says why; ±90° is refused before any solving.
TEST(SweptReport, SteepSweepWarnsAndRightAngleIsRefused) {
    for (const double sweep : {-70.0, 61.0}) {
        wing::WingParams params = form();
        params[wing::Param::sweep_deg] = sweep;
        const auto lines = wing::out_of_range_warnings(params);
        ASSERT_EQ(lines.size(), 1u) << sweep;
        EXPECT_EQ(lines[0], fmt::format("warning: sweep_deg = {}°: beyond ±60° the strip theory of a swept wing is poor "
                                        "(the flow along the span is no longer small); computed all the same",
                                        sweep));
    }
    wing::WingParams params = form();
    params[wing::Param::sweep_deg] = 60.0;
    EXPECT_TRUE(wing::out_of_range_warnings(params).empty());
    for (const double bad : {90.0, -90.0, std::nan("")}) {
        const SolverInputs in = with([&](SolverInputs& w) { w.sweep_deg = bad; });
        EXPECT_THROW(wing::divergence_report(in, 300.0, std::vector<double>{}), wing::SolverError) << bad;
    }
    EXPECT_THROW(wing::divergence_report(with([](SolverInputs& w) { w.EI_GJ = 0, w.sweep_deg = 10; }), 300.0,
                                         std::vector<double>{}),
                 wing::SolverError);
}

} // namespace

// ---- The margin's bending stiffness, the two-term title, the sweep's sentence, the key column ---------------

namespace margin_and_texts {

wing::WingParams form_with(double sweep_deg, double V_max) {
    wing::FormTexts texts = wing::initial_texts();
    texts[std::size_t(wing::Param::sweep_deg)] = fmt::format("{}", sweep_deg);
    texts[std::size_t(wing::Param::V)] = fmt::format("{}", V_max);
    return std::get<wing::WingParams>(wing::read_params(texts));
}

struct MarginCase {
    const char* name;
    double sweep_deg, V_max;
    bool has_EI_GJ;
};

class MarginBending : public testing::TestWithParam<MarginCase> {};

// Forward sweep: the EI_GJ found puts the margin's V_D (same terms) at 1.15·V_max; other wings, and a
// target beyond what a wing rigid in bending reaches (the straight wing's V_D over cos Λ, 343.7 m/s at
// −20°: 1.15·305 m/s lies above it), have none, and their JSON keeps t, k and G alone.
TEST_P(MarginBending, EI_GJThatMeetsTheMarginWhenOneDoes) {
    const MarginCase& c = GetParam();
    const wing::DivergenceReport r = wing::divergence_report(form_with(c.sweep_deg, c.V_max));
    ASSERT_TRUE(r.margin);
    ASSERT_EQ(r.margin_EI_GJ.has_value(), c.has_EI_GJ);
    const auto j = wing::divergence_report_json(form_with(c.sweep_deg, c.V_max), wing::kMaxRitzTerms);
    EXPECT_EQ(j["margin"]["required"].contains("EI_GJ"), c.has_EI_GJ);
    const wing::MarginTexts t = wing::margin_texts(r);
    EXPECT_EQ(t.required_EI_GJ.has_value(), c.has_EI_GJ);
    if (!c.has_EI_GJ) return;
    SolverInputs stiffer = r.inputs;
    stiffer.EI_GJ = *r.margin_EI_GJ;
    const wing::RitzResult at = wing::swept_ritz_divergence(stiffer, r.margin_terms);
    EXPECT_NEAR(std::get<wing::RitzDivergence>(at).V_D / r.margin->V_required, 1.0, 1e-9);
    EXPECT_EQ(j["margin"]["required"]["EI_GJ"].get<double>(), *r.margin_EI_GJ);
    EXPECT_EQ(t.required_EI_GJ->shown, "EI_GJ alone: " + wing::fixed_text(*r.margin_EI_GJ, 0, 3));
    // More stiffness where the margin is not met, less where it is.
    EXPECT_EQ(*r.margin_EI_GJ > r.inputs.EI_GJ, r.margin->percent < 0) << *r.margin_EI_GJ;
}

INSTANTIATE_TEST_SUITE_P(SweptReport, MarginBending,
                         testing::Values(MarginCase{"forward_not_met", -20, 220, true}, MarginCase{"forward_met", -20, 120, true},
                                         MarginCase{"forward_beyond_reach", -20, 305, false},
                                         MarginCase{"straight", 0, 300, false}, MarginCase{"back", 4, 300, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two-term group names the plots' model only for an unswept wing.
TEST(SweptReport, TwoTermTitleSaysWhoseModelItIs) {
    const wing::DivergenceReport straight = wing::divergence_report(form_with(0, 300));
    const wing::DivergenceReport swept = wing::divergence_report(form_with(-10, 300));
    EXPECT_EQ(wing::speed_page_texts(straight).two_term_title, wing::kTwoTermTitle);
    EXPECT_EQ(wing::speed_page_texts(swept).two_term_title, wing::kSweptTwoTermTitle);
    EXPECT_NE(wing::divergence_report_text(straight).find("Two-term model (the plots and the sweep)\n"), std::string::npos);
    EXPECT_NE(wing::divergence_report_text(swept).find("Two-term model (two functions per field)\n"), std::string::npos);
}

// An unswept wing's sweep has an elasticity of zero: its sentence goes per degree, with the slope.
TEST(SweptReport, SweepSentenceOfAnUnsweptWingIsPerDegree) {
    const wing::DivergenceReport straight = wing::divergence_report(form_with(0, 300));
    const std::size_t sweep = wing::kSensitivityCount - 2;
    const wing::Sensitivity& s = straight.converged_sensitivities->of[sweep];
    EXPECT_EQ(wing::sensitivity_sentence(straight, "sweep_deg", s.elasticity),
              fmt::format("+1° of Λ raises V_D by {} m/s ({} %)", wing::fixed_text(s.dVD_dp, 0, 2),
                          wing::fixed_text(s.dVD_dp / straight.converged_sensitivities->V_D * 100.0, 0, 2)));
    const wing::DivergenceReport swept = wing::divergence_report(form_with(-10, 300));
    const wing::Sensitivity& t = swept.converged_sensitivities->of[sweep];
    EXPECT_EQ(wing::sensitivity_sentence(swept, "sweep_deg", t.elasticity),
              wing::elasticity_sentence(t.key, t.elasticity));
}

// The text table's key column holds the longest key: every row is as long as the heading, its
// columns under the heading's.
TEST(SweptReport, SensitivityTableKeyColumnFitsEveryKey) {
    const std::string text = wing::divergence_report_text(wing::divergence_report(form_with(-10, 300)));
    const std::size_t heading = text.find("  key ");
    ASSERT_NE(heading, std::string::npos);
    const std::size_t width = text.find('\n', heading) - heading;
    for (const std::string_view key : wing::kDivergenceKeys) {
        const std::size_t row = text.find(fmt::format("\n  {} ", key), heading);
        ASSERT_NE(row, std::string::npos) << key;
        EXPECT_EQ(text.find('\n', row + 1) - (row + 1), width) << key;
    }
}

} // namespace margin_and_texts

namespace two_term {

using wing::SolverInputs;
using wing_test::with;

// The two-term value of a swept wing is the lowest positive real root of two functions per field, or
// null with its reason where they have none (past their own end of the first branch), never a rounding
// "root" far beyond every speed; the texts and the JSON say which.
struct TwoTermCase {
    const char* name;
    double sweep_deg, l1;
    bool has_root;
};
void PrintTo(const TwoTermCase& c, std::ostream* os) { *os << c.name; }

class SweptTwoTerm : public testing::TestWithParam<TwoTermCase> {};

TEST_P(SweptTwoTerm, LowestRealRootOrNullWithTheReason) {
    const SolverInputs in = with([&](SolverInputs& w) { w.sweep_deg = GetParam().sweep_deg, w.l1 = GetParam().l1; });
    const wing::DivergenceReport r = wing::divergence_report(in, 300.0, {});
    const wing::DivergenceAnalysis& a = r.analysis;
    ASSERT_TRUE(a.converged);
    // No value of the series is a rounding root: every one within a few times the converged speed.
    for (const wing::RitzResult& v : a.series) {
        if (const auto* d = std::get_if<wing::RitzDivergence>(&v)) {
            EXPECT_LT(d->V_D, 10.0 * a.converged->V_D) << d->terms;
        }
    }
    const auto j = wing::divergence_report_json(r);
    const std::string text = wing::divergence_report_text(r);
    EXPECT_TRUE(j["divergence"].get<bool>());
    EXPECT_EQ(text.find("No divergence"), std::string::npos) << text;
    const wing::SpeedPageTexts view = wing::speed_page_texts(r);
    EXPECT_TRUE(view.converged_group);
    EXPECT_FALSE(view.no_divergence);
    ASSERT_TRUE(view.two_term_v);
    if (GetParam().has_root) {
        const auto& two = std::get<wing::TwoTermDivergence>(a.two_term);
        EXPECT_EQ(two.V_D, std::get<wing::RitzDivergence>(a.series[1]).V_D);
        EXPECT_EQ(j["two_term"]["V_D"].get<double>(), two.V_D);
        EXPECT_FALSE(j["two_term"].contains("reason"));
        EXPECT_NE(text.find(fmt::format("  {}\n", wing::kSweptTwoTermWhich)), std::string::npos) << text;
    } else {
        ASSERT_EQ(wing::two_term_without_root(a), std::get_if<wing::NoDivergence>(&a.two_term));
        EXPECT_TRUE(std::holds_alternative<wing::NoDivergence>(a.series[1]));
        EXPECT_TRUE(j["two_term"]["V_D"].is_null());
        EXPECT_EQ(j["two_term"]["reason"].get<std::string>(), wing::kNoTwoTermRootReason);
        EXPECT_FALSE(j.contains("reason"));
        EXPECT_NE(text.find(fmt::format("Two-term model (two functions per field)\n  none: {}\n", wing::kNoTwoTermRootReason)),
                  std::string::npos)
            << text;
        EXPECT_NE(view.two_term_v->shown.find("none"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(SweptReport, SweptTwoTerm,
                         testing::Values(TwoTermCase{"forward_20", -20, 0.06, true}, TwoTermCase{"back_4", 4, 0.06, true},
                                         TwoTermCase{"uniform_past_critical_8", 8, 0.0, false},
                                         TwoTermCase{"past_critical_7", 7, 0.06, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace two_term
