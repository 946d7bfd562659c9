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
#include "core/wing_file.hpp"
#include "core/wing_params.hpp"
#include "run_wingdiv.h"

namespace fs = std::filesystem;

namespace {

using wingdiv_test::Outcome;
using wingdiv_test::slurp;
using wingdiv_test::wingdiv;

// True only for a non-empty text whose single newline is its last character: "a\n" passes, while
// "a", "" and "a\nb\n" fail, so a refusal must fit on one line.
bool one_line(const std::string& text) { return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1; }

// One command line for `loads`, paired with the speed, model, term limit and station count that
// model_loads must receive to give the same report; these must match the options, or the defaults
// where an option is left out.
struct LoadsCase {
    const char* name;
    std::vector<std::string> options; // after "loads"; wing options as "--key", "text" pairs
    double V;
    wing::TwistModel model;
    int max_terms;
    int stations;
    friend void PrintTo(const LoadsCase& r, std::ostream* os) { *os << r.name; }
};

// The wing's texts as the options give them.
wing::WingTexts texts_of(const LoadsCase& r) {
    auto texts = wing::initial_texts();
    // Stopping at i + 1 < size leaves every key a following entry to read as its text, so a
    // trailing "--key" with no text is ignored.
    for (std::size_t i = 0; i + 1 < r.options.size(); ++i) {
        // rfind with position 0 is a prefix test: entries that are texts rather than keys are
        // skipped.
        if (r.options[i].rfind("--", 0) != 0) continue;
        // Only keys that find_param resolves change a text, so --model, --terms and --stations
        // pass by. V keeps its initial text, because the speed reaches model_loads as run.V.
        if (const auto p = wing::find_param(r.options[i].substr(2)); p && *p != wing::Param::V)
            texts[std::size_t(*p)] = r.options[i + 1];
    }
    return texts;
}

// std::get throws if read_params gives anything other than WingParams, which fails the test
// instead of comparing against defaults.
wing::WingParams params_of(const LoadsCase& r) { return std::get<wing::WingParams>(wing::read_params(texts_of(r))); }

class LoadsRun : public testing::TestWithParam<LoadsCase> {};

// The CSV and the JSON are the core's report of the core's loads, byte for byte; the CSV begins with
// the wing's texts.
TEST_P(LoadsRun, CsvAndJsonAreTheReport) {
    const LoadsCase& run = GetParam();
    // The expected report is computed in this process from the same inputs that the executable
    // should derive from its options.
    const wing::SpanLoads expected = wing::model_loads(params_of(run), run.V, run.model, run.max_terms, run.stations);
    auto args = run.options;
    args.insert(args.begin(), "loads");
    const Outcome csv = wingdiv(args);
    ASSERT_EQ(csv.status, 0) << csv.err;
    // A series that has not settled within its terms is written all the same, with a note.
    EXPECT_EQ(csv.err.empty(), expected.settled) << csv.err;
    EXPECT_EQ(csv.out, wing::loads_csv(expected, texts_of(run)));
    // rfind at position 0 returning 0 means the CSV starts with the wing's preamble and then the
    // column header, each line ending in CRLF.
    EXPECT_EQ(csv.out.rfind(wing::wing_csv_preamble(texts_of(run)) + "y [m],θ [°],L' flexible [N/m],L' rigid [N/m],w [m]\r\n", 0),
              0u);

    // The same options with --json, so both formats come from one set of inputs.
    args.push_back("--json");
    const Outcome json = wingdiv(args);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(one_line(json.out));
    EXPECT_EQ(json.out, wing::loads_json(expected));
    const auto j = nlohmann::json::parse(json.out);
    // One y value per station, e.g. 11 entries for the "series" case.
    EXPECT_EQ(j["stations"]["y"].size(), std::size_t(run.stations));
    EXPECT_EQ(j["terms"].get<int>(), expected.terms);
    // The two-term model always reports 2 terms, whatever --terms defaults to.
    if (run.model == wing::TwistModel::two_term) {
        EXPECT_EQ(expected.terms, 2);
    }
}

constexpr auto kConverged = wing::TwistModel::converged;
constexpr auto kTwoTerm = wing::TwistModel::two_term;

// With only --V given, the expected call is converged, 16 terms and 101 stations; those are the
// defaults each case relies on.
INSTANTIATE_TEST_SUITE_P(
    Cli, LoadsRun,
    testing::Values(
        // Without a choice, the converged series.
        LoadsCase{"defaults_are_the_converged_series", {"--V", "300"}, 300, kConverged, 16, 101},
        LoadsCase{"two_term_on_request", {"--V", "300", "--model", "two_term"}, 300, kTwoTerm, 16, 101},
        LoadsCase{"converged_by_name", {"--V", "200", "--model", "converged", "--terms", "5"}, 200, kConverged, 5, 101},
        LoadsCase{"series", {"--V", "250.5", "--terms", "16", "--stations", "11"}, 250.5, kConverged, 16, 11},
        LoadsCase{"few_terms", {"--V", "120", "--terms", "3", "--stations", "2"}, 120, kConverged, 3, 2},
        LoadsCase{"uniform_gpa", {"--V", "200", "--l1", "0", "--G", "45"}, 200, kConverged, 16, 101},
        LoadsCase{"quoted_text", {"--V", "100", "--b2", " 5.5 ", "--model", "two_term"}, 100, kTwoTerm, 16, 101},
        LoadsCase{"stable_wing", {"--V", "900", "--e", "-0.1", "--terms", "8"}, 900, kConverged, 8, 101}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected exit status, plus a fragment that the one error line must contain.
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
    // Statuses in these cases: 2 for bad or out-of-range options, 3 for a wing without torsional
    // stiffness, 4 for an output that cannot be opened.
    EXPECT_EQ(r.status, GetParam().status);
    // A refusal writes nothing to standard output, not even a partial report.
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_NE(r.err.find(GetParam().names), std::string::npos) << r.err;
}

// A speed of 323 lies between the two models' divergence speeds and is refused under either model
// and any term count. The refusal names the converged speed of 322.936988.
INSTANTIATE_TEST_SUITE_P(
    Cli, LoadsRefusal,
    testing::Values(Refusal{"no_speed", {"loads"}, 2, "--V"},
                    Refusal{"unreadable_speed", {"loads", "--V", "fast"}, 2, "'fast'"},
                    Refusal{"infinite_speed", {"loads", "--V", "inf"}, 2, "finite"},
                    Refusal{"beyond_two_term_divergence", {"loads", "--V", "330"}, 2, "322.936988"},
                    // Between the converged V_D (322.94) and the two-term one (323.19): past divergence,
                    // whichever model is asked for.
                    Refusal{"between_the_models", {"loads", "--V", "323"}, 2,
                            "at or above the divergence speed 322.936988 m/s (converged, 6 terms; 323.191274 m/s "
                            "in the two-term model)"},
                    Refusal{"between_the_models_two_term", {"loads", "--V", "323", "--model", "two_term"}, 2,
                            "322.936988 m/s (converged"},
                    Refusal{"between_the_models_few_terms", {"loads", "--V", "322.9372", "--terms", "3"}, 2,
                            "322.936988 m/s (converged"},
                    Refusal{"backwards", {"loads", "--V=-323", "--model", "two_term"}, 2, "322.936988"},
                    Refusal{"beyond_series_divergence", {"loads", "--V", "323", "--terms", "16"}, 2, "322.936988"},
                    Refusal{"two_term_has_no_terms", {"loads", "--V", "100", "--model", "two_term", "--terms", "4"}, 2,
                            "--terms: the two-term model has two terms"},
                    Refusal{"unknown_model", {"loads", "--V", "100", "--model", "exact"}, 2, "--model"},
                    Refusal{"one_station", {"loads", "--V", "100", "--stations", "1"}, 2, "--stations"},
                    Refusal{"too_many_terms", {"loads", "--V", "100", "--terms", "17"}, 2, "--terms"},
                    Refusal{"no_stiffness", {"loads", "--V", "100", "--G", "0"}, 3, "torsional stiffness"},
                    Refusal{"unwritable", {"loads", "--V", "100", "-o", "no/such/dir/x.csv"}, 4, "No such file"}),
    [](const auto& info) { return std::string(info.param.name); });

// An unsettled series still writes its loads, and says so on standard error in the same words however
// the series was chosen.
TEST(Loads, UnsettledSeriesSaysSoHoweverChosen) {
    // At V = 100 with l1 = 0.156, the series does not settle within 16 terms; 3 stations keep the
    // output short.
    const std::vector<std::string> wing{"loads", "--V", "100", "--l1", "0.156", "--stations", "3"};
    std::string said;
    // Four spellings of the same choice (defaults, model by name, terms, and the --key=value form)
    // must give the same words and bytes.
    for (const std::vector<std::string>& choice :
         {std::vector<std::string>{}, {"--model", "converged"}, {"--terms", "16"}, {"--model=converged", "--terms=16"}}) {
        auto args = wing;
        args.insert(args.end(), choice.begin(), choice.end());
        const Outcome r = wingdiv(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "wingdiv: the series has not settled within 16 terms; these are the loads of 16 terms\n");
        EXPECT_NE(r.out.find("# terms = 16\r\n"), std::string::npos);
        // The first run has nothing to compare with; each later run must equal the one before it.
        if (!said.empty()) {
            EXPECT_EQ(r.out, said);
        }
        said = r.out;
    }
    // The two-term model is what it is: no series, no note.
    const Outcome two = wingdiv({"loads", "--V", "100", "--l1", "0.156", "--model", "two_term"});
    EXPECT_EQ(two.status, 0);
    EXPECT_EQ(two.err, "");
}

TEST(Loads, WritesTheFileNamed) {
    // The process id in the name keeps simultaneous test runs from sharing a folder.
    const fs::path dir = fs::temp_directory_path() / fmt::format("wingdiv_loads_out_{}", getpid());
    fs::create_directories(dir);
    // Passing dir runs wingdiv there, so the relative -o path lands in dir; with -o, standard
    // output stays empty.
    const Outcome r = wingdiv({"loads", "--V", "150", "--json", "-o", "loads.json"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const auto params = std::get<wing::WingParams>(wing::read_params(wing::initial_texts()));
    // model_loads gets only params and V here, so its defaults for model, terms and stations must
    // equal the CLI's.
    EXPECT_EQ(slurp(dir / "loads.json"), wing::loads_json(wing::model_loads(params, 150)));
    const Outcome help = wingdiv({"loads", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--stations"), std::string::npos);
    EXPECT_NE(help.out.find("--model"), std::string::npos);
    fs::remove_all(dir);
}

} // namespace
