// Drives the real wingdiv executable: its output, its exit status and its one-line failures.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <cmath>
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
#include "cli/study.hpp"
#include "core/csv_export.hpp"
#include "core/wing_cautions.hpp"
#include "core/wing_file.hpp"
#include "core/wing_params.hpp"
#include "core/sweep.hpp"
#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"
#include "solver/swept_wing.hpp"
#include "solver/sections.hpp"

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

// The lines of a CSV as a reader that skips `#` lines sees them (pandas' comment='#').
std::vector<std::string> table_lines(const std::string& text) {
    std::vector<std::string> rows;
    for (std::string& line : lines_of(text))
        if (line.rfind('#', 0) != 0) rows.push_back(std::move(line));
    return rows;
}

// The fields of a CSV record, quotes taken off (a doubled quote inside stands for one).
std::vector<std::string> fields_of(std::string row) {
    if (!row.empty() && row.back() == '\r') row.pop_back();
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"') fields.back() += row[++i];
        else if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) fields.emplace_back();
        else fields.back() += c;
    }
    return fields;
}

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
        const auto limit = wing::divergence_limit(params_of(GetParam()).solver_inputs(speed));
        if (speed < limit->V_D) EXPECT_EQ(r.err, "");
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
    const auto rows = table_lines(r.out);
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
    const auto rows = table_lines(r.out);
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
                                                      "margin", "sweep", "lift_effectiveness", "reversal",
                                                      "reversal_sensitivities"}));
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

// The study's model: the converged series by default (at most --terms terms), the two-term root on
// request, with the terms each speed took; the last key varies fastest.
struct StudyModel {
    const char* name;
    std::vector<std::string> options;
    bool two_term;
    int max_terms;
    friend void PrintTo(const StudyModel& m, std::ostream* os) { *os << m.name; }
};

class StudyModels : public testing::TestWithParam<StudyModel> {};

