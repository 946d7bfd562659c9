// The analysis report's document: what it holds for wings that diverge, do not diverge, or are flown
// past divergence, that it says it with the numbers of the one divergence report `wingdiv divergence
// --json` writes, and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ctime>
#include <fmt/format.h>
#include <regex>
#include <string>
#include <vector>

#include "core/analysis_report.hpp"
#include "core/divergence_report.hpp"
#include "core/text_format.hpp"
#include "core/report_json.hpp"
#include "core/wing_file.hpp"
#include "solver/galerkin.hpp"

namespace wing {
namespace {

WingTexts with(std::initializer_list<std::pair<Param, std::string>> changes) {
    WingTexts texts = initial_texts();
    for (const auto& [p, text] : changes) texts[std::size_t(p)] = text;
    return texts;
}

AnalysisReport report_of(const WingTexts& texts) { return analysis_report({texts, "test.wing", 0}); }

const ReportSection* section(const AnalysisReport& r, std::string_view title) {
    for (const ReportSection& s : r.sections)
        if (s.title == title) return &s;
    return nullptr;
}

template <class Block>
std::vector<const Block*> blocks(const ReportSection& s) {
    std::vector<const Block*> found;
    for (const ReportBlock& b : s.blocks)
        if (const auto* block = std::get_if<Block>(&b)) found.push_back(block);
    return found;
}

std::vector<std::string> cautions(const AnalysisReport& r) {
    std::vector<std::string> found;
    for (const ReportParagraph* p : blocks<ReportParagraph>(*section(r, kCautionsTitle)))
        if (p->caution) found.push_back(p->text);
    return found;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---- Wings that the report describes ------------------------------------------------------------

struct WingCase {
    const char* name;
    WingTexts texts;
    bool diverges;
    std::vector<std::string> cautions_say; // a piece of each caution expected, in order
};

std::ostream& operator<<(std::ostream& out, const WingCase& c) { return out << c.name; }

const std::vector<WingCase> kWings{
    // The margin against 1.15 × 300 m/s is not met: V_D = 322.94 m/s.
    {"defaults", initial_texts(), true, {"15 % speed margin on the design dive speed: V_D = 322.94 m/s against 1.15 × V_max = 345.00 m/s: -6.40 %, "
      "the margin is not met"}},
    // A slower design speed meets it, and nothing else calls for caution.
    {"meets_margin", with({{Param::V, "250"}}), true, {}},
    {"uniform", with({{Param::l1, "0"}, {Param::V, "250"}}), true, {}},
    {"no_divergence", with({{Param::e, "-0.1"}}), false, {"the sweep: the tip twist is negative from the first step"}},
    {"past_divergence",
     with({{Param::V, "400"}, {Param::graphs, "8"}}),
     true,
     {"the margin is not met", "V = 350.0, 400.0 m/s are at or above the divergence speed"}},
    {"G_in_pascals", with({{Param::G, "30e9"}, {Param::V, "250"}}), true, {"G = 30000000000 GPa is far outside real wings"}},
    // The aileron reverses below divergence: e·cl_beta + cm_beta < 0.
    {"aileron_reverses", with({{Param::e, "0.1"}, {Param::V, "250"}}), true, {"the tip twist is negative from the first step"}},
};

class ReportOfWing : public ::testing::TestWithParam<WingCase> {};

// The sections a reviewer reads, in the order of the document.
TEST_P(ReportOfWing, HasEverySectionInOrder) {
    const AnalysisReport r = report_of(GetParam().texts);
    std::vector<std::string> titles;
    for (const ReportSection& s : r.sections) titles.push_back(s.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Wing", "Model", "Divergence speed",
                                                "15 % speed margin on the design dive speed",
                                                "Sensitivities of the divergence speed", "Lift effectiveness",
                                                "Aileron effectiveness and reversal",
                                                "Loads at V_max", "Plot grid", "Cautions"}));
    EXPECT_EQ(r.title, "Divergence analysis of test.wing");
}

// The wing section holds the wing file's lines: read back, they are the same thirteen texts.
TEST_P(ReportOfWing, WingSectionReadsBackAsTheWing) {
    const AnalysisReport r = report_of(GetParam().texts);
    const auto lines = blocks<ReportLines>(*section(r, "Wing"));
    ASSERT_EQ(lines.size(), 1u);
    std::string file;
    for (const std::string& line : lines[0]->lines) file += line + "\n";
    EXPECT_EQ(parse_wing_file(file, "report"), GetParam().texts);
}

// A painter lays tables out by their header: every row has a cell per column.
TEST_P(ReportOfWing, EveryTableRowFitsItsHeader) {
    const AnalysisReport r = report_of(GetParam().texts);
    for (const ReportSection& s : r.sections)
        for (const ReportTable* t : blocks<ReportTable>(s)) {
            EXPECT_EQ(t->numeric.size(), t->header.size()) << s.title;
            for (const auto& row : t->rows) EXPECT_EQ(row.size(), t->header.size()) << s.title;
        }
}

// The numbers are those of the report `wingdiv divergence --json` writes, formatted as the analysis
// window shows them: V_D with three decimals, the series with six, elasticities and η with four.
TEST_P(ReportOfWing, SaysTheNumbersOfTheJsonReport) {
    const WingCase& c = GetParam();
    const auto json = divergence_report_json(std::get<WingParams>(read_params(c.texts)), kMaxRitzTerms);
    const std::string text = report_plain_text(report_of(c.texts));
    ASSERT_EQ(json["divergence"].get<bool>(), c.diverges);
    if (c.diverges) {
        EXPECT_TRUE(contains(text, fmt::format("V_D = {:.3f} m/s", json["two_term"]["V_D"].get<double>()))) << text;
        EXPECT_TRUE(contains(text, fmt::format("V_D = {:.3f} m/s with {} terms", json["converged"]["V_D"].get<double>(),
                                               json["converged"]["terms"].get<int>())))
            << text;
        for (const auto& row : json["series"])
            EXPECT_TRUE(contains(text, fmt::format("{} | {:.6f}", row["terms"].get<int>(), row["V_D"].get<double>())));
        EXPECT_TRUE(contains(text, fmt::format("{:+.2f} %", json["margin"]["percent"].get<double>()))) << text;
        for (const auto& [key, s] : json["sensitivities"]["converged"].items())
            EXPECT_TRUE(contains(text, fmt::format("{:+.4f}", s["elasticity"].get<double>()))) << key;
    } else {
        EXPECT_TRUE(contains(text, "No divergence: " + json["reason"].get<std::string>())) << text;
        EXPECT_TRUE(contains(text, "Ritz series: no number of terms gives a divergence speed.")) << text;
    }
    const auto& sweep = json["two_term"]["sweep_reports"];
    EXPECT_TRUE(contains(text, sweep.is_null() ? std::string("The sweep finds no sign change up to 1000000 m/s")
                                               : fmt::format("The sweep reports at {} m/s", sweep.get<long>())))
        << text;
    // The aileron: the reversal speed or the reason, and each effectiveness at the plot grid's speeds.
    const auto& reversal = json["reversal"];
    if (reversal["converged"].is_null())
        EXPECT_TRUE(contains(text, reversal["reason"].get<std::string>())) << text;
    else
        EXPECT_TRUE(contains(text, fmt::format("{:.1f} m/s", reversal["converged"]["V_R"].get<double>()))) << text;
    for (const auto& e : reversal["effectiveness"]) {
        const auto cell = [](const auto& v) { return v.is_null() ? std::string("–") : fmt::format("{:.4f}", v.template get<double>()); };
        EXPECT_TRUE(contains(text, fmt::format("{:.1f} | {} | {} | {}", e["V"].get<double>(), cell(e["rolling_moment"]),
                                               cell(e["lift"]), cell(e["roll_rate"]))))
            << text;
    }
    for (const auto& e : json["lift_effectiveness"]) {
        const auto eta = [](const auto& v) { return v.is_null() ? std::string("none") : fmt::format("{:.4f}", v.template get<double>()); };
        EXPECT_TRUE(contains(text, fmt::format("{:.1f} | {} | {}", e["V"].get<double>(), eta(e["two_term"]),
                                               eta(e["converged"]))))
            << text;
    }
}

// Every caution that applies, and none besides; the first page counts them.
TEST_P(ReportOfWing, ListsTheCautionsThatApply) {
    const WingCase& c = GetParam();
    const AnalysisReport r = report_of(c.texts);
    const std::vector<std::string> said = cautions(r);
    ASSERT_EQ(said.size(), c.cautions_say.size()) << report_plain_text(r);
    for (std::size_t i = 0; i < said.size(); ++i) EXPECT_TRUE(contains(said[i], c.cautions_say[i])) << said[i];
    const std::string count = said.empty() ? "Cautions: none" : fmt::format("Cautions: {},", said.size());
    EXPECT_TRUE(std::any_of(r.front.begin(), r.front.end(), [&](const std::string& l) { return contains(l, count); }));
}

// The twist plots are the main window's: one curve per speed of the plot grid, up to V_max.
TEST_P(ReportOfWing, PlotGridHasTheSpeedsOfCalculate) {
    const WingParams params = std::get<WingParams>(read_params(GetParam().texts));
    const AnalysisReport r = report_of(GetParam().texts);
    const auto grids = blocks<TwistGridFigure>(*section(r, "Plot grid"));
    ASSERT_EQ(grids.size(), 1u);
    const SolvedSeries& series = grids[0]->series;
    ASSERT_EQ(int(series.curves.size()), int(params[Param::graphs]));
    EXPECT_EQ(series.curves.back().v, params[Param::V]);
    EXPECT_EQ(grids[0]->title, fmt::format("Galerkin FEM – {} speeds", series.count));
}

INSTANTIATE_TEST_SUITE_P(Wings, ReportOfWing, ::testing::ValuesIn(kWings),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Parts that depend on the wing --------------------------------------------------------------

// Without divergence there is nothing to rank nor an asymptote to mark; the η curve runs to V_max.
TEST(AnalysisReport, WingWithoutDivergenceHasNoSensitivitiesNorAsymptote) {
    const AnalysisReport r = report_of(with({{Param::e, "-0.1"}}));
    EXPECT_TRUE(blocks<ReportTable>(*section(r, "Sensitivities of the divergence speed")).empty());
    EXPECT_TRUE(blocks<ReportTable>(*section(r, "Divergence speed")).empty());
    const auto figures = blocks<EffectivenessFigure>(*section(r, "Lift effectiveness"));
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_FALSE(figures[0]->asymptote.has_value());
    EXPECT_EQ(figures[0]->curves.speeds.back(), 300.0);
}

// A wing that diverges: the curve stops short of the lowest V_D and the asymptote is the converged V_D.
TEST(AnalysisReport, EffectivenessCurveStopsShortOfDivergence) {
    const AnalysisReport r = report_of(initial_texts());
    const auto figures = blocks<EffectivenessFigure>(*section(r, "Lift effectiveness"));
    ASSERT_EQ(figures.size(), 1u);
    const DivergenceAnalysis a = analyse_divergence(initial_params().solver_inputs(0.0));
    ASSERT_TRUE(figures[0]->asymptote && a.converged);
    EXPECT_EQ(*figures[0]->asymptote, a.converged->V_D);
    EXPECT_LT(figures[0]->curves.speeds.back(), a.converged->V_D);
    EXPECT_GT(figures[0]->axis_top, 1.0);
}

// V_max at or past divergence carries no steady load: the loads section says why and has no table.
TEST(AnalysisReport, LoadsPastDivergenceAreRefusedWithTheReason) {
    const AnalysisReport r = report_of(with({{Param::V, "400"}}));
    const ReportSection& loads = *section(r, "Loads at V_max");
    EXPECT_TRUE(blocks<ReportTable>(loads).empty());
    const auto said = blocks<ReportParagraph>(loads);
    ASSERT_FALSE(said.empty());
    EXPECT_TRUE(said[0]->caution);
    EXPECT_TRUE(contains(said[0]->text, "at or above the divergence speed")) << said[0]->text;
}

// Below divergence: both models' totals, then the converged loads at every tenth of the span.
TEST(AnalysisReport, LoadsBelowDivergenceGiveTotalsAndTheSpan) {
    const AnalysisReport r = report_of(initial_texts());
    const ReportSection& loads = *section(r, "Loads at V_max");
    const auto tables = blocks<ReportTable>(loads);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0]->rows.size(), 6u);
    ASSERT_EQ(tables[1]->rows.size(), 11u);
    EXPECT_EQ(tables[1]->rows.front()[0], "0.000");
    EXPECT_EQ(tables[1]->rows.back()[0], "5.000"); // b2
}

