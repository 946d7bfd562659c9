// Every table the divergence analysis writes says which wing it belongs to, and a reader that skips
// `#` lines (pandas.read_csv(f, comment='#')) finds the table alone: a header, then rows of as many
// fields.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "core/analysis_table.hpp"
#include "core/effectiveness_table.hpp"
#include "core/loads_report.hpp"
#include "core/sensitivity_table.hpp"
#include "core/wing_file.hpp"
#include "solver/loads.hpp"

namespace {

// The form at its start, with texts the wing file must quote or that hold a comma or a `#`: the
// preamble must keep them inside its comment lines.
wing::WingTexts awkward_texts() {
    auto texts = wing::initial_texts();
    texts[std::size_t(wing::Param::Cmac)] = " -0.1 ";
    texts[std::size_t(wing::Param::V)] = "3,0e2 # typed";
    texts[std::size_t(wing::Param::graphs)] = "4\t";
    return texts;
}

wing::SolverInputs wing_at(double V) {
    return std::get<wing::WingParams>(wing::read_params(wing::initial_texts())).solver_inputs(V);
}

struct Writer {
    const char* name;
    std::function<std::string(const wing::WingTexts&)> csv;
    std::string header;
    std::size_t rows;
    friend void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }
};

std::vector<Writer> writers() {
    return {
        {"series",
         [](const wing::WingTexts& t) {
             return wing::series_csv(wing::series_rows(wing::analyse_divergence(wing_at(0))), t);
         },
         "Terms,V_D [m/s],Change [m/s]", std::size_t(wing::kMaxRitzTerms)},
        {"sensitivities",
         [](const wing::WingTexts& t) {
             const auto in = wing_at(0);
             const auto two = std::get<wing::DivergenceSensitivities>(wing::divergence_sensitivities(in, 2));
             const auto conv = std::get<wing::DivergenceSensitivities>(wing::divergence_sensitivities(in, 16));
             return wing::sensitivities_csv(wing::sensitivity_rows(two, conv), t);
         },
         "Input,Elasticity two terms [-],Elasticity converged [-]", wing::kSensitivityCount},
        {"lift_effectiveness",
         [](const wing::WingTexts& t) {
             wing::EffectivenessCurves curves;
             for (const double V : {0.0, 100.0, 200.0, 300.0}) {
                 curves.speeds.push_back(V);
                 curves.two_term.push_back(wing::lift_effectiveness(wing_at(V), 2));
                 curves.converged.push_back(wing::converged_lift_effectiveness(wing_at(V)).eta);
             }
             return wing::lift_effectiveness_csv(curves, t);
         },
         "V [m/s],η two terms [-],η converged [-]", 4},
        {"loads",
         [](const wing::WingTexts& t) {
             const auto params = std::get<wing::WingParams>(wing::read_params(wing::initial_texts()));
             return wing::loads_csv(wing::model_loads(params, 250, 16), t);
         },
         "y [m],θ [°],L' flexible [N/m],L' rigid [N/m],w [m]", std::size_t(wing::kLoadStationCount)},
    };
}

std::size_t fields(const std::string& line) {
    std::size_t count = 1;
    for (char c : line) count += c == ',';
    return count;
}

class AnalysisCsv : public testing::TestWithParam<Writer> {};

TEST_P(AnalysisCsv, WingFirstThenATableThatSkippingCommentsReads) {
    const Writer& w = GetParam();
    const wing::WingTexts texts = awkward_texts();
    const std::string csv = w.csv(texts);
    const std::string preamble = wing::wing_csv_preamble(texts);
    ASSERT_EQ(csv.compare(0, preamble.size(), preamble), 0) << csv.substr(0, 400);

    std::vector<std::string> table; // the lines that a reader skipping `#` lines takes
    for (std::size_t begin = 0; begin < csv.size();) {
        const std::size_t end = csv.find("\r\n", begin);
        ASSERT_NE(end, std::string::npos) << "a line without CR LF at byte " << begin;
        const std::string line = csv.substr(begin, end - begin);
        begin = end + 2;
        ASSERT_FALSE(line.empty()) << "a blank line";
        if (line[0] == '#') continue;
        // pandas also cuts a line at a `#` within it: a table line must hold none.
        EXPECT_EQ(line.find('#'), std::string::npos) << line;
        table.push_back(line);
    }
    ASSERT_EQ(table.size(), 1 + w.rows);
    EXPECT_EQ(table[0], w.header);
    for (const std::string& line : table) EXPECT_EQ(fields(line), fields(w.header)) << line;

    // The texts change the head alone: the table is the numbers'.
    const std::string other = w.csv(wing::initial_texts());
    EXPECT_EQ(other.substr(wing::wing_csv_preamble(wing::initial_texts()).size()), csv.substr(preamble.size()));
}

INSTANTIATE_TEST_SUITE_P(Tables, AnalysisCsv, testing::ValuesIn(writers()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
