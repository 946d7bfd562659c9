/*
 * Checks the CSV export of a twist distribution down to its bytes: the file name built from the
 * speed, the quoting of single fields, and the whole file written for a worked wing solution.
 * Records end in CRLF, values carry six decimals and keep their sign, and non-finite numbers print
 * as nan, inf and -inf. Failures to create or write a file surface as wing::ExportError carrying
 * the system's message.
 */
#include "core/csv_export.hpp"
#include "tests/file_bytes.h"
#include "solver/galerkin.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace fs = std::filesystem;

namespace {

using wing::test::slurp;


TEST(CsvExport, FileNamesRoundTiesToEven) {
    // 0.25 and 0.75 are exact binary ties, so rounding to one decimal picks the even digit: 0.2
    // and 0.8.
    EXPECT_EQ(wing::csv_file_name(300), "Speed_300.0_[m_s].csv");
    EXPECT_EQ(wing::csv_file_name(0.25), "Speed_0.2_[m_s].csv");
    EXPECT_EQ(wing::csv_file_name(0.75), "Speed_0.8_[m_s].csv");
}

TEST(CsvExport, QuotesOnlyWhereNeeded) {
    EXPECT_EQ(wing::csv_field("y [m]"), "y [m]");
    EXPECT_EQ(wing::csv_field("a,b"), "\"a,b\"");
    EXPECT_EQ(wing::csv_field("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(wing::csv_field("two\r\nlines"), "\"two\r\nlines\"");
}

TEST(CsvExport, WorkedExampleByteForByte) {
    const auto r = wing::galerkin_solution({.ag = 4.774, .Cmac = -0.04, .b2 = 5.0, .e = 0.25, .V = 300,
                                            .rho = 1.225, .G = 30e9, .t = 0.001, .alpha_deg = 4.0, .l0 = 0.8, .l1 = 0.06, .k = 0.0257});
    // The process id keeps concurrent runs of the suite from sharing a folder.
    const auto dir = fs::temp_directory_path() / ("wing_csv_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto path = dir / wing::csv_file_name(300);
    // A longer file already at the path shows that writing replaces it rather than overwriting
    // only its start.
    std::ofstream(path) << "old content that must go away entirely, and it is longer than the new file"
                        << std::string(2000, 'x');
    wing::write_csv(path.string(), 300, wing::twist_quantity(r));
    const std::string bytes = slurp(path);
    fs::remove_all(dir);

    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 'S'); // no byte-order mark
    const std::string header = "Speed 300.0 [m/s]\r\n"
                               "y [m],\xce\xb8 [\xc2\xb0]\r\n"
                               "0.000000,0.000000\r\n";
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    std::size_t records = 0;
    // Thirteen line ends: the speed title, the column header and eleven points.
    for (std::size_t p = bytes.find("\r\n"); p != std::string::npos; p = bytes.find("\r\n", p + 2)) ++records;
    EXPECT_EQ(records, 13u);
    EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1); // no bare line feeds
    // The record at y = 5 carries r.y[10] with six decimals.
    EXPECT_NE(bytes.find(fmt::format("\r\n5.000000,{:.6f}\r\n", r.y[10])), std::string::npos);
    EXPECT_NE(bytes.find("\r\n5.000000,18."), std::string::npos);
}

TEST(CsvExport, NegativeZeroAndNegativeValuesKeepTheirSign) {
    const double x[] = {5.0, 1.0};
    const double y[] = {-0.04, -1e-9};
    const auto text = wing::csv_content(0.25, wing::twist_quantity(x, y));
    // -1e-9 formats to six decimals as -0.000000, and the minus is kept.
    EXPECT_EQ(text, "Speed 0.2 [m/s]\r\ny [m],θ [°]\r\n5.000000,-0.040000\r\n1.000000,-0.000000\r\n");
}

TEST(CsvExport, NonFiniteValuesAsTheStandardNotationWritesThem) {
    const double inf = std::numeric_limits<double>::infinity();
    const double negative_nan = std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0);
    const double x[] = {0.0, 0.5, 1.0};
    const double y[] = {negative_nan, inf, -inf};
    // A NaN with its sign bit set still prints as a bare nan, in the title and in the file name
    // alike.
    EXPECT_EQ(wing::csv_content(negative_nan, wing::twist_quantity(x, y)), "Speed nan [m/s]\r\ny [m],θ [°]\r\n"
                                                     "0.000000,nan\r\n0.500000,inf\r\n1.000000,-inf\r\n");
    EXPECT_EQ(wing::csv_file_name(negative_nan), "Speed_nan_[m_s].csv");
    EXPECT_EQ(wing::csv_file_name(-inf), "Speed_-inf_[m_s].csv");
}

TEST(CsvExport, UncreatableFileFailsWithTheSystemsReason) {
    const double x[] = {0.0};
    const std::string path = "/nonexistent-folder-for-wing/Speed_1.0_[m_s].csv";
    try {
        wing::write_csv(path, 1.0, wing::twist_quantity(x, x));
        FAIL() << "no failure";
    } catch (const wing::ExportError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("Speed_1.0_[m_s].csv"), std::string::npos) << what;
        EXPECT_NE(what.find("No such file or directory"), std::string::npos) << what;
    }
    // The failed open leaves no file behind.
    EXPECT_FALSE(fs::exists(path));
}

TEST(CsvExport, FullDeviceIsAWriteFailure) {
    // Opening /dev/full succeeds but every write fails for lack of space, so the error must come
    // from the write rather than the open.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const double x[] = {0.0};
    EXPECT_THROW(wing::write_csv("/dev/full", 1.0, wing::twist_quantity(x, x)), wing::ExportError);
}

} // namespace