// A graph count the form refuses leaves no plots and no η at the grid's speeds, with the reason;
// everything that does not depend on it is still reported.
TEST(AnalysisReport, RefusedGraphCountKeepsTheRestOfTheReport) {
    const AnalysisReport r = report_of(with({{Param::graphs, "0"}}));
    EXPECT_TRUE(blocks<TwistGridFigure>(*section(r, "Plot grid")).empty());
    EXPECT_TRUE(contains(report_plain_text(r), "No plots: ")) << report_plain_text(r);
    EXPECT_TRUE(blocks<ReportTable>(*section(r, "Lift effectiveness")).empty());
    EXPECT_EQ(blocks<ReportTable>(*section(r, "Divergence speed")).size(), 1u);
    EXPECT_EQ(blocks<EffectivenessFigure>(*section(r, "Lift effectiveness")).size(), 1u);
}

// ---- Refusals -----------------------------------------------------------------------------------

TEST(AnalysisReport, RefusesATextThatIsNoNumberNamingTheField) {
    try {
        report_of(with({{Param::t, "0.001x"}}));
        FAIL() << "no refusal";
    } catch (const ReportRefused& e) {
        EXPECT_STREQ(e.what(), "Field 't [m]' is not a number: '0.001x'");
    }
}

TEST(AnalysisReport, AWingTheSolverRefusesThrowsItsError) {
    EXPECT_THROW(report_of(with({{Param::t, "0"}})), SolverError);
}

