// The one-line JSON writer: the spacing the command line has always written, the library's escapes
// and digits, and null for a value that is not finite.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/report_json.hpp"

namespace {

using Json = nlohmann::ordered_json;

struct LineCase {
    const char* name;
    Json value;
    const char* text;
};

class JsonLine : public testing::TestWithParam<LineCase> {};

TEST_P(JsonLine, Writes) { EXPECT_EQ(wing::json_line(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    ReportJson, JsonLine,
    testing::ValuesIn(std::vector<LineCase>{
        {"members_in_insertion_order", Json{{"z", 1}, {"a", false}}, R"({"z": 1, "a": false})"},
        {"nested", Json{{"s", Json::array({1, nullptr})}, {"o", Json::object()}}, R"({"s": [1, null], "o": {}})"},
        {"shortest_digits", Json(0.1 + 0.2), "0.30000000000000004"},
        {"tiny", Json(1e-300), "1e-300"},
        {"nan_is_null", Json(std::numeric_limits<double>::quiet_NaN()), "null"},
        {"infinity_is_null", Json(-std::numeric_limits<double>::infinity()), "null"},
        {"escapes", Json("a\"b\\c\n\x01 ·"), R"("a\"b\\c\n\u0001 ·")"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// A wing without divergence: the reason right after the flag, nulls for every speed.
TEST(ReportJson, NoDivergenceKeepsItsShape) {
    wing::DivergenceAnalysis a{wing::NoDivergence{wing::NoDivergenceCause::no_air, "rho = 0: no air"},
                               std::nullopt, {wing::NoDivergence{wing::NoDivergenceCause::no_air, "rho = 0: no air"}},
                               std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(wing::analysis_json_text(a),
              "{\"divergence\": false, \"reason\": \"rho = 0: no air\", \"two_term\": {\"q_D\": null, \"V_D\": null, "
              "\"sweep_reports\": null}, \"series\": [{\"terms\": 1, \"q_D\": null, \"V_D\": null}], \"converged\": "
              "null, \"two_term_error_percent\": null, \"closed_form\": null}\n");
}

} // namespace
