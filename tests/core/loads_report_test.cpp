/*
 * Checks the report formats built from one span-load result: `loads_csv` must begin with the
 * wing's own preamble, then a header, one row per station and ten `#` total lines, all ending in
 * CR LF, and `loads_json` must keep a fixed key order and read back bit for bit. A parameterised
 * suite ties `model_loads` to the twist model chosen and to the converged divergence speed, past
 * which it throws `BeyondDivergence`. Each test rebuilds the wing from `initial_texts()` through
 * `form()`, so no state is shared between tests.
 */
#include "core/loads_report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "core/wing_file.hpp"
#include "solver/divergence.hpp"

namespace {

// `std::get` throws `std::bad_variant_access` if `read_params` returns its other alternative, so a
// default form that no longer parses fails every test here.
wing::WingParams form() { return std::get<wing::WingParams>(wing::read_params(wing::initial_texts())); }

// Splits only on CR LF: "a\r\nb" gives {"a", "b<no CR LF>"}, so a last line without its
// terminator, or a bare LF, shows up as a mismatch. "a\r\n" gives {"a"}, and empty text gives no
// lines.
std::vector<std::string> crlf_lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const auto end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The wing's comment lines, the rows, then the totals as comment lines.
TEST(LoadsReport, CsvWingThenRowsThenTotals) {
    // The five rows the count below expects match the 5 passed last.
    const wing::SpanLoads loads = wing::model_loads(form(), 250, wing::TwistModel::two_term, 16, 5);
    auto texts = wing::initial_texts();
    // The padded text differs from what parsing would print, so only a preamble that copies the
    // texts verbatim passes the check on lines[3].
    texts[std::size_t(wing::Param::b2)] = " 5.0 "; // the texts as given, not the numbers read
    const auto lines = crlf_lines(wing::loads_csv(loads, texts));
    const auto wing_lines = crlf_lines(wing::wing_csv_preamble(texts));
    // Preamble lines, one header, five station rows, then the ten total lines checked from h + 6
    // to h + 15.
    ASSERT_EQ(lines.size(), wing_lines.size() + 1u + 5u + 10u);
    for (std::size_t i = 0; i < wing_lines.size(); ++i) EXPECT_EQ(lines[i], wing_lines[i]);
    // The padded value must appear quoted, spaces included, on the preamble's fourth line.
    EXPECT_NE(lines[3].find("\" 5.0 \""), std::string::npos) << lines[3];
    const std::size_t h = wing_lines.size();
    EXPECT_EQ(lines[h], "y [m],θ [°],L' flexible [N/m],L' rigid [N/m],w [m]");
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(lines[h + 1 + i], fmt::format("{:.6f},{:.6f},{:.6f},{:.6f},{:.6f}", loads.y[i], loads.theta_deg[i],
                                                loads.lift_flexible[i], loads.lift_rigid[i], loads.deflection[i]));
    EXPECT_EQ(lines[h + 6], "# V = 250.000000 m/s");
    // 0.5 × 1.225 × 250 × 250 = 38281.25, so the line must read "# q = 38281.250000 Pa".
    EXPECT_EQ(lines[h + 7], fmt::format("# q = {:.6f} Pa", 0.5 * 1.225 * 250 * 250));
    // The two-term model reports 2 terms whatever maximum was passed, here 16.
    EXPECT_EQ(lines[h + 8], "# terms = 2");
    EXPECT_EQ(lines[h + 9], fmt::format("# lift_flexible = {:.6f} N", loads.totals.lift_flexible));
    EXPECT_EQ(lines[h + 10], fmt::format("# lift_rigid = {:.6f} N", loads.totals.lift_rigid));
    EXPECT_EQ(lines[h + 11], fmt::format("# root_bending_moment = {:.6f} N·m", loads.totals.root_bending_moment));
    EXPECT_EQ(lines[h + 12], fmt::format("# root_torque = {:.6f} N·m", loads.totals.root_torque));
    EXPECT_EQ(lines[h + 13], fmt::format("# centre_of_lift = {:.6f} m", loads.totals.centre_of_lift));
    EXPECT_EQ(lines[h + 14], fmt::format("# lift_effectiveness = {:.6f}", loads.lift_effectiveness));
    EXPECT_EQ(lines[h + 15], fmt::format("# tip_deflection = {:.6f} m", loads.tip_deflection));
}

// Keys in their order; every number reads back as the very double; no lift has no centre.
TEST(LoadsReport, JsonReadsBackExactly) {
    // At V = 0 there is no lift, which exercises the null centre of lift; 180 gives ordinary
    // values.
    for (const double V : {0.0, 180.0}) {
        const wing::SpanLoads loads = wing::model_loads(form(), V, wing::TwistModel::converged, 16, 7);
        const std::string text = wing::loads_json(loads);
        // The first line feed must be the last character: the whole document is one line with one
        // trailing newline.
        ASSERT_EQ(text.find('\n'), text.size() - 1);
        // `ordered_json` keeps keys in document order, so the key lists below test the order
        // written, not a sorted one.
        const auto j = nlohmann::ordered_json::parse(text);
        std::vector<std::string> keys;
        for (const auto& item : j.items()) keys.push_back(item.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"V", "q", "terms", "stations", "totals", "lift_effectiveness"}));
        keys.clear();
        for (const auto& item : j["stations"].items()) keys.push_back(item.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"y", "theta_deg", "lift_flexible", "lift_rigid", "deflection"}));
        keys.clear();
        for (const auto& item : j["totals"].items()) keys.push_back(item.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"lift_flexible", "lift_rigid", "root_bending_moment", "root_torque",
                                                  "centre_of_lift", "tip_deflection"}));
        // Exact equality of doubles requires the writer to print enough digits to round-trip every
        // value.
        EXPECT_EQ(j["stations"]["deflection"].get<std::vector<double>>(), loads.deflection);
        EXPECT_EQ(j["totals"]["tip_deflection"].get<double>(), loads.tip_deflection);
        EXPECT_EQ(j["terms"].get<int>(), loads.terms);
        EXPECT_EQ(j["stations"]["theta_deg"].get<std::vector<double>>(), loads.theta_deg);
        EXPECT_EQ(j["stations"]["lift_flexible"].get<std::vector<double>>(), loads.lift_flexible);
        EXPECT_EQ(j["totals"]["root_bending_moment"].get<double>(), loads.totals.root_bending_moment);
        EXPECT_EQ(j["lift_effectiveness"].get<double>(), loads.lift_effectiveness);
        // Null exactly when V is zero, and a number otherwise.
        EXPECT_EQ(j["totals"]["centre_of_lift"].is_null(), V == 0.0);
    }
}

