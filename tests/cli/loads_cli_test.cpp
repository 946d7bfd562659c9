// Drives the real wingdiv executable through its `loads` subcommand.

#include <gtest/gtest.h>

#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/loads_report.hpp"
#include "core/wing_params.hpp"
#include "run_wingdiv.h"

namespace fs = std::filesystem;

namespace {

using wingdiv_test::Outcome;
using wingdiv_test::slurp;
using wingdiv_test::wingdiv;

bool one_line(const std::string& text) { return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1; }

struct LoadsCase {
    const char* name;
    std::vector<std::string> options; // after "loads"
    double V;
    std::optional<int> terms;
    int stations;
    std::vector<std::pair<wing::Param, double>> wing; // changed form values
    friend void PrintTo(const LoadsCase& r, std::ostream* os) { *os << r.name; }
};

wing::WingParams params_of(const LoadsCase& r) {
    auto p = std::get<wing::WingParams>(wing::read_params(wing::initial_texts()));
    for (const auto& [key, value] : r.wing) p[key] = value;
    return p;
}

class LoadsRun : public testing::TestWithParam<LoadsCase> {};

// The CSV and the JSON are the core's report of the core's loads, byte for byte.
TEST_P(LoadsRun, CsvAndJsonAreTheReport) {
    const LoadsCase& run = GetParam();
    const wing::SpanLoads expected = wing::model_loads(params_of(run), run.V, run.terms, run.stations);
    auto args = run.options;
    args.insert(args.begin(), "loads");
    const Outcome csv = wingdiv(args);
    ASSERT_EQ(csv.status, 0) << csv.err;
    // A series that has not settled within its terms is written all the same, with a note.
    EXPECT_EQ(csv.err.empty(), expected.settled) << csv.err;
    EXPECT_EQ(csv.out, wing::loads_csv(expected, wing::initial_texts()));
    EXPECT_NE(csv.out.find("\r\ny [m],θ [°],L' flexible [N/m],L' rigid [N/m]\r\n"), std::string::npos);

    args.push_back("--json");
    const Outcome json = wingdiv(args);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(one_line(json.out));
    EXPECT_EQ(json.out, wing::loads_json(expected));
    const auto j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["stations"]["y"].size(), std::size_t(run.stations));
    EXPECT_EQ(j["terms"].get<int>(), run.terms ? expected.terms : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, LoadsRun,
    testing::Values(LoadsCase{"defaults", {"--V", "300"}, 300, std::nullopt, 101, {}},
                    LoadsCase{"series", {"--V", "250.5", "--terms", "16", "--stations", "11"}, 250.5, 16, 11, {}},
                    LoadsCase{"few_terms", {"--V", "120", "--terms", "3", "--stations", "2"}, 120, 3, 2, {}},
                    LoadsCase{"uniform_gpa", {"--V", "200", "--l1", "0", "--G", "45"}, 200, std::nullopt, 101,
                        {{wing::Param::l1, 0.0}, {wing::Param::G, 45.0}}},
                    LoadsCase{"stable_wing", {"--V", "900", "--e", "-0.1", "--terms", "8"}, 900, 8, 101,
                        {{wing::Param::e, -0.1}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refusal {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* names;
    friend void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }
};

class LoadsRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(LoadsRefusal, OneLineAndItsStatus) {
    const Outcome r = wingdiv(GetParam().args);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_NE(r.err.find(GetParam().names), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, LoadsRefusal,
    testing::Values(Refusal{"no_speed", {"loads"}, 2, "--V"},
                    Refusal{"unreadable_speed", {"loads", "--V", "fast"}, 2, "'fast'"},
                    Refusal{"infinite_speed", {"loads", "--V", "inf"}, 2, "finite"},
                    Refusal{"beyond_two_term_divergence", {"loads", "--V", "330"}, 2, "323.191274"},
                    Refusal{"beyond_series_divergence", {"loads", "--V", "323", "--terms", "16"}, 2, "322.936988"},
                    Refusal{"one_station", {"loads", "--V", "100", "--stations", "1"}, 2, "--stations"},
                    Refusal{"too_many_terms", {"loads", "--V", "100", "--terms", "17"}, 2, "--terms"},
                    Refusal{"no_stiffness", {"loads", "--V", "100", "--G", "0"}, 3, "torsional stiffness"},
                    Refusal{"unwritable", {"loads", "--V", "100", "-o", "no/such/dir/x.csv"}, 4, "No such file"}),
    [](const auto& info) { return std::string(info.param.name); });

// An unsettled series still writes its loads, and says so on standard error.
TEST(Loads, UnsettledSeriesSaysSo) {
    const Outcome r = wingdiv({"loads", "--V", "100", "--l1", "0.156", "--terms", "16", "--stations", "3"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_NE(r.err.find("not settled"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("# terms = 16\r\n"), std::string::npos);
}

TEST(Loads, WritesTheFileNamed) {
    const fs::path dir = fs::temp_directory_path() / fmt::format("wingdiv_loads_out_{}", getpid());
    fs::create_directories(dir);
    const Outcome r = wingdiv({"loads", "--V", "150", "--json", "-o", "loads.json"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const auto params = std::get<wing::WingParams>(wing::read_params(wing::initial_texts()));
    EXPECT_EQ(slurp(dir / "loads.json"), wing::loads_json(wing::model_loads(params, 150, std::nullopt)));
    const Outcome help = wingdiv({"loads", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--stations"), std::string::npos);
    fs::remove_all(dir);
}

} // namespace
