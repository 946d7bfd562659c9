// Drives the real wingdiv executable: its output, its exit status and its one-line failures.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <variant>
#include <vector>

#include "run_wingdiv.h"
#include "core/csv_export.hpp"
#include "core/wing_params.hpp"
#include "core/sweep.hpp"
#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"

namespace fs = std::filesystem;

namespace {

using wingdiv_test::Outcome;
using wingdiv_test::slurp;
using wingdiv_test::wingdiv;

std::vector<std::string> lines_of(const std::string& text, char end = '\n') {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line, end)) lines.push_back(line);
    return lines;
}

bool one_line(const std::string& text) { return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1; }

// A wing as options, and the same wing as the form's numbers.
struct Wing {
    const char* name;
    std::vector<std::string> options;
    friend void PrintTo(const Wing& w, std::ostream* os) { *os << w.name; }
};

wing::WingParams params_of(const Wing& w) {
    auto texts = wing::initial_texts();
    for (std::size_t i = 0; i + 1 < w.options.size(); i += 2)
        for (std::size_t k = 0; k < wing::kParamCount; ++k)
            if ("--" + std::string(wing::kWingParams[k].key) == w.options[i]) texts[k] = w.options[i + 1];
    return std::get<wing::WingParams>(wing::read_params(texts));
}

const std::vector<Wing> kWings = {
    {"defaults", {}},
    {"uniform", {"--l1", "0"}},
    {"stiff_long", {"--b2", "7.5", "--G", "45", "--alpha_deg", "2.5", "--Cmac", "-0.02"}},
};

class PerWing : public testing::TestWithParam<Wing> {};

