// Drives the real wingdiv executable through `reversal`, and checks what the aileron adds to
// `divergence`: refusals of its keys, the report's text and JSON, and that the form's wing keeps every
// number it had before the aileron was modelled.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/aileron_report.hpp"
#include "core/divergence_report.hpp"
#include "core/wing_file.hpp"
#include "core/wing_params.hpp"
#include "run_wingdiv.h"

namespace {

using wingdiv_test::Outcome;
using wingdiv_test::slurp;
using wingdiv_test::wingdiv;

bool one_line(const std::string& text) { return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1; }

// The reports of the starting point of the aileron's work, written by wingdiv before it existed.
std::string golden(const char* name) { return slurp(std::string(GOLDEN_DIR) + "/" + name); }

// ---- Refusals -----------------------------------------------------------------------------------------

struct Refusal {
    const char* name;
    std::vector<std::string> args; // after the subcommand
    const char* names;
    friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
};

class AileronRefusal : public testing::TestWithParam<std::tuple<const char*, Refusal>> {};

// A bad aileron key is refused before any solving: exit status 2, one line naming the key, nothing on
// standard output, whichever subcommand reads the wing.
TEST_P(AileronRefusal, ExitTwoNamingTheKeyAndNothingOnStandardOutput) {
    const auto& [sub, refusal] = GetParam();
    std::vector<std::string> args{sub};
    args.insert(args.end(), refusal.args.begin(), refusal.args.end());
    if (std::string(sub) == "divergence") args.push_back("--json");
    const Outcome r = wingdiv(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_NE(r.err.find(refusal.names), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, AileronRefusal,
    testing::Combine(testing::Values("reversal", "divergence"),
                     testing::Values(Refusal{"from_below_root", {"--aileron_from", "-0.1"}, "aileron_from"},
                                     Refusal{"to_beyond_tip", {"--aileron_to", "1.2"}, "aileron_to = 1.2"},
                                     Refusal{"reversed", {"--aileron_from", "0.8", "--aileron_to", "0.7"}, "reversed"},
                                     Refusal{"cl_beta_nan", {"--cl_beta", "nan"}, "cl_beta"},
                                     Refusal{"cm_beta_infinite", {"--cm_beta", "-inf"}, "cm_beta"})),
    [](const auto& info) { return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name; });

// ---- The form's wing, as it was -------------------------------------------------------------------------

// The JSON without the aileron's members.
nlohmann::ordered_json without_reversal(nlohmann::ordered_json j) {
    j.erase("reversal");
    j.erase("reversal_sensitivities");
    if (j["margin"].is_object()) j["margin"].erase("reversal");
    // The swept wing's members are new too: the sweep curve and the sensitivities to the sweep and the
    // bending stiffness.
    j.erase("sweep");
    for (const char* model : {"two_term", "converged"})
        for (const char* key : {"sweep_deg", "EI_GJ"}) j["sensitivities"][model].erase(key);
    return j;
}

TEST(FormsWing, DivergenceJsonIsTheStartingPointsBitForBit) {
    const Outcome r = wingdiv({"divergence", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto now = nlohmann::ordered_json::parse(r.out);
    const auto before = nlohmann::ordered_json::parse(golden("default_divergence.json"));
    // Each number as the same double: the parser reads the shortest digits back exactly.
    EXPECT_EQ(without_reversal(now).dump(), before.dump());
    EXPECT_TRUE(now.contains("reversal"));
    EXPECT_EQ(now["margin"]["reversal"], nullptr); // the form's wing does not reverse
}

TEST(FormsWing, LoadsJsonIsTheStartingPointsByteForByte) {
    const Outcome r = wingdiv({"loads", "--V", "250", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each number as the same double; the bending deflection is new beside them.
    auto now = nlohmann::ordered_json::parse(r.out);
    now["stations"].erase("deflection");
    now["totals"].erase("tip_deflection");
    EXPECT_EQ(now.dump(), nlohmann::ordered_json::parse(golden("default_loads_V250.json")).dump());
}

// The table keeps every line it had: the margin gains the reversal's lines before the sensitivities,
// and the aileron's section follows the lift effectiveness.
TEST(FormsWing, DivergenceTextKeepsItsLines) {
    const Outcome r = wingdiv({"divergence"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string before = golden("default_divergence.txt");
    const std::size_t split = before.find("\nSensitivities of V_D");
    ASSERT_NE(split, std::string::npos);
    EXPECT_EQ(r.out.rfind(before.substr(0, split), 0), 0u) << r.out;
    // The sensitivities gain the sweep's and the bending stiffness's rows, and their key column widens
    // for sweep_deg: the lines of before, spaces aside, follow without those two rows.
    const auto plain = [](const std::string& text) {
        std::string out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            std::string squeezed;
            for (const char c : line)
                if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
            if (squeezed.rfind("sweep_deg ", 0) == 0 || squeezed.rfind("EI_GJ ", 0) == 0) continue;
            out += squeezed + "\n";
        }
        return out;
    };
    const std::string now = plain(r.out), tail = plain(before.substr(split + 1));
    const std::size_t rest = now.find(tail);
    ASSERT_NE(rest, std::string::npos) << now;
    EXPECT_NE(r.out.find("  reversal: none to compare (no converged reversal speed)\n"), std::string::npos) << r.out;
    // Then the sweep's section, and the aileron's.
    const std::string after = now.substr(rest + tail.size());
    EXPECT_EQ(after.rfind("\nSweep of the elastic axis", 0), 0u) << now;
    EXPECT_NE(after.find("\n\nAileron reversal"), std::string::npos) << now;
}

// An aileron of no span changes nothing in the divergence report.
TEST(FormsWing, AileronOfNoSpanChangesNothingElse) {
    const Outcome none = wingdiv({"divergence", "--json", "--aileron_from", "0.7", "--aileron_to", "0.7"});
    ASSERT_EQ(none.status, 0) << none.err;
    const auto j = nlohmann::ordered_json::parse(none.out);
    EXPECT_EQ(without_reversal(j).dump(), nlohmann::ordered_json::parse(golden("default_divergence.json")).dump());
    EXPECT_EQ(j["reversal"]["converged"], nullptr);
    EXPECT_EQ(j["reversal"]["reason"].get<std::string>().rfind("aileron_from = aileron_to", 0), 0u);
    for (const auto& row : j["reversal"]["effectiveness"]) EXPECT_EQ(row["rolling_moment"], nullptr);
}

// ---- A wing that reverses --------------------------------------------------------------------------------

const std::vector<std::string> kReversing{"--e", "0.1", "--V", "300", "--graphs", "4"};

std::vector<std::string> command(const char* sub, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{sub};
    args.insert(args.end(), kReversing.begin(), kReversing.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The texts of kReversing.
wing::WingTexts reversing_texts() {
    auto texts = wing::initial_texts();
    texts[std::size_t(wing::Param::e)] = std::string("0.1");
    texts[std::size_t(wing::Param::V)] = std::string("300");
    texts[std::size_t(wing::Param::graphs)] = std::string("4");
    return texts;
}

wing::DivergenceReport reversing_report() {
    return wing::divergence_report(std::get<wing::WingParams>(wing::read_params(reversing_texts())));
}

TEST(Reversal, JsonHasTheShapeAndTheNumbersOfTheReport) {
    const Outcome r = wingdiv(command("divergence", {"--json"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    const wing::DivergenceReport report = reversing_report();
    const auto& rev = j["reversal"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : rev.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"converged", "effectiveness", "reason", "two_term"})); // sorted by json
    ASSERT_TRUE(report.reversal.analysis.converged);
    EXPECT_EQ(rev["converged"]["V_R"].get<double>(), report.reversal.analysis.converged->V_R);
    EXPECT_EQ(rev["converged"]["q_R"].get<double>(), report.reversal.analysis.converged->q_R);
    EXPECT_EQ(rev["converged"]["terms"].get<int>(), report.reversal.analysis.converged->terms);
    EXPECT_EQ(rev["two_term"]["V_R"].get<double>(), report.reversal.analysis.two_term->V_R);
    EXPECT_EQ(rev["reason"], nullptr);
    // At the speeds of the lift effectiveness below V_D: 0, 100, 200, 300 m/s.
    ASSERT_EQ(rev["effectiveness"].size(), j["lift_effectiveness"].size());
    for (std::size_t i = 0; i < rev["effectiveness"].size(); ++i) {
        EXPECT_EQ(rev["effectiveness"][i]["V"], j["lift_effectiveness"][i]["V"]);
        EXPECT_EQ(rev["effectiveness"][i]["roll_rate"].get<double>(), report.reversal.effectiveness[i].value.roll_rate);
    }
    // V_R = 379 m/s is above 1.15 × 300 = 345 m/s: the margin is positive.
    const auto& margin = j["margin"]["reversal"];
    EXPECT_GT(margin["percent"].get<double>(), 0.0);
    EXPECT_LT(margin["required"]["G"].get<double>(), 30.0);
    EXPECT_LT(margin["required"]["cm_beta"].get<double>(), -0.64);
}

TEST(Reversal, TableSaysWhatTheJsonHolds) {
    const Outcome r = wingdiv(command("reversal"));
    ASSERT_EQ(r.status, 0) << r.err;
    const wing::DivergenceReport report = reversing_report();
    const auto& v = *report.reversal.analysis.converged;
    EXPECT_NE(r.out.find(fmt::format("  converged V_R    {:>16.6f} m/s ({} terms", v.V_R, v.terms)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(wing::reversal_text(report.reversal)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(wing::reversal_margin_text(report.reversal)), std::string::npos) << r.out;
}

TEST(Reversal, CsvWithDashO) {
    const wingdiv_test::Scratch scratch;
    const Outcome r = wingdiv(command("reversal", {"-o", "aileron.csv"}), scratch.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const wing::WingTexts texts = reversing_texts();
    const std::string csv = slurp(scratch / "aileron.csv");
    EXPECT_EQ(csv, wing::reversal_csv(reversing_report().reversal, texts));
    EXPECT_EQ(csv.rfind(wing::wing_csv_preamble(texts) + "V [m/s],rolling_moment,lift,roll_rate,terms\r\n", 0), 0u);
    EXPECT_NE(csv.find("\r\n# V_R = 379."), std::string::npos) << csv;
}

TEST(Reversal, HelpNamesTheAileronKeys) {
    const Outcome r = wingdiv({"reversal", "--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* key : {"--aileron_from", "--aileron_to", "--cl_beta", "--cm_beta", "--terms"})
        EXPECT_NE(r.out.find(key), std::string::npos) << key;
}

} // namespace
