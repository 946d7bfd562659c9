// Edit → Copy as command line, pasted into a shell: the line runs, and prints the divergence analysis of
// the form's wing, whatever the form holds (negative numbers, blanks, exponents, underscores, V and
// graphs). The line goes through /bin/sh as a user's paste would, with the built wingdiv first on PATH.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cli/commands.hpp"
#include "cli/output.hpp"
#include "core/command_line.hpp"
#include "core/wing_params.hpp"
#include "run_wingdiv.h"
#include "solver/divergence.hpp"

namespace {

using namespace wingdiv_test;
using wing::Param;

struct Form {
    const char* name;
    std::vector<std::pair<Param, std::string>> texts; // fields changed from the initial form
    friend void PrintTo(const Form& f, std::ostream* os) { *os << f.name; }
};

// Runs `line` with /bin/sh -c in `dir`, a folder holding a link named wingdiv to the built program
// first on PATH.
Outcome run_in_shell(const std::string& line, const Scratch& dir) {
    fs::create_directories(dir / "bin");
    if (!fs::exists(dir / "bin" / "wingdiv")) fs::create_symlink(WINGDIV, dir / "bin" / "wingdiv");
    const std::string path = (dir / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    const fs::path out = dir / "stdout", err = dir / "stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("PATH", path.c_str(), 1);
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Outcome r;
    r.status = wait_for(pid);
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

// The analysis of the form's numbers, written by the subcommand's own function in this process.
std::string expected_analysis(const wing::FormTexts& texts, const Scratch& dir) {
    const auto params = std::get<wing::WingParams>(wing::read_params(texts));
    const fs::path file = dir / "expected.txt";
    wing::cli::Output out(file.string());
    wing::cli::divergence(params, wing::kMaxRitzTerms, false, out);
    return slurp(file);
}

class CopiedCommandLine : public testing::TestWithParam<Form> {};

TEST_P(CopiedCommandLine, RunsAndPrintsTheFormsAnalysis) {
    auto texts = wing::initial_texts();
    for (const auto& [p, text] : GetParam().texts) texts[std::size_t(p)] = text;
    const std::string line = wing::divergence_command(texts);
    Scratch dir;
    const Outcome r = run_in_shell(line, dir);
    ASSERT_EQ(r.status, 0) << line << "\n" << r.err;
    EXPECT_EQ(r.out, expected_analysis(texts, dir)) << line;
    // The form's own two-term root, to be sure that the wing arrived and not the defaults.
    const auto params = std::get<wing::WingParams>(wing::read_params(texts));
    const auto two = wing::two_term_divergence(params.solver_inputs(0.0));
    if (const auto* d = std::get_if<wing::TwoTermDivergence>(&two)) {
        EXPECT_NE(r.out.find(fmt::format("  V_D              {:>16.6f} m/s\n", d->V_D)), std::string::npos) << r.out;
    }
    EXPECT_NE(r.out.find(fmt::format("(V_max = {:.6f} m/s)", params[Param::V])), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CopiedCommandLine,
    testing::ValuesIn(std::vector<Form>{
        {"initial_form", {}},
        // The line that was refused: V (and graphs) changed alone.
        {"speed_changed", {{Param::V, "250"}}},
        {"speed_and_graphs", {{Param::V, "280"}, {Param::graphs, "3"}}},
        {"negative_values", {{Param::Cmac, "-0.05"}, {Param::alpha_deg, "-2"}, {Param::l1, "-0.01"}, {Param::V, "-250"}}},
        {"blanks_need_quotes", {{Param::ag, " 4.774 "}, {Param::e, "0.3 "}, {Param::G, "\t30"}}},
        {"no_break_space", {{Param::b2, "\xC2\xA0" "6.0"}}},
        {"exponent_and_underscores", {{Param::V, "2e2"}, {Param::G, "1_000"}, {Param::t, "1.2E-3"}}},
        {"speeds_past_divergence", {{Param::V, "1_000"}, {Param::graphs, "4"}}},
        {"graph_count_refused", {{Param::graphs, "17"}}},
        {"no_divergence", {{Param::e, "-0.1"}}},
        {"every_field_changed",
         {{Param::ag, "5.1"}, {Param::Cmac, "-0.02"}, {Param::b2, "6"}, {Param::e, "0.2"}, {Param::V, "2e2"},
          {Param::rho, "1.0"}, {Param::G, "2_5"}, {Param::t, "0.0012"}, {Param::alpha_deg, "3"}, {Param::l0, "0.9"},
          {Param::l1, "0.05"}, {Param::k, "0.03"}, {Param::graphs, "4"}}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