// The CSV of one speed is the data table's export, byte for byte.
TEST_P(PerWing, TwistAtOneSpeedIsTheExportFile) {
    for (const char* v : {"50", "150.5", "300"}) {
        auto args = GetParam().options;
        args.insert(args.begin(), "twist");
        args.insert(args.end(), {"--V", v});
        const Outcome r = wingdiv(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const double speed = std::stod(v);
        // Standard error is empty, but for the one warning line of a speed past the wing's divergence.
        const auto two_term = wing::two_term_divergence(params_of(GetParam()).solver_inputs(speed));
        if (speed < std::get<wing::TwoTermDivergence>(two_term).V_D) EXPECT_EQ(r.err, "");
        else EXPECT_EQ(r.err.rfind(fmt::format("wingdiv: warning: V = {:.1f} m/s is at or above", speed), 0), 0u) << r.err;
        const auto series = wing::galerkin_solution(params_of(GetParam()).solver_inputs(speed));
        EXPECT_EQ(r.out, wing::csv_content(speed, wing::twist_quantity(series))) << v;
    }
}

// Every speed of the plot grid, eleven stations each, under one header.
TEST_P(PerWing, TwistSeriesHasEverySpeedOfTheGrid) {
    auto args = GetParam().options;
    args.insert(args.begin(), "twist");
    args.insert(args.end(), {"--graphs", "4"});
    const Outcome r = wingdiv(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = lines_of(r.out);
    ASSERT_EQ(rows.size(), 1u + 4u * 11u);
    EXPECT_EQ(rows[0], "V [m/s],y [m],θ [°]\r");
    const auto params = params_of(GetParam());
    const auto tip = wing::galerkin_solution(params.solver_inputs(225.0)).y.back();
    EXPECT_EQ(rows[3 * 11], fmt::format("225.000000,{:.6f},{:.6f}\r", params[wing::Param::b2], tip));
}

// A sink that records the lines that the sweep window logs for each event.
struct Recorder : wing::SweepSink {
    std::vector<std::string> lines;
    bool started() override { return add(wing::kSweepStarting); }
    bool step(double V, double tip) override { return add(wing::sweep_step_line(V, tip)); }
    bool found(double V) override { return add(wing::kSweepFound) && add(wing::divergence_text(V)); }
    bool announce(double) override { return true; }
    bool stopped() override { return add(wing::kSweepStopped); }
    bool open_curve(const std::vector<double>&, const std::vector<double>&) override { return true; }
    bool add(std::string line) {
        lines.push_back(std::move(line));
        return true;
    }
};

// The sweep prints the window's log from the first step on, line for line.
TEST_P(PerWing, SweepPrintsTheWindowsLogLines) {
    auto args = GetParam().options;
    args.insert(args.begin(), "sweep");
    const Outcome r = wingdiv(args);
    EXPECT_EQ(r.status, 0) << r.err;
    Recorder window;
    wing::SweepSeries series;
    wing::run_sweep(wing::solver_tip(params_of(GetParam())), window, series);
    ASSERT_EQ(window.lines.front(), wing::kSweepStarting);
    std::string expected;
    for (std::size_t i = 1; i < window.lines.size(); ++i) expected += window.lines[i] + "\n";
    EXPECT_EQ(r.out, expected);
}

TEST_P(PerWing, SweepCsvHasEveryStep) {
    auto args = GetParam().options;
    args.insert(args.begin(), {"sweep", "--csv"});
    const Outcome r = wingdiv(args);
    EXPECT_EQ(r.status, 0) << r.err;
    Recorder window;
    wing::SweepSeries series;
    wing::run_sweep(wing::solver_tip(params_of(GetParam())), window, series);
    const auto rows = lines_of(r.out);
    ASSERT_EQ(rows.size(), series.V_list.size() + 1);
    EXPECT_EQ(rows[0], "V [m/s],tip θ [°]\r");
    EXPECT_EQ(rows.back(), fmt::format("{:.6f},{:.6f}\r", series.V_list.back(), series.theta_list.back()));
}

// The analysis as a table and as JSON: the two-term root, where the sweep reports, the series.
TEST_P(PerWing, DivergenceTableAndJson) {
    const auto in = params_of(GetParam()).solver_inputs(300.0);
    const wing::DivergenceAnalysis a = wing::analyse_divergence(in);
    const auto& two = std::get<wing::TwoTermDivergence>(a.two_term);

    auto args = GetParam().options;
    args.insert(args.begin(), "divergence");
    const Outcome table = wingdiv(args);
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find(fmt::format("{:.6f} m/s", two.V_D)), std::string::npos) << table.out;
    EXPECT_NE(table.out.find(fmt::format("sweep reports at {:>9}", *a.sweep_reports)), std::string::npos);
    EXPECT_NE(table.out.find(fmt::format("{:.6f} m/s ({} terms)", a.converged->V_D, a.converged->terms)),
              std::string::npos);

    args.push_back("--json");
    const Outcome json = wingdiv(args);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(one_line(json.out));
    // Shortest round-trip digits: the text reads back as the very same double.
    EXPECT_NE(json.out.find(fmt::format("\"V_D\": {}, \"sweep_reports\": {}", two.V_D, *a.sweep_reports)),
              std::string::npos) << json.out;
    EXPECT_NE(json.out.find(fmt::format("\"converged\": {{\"terms\": {}, \"q_D\": {}, \"V_D\": {}}}",
                                        a.converged->terms, a.converged->q_D, a.converged->V_D)),
              std::string::npos);
    const bool uniform = params_of(GetParam())[wing::Param::l1] == 0.0;
    EXPECT_EQ(json.out.find("\"closed_form\": null") == std::string::npos, uniform) << json.out;
}

INSTANTIATE_TEST_SUITE_P(Wings, PerWing, testing::ValuesIn(kWings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Divergence, NoneSaysWhy) {
    const Outcome json = wingdiv({"divergence", "--e", "-0.1", "--json", "--terms", "4"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"divergence\": false, \"reason\": \"ag·e < 0"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("{\"terms\": 4, \"q_D\": null, \"V_D\": null}]"), std::string::npos) << json.out;
    const Outcome text = wingdiv({"divergence", "--e", "0"});
    EXPECT_EQ(text.out.rfind("No divergence: ag·e = 0", 0), 0u) << text.out;
}

// The JSON object read back by a JSON library: the keys in their order, and every number the very
// double the analysis gave, for a wing with a closed form and one without divergence.
TEST(Divergence, JsonReadsBackExactly) {
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--l1", "0"}, {"--e", "-0.1"}}) {
        auto params = params_of(kWings[0]);
        std::vector<std::string> args{"divergence", "--json", "--terms", "12"};
        for (std::size_t i = 0; i < options.size(); i += 2) {
            params[*wing::find_param(options[i].substr(2))] = std::stod(options[i + 1]);
            args.push_back(options[i]);
            args.push_back(options[i + 1]);
        }
        const wing::DivergenceAnalysis a = wing::analyse_divergence(params.solver_inputs(300.0), 12);
        const Outcome r = wingdiv(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto j = nlohmann::ordered_json::parse(r.out);
        std::vector<std::string> keys;
        for (const auto& [key, value] : j.items()) keys.push_back(key);
        const auto* two = std::get_if<wing::TwoTermDivergence>(&a.two_term);
        if (two) {
            EXPECT_EQ(keys, (std::vector<std::string>{"divergence", "two_term", "series", "converged",
                                                      "two_term_error_percent", "closed_form", "sensitivities",
                                                      "margin", "lift_effectiveness"}));
            EXPECT_EQ(j["two_term"]["V_D"].get<double>(), two->V_D);
            EXPECT_EQ(j["two_term"]["q_D"].get<double>(), two->q_D);
            EXPECT_EQ(j["closed_form"]["V_D"].get<double>(), *a.closed_form_V_D);
            EXPECT_EQ(j["two_term_error_percent"].get<double>(), *a.two_term_error_percent);
        } else {
            EXPECT_EQ(keys[1], "reason");
            EXPECT_EQ(j["reason"].get<std::string>(), std::get<wing::NoDivergence>(a.two_term).reason);
        }
        ASSERT_EQ(j["series"].size(), a.series.size());
        for (std::size_t i = 0; i < a.series.size(); ++i) {
            EXPECT_EQ(j["series"][i]["terms"].get<int>(), int(i + 1));
            if (const auto* s = std::get_if<wing::RitzDivergence>(&a.series[i]))
                EXPECT_EQ(j["series"][i]["V_D"].get<double>(), s->V_D) << i;
            else
                EXPECT_TRUE(j["series"][i]["V_D"].is_null()) << i;
        }
    }
}

// Without load no step changes sign: the table says so with the sweep's last speed, as the window's log does.
TEST(Divergence, TableSaysWhenTheSweepFindsNoSignChange) {
    const Outcome r = wingdiv({"divergence", "--Cmac", "0", "--alpha_deg", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\n  sweep reports    no sign change up to 1 000 000 m/s\n"), std::string::npos) << r.out;
}

// A grid of two varied keys, the last varying fastest, with both speeds in every row.
TEST(Study, CartesianGrid) {
    const Outcome r = wingdiv({"study", "--vary", "l1=0:0.06:3", "--vary", "e=0.2:0.3:2", "--terms", "8"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = lines_of(r.out);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], "l1,e,V_D two-term [m/s],V_D 8 terms [m/s]\r");
    std::size_t row = 1;
    for (const double l1 : {0.0, 0.03, 0.06})
        for (const double e : {0.2, 0.3}) {
            auto params = params_of(kWings[0]);
            params[wing::Param::l1] = l1;
            params[wing::Param::e] = e;
            const auto in = params.solver_inputs(300.0);
            const auto two = std::get<wing::TwoTermDivergence>(wing::two_term_divergence(in));
            const auto ritz = std::get<wing::RitzDivergence>(wing::ritz_divergence(in, 8));
            // Varied values in their shortest digits, speeds in fixed point.
            EXPECT_EQ(rows[row++], fmt::format("{},{},{:.6f},{:.6f}\r", l1, e, two.V_D, ritz.V_D));
        }
}

// Grid values stay within the bounds and hit both ends exactly whatever their magnitude, and read
// back as the very doubles that were solved.
struct GridCase {
    const char* name;
    const char* vary;
    std::vector<std::string> values; // the first field of each row
};

class StudyGrid : public testing::TestWithParam<GridCase> {};

TEST_P(StudyGrid, ValuesAreExactAndInRange) {
    const Outcome r = wingdiv({"study", "--vary", GetParam().vary});
    const auto rows = lines_of(r.out);
    ASSERT_EQ(rows.size(), GetParam().values.size() + 1) << r.out << r.err;
    for (std::size_t i = 0; i < GetParam().values.size(); ++i) {
        const std::string field = rows[i + 1].substr(0, rows[i + 1].find(','));
        EXPECT_EQ(field, GetParam().values[i]) << rows[i + 1];
        EXPECT_EQ(rows[i + 1].find("nan"), std::string::npos) << rows[i + 1];
        EXPECT_EQ(rows[i + 1].find("inf"), std::string::npos) << rows[i + 1];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Study, StudyGrid,
    testing::ValuesIn(std::vector<GridCase>{
        {"tiny_values_keep_their_digits", "e=1e-300:1e-290:3", {"1e-300", "5.0000000005000004e-291", "1e-290"}},
        // to − from would overflow: the grid must not form it.
        {"opposite_extremes", "e=-1e308:1e308:3", {"-1e+308", "0", "1e+308"}},
        {"near_the_largest_double", "G=1e290:1.7976931348623157e308:2", {"1e+290", "1.7976931348623157e+308"}},
        {"falling_grid", "l1=0.06:0:4", {"0.06", "0.04", "0.02", "0"}},
        {"single_point_is_from", "e=0.3:0.9:1", {"0.3"}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// Every value of a large grid between its ends, in the order of the grid.
TEST(Study, GridIsMonotonicWithinTheBounds) {
    const Outcome r = wingdiv({"study", "--vary", "G=1e290:1e308:10"});
    const auto rows = lines_of(r.out);
    ASSERT_EQ(rows.size(), 11u);
    double previous = 0.0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const double g = std::stod(rows[i].substr(0, rows[i].find(',')));
        EXPECT_TRUE(g >= 1e290 && g <= 1e308) << rows[i];
        EXPECT_GT(g, previous) << rows[i];
        previous = g;
    }
    EXPECT_EQ(rows.back().substr(0, rows.back().find(',')), "1e+308");
}

// The same grid solved on every core gives the rows the solver gives one wing at a time, in order,
// across more points than one slice of a thread holds.
TEST(Study, LargeGridMatchesTheSolverRowByRow) {
    const Outcome r = wingdiv({"study", "--vary", "e=0.05:0.45:300", "--vary", "l1=0:0.09:100"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = lines_of(r.out);
    ASSERT_EQ(rows.size(), 30001u);
    for (std::size_t n = 0; n < 30000; n += 997) {
        auto params = params_of(kWings[0]);
        const std::string& row = rows[n + 1];
        const auto c1 = row.find(','), c2 = row.find(',', c1 + 1);
        params[wing::Param::e] = std::stod(row.substr(0, c1));
        params[wing::Param::l1] = std::stod(row.substr(c1 + 1, c2 - c1 - 1));
        const auto two = std::get<wing::TwoTermDivergence>(wing::two_term_divergence(params.solver_inputs(300.0)));
        EXPECT_EQ(row.substr(c2 + 1), fmt::format("{:.6f}\r", two.V_D)) << n;
    }
    EXPECT_EQ(rows[1].rfind("0.05,0,", 0), 0u);
    EXPECT_EQ(rows.back().rfind("0.45,0.09,", 0), 0u);
}

// Points without divergence and points outside the model say so in their row.
TEST(Study, RowsSayWhatHappened) {
    const Outcome r = wingdiv({"study", "--vary", "e=-0.1:0.1:3", "--vary", "l1=0.1:0.2:2"});
    EXPECT_EQ(r.status, 3);
    const auto rows = lines_of(r.out);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_NE(rows[1].find("no divergence: ag·e < 0"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("failed: "), std::string::npos) << rows[2];
    EXPECT_TRUE(one_line(r.err)) << r.err;
}

// With --terms each row has both columns, each its speed or why there is none: two reasons side by
// side (quoted where they hold a comma), and for a wing outside the model the failure once with the
// second column left empty.
TEST(Study, BothColumnsSayWhatHappened) {
    const Outcome r = wingdiv({"study", "--vary", "e=-0.25:0.25:3", "--vary", "l1=0.1:0.2:2", "--terms", "3"});
    EXPECT_EQ(r.status, 3);
    const auto rows = lines_of(r.out);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], "e,l1,V_D two-term [m/s],V_D 3 terms [m/s]\r");
    const auto column = [](const auto& solve) -> std::string {
        try {
            const auto result = solve();
            if (const auto* none = std::get_if<wing::NoDivergence>(&result))
                return wing::csv_field(fmt::format("no divergence: {}", none->reason));
            return fmt::format("{:.6f}", std::get<0>(result).V_D); // the speed comes first in both results
        } catch (const wing::SolverError& e) {
            return wing::csv_field(fmt::format("failed: {}", e.what()));
        }
    };
    std::size_t row = 1, failed = 0, reasons = 0;
    for (const double e : {-0.25, 0.0, 0.25}) // restoring, no aerodynamic stiffness, diverging
        for (const double l1 : {0.1, 0.2}) {
            auto params = params_of(kWings[0]);
            params[wing::Param::e] = e;
            params[wing::Param::l1] = l1; // 0.2 leaves no section at the tip
            const auto in = params.solver_inputs(300.0);
            const std::string two = column([&] { return wing::two_term_divergence(in); });
            const std::string ritz = two.rfind("failed", 0) == 0 ? "" : column([&] { return wing::ritz_divergence(in, 3); });
            failed += two.rfind("failed", 0) == 0;
            reasons += ritz.find("no divergence: ") != std::string::npos; // quoted when it holds a comma
            EXPECT_EQ(rows[row++], fmt::format("{},{},{},{}\r", e, l1, two, ritz));
        }
    EXPECT_EQ(failed, 3u) << r.out;
    EXPECT_EQ(reasons, 2u) << r.out;
}

// With standard error on a terminal, a study that runs past a second draws its bar; the bar ends
// full, and on a line of its own before the summary of the failed points.
TEST(Study, ProgressBarEndsFullBeforeTheSummary) {
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout)) _exit(127);
        // l1 above 0.16 leaves no section at the tip: those points fail and a summary follows.
        const char* argv[] = {WINGDIV, "study", "--vary", "e=0.05:0.45:60", "--vary", "l1=0:0.2:1000",
                              "--terms", "12", nullptr};
        execv(WINGDIV, const_cast<char**>(argv));
        _exit(127);
    }
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = read(terminal, chunk, sizeof chunk)) > 0;) text.append(chunk, std::size_t(n));
    close(terminal);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    EXPECT_EQ(WEXITSTATUS(wstatus), 3) << text;
    const auto summary = text.find("wingdiv: solver failure");
    ASSERT_NE(summary, std::string::npos) << text;
    if (text.find('[') == std::string::npos) GTEST_SKIP() << "the study ended within a second: no bar drawn";
    const auto full = text.rfind("] 100 %", summary);
    ASSERT_NE(full, std::string::npos) << text;
    // The terminal turns the new line into CR LF.
    EXPECT_EQ(text.substr(full + 7, summary - full - 7), "\r\n") << text;
}

TEST(Sweep, WithoutLoadRunsToTheLimitAndExitsOne) {
    const Outcome r = wingdiv({"sweep", "--Cmac", "0", "--alpha_deg", "0"});
    EXPECT_EQ(r.status, 1);
    const auto rows = lines_of(r.out);
    ASSERT_EQ(rows.size(), 1'000'001u);
    EXPECT_EQ(rows.front(), "V =     1.00 m/s   tip θ =     0.0000°");
    EXPECT_EQ(rows.back(), wing::kSweepStopped);
}

TEST(Sweep, NegativeFirstTipStopsAtOneMetrePerSecond) {
    const Outcome r = wingdiv({"sweep", "--alpha_deg=1"});
    EXPECT_EQ(r.status, 0);
    const auto rows = lines_of(r.out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], "Divergence speed ≈ 1.00 m/s");
}

// Options on the command line override the file; comments and blank lines are skipped.
TEST(Params, FileThenCommandLine) {
    const wingdiv_test::Scratch scratch;
    const fs::path& dir = scratch.path();
    {
        std::ofstream f(dir / "wing.txt");
        f << "# a wing\n\nb2 = 6.0\nalpha_deg = 3   # degrees\nl1=0.05\n";
    }
    const Outcome r = wingdiv({"twist", "--params", "wing.txt", "--l1", "0.04", "--V", "100"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    auto texts = wing::initial_texts();
    texts[std::size_t(wing::Param::b2)] = "6.0";
    texts[std::size_t(wing::Param::alpha_deg)] = "3";
    texts[std::size_t(wing::Param::l1)] = "0.04";
    const auto params = std::get<wing::WingParams>(wing::read_params(texts));
    const auto series = wing::galerkin_solution(params.solver_inputs(100.0));
    EXPECT_EQ(r.out, wing::csv_content(100.0, wing::twist_quantity(series)));
}

// Every failure: one line on standard error, nothing on standard output, its own exit status.
struct Failure {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* names; // what the line must name
    friend void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }
};

class Failures : public testing::TestWithParam<Failure> {};

TEST_P(Failures, OneLineAndItsStatus) {
    const wingdiv_test::Scratch scratch;
    const fs::path& dir = scratch.path();
    {
        std::ofstream f(dir / "unknown.txt");
        f << "b2 = 5\nspan = 3\n";
        std::ofstream g(dir / "bad.txt");
        g << "b2 = five\n";
    }
    const Outcome r = wingdiv(GetParam().args, dir);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_NE(r.err.find(GetParam().names), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Failures,
    testing::ValuesIn(std::vector<Failure>{
        {"unknown_option", {"twist", "--span", "3"}, 2, "--span"},
        {"unreadable_number", {"twist", "--b2", "5,0"}, 2, "'5,0'"},
        {"unreadable_speed", {"twist", "--V", "fast"}, 2, "'fast'"},
        {"missing_file", {"sweep", "--params", "nowhere.txt"}, 2, "nowhere.txt"},
        {"unknown_key_in_file", {"divergence", "--params", "unknown.txt"}, 2, "span"},
        {"unreadable_in_file", {"twist", "--params", "bad.txt"}, 2, "'five'"},
        {"graphs_out_of_range", {"twist", "--graphs", "17"}, 2, "1-16"},
        {"no_subcommand", {}, 2, "subcommand"},
        {"bad_variation", {"study", "--vary", "b2=1:2"}, 2, "b2=1:2"},
        {"unknown_varied_key", {"study", "--vary", "span=1:2:3"}, 2, "span"},
        {"infinite_bound", {"study", "--vary", "e=0:inf:3"}, 2, "finite"},
        {"not_a_number_bound", {"study", "--vary", "e=nan:1:3"}, 2, "finite"},
        {"key_varied_twice", {"study", "--vary", "e=0:1:2", "--vary", "e=1:2:2"}, 2, "'e' is varied twice"},
        {"speed_varied", {"study", "--vary", "V=100:200:3"}, 2, "does not change the divergence speed"},
        {"graphs_varied", {"study", "--vary", "graphs=1:4:4"}, 2, "does not change the divergence speed"},
        {"too_many_points", {"study", "--vary", "e=0:1:20000", "--vary", "l1=0:0.01:20000"}, 2, "100 000 000"},
        {"count_over_the_limit", {"study", "--vary", "e=0:1:100000001"}, 2, "100 000 000"},
        {"count_not_whole", {"study", "--vary", "e=0:1:2.5"}, 2, "COUNT"},
        {"singular_system", {"twist", "--V", "0", "--G", "0"}, 3, "singular"},
        {"unwritable_output", {"twist", "-o", "no/such/dir/out.csv"}, 4, "No such file or directory"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// A failed run leaves no file behind that could pass for a result.
TEST(Output, FailedRunLeavesNoFile) {
    const wingdiv_test::Scratch scratch;
    const fs::path& dir = scratch.path();
    const Outcome r = wingdiv({"twist", "--V", "0", "--G", "0", "-o", "out.csv"}, dir);
    EXPECT_EQ(r.status, 3);
    EXPECT_FALSE(fs::exists(dir / "out.csv"));
    const Outcome ok = wingdiv({"twist", "--V", "10", "-o", "out.csv"}, dir);
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "");
    const auto series = wing::galerkin_solution(params_of(kWings[0]).solver_inputs(10.0));
    EXPECT_EQ(slurp(dir / "out.csv"), wing::csv_content(10.0, wing::twist_quantity(series)));
}

TEST(Help, EverySubcommandAndTheVersion) {
    for (const char* sub : {"twist", "sweep", "divergence", "study"}) {
        const Outcome r = wingdiv({sub, "--help"});
        EXPECT_EQ(r.status, 0) << sub;
        EXPECT_NE(r.out.find("--ag"), std::string::npos) << sub;
    }
    EXPECT_NE(wingdiv({"study", "--help"}).out.find("100 000 000 points"), std::string::npos);
    const Outcome v = wingdiv({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_TRUE(one_line(v.out)) << v.out;
}

// The command-line program stands on the pure core: no GUI library is loaded.
TEST(Linkage, NoQt) {
    const fs::path listing = fs::temp_directory_path() / fmt::format("wingdiv_ldd_{}.txt", getpid());
    ASSERT_EQ(std::system(("ldd " + std::string(WINGDIV) + " > " + listing.string()).c_str()), 0);
    const std::string libs = slurp(listing);
    EXPECT_NE(libs.find("libc.so"), std::string::npos);
    EXPECT_EQ(libs.find("Qt"), std::string::npos) << libs;
    EXPECT_EQ(libs.find("vips"), std::string::npos) << libs;
    fs::remove(listing);
}

} // namespace