TEST_P(StudyModels, CartesianGridOfTheModelsSpeeds) {
    const StudyModel& m = GetParam();
    std::vector<std::string> args{"study", "--vary", "l1=0:0.06:3", "--vary", "e=0.2:0.3:2"};
    args.insert(args.end(), m.options.begin(), m.options.end());
    const Outcome r = wingdiv(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = table_lines(r.out);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], m.two_term ? "l1,e,V_D two-term [m/s],terms,note\r" : "l1,e,V_D converged [m/s],terms,note\r");
    std::size_t row = 1, unsettled = 0;
    for (const double l1 : {0.0, 0.03, 0.06})
        for (const double e : {0.2, 0.3}) {
            auto params = params_of(kWings[0]);
            params[wing::Param::l1] = l1;
            params[wing::Param::e] = e;
            const auto in = params.solver_inputs(300.0);
            std::string expected;
            if (m.two_term) {
                expected = fmt::format("{:.6f},2,", std::get<wing::TwoTermDivergence>(wing::two_term_divergence(in)).V_D);
            } else if (const auto series = std::get<wing::SeriesDivergence>(wing::converged_divergence(in, m.max_terms));
                       series.converged) {
                expected = fmt::format("{:.6f},{},", series.converged->V_D, series.converged->terms);
            } else {
                expected = fmt::format(",,not settled within {} terms", m.max_terms);
                ++unsettled;
            }
            // Varied values in their shortest digits, speeds in fixed point.
            EXPECT_EQ(rows[row++], fmt::format("{},{},{}\r", l1, e, expected));
        }
    if (unsettled) {
        EXPECT_NE(r.err.find(fmt::format("not settled within {} terms at {} of 6 points", m.max_terms, unsettled)),
                  std::string::npos)
            << r.err;
    } else {
        EXPECT_EQ(r.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Study, StudyModels,
    testing::ValuesIn(std::vector<StudyModel>{
        {"converged_by_default", {}, false, 16},
        {"converged_by_name", {"--model", "converged"}, false, 16},
        {"at_most_eight_terms", {"--terms", "8"}, false, 8},
        {"at_most_four_terms", {"--terms=4"}, false, 4},
        {"two_term_on_request", {"--model", "two_term"}, true, 2},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The root spring moves V_D: a study over it solves each wing on its elastic root by panels, whatever
// the model's limit on the form's series; V_D rises with the spring towards the clamped root's.
class StudyOfRootSpring : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(StudyOfRootSpring, EachSpringsSpeedByPanels) {
    std::vector<std::string> args{"study", "--vary", "root_spring=1e5:1e7:5"};
    args.insert(args.end(), GetParam().begin(), GetParam().end());
    const Outcome r = wingdiv(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto rows = table_lines(r.out);
    ASSERT_EQ(rows.size(), 6u) << r.out;
    EXPECT_EQ(rows[0], "root_spring,V_D converged [m/s],terms,note\r");
    const auto base = params_of(kWings[0]);
    const auto clamped = std::get<wing::SeriesDivergence>(wing::converged_divergence(base.solver_inputs(300.0)));
    ASSERT_TRUE(clamped.converged);
    double previous = 0.0;
    for (std::size_t row = 1; row < rows.size(); ++row) {
        const auto fields = fields_of(rows[row]);
        ASSERT_EQ(fields.size(), 4u) << rows[row];
        auto params = base;
        params[wing::Param::root_spring] = std::stod(fields[0]);
        const wing::sections::SpanAnalysis a = wing::sections::analyse(wing::sections::taper_wing(params.solver_inputs(300.0)));
        ASSERT_TRUE(a.converged);
        EXPECT_EQ(fields[1], fmt::format("{:.6f}", a.converged->V_D));
        EXPECT_EQ(fields[2], fmt::format("{}", a.converged->degree));
        EXPECT_EQ(fields[3], "");
        EXPECT_GT(a.converged->V_D, previous);
        EXPECT_LT(a.converged->V_D, clamped.converged->V_D);
        previous = a.converged->V_D;
    }
    EXPECT_EQ(fields_of(rows[1])[0], "100000");
    EXPECT_EQ(fields_of(rows[5])[0], "10000000");
}

INSTANTIATE_TEST_SUITE_P(Study, StudyOfRootSpring,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--terms", "4"}),
                         [](const auto& info) { return info.index == 0 ? std::string("converged") : std::string("at_most_four_terms"); });

// A study sets the varied keys on the form's inputs: a wing by sections is refused, not replaced by
// the form's taper.
TEST(Study, RefusesAWingBySections) {
    const wingdiv_test::Scratch dir;
    wingdiv_test::put(dir / "plain.csv", "y,l,GJ\n0,0.8,500000\n5,0.5,60000\n");
    const Outcome r = wingdiv({"study", "--vary", "e=0.2:0.3:2", "--sections", (dir / "plain.csv").string()}, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("a wing by sections (--sections) has no study yet"), std::string::npos) << r.err;
}

// Grid values stay within the bounds and hit both ends exactly whatever their magnitude; between them
// each is the shortest decimal within the grid's resolution, written in its shortest digits.
struct GridCase {
    const char* name;
    const char* vary;
    std::vector<std::string> values; // the first field of each row
};

class StudyGrid : public testing::TestWithParam<GridCase> {};

TEST_P(StudyGrid, ValuesAreExactAndInRange) {
    const Outcome r = wingdiv({"study", "--vary", GetParam().vary});
    const auto rows = table_lines(r.out);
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
        // 0.1 + 2·0.1 is 0.30000000000000004 in binary: the grid takes 0.3.
        {"decimal_steps_print_short", "e=0.1:0.5:5", {"0.1", "0.2", "0.3", "0.4", "0.5"}},
        // Sixths have no short decimal: ten digits hold them to a billionth of the step.
        {"sixths_to_the_grids_resolution", "e=0:1:7",
         {"0", "0.1666666667", "0.3333333333", "0.5", "0.6666666667", "0.8333333333", "1"}},
        {"bounds_as_given", "l1=0.30000000000000004:0.5:3", {"0.30000000000000004", "0.4", "0.5"}},
        {"tiny_values_keep_their_magnitude", "e=1e-300:1e-290:3", {"1e-300", "5e-291", "1e-290"}},
        // to − from would overflow: the grid must not form it.
        {"opposite_extremes", "e=-1e308:1e308:3", {"-1e+308", "0", "1e+308"}},
        {"near_the_largest_double", "G=1e290:1.7976931348623157e308:2", {"1e+290", "1.7976931348623157e+308"}},
        {"falling_grid", "l1=0.06:0:4", {"0.06", "0.04", "0.02", "0"}},
        {"single_point_is_from", "e=0.3:0.9:1", {"0.3"}},
        // A step at the last digits of the bounds leaves the values as the grid gives them.
        {"step_of_a_few_units_in_the_last_place", "e=0.3:0.30000000000000016:3",
         {"0.3", "0.30000000000000004", "0.30000000000000016"}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The value written is the value solved: the short decimal itself, not the double next to it.
TEST(StudyGrid, ValueIsTheShortDecimal) {
    const wing::cli::Variation tenths{wing::Param::e, 0.1, 0.5, 5};
    EXPECT_EQ(wing::cli::variation_value(tenths, 2), 0.3);
    EXPECT_NE(std::lerp(0.1, 0.5, 0.5), 0.3); // what an unrounded grid would have solved
    const wing::cli::Variation sixths{wing::Param::e, 0.0, 1.0, 7};
    EXPECT_EQ(wing::cli::variation_value(sixths, 2), 0.3333333333);
    // Monotonic and within the bounds on a grid far finer than its values' digits.
    const wing::cli::Variation fine{wing::Param::G, 29.999999999, 30.000000001, 1001};
    double previous = -INFINITY;
    for (std::size_t i = 0; i < 1001; ++i) {
        const double v = wing::cli::variation_value(fine, i);
        EXPECT_GT(v, previous) << i;
        EXPECT_TRUE(v >= fine.from && v <= fine.to) << i;
        previous = v;
    }
}

// Every value of a large grid between its ends, in the order of the grid.
TEST(Study, GridIsMonotonicWithinTheBounds) {
    const Outcome r = wingdiv({"study", "--vary", "G=1e290:1e308:10"});
    const auto rows = table_lines(r.out);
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
    const Outcome r = wingdiv({"study", "--vary", "e=0.05:0.45:300", "--vary", "l1=0:0.09:100", "--model", "two_term"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = table_lines(r.out);
    ASSERT_EQ(rows.size(), 30001u);
    for (std::size_t n = 0; n < 30000; n += 997) {
        auto params = params_of(kWings[0]);
        const auto fields = fields_of(rows[n + 1]);
        ASSERT_EQ(fields.size(), 5u) << rows[n + 1];
        params[wing::Param::e] = std::stod(fields[0]);
        params[wing::Param::l1] = std::stod(fields[1]);
        const auto two = std::get<wing::TwoTermDivergence>(wing::two_term_divergence(params.solver_inputs(300.0)));
        EXPECT_EQ(fields[2], fmt::format("{:.6f}", two.V_D)) << n;
        EXPECT_EQ(fields[3], "2") << n;
        EXPECT_EQ(fields[4], "") << n;
    }
    EXPECT_EQ(rows[1].rfind("0.05,0,", 0), 0u);
    EXPECT_EQ(rows.back().rfind("0.45,0.09,", 0), 0u);
}

// A swept wing is analysed from the command line as the solver analyses it: forward, a little back,
// and past the critical sweep back (where V_D is the higher branch's), with its curve every degree and
// its critical sweep.
TEST(Divergence, SweptWingIsTheCoupledAnalysis) {
    for (const char* sweep : {"-20", "3", "7"}) {
        auto params = params_of(kWings[0]);
        params[wing::Param::sweep_deg] = std::stod(sweep);
        const auto in = params.solver_inputs(300.0);
        const wing::DivergenceAnalysis a = wing::analyse_divergence(in);
        const wing::SweepStudy study = wing::sweep_study(in);
        const Outcome r = wingdiv({"divergence", "--json", "--sweep_deg", sweep});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto j = nlohmann::json::parse(r.out);
        ASSERT_TRUE(a.converged) << sweep;
        EXPECT_EQ(j["converged"]["V_D"].get<double>(), a.converged->V_D) << sweep;
        EXPECT_EQ(j["series"].size(), a.series.size());
        ASSERT_EQ(j["sweep"]["curve"].size(), study.curve.size());
        for (std::size_t i = 0; i < study.curve.size(); ++i) {
            const auto& point = j["sweep"]["curve"][i];
            EXPECT_EQ(point["sweep_deg"].get<double>(), study.curve[i].sweep_deg);
            if (study.curve[i].V_D) EXPECT_EQ(point["V_D"].get<double>(), *study.curve[i].V_D) << sweep << " " << i;
            else EXPECT_TRUE(point["V_D"].is_null()) << sweep << " " << i;
        }
        ASSERT_TRUE(study.critical_sweep_deg);
        EXPECT_EQ(j["sweep"]["critical_sweep_deg"].get<double>(), *study.critical_sweep_deg);
        const bool past = std::stod(sweep) > *study.critical_sweep_deg;
        EXPECT_EQ(past, std::string(sweep) == "7") << *study.critical_sweep_deg;
    }
    // The straight wing differs from every swept one.
    const Outcome straight = wingdiv({"divergence", "--json"}), forward = wingdiv({"divergence", "--json", "--sweep_deg", "-20"});
    EXPECT_LT(nlohmann::json::parse(forward.out)["converged"]["V_D"].get<double>(),
              nlohmann::json::parse(straight.out)["converged"]["V_D"].get<double>());
}

// A study over the sweep and the bending stiffness: each row the converged series of that swept wing.
TEST(Study, OverTheSweepAndTheBendingStiffness) {
    const Outcome r = wingdiv({"study", "--vary", "sweep_deg=-30:30:5", "--vary", "EI_GJ=1:4:2"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = table_lines(r.out);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0], "sweep_deg,EI_GJ,V_D converged [m/s],terms,note\r");
    std::size_t row = 1;
    int unsettled = 0;
    for (const double sweep : {-30.0, -15.0, 0.0, 15.0, 30.0})
        for (const double EI_GJ : {1.0, 4.0}) {
            auto params = params_of(kWings[0]);
            params[wing::Param::sweep_deg] = sweep;
            params[wing::Param::EI_GJ] = EI_GJ;
            const wing::SeriesResult result = wing::converged_divergence(params.solver_inputs(300.0));
            const auto* series = std::get_if<wing::SeriesDivergence>(&result);
            const auto fields = fields_of(rows[row++]);
            ASSERT_EQ(fields.size(), 5u);
            EXPECT_EQ(fields[0], fmt::format("{}", sweep));
            EXPECT_EQ(fields[1], fmt::format("{}", EI_GJ));
            if (series && series->converged) {
                EXPECT_EQ(fields[2], fmt::format("{:.6f}", series->converged->V_D));
                EXPECT_EQ(fields[3], fmt::format("{}", series->converged->terms));
            } else {
                // Far past the critical sweep back the higher branches lie beyond what 16 functions follow
                // (the last term may have no real root at all).
                if (!series) {
                    EXPECT_EQ(std::get<wing::NoDivergence>(result).cause, wing::NoDivergenceCause::swept_no_real_root);
                }
                EXPECT_GT(sweep, 0.0);
                EXPECT_EQ(fields[2], "");
                EXPECT_EQ(fields[4], "not settled within 16 terms");
                ++unsettled;
            }
        }
    // Forward sweep and the straight wing always settle; the grid has points of both kinds.
    EXPECT_GT(unsettled, 0);
    EXPECT_LT(unsettled, 5);
}

// A point without a speed leaves its numbers empty, so that the columns stay numeric, and says why in
// the note: no divergence, a wing outside the model, a series that has not settled.
TEST(Study, NumbersStayNumbersAndTheNoteSaysWhy) {
    const Outcome r = wingdiv({"study", "--vary", "e=-0.25:0.25:3", "--vary", "l1=0.1:0.2:2", "--terms", "3"});
    EXPECT_EQ(r.status, 3);
    const auto rows = table_lines(r.out);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], "e,l1,V_D converged [m/s],terms,note\r");
    std::size_t row = 1, failed = 0, unsettled = 0;
    for (const double e : {-0.25, 0.0, 0.25}) // restoring, no aerodynamic stiffness, diverging
        for (const double l1 : {0.1, 0.2}) { // 0.2 leaves no section at the tip
            auto params = params_of(kWings[0]);
            params[wing::Param::e] = e;
            params[wing::Param::l1] = l1;
            const auto in = params.solver_inputs(300.0);
            std::string note;
            try {
                const auto result = wing::converged_divergence(in, 3);
                if (const auto* none = std::get_if<wing::NoDivergence>(&result))
                    note = fmt::format("no divergence: {}", none->reason);
                else if (!std::get<wing::SeriesDivergence>(result).converged) {
                    note = "not settled within 3 terms"; // two terms to three still move V_D
                    ++unsettled;
                }
            } catch (const wing::SolverError& err) {
                note = fmt::format("failed: {}", err.what());
                ++failed;
            }
            const auto fields = fields_of(rows[row++]);
            ASSERT_EQ(fields.size(), 5u);
            EXPECT_EQ(fields[0], fmt::format("{}", e));
            EXPECT_EQ(fields[1], fmt::format("{}", l1));
            EXPECT_EQ(fields[2], "");
            EXPECT_EQ(fields[3], "");
            EXPECT_EQ(fields[4], note);
        }
    EXPECT_EQ(failed, 3u) << r.out;
    EXPECT_EQ(unsettled, 1u) << r.out;
    EXPECT_EQ(r.err, "wingdiv: the series has not settled within 3 terms at 1 of 6 points; their V_D is left empty\n"
                     "wingdiv: solver failure at 3 of 6 points, first: " + fields_of(rows[2])[4].substr(8) + "\n");
}

// With standard error on a terminal, a study that runs past a second draws its bar; the bar ends
// full, and on a line of its own before the lines that follow it.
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
    ASSERT_NE(text.find("wingdiv: solver failure"), std::string::npos) << text;
    const auto first_line = text.find("wingdiv: ");
    if (text.find('[') == std::string::npos) GTEST_SKIP() << "the study ended within a second: no bar drawn";
    const auto full = text.rfind("] 100 %", first_line);
    ASSERT_NE(full, std::string::npos) << text;
    // The terminal turns the new line into CR LF.
    EXPECT_EQ(text.substr(full + 7, first_line - full - 7), "\r\n") << text;
}

// Every CSV but the one speed's export begins with the wing's texts as comment lines: a reader that
// skips `#` lines reads the table, and the lines, their "# " taken off, are the wing file.
struct WingCsv {
    const char* name;
    std::vector<std::string> args;
    const char* header;
    friend void PrintTo(const WingCsv& c, std::ostream* os) { *os << c.name; }
};

class CsvBeginsWithTheWing : public testing::TestWithParam<WingCsv> {};

TEST_P(CsvBeginsWithTheWing, CommentLinesThenTheTable) {
    auto args = GetParam().args;
    args.insert(args.end(), {"--b2", " 6.0 ", "--G=3_0", "--Cmac=-0.03"});
    const Outcome r = wingdiv(args);
    ASSERT_EQ(r.status, 0) << r.err;
    auto texts = wing::initial_texts();
    texts[std::size_t(wing::Param::b2)] = " 6.0 ";
    texts[std::size_t(wing::Param::G)] = "3_0";
    texts[std::size_t(wing::Param::Cmac)] = "-0.03";
    if (GetParam().args[0] == "twist") texts[std::size_t(wing::Param::graphs)] = "2";
    EXPECT_EQ(r.out.rfind(wing::wing_csv_preamble(texts), 0), 0u) << r.out.substr(0, 1000);
    std::string wing_file;
    std::size_t at = 0;
    while (at < r.out.size() && r.out[at] == '#') {
        const std::size_t end = r.out.find("\r\n", at);
        wing_file += r.out.substr(at + 2, end - at - 2) + "\n";
        at = end + 2;
    }
    EXPECT_EQ(wing_file, wing::wing_file_text(texts));
    const auto rows = table_lines(r.out.substr(0, r.out.find("\r\n#", at))); // loads ends with its totals
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], std::string(GetParam().header) + "\r");
    for (const std::string& row : rows) EXPECT_EQ(fields_of(row).size(), fields_of(rows[0]).size()) << row;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CsvBeginsWithTheWing,
    testing::ValuesIn(std::vector<WingCsv>{
        {"twist_series", {"twist", "--graphs", "2"}, "V [m/s],y [m],θ [°]"},
        {"sweep_csv", {"sweep", "--csv"}, "V [m/s],tip θ [°]"},
        {"study", {"study", "--vary", "e=0.2:0.3:2"}, "e,V_D converged [m/s],terms,note"},
        {"loads", {"loads", "--V", "100", "--stations", "3"}, "y [m],θ [°],L' flexible [N/m],L' rigid [N/m],w [m]"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The table says what --json says: the same margin, sensitivities and lift effectiveness, after the
// lines the table has always had.
TEST(Divergence, TextShowsWhatTheJsonHolds) {
    const std::vector<std::string> wing{"divergence", "--V", "250", "--graphs", "3", "--l1", "0.04"};
    const Outcome text = wingdiv(wing);
    ASSERT_EQ(text.status, 0) << text.err;
    auto args = wing;
    args.push_back("--json");
    const Outcome json = wingdiv(args);
    ASSERT_EQ(json.status, 0) << json.err;
    const auto j = nlohmann::json::parse(json.out);
    const std::string converged = fmt::format("Converged V_D    {:>16.6f} m/s ({} terms)\nTwo-term error   {:>+16.4f} %\n\n"
                                              "Margin against 1.15 × V_max (V_max = 250.000000 m/s)\n",
                                              j["converged"]["V_D"].get<double>(), j["converged"]["terms"].get<int>(),
                                              j["two_term_error_percent"].get<double>());
    EXPECT_NE(text.out.find(converged), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(fmt::format("  margin           {:>+16.6f} %\n", j["margin"]["percent"].get<double>())),
              std::string::npos) << text.out;
    const auto& ag = j["sensitivities"]["converged"]["ag"];
    EXPECT_NE(text.out.find(fmt::format("  ag        {:>16.6e} {:>+11.6f} {:>16.6e} {:>+11.6f}\n",
                                        j["sensitivities"]["two_term"]["ag"]["dVD_dp"].get<double>(),
                                        j["sensitivities"]["two_term"]["ag"]["elasticity"].get<double>(),
                                        ag["dVD_dp"].get<double>(), ag["elasticity"].get<double>())),
              std::string::npos) << text.out;
    ASSERT_EQ(j["lift_effectiveness"].size(), 3u);
    for (const auto& eta : j["lift_effectiveness"])
        EXPECT_NE(text.out.find(fmt::format("  {:>16.6f} {:>16.6f} {:>16.6f}\n", eta["V"].get<double>(),
                                            eta["two_term"].get<double>(), eta["converged"].get<double>())),
                  std::string::npos) << text.out;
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
        {"moment_varied", {"study", "--vary", "Cmac=-0.1:0.1:3"}, 2, "does not change the divergence speed"},
        {"angle_varied", {"study", "--vary", "alpha_deg=0:5:3"}, 2, "does not change the divergence speed"},
        {"study_terms_of_two_term", {"study", "--vary", "e=0:1:2", "--model", "two_term", "--terms", "3"}, 2,
         "--terms"},
        {"too_many_points", {"study", "--vary", "e=0:1:20000", "--vary", "l1=0:0.01:20000"}, 2, "100 000 000"},
        {"count_over_the_limit", {"study", "--vary", "e=0:1:100000001"}, 2, "100 000 000"},
        {"count_not_whole", {"study", "--vary", "e=0:1:2.5"}, 2, "COUNT"},
        {"aileron_outside_the_span", {"divergence", "--aileron_to", "1.2"}, 2, "aileron_to = 1.2"},
        {"aileron_reversed", {"divergence", "--aileron_from", "0.8", "--aileron_to", "0.7"}, 2, "reversed"},
        {"aileron_not_a_number", {"divergence", "--cl_beta", "nan"}, 2, "cl_beta"},
        {"sweep_edge_on", {"divergence", "--json", "--sweep_deg", "-90"}, 2, "sweep_deg"},
        {"swept_on_a_spring", {"divergence", "--sweep_deg", "10", "--root_spring", "1e5"}, 2, "a swept wing on an elastic root"},
        {"swept_table", {"loads", "--sweep_deg", "-5", "--params", WING_EXAMPLES_DIR "/stepped.wing"}, 2, "sweep_deg = -5"},
        {"bending_not_stiff", {"study", "--vary", "e=0:1:2", "--EI_GJ", "0"}, 2, "EI_GJ"},
        {"root_spring_negative", {"twist", "--root_spring", "-1e5"}, 2, "root_spring"},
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