// ---- The date -----------------------------------------------------------------------------------

// A wing by sections on a spring: its part follows the divergence speed, names the file, lists the
// distributions with the step as two rows at one y, and gives the clamped root's speed; the speed
// quoted is the table's wing's.
TEST(AnalysisReport, WingBySectionsHasItsPart) {
    const std::string csv = (std::filesystem::temp_directory_path() / "analysis_report_steps.csv").string();
    {
        std::ofstream out(csv);
        out << "y,l,GJ\n0,0.8,5e5\n2,0.7,4e5\n2,0.7,2e5\n5,0.5,1e5\n";
    }
    const WingTexts texts = with({{Param::sections, csv}, {Param::root_spring, "4e4"}});
    const AnalysisReport r = report_of(texts);
    ASSERT_GE(r.sections.size(), 4u);
    EXPECT_EQ(r.sections[3].title, "Wing by sections");
    const auto paragraphs = blocks<ReportParagraph>(r.sections[3]);
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_TRUE(contains(paragraphs[0]->text, "sections from analysis_report_steps.csv")) << paragraphs[0]->text;
    EXPECT_TRUE(contains(paragraphs[0]->text, "elastic root k_root = 40000")) << paragraphs[0]->text;
    const DivergenceReport d = divergence_report(std::get<WingParams>(read_params(texts)));
    EXPECT_TRUE(contains(paragraphs[1]->text, fixed_text(*d.sections->clamped_V_D, 0, 2))) << paragraphs[1]->text;
    const auto tables = blocks<ReportTable>(r.sections[3]);
    ASSERT_EQ(tables.size(), 1u);
    // The table's rows, root to tip, and the step as two rows at y = 2 m.
    const auto& rows = tables[0]->rows;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.front()[0], "0.000");
    EXPECT_EQ(rows.back()[0], "5.000");
    std::vector<std::string> at_step;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_NE(rows[i], rows[i - 1]);
        if (rows[i][0] == "2.000") at_step.push_back(rows[i][2]);
    }
    EXPECT_EQ(at_step, (std::vector<std::string>{"4e+05", "2e+05"}));
    EXPECT_TRUE(contains(r.front[2], fixed_text(d.analysis.converged->V_D, 0, 2))) << r.front[2];
    std::filesystem::remove(csv);
}

TEST(ReportTimeText, LocalTimeWithItsOffsetFromUtc) {
    const char* saved = std::getenv("TZ");
    const std::string old = saved ? saved : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(report_time_text(0), "1970-01-01 00:00 UTC+00:00");
    setenv("TZ", "XST-5:30", 1); // five and a half hours east of Greenwich
    tzset();
    EXPECT_EQ(report_time_text(0), "1970-01-01 05:30 UTC+05:30");
    if (saved) setenv("TZ", old.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

} // namespace
} // namespace wing
