// The swept wing in the divergence report: the unswept wing's numbers as they were, the sweep curve
// and its critical sweep in the JSON, the Sweep page's texts and CSV, and the loads' deflection.

#include "core/swept_report.hpp"
#include "core/wing_cautions.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <cmath>

#include "core/divergence_report.hpp"
#include "core/report_json.hpp"
#include "core/wing_file.hpp"
#include "core/wing_params.hpp"
#include "solver/loads.hpp"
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
