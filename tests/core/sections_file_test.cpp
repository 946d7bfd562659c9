// The sections' CSV, its place in the wing file and the report, and the form's wing left untouched.

#include "core/sections_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/analysis_view.hpp"
#include "core/divergence_report.hpp"
#include "core/file_io.hpp"
#include "core/loads_report.hpp"
#include "core/report_json.hpp"
#include "core/sections_report.hpp"
#include "core/sensitivity_table.hpp"
#include "core/wing_file.hpp"

namespace wing {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

struct Scratch {
    fs::path dir;
    Scratch() {
        dir = fs::temp_directory_path() / fs::path("sections_test_" + std::to_string(::getpid()) + "_" +
                                                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    ~Scratch() { fs::remove_all(dir); }
};

constexpr const char* kStepped = "# a stepped wing\ny,l,GJ,e\n0,0.8,5e5,0.25\n2,0.7,4e5,0.25\n2,0.7,2e5,0.22\n5,0.5,1e5,0.2\n";

TEST(SectionsFile, ReadsColumnsInAnyOrderWithSteps) {
    const sections::SectionTable t = parse_sections("\xEF\xBB\xBFGJ, y ,l\r\n5e5,0,0.8\r\n\r\n1e5,2,0.5\r\n1e5,2,0.4\r\n9e4,3,0.4\r\n", "w.csv");
    EXPECT_EQ(t.y, (std::vector<double>{0, 2, 2, 3}));
    EXPECT_EQ(t.l, (std::vector<double>{0.8, 0.5, 0.4, 0.4}));
    EXPECT_EQ(t.GJ, (std::vector<double>{5e5, 1e5, 1e5, 9e4}));
    EXPECT_TRUE(t.EI.empty());
    EXPECT_TRUE(t.e.empty());
    // Written back and read again: the same table.
    const sections::SectionTable again = parse_sections(sections_csv(t), "again.csv");
    EXPECT_EQ(again.y, t.y);
    EXPECT_EQ(again.GJ, t.GJ);
}

struct Refusal {
    const char* name;
    std::string_view content;
    const char* says; // the message from the line on
};
class SectionsRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(SectionsRefusal, NamesFileLineAndColumn) {
    try {
        parse_sections(GetParam().content, "wing_sections.csv");
        FAIL() << "accepted";
    } catch (const SectionsFileError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("wing_sections.csv:", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Csv, SectionsRefusal,
    testing::Values(Refusal{"MissingGJ", "y,l\n0,1\n1,1\n", ":1: column 'GJ': missing"},
                    Refusal{"UnknownColumn", "y,l,GJ,chord\n0,1,1,1\n", ":1: unknown column 'chord'"},
                    Refusal{"RepeatedColumn", "y,l,GJ,l\n", ":1: column 'l': given twice"},
                    Refusal{"TooFewFields", "y,l,GJ\n0,1\n", ":2: 2 fields where the header names 3"},
                    Refusal{"NotANumber", "y,l,GJ\n0,1,1\n1,abc,1\n", ":3: column 'l': Not a number: 'abc'"},
                    Refusal{"Infinite", "y,l,GJ\n0,1,inf\n", ":2: column 'GJ': 'inf' is not a finite number"},
                    Refusal{"Falling", "y,l,GJ\n0,1,1\n2,1,1\n1,1,1\n", ":4: column 'y': y falls from 2 to 1"},
                    Refusal{"ThreeTimes", "y,l,GJ\n0,1,1\n1,1,1\n1,1,1\n1,1,1\n", ":5: column 'y': y = 1 is given three times"},
                    Refusal{"NotFromRoot", "y,l,GJ\n0.5,1,1\n1,1,1\n", ":2: column 'y': the first row must be at the root"},
                    Refusal{"ZeroLength", "y,l,GJ\n0,1,1\n1,0,1\n", ":3: column 'l': l must be positive"},
                    Refusal{"NegativeGJ", "y,l,GJ\n0,1,-5\n", ":2: column 'GJ': GJ must be positive"},
                    Refusal{"NegativeEI", "y,l,GJ,EI\n0,1,1,0\n", ":2: column 'EI': EI must be positive"},
                    Refusal{"OneRow", "y,l,GJ\n0,1,1\n", "1 row: a table needs at least two rows"},
                    Refusal{"NoSpan", "y,l,GJ\n0,1,1\n0,1,1\n", ":3: column 'y': the last y is the span"},
                    Refusal{"Empty", "# nothing\n", "no header"},
                    Refusal{"BadUtf8", "y,l,GJ\n0,1,\xff\n", ":2: not UTF-8 text"},
                    Refusal{"Nul", std::string_view("y,l,GJ\n0,1,\0\n", 13), ":2: a NUL byte"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SectionsFile, FileRulesOfTheWingFileHold) {
    Scratch s;
    EXPECT_THROW(read_sections_file((s.dir).string()), SectionsFileError); // a folder
    const fs::path big = s.dir / "big.csv";
    write_text(big, "y,l,GJ\n" + std::string(kMaxReadBytes, '#'));
    try {
        read_sections_file(big.string());
        FAIL();
    } catch (const SectionsFileError& e) {
        EXPECT_NE(std::string(e.what()).find("larger than"), std::string::npos) << e.what();
    }
}

// ---- Carried by the wing ---------------------------------------------------------------------------

TEST(SectionsKey, WingFileResolvesAndWritesThePathRelativeToItself) {
    Scratch s;
    fs::create_directories(s.dir / "tables");
    write_text(s.dir / "tables" / "wing_sections.csv", kStepped);
    write_text(s.dir / "w.wing", "sections = tables/wing_sections.csv\nroot_spring = 5e4\n");
    const WingTexts texts = read_wing_file((s.dir / "w.wing").string());
    EXPECT_EQ(fs::path(texts[std::size_t(Param::sections)]), (s.dir / "tables" / "wing_sections.csv").lexically_normal());
    // Saved elsewhere, the reference follows: relative to the new file's folder.
    fs::create_directories(s.dir / "other");
    write_wing_file((s.dir / "other" / "copy.wing").string(), texts);
    EXPECT_NE(read_text(s.dir / "other" / "copy.wing").find("sections  = ../tables/wing_sections.csv"), std::string::npos)
        << read_text(s.dir / "other" / "copy.wing");
    const WingTexts again = read_wing_file((s.dir / "other" / "copy.wing").string());
    EXPECT_EQ(again[std::size_t(Param::sections)], texts[std::size_t(Param::sections)]);
    // Read as numbers, the wing holds its table.
    const WingParams params = std::get<WingParams>(read_params(again));
    ASSERT_TRUE(params.sections);
    EXPECT_EQ(params.sections->table.rows(), 4u);
}

TEST(SectionsKey, RefusedTableRefusesTheWholeWingFile) {
    Scratch s;
    write_text(s.dir / "bad.csv", "y,l,GJ\n0,1,1\n1,-1,1\n");
    write_text(s.dir / "w.wing", "b2 = 7\nsections = bad.csv\n");
    try {
        read_wing_file((s.dir / "w.wing").string());
        FAIL();
    } catch (const WingFileError& e) {
        EXPECT_NE(std::string(e.what()).find("bad.csv:3: column 'l'"), std::string::npos) << e.what();
    }
}

TEST(SectionsKey, ReportStatesTheTableAndItsSpan) {
    Scratch s;
    write_text(s.dir / "wing_sections.csv", kStepped);
    FormTexts texts = initial_texts();
    texts[std::size_t(Param::sections)] = (s.dir / "wing_sections.csv").string();
    const WingParams params = std::get<WingParams>(read_params(texts));
    const DivergenceReport r = divergence_report(params);
    ASSERT_TRUE(r.sections);
    EXPECT_DOUBLE_EQ(r.sections->span, 5.0);
    EXPECT_FALSE(r.sections->form_b2); // b2 is 5 on the form too
    EXPECT_TRUE(r.sections->analysis.converged);
    const auto json = divergence_report_json(r);
    EXPECT_EQ(json["sections"]["converged"]["V_D"].get<double>(), r.sections->analysis.converged->V_D);
    // A longer table replaces b2, and says so.
    write_text(s.dir / "wing_sections.csv", "y,l,GJ\n0,0.8,5e5\n6.5,0.5,1e5\n");
    const DivergenceReport longer = divergence_report(std::get<WingParams>(read_params(texts)));
    EXPECT_EQ(longer.sections->form_b2, 5.0);
    EXPECT_NE(sections_note(*longer.sections).find("replaces the form's b2 = 5 m"), std::string::npos);
}

TEST(SectionsKey, ElasticRootStatesTheClampedSpeedBesideIt) {
    WingParams params = initial_params();
    params[Param::root_spring] = 3e4;
    const DivergenceReport r = divergence_report(params);
    ASSERT_TRUE(r.sections);
    ASSERT_TRUE(r.sections->clamped_V_D);
    // The clamped root's speed beside it is the form's clamped wing (two methods, 1e-10 apart when settled).
    const DivergenceAnalysis clamped = analyse_divergence(params.solver_inputs(0.0));
    EXPECT_NEAR(*r.sections->clamped_V_D, clamped.converged->V_D, 1e-10 * clamped.converged->V_D);
    EXPECT_LT(r.sections->analysis.converged->V_D, *r.sections->clamped_V_D);
    EXPECT_EQ(r.analysis.converged->V_D, r.sections->analysis.converged->V_D); // the top level is the spring's wing
    const SpanLoads loads = model_loads(params, 100.0);
    EXPECT_TRUE(loads.settled);
    EXPECT_GT(std::abs(loads.theta_deg.front()), 0.0); // the root twists on its spring
}

// A wing by sections (or on a spring) is the wing of every top-level result: the series, its two-term
// value, the margin, η and the sensitivities are those of the table's wing, never the form's taper.
class TopLevelIsTheActualWing : public testing::TestWithParam<const char*> {};

TEST_P(TopLevelIsTheActualWing, EveryResultIsTheTablesWing) {
    Scratch s;
    write_text(s.dir / "wing_sections.csv", kStepped);
    FormTexts texts = initial_texts();
    const std::string which = GetParam();
    if (which != "spring") texts[std::size_t(Param::sections)] = (s.dir / "wing_sections.csv").string();
    if (which != "table") texts[std::size_t(Param::root_spring)] = "4e4";
    const WingParams params = std::get<WingParams>(read_params(texts));
    const DivergenceReport r = divergence_report(params);
    ASSERT_TRUE(r.sections);
    const sections::SpanAnalysis& a = r.sections->analysis;
    ASSERT_TRUE(a.converged);
    ASSERT_TRUE(r.analysis.converged);
    EXPECT_EQ(r.analysis.converged->V_D, a.converged->V_D);
    EXPECT_EQ(r.analysis.converged->terms, a.converged->degree);
    ASSERT_EQ(r.analysis.series.size(), a.series.size());
    EXPECT_EQ(std::get<RitzDivergence>(r.analysis.series.front()).V_D, a.series.front().V_D);
    EXPECT_EQ(std::get<TwoTermDivergence>(r.analysis.two_term).V_D, *a.two_term_V_D);
    EXPECT_FALSE(r.analysis.closed_form_V_D);
    EXPECT_NEAR(*r.analysis.two_term_error_percent, (*a.two_term_V_D / a.converged->V_D - 1) * 100, 1e-9);
    // It differs from the form's clamped taper, or this test would show nothing.
    const DivergenceAnalysis form = analyse_divergence(params.solver_inputs(0.0));
    EXPECT_GT(std::abs(form.converged->V_D - a.converged->V_D), 1.0);

    // The margin with this V_D; no G, k or t alone makes it up.
    ASSERT_TRUE(r.margin);
    EXPECT_EQ(r.margin_V_D, a.converged->V_D);
    EXPECT_DOUBLE_EQ(r.margin->percent, (a.converged->V_D / (1.15 * 300.0) - 1) * 100);
    EXPECT_TRUE(std::isnan(r.margin->t_required));
    // η at the plot grid's speeds: the table's converged values, none past its V_D.
    ASSERT_TRUE(r.lift_effectiveness);
    ASSERT_EQ(r.lift_effectiveness->size(), r.sections->lift_effectiveness.size());
    for (std::size_t i = 0; i < r.lift_effectiveness->size(); ++i) {
        EXPECT_EQ((*r.lift_effectiveness)[i].converged, r.sections->lift_effectiveness[i].second);
        EXPECT_FALSE((*r.lift_effectiveness)[i].two_term);
    }
    // Sensitivities: a scale on each column (and the spring when there is one), not the form's keys.
    EXPECT_FALSE(r.converged_sensitivities);
    ASSERT_TRUE(r.scale_sensitivities);
    std::string keys;
    for (const Sensitivity& e : *r.scale_sensitivities) keys += std::string(e.key) + " ";
    EXPECT_EQ(keys, which == "table" ? "GJ l e ag EI " : "GJ l e ag EI root_spring ");
    EXPECT_EQ(r.scale_sensitivities->front().elasticity, a.sensitivities->GJ);
    EXPECT_DOUBLE_EQ(r.scale_sensitivities->front().dVD_dp, a.sensitivities->GJ * a.converged->V_D);

    const auto json = divergence_report_json(r);
    EXPECT_EQ(json["converged"]["V_D"].get<double>(), a.converged->V_D);
    EXPECT_EQ(json["two_term"]["V_D"].get<double>(), *a.two_term_V_D);
    EXPECT_EQ(json["sensitivities"]["converged"]["GJ"]["elasticity"].get<double>(), a.sensitivities->GJ);
    EXPECT_TRUE(json["sensitivities"]["two_term"].is_null());
    EXPECT_TRUE(json["margin"]["required"]["t"].is_null());
    EXPECT_EQ(json["sections"]["converged"]["V_D"].get<double>(), a.converged->V_D);
    // The aileron is the table's wing's too, its series counted by degree, its effectiveness given
    // below this wing's V_D only.
    const sections::SpanWing wing = span_wing_of(params);
    const sections::SpanAileron aileron = sections::aileron_of(params.solver_inputs(0.0), wing.span());
    const ReversalAnalysis reversal = sections::reversal(wing, aileron);
    EXPECT_TRUE(r.reversal.analysis.by_degree);
    ASSERT_EQ(r.reversal.analysis.none.has_value(), reversal.none.has_value());
    if (reversal.none) {
        EXPECT_EQ(r.reversal.analysis.none->reason, reversal.none->reason);
    }
    ASSERT_FALSE(r.reversal.effectiveness.empty());
    for (const AileronEffectivenessAt& e : r.reversal.effectiveness) {
        EXPECT_LT(e.V, a.converged->V_D);
        EXPECT_EQ(e.value.rolling_moment, sections::aileron_effectiveness(wing, aileron, e.V).value.rolling_moment);
    }
    // The window's and the report's loads at a speed are the table's wing's, without two-term loads.
    const double V = std::round(0.5 * a.converged->V_D); // a speed the text gives exactly
    const LoadsAtSpeed at = loads_at_speed(&r.inputs, lowest_V_D(r.analysis), std::to_string(int(V)), &r.sections->wing);
    ASSERT_TRUE(at.converged) << at.status;
    EXPECT_FALSE(at.two_term);
    EXPECT_NEAR(at.converged->lift_effectiveness, sections::lift_effectiveness(wing, V).eta, 1e-12);
    // The loads are the table's wing too: beyond its V_D there is none, below it the root may twist.
    EXPECT_THROW(model_loads(params, a.converged->V_D * 1.0001), BeyondDivergence);
    const SpanLoads loads = model_loads(params, 0.5 * a.converged->V_D);
    EXPECT_NEAR(loads.lift_effectiveness, sections::lift_effectiveness(span_wing_of(params), 0.5 * a.converged->V_D).eta, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Wings, TopLevelIsTheActualWing, testing::Values("table", "spring", "table_and_spring"),
                         [](const auto& info) { return std::string(info.param); });

// The analysis window's report of such a wing: its η curve runs up to this wing's V_D, not the form's.
TEST(SectionsKey, WindowReportFollowsTheTablesSpeed) {
    Scratch s;
    write_text(s.dir / "wing_sections.csv", kStepped);
    FormTexts texts = initial_texts();
    texts[std::size_t(Param::sections)] = (s.dir / "wing_sections.csv").string();
    const auto result = analysis_window_report(texts);
    ASSERT_TRUE(std::holds_alternative<DivergenceReport>(result));
    const DivergenceReport& r = std::get<DivergenceReport>(result);
    ASSERT_TRUE(r.sections && r.lift_effectiveness);
    const double lowest = std::min(r.sections->analysis.series.back().V_D, *r.sections->analysis.two_term_V_D);
    EXPECT_EQ(r.lift_effectiveness->size(), std::size_t(kEffectivenessSpeedCount));
    EXPECT_DOUBLE_EQ(r.lift_effectiveness->back().V, kEffectivenessLastFraction * lowest);
    EXPECT_TRUE(r.lift_effectiveness->back().converged);
    EXPECT_GT(r.eta_axis_top, 1.25);
    EXPECT_EQ(report_sensitivity_rows(r).size(), 5u);
}

// With every key at its default the report and the loads are the starting program's, byte for byte.
TEST(SectionsKey, DefaultWingKeepsItsNumbers) {
    const std::string dir = GOLDEN_DIR;
    // The numbers of before, each the same double; the aileron's members are new beside them.
    auto now = divergence_report_json(initial_params(), kMaxRitzTerms);
    now.erase("reversal");
    now.erase("reversal_sensitivities");
    if (now["margin"].is_object()) now["margin"].erase("reversal");
    // The swept wing's members are new too: the sweep curve, the sensitivities to the sweep and the
    // bending stiffness, and the bending deflection in the loads.
    now.erase("sweep");
    for (const char* model : {"two_term", "converged"})
        for (const char* key : {"sweep_deg", "EI_GJ"}) now["sensitivities"][model].erase(key);
    EXPECT_EQ(json_line(now) + "\n", read_text(dir + "/default_divergence.json"));
    auto loads = nlohmann::ordered_json::parse(loads_json(model_loads(initial_params(), 200.0)));
    loads["stations"].erase("deflection");
    loads["totals"].erase("tip_deflection");
    EXPECT_EQ(loads, nlohmann::ordered_json::parse(read_text(dir + "/default_loads_V200.json")));
}

} // namespace
} // namespace wing
