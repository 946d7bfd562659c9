// The Ritz series as a table: its rows, the clipboard text and the CSV export.
#include "core/analysis_table.hpp"
#include "tests/file_bytes.h"
#include "core/csv_export.hpp"
#include "core/wing_file.hpp"
#include "core/wing_params.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using wing::test::slurp;


// A short series with round numbers; the last step changes V_D by less than half a micrometre per
// second, which must still print with its minus sign.
wing::DivergenceAnalysis short_series() {
    // The aggregate takes the two-term result (q_D = 64000, V_D = 323.25) first, then 324, then
    // six empty members; the series is filled in on the next line.
    wing::DivergenceAnalysis a{wing::TwoTermDivergence{64000.0, 323.25}, 324, {}, {}, {}, {}, {}, {}};
    // V_D steps 330.5 → 323.25 → 323.0000004 → 323.0, so the changes are −7.25, −0.2499996
    // (printed −0.250000) and −0.0000004, which six decimals print as −0.000000.
    a.series = {wing::RitzDivergence{1, 66000.0, 330.5}, wing::RitzDivergence{2, 64000.0, 323.25},
                wing::RitzDivergence{3, 63900.0, 323.0000004}, wing::RitzDivergence{4, 63900.0, 323.0}};
    return a;
}

// Each row's change is its V_D minus the previous row's V_D. The first row has none, because there
// is no series with one term fewer. Row 2 gets 323.25 − 330.5 = −7.25.
TEST(AnalysisTable, RowsCarryTheChangeFromOneTermFewer) {
    const auto rows = wing::series_rows(short_series());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].terms, 1);
    EXPECT_FALSE(rows[0].change);
    ASSERT_TRUE(rows[1].change);
    EXPECT_DOUBLE_EQ(*rows[1].change, 323.25 - 330.5);
    EXPECT_EQ(rows[3].terms, 4);
    EXPECT_DOUBLE_EQ(rows[3].V_D, 323.0);
}

// A series made only of NoDivergence entries yields no rows at all. An empty row list still writes
// the wing preamble and the header line.
TEST(AnalysisTable, NoDivergenceHasNoRows) {
    const wing::NoDivergence none{wing::NoDivergenceCause::restoring_moment, "ag·e < 0: stiffer"};
    wing::DivergenceAnalysis a{none, std::nullopt, {}, {}, {}, {}, {}, {}};
    a.series.assign(16, none);
    EXPECT_TRUE(wing::series_rows(a).empty());
    const auto texts = wing::initial_texts();
    // CSV lines end in CR LF, unlike the clipboard text below.
    EXPECT_EQ(wing::series_csv({}, texts), wing::wing_csv_preamble(texts) + "Terms,V_D [m/s],Change [m/s]\r\n");
}

TEST(AnalysisTable, ClipboardTextIsTabSeparatedWithAHeader) {
    const auto rows = wing::series_rows(short_series());
    // Tabs separate the cells, lines end in a bare LF, and V_D and the change get six decimals.
    // The first row's change cell is empty but keeps its tab.
    EXPECT_EQ(wing::series_tsv(rows), "Terms\tV_D [m/s]\tChange [m/s]\n"
                                      "1\t330.500000\t\n"
                                      "2\t323.250000\t-7.250000\n"
                                      "3\t323.000000\t-0.250000\n"
                                      "4\t323.000000\t-0.000000\n");
}

// The wing's comment lines first (here with a text that the wing file must quote), then the table.
TEST(AnalysisTable, CsvByteForByte) {
    const auto rows = wing::series_rows(short_series());
    auto texts = wing::initial_texts();
    // A decimal comma puts the CSV separator inside a field. Both the expected text and the export
    // build the preamble through wing_csv_preamble, so they must quote it alike.
    texts[std::size_t(wing::Param::t)] = "0,003";
    const std::string expected = wing::wing_csv_preamble(texts) +
                                 "Terms,V_D [m/s],Change [m/s]\r\n"
                                 "1,330.500000,\r\n"
                                 "2,323.250000,-7.250000\r\n"
                                 "3,323.000000,-0.250000\r\n"
                                 "4,323.000000,-0.000000\r\n";
    EXPECT_EQ(wing::series_csv(rows, texts), expected);

    // The process id in the folder name keeps concurrent runs from sharing one folder.
    const auto dir = fs::temp_directory_path() / ("wing_series_csv_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto path = dir / std::string(wing::kAnalysisCsvName);
    // If the export did not truncate, the 1000 'x' bytes would outlast the shorter table and show
    // in the bytes read back.
    std::ofstream(path) << std::string(1000, 'x'); // an older, longer file is replaced entirely
    wing::write_series_csv(path.string(), rows, texts);
    EXPECT_EQ(slurp(path), expected);
    fs::remove_all(dir);
}

// At speed 0 the default form's wing gives one row per term count, up to kMaxRitzTerms, numbered
// from 1.
TEST(AnalysisTable, DefaultWingGivesSixteenFallingRows) {
    const auto params = std::get<wing::WingParams>(wing::read_params(wing::initial_texts()));
    const auto rows = wing::series_rows(wing::analyse_divergence(params.solver_inputs(0)));
    ASSERT_EQ(rows.size(), std::size_t(wing::kMaxRitzTerms));
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].terms, int(i) + 1);
    // The second cell holds V_D as text. Only its first six characters are compared, which agree
    // with the two-term 323.191 m/s on the speed page.
    EXPECT_EQ(wing::series_cells(rows[1])[1].substr(0, 6), "323.19"); // two terms: the model of the plots
    EXPECT_LT(*rows[1].change, 0.0);                                   // a second term lowers the estimate
}

// name labels the case in test output, path is taken relative to the test folder, and err is the
// errno whose strerror text the message must end with.
struct Unwritable {
    const char* name;
    fs::path path;
    int err;
};
void PrintTo(const Unwritable& u, std::ostream* os) { *os << u.name; }

class AnalysisTableExport : public testing::TestWithParam<Unwritable> {};

TEST_P(AnalysisTableExport, FailsWithTheSystemsReason) {
    const auto& u = GetParam();
    const auto dir = fs::temp_directory_path() / ("wing_series_dir_" + std::to_string(::getpid()));
    // The folder named after the CSV makes the second case fail with EISDIR. The first case points
    // into a folder that does not exist, which gives ENOENT.
    fs::create_directories(dir / "Divergence_analysis.csv"); // a folder where the file should go
    const fs::path path = dir / u.path;
    try {
        wing::write_series_csv(path.string(), wing::series_rows(short_series()), wing::initial_texts());
        // Reached only when the export returned without throwing.
        ADD_FAILURE() << "no ExportError";
    } catch (const wing::ExportError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create '" + path.string() + "': " + std::strerror(u.err));
    }
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Paths, AnalysisTableExport,
                         testing::Values(Unwritable{"missing folder", "no-such-folder/Divergence_analysis.csv", ENOENT},
                                         Unwritable{"name taken by a folder", "Divergence_analysis.csv", EISDIR}));

} // namespace