// Which model, and where the loads stop: at the converged V_D, whatever the model, since the series'
// V_D lies below the two-term one and a two-term load there describes no equilibrium of the wing.
struct ModelCase {
    const char* name;
    wing::TwistModel model;
    int max_terms;
    // A factor, for example 0.9 means 90 % of the reference speed.
    double V;       // as a multiple of `reference`
    bool two_term;  // reference: two-term V_D, else the converged one
    // True when `model_loads` must throw `BeyondDivergence` instead of returning loads.
    bool refused;
};
// Gives gtest a readable name for each case in its messages.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class ModelLoads : public testing::TestWithParam<ModelCase> {};

TEST_P(ModelLoads, ModelAndWhereItStops) {
    // Both reference speeds come from inputs built with 0 passed as the speed.
    const auto in = form().solver_inputs(0);
    // `std::get` and `->` assume the two-term solve returned a result and that the series
    // converged; otherwise the test fails or aborts here.
    const double reference = GetParam().two_term ? std::get<wing::TwoTermDivergence>(wing::two_term_divergence(in)).V_D
                                                 : wing::analyse_divergence(in).converged->V_D;
    const double V = GetParam().V * reference;
    const auto& c = GetParam();
    if (c.refused) {
        try {
            (void)wing::model_loads(form(), V, c.model, c.max_terms);
            ADD_FAILURE() << "not refused";
        } catch (const wing::BeyondDivergence& e) {
            // Names the converged V_D it was held against, and the two-term one beside it.
            EXPECT_NE(std::string(e.what()).find("322.936988 m/s (converged, 6 terms; 323.191274 m/s in the two-term "
                                                 "model)"),
                      std::string::npos)
                << e.what();
        }
        // A refused case checks nothing further; any other exception type escapes and fails the
        // test.
        return;
    }
    // With no station count passed, 101 stations are expected.
    const wing::SpanLoads loads = wing::model_loads(form(), V, c.model, c.max_terms);
    EXPECT_EQ(loads.y.size(), 101u);
    if (c.model == wing::TwistModel::converged) {
        // The converged model must match a direct series solve at the same speed and term limit
        // exactly.
        EXPECT_EQ(loads.theta_deg, wing::converged_span_loads(form().solver_inputs(V), c.max_terms).theta_deg);
    } else {
        EXPECT_EQ(loads.terms, 2);
        // Whatever `max_terms` says, the two-term model must equal `span_loads` with 2 terms.
        EXPECT_EQ(loads.theta_deg, wing::span_loads(form().solver_inputs(V), 2).theta_deg);
    }
}

// For example "two_term_between" asks for the two-term model at 1.0003 × the converged V_D: below
// the two-term V_D, yet refused. "few_terms_between" with 3 terms is refused at only 1.0000005 ×
// the converged V_D.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelLoads,
    testing::Values(ModelCase{"two_term_below", wing::TwistModel::two_term, 16, 0.9, true, false},
                    ModelCase{"two_term_at", wing::TwistModel::two_term, 16, 1.0, true, true},
                    ModelCase{"two_term_above", wing::TwistModel::two_term, 16, 1.2, true, true},
                    ModelCase{"two_term_reversed_speed", wing::TwistModel::two_term, 16, -1.0, true, true},
                    // Between the converged and the two-term V_D: past divergence for either model.
                    ModelCase{"two_term_between", wing::TwistModel::two_term, 16, 1.0003, false, true},
                    ModelCase{"two_term_at_the_converged", wing::TwistModel::two_term, 16, 1.0, false, true},
                    ModelCase{"two_term_just_below_the_converged", wing::TwistModel::two_term, 16, 0.9999, false, false},
                    ModelCase{"series_between", wing::TwistModel::converged, 16, 1.0003, false, true},
                    ModelCase{"series_below", wing::TwistModel::converged, 16, 0.9, false, false},
                    // Fewer terms stop at the same converged V_D, not at their own higher one.
                    ModelCase{"few_terms_below", wing::TwistModel::converged, 4, 0.5, false, false},
                    ModelCase{"few_terms_between", wing::TwistModel::converged, 3, 1.0000005, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadsReport, SpeedMustBeFinite) {
    // NaN and both infinities throw `SolverError` before any divergence comparison.
    for (const double V : {double(NAN), double(INFINITY), -double(INFINITY)})
        EXPECT_THROW((void)wing::model_loads(form(), V, wing::TwistModel::two_term), wing::SolverError) << V;
    auto stable = form();
    // With this value of `e` the wing has no divergence speed, so infinity must still be refused
    // by the finiteness check alone.
    stable[wing::Param::e] = -0.1; // no divergence speed to compare with: still refused
    EXPECT_THROW((void)wing::model_loads(stable, INFINITY), wing::SolverError);
}

} // namespace
