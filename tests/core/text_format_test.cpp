#include "core/text_format.hpp"
#include "core/data_table.hpp"
#include "core/sweep.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The German locale of the C and C++ libraries (decimal comma, grouping by thousands), for as long
// as this lives. setlocale falls back to "C" without a word where a locale is not installed, and a
// test under "C" proves nothing, so where the machine has no de_DE.UTF-8 it is compiled from the
// sources of the `locales` package into a folder of its own (LOCPATH), once for all test processes.
// failure() says why the locale could not be had; it is empty when the locale is in force.
class GermanLocale {
public:
    GermanLocale() {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        saved_ = previous ? previous : "C";
        if (const char* path = std::getenv("LOCPATH")) saved_path_ = path;
        if (!std::setlocale(LC_ALL, kName)) {
            const fs::path compiled = compile();
            if (!failure_.empty()) return;
            ::setenv("LOCPATH", compiled.c_str(), 1);
            if (!std::setlocale(LC_ALL, kName)) {
                failure_ = "setlocale refuses " + std::string(kName) + " even from " + compiled.string();
                return;
            }
        }
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.1f", 2.5);
        if (std::string(buffer) != "2,5") {
            failure_ = std::string(kName) + " writes 2.5 as " + buffer;
            return;
        }
        try {
            std::locale::global(std::locale(kName));
        } catch (const std::exception& e) {
            failure_ = std::string("no C++ locale ") + kName + ": " + e.what();
            return;
        }
        if (std::use_facet<std::numpunct<char>>(std::locale()).decimal_point() != ',')
            failure_ = std::string("the C++ locale ") + kName + " has no decimal comma";
    }
    ~GermanLocale() {
        std::locale::global(saved_global_);
        std::setlocale(LC_ALL, saved_.c_str());
        if (saved_path_) ::setenv("LOCPATH", saved_path_->c_str(), 1);
        else ::unsetenv("LOCPATH");
    }
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;
    const std::string& failure() const { return failure_; }

private:
    static constexpr const char* kName = "de_DE.UTF-8";

    // A folder holding de_DE.UTF-8, made once and shared by the test processes: each compiles into
    // a folder of its own and renames it into place, which fails harmlessly when another was first.
    fs::path compile() {
        const fs::path shared = fs::temp_directory_path() / "wing-test-locales";
        if (fs::exists(shared / kName / "LC_NUMERIC")) return shared;
        const fs::path own = fs::temp_directory_path() / ("wing-test-locales." + std::to_string(::getpid()));
        fs::remove_all(own);
        fs::create_directories(own);
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (own / kName).string() + "' > '" + (own / "localedef.log").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        if (!fs::exists(own / kName / "LC_NUMERIC")) {
            std::ifstream log(own / "localedef.log");
            const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            failure_ = "no " + std::string(kName) + " on this machine and `" + command + "` failed (status " +
                       std::to_string(status) + "): " + said;
            fs::remove_all(own);
            return {};
        }
        std::error_code error;
        fs::rename(own, shared, error);
        if (error) fs::remove_all(own, error); // another process put its copy there first
        return shared;
    }

    std::string saved_;
    std::optional<std::string> saved_path_;
    std::locale saved_global_;
    std::string failure_;
};

struct Formatted {
    double value;
    const char* one_decimal;
    const char* four_wide; // "{:10.4f}"
};
void PrintTo(const Formatted& f, std::ostream* os) { *os << f.value; }
class Formatting : public testing::TestWithParam<Formatted> {};

// Whatever the user's locale, numbers keep a point and no grouping; ties go to even from the exact
// stored value, and a negative value that rounds to zero keeps its sign.
TEST_P(Formatting, FixedPointTiesToEvenUnderAnyLocale) {
    const auto c = GetParam();
    auto expect_point = [&c] {
        EXPECT_EQ(fmt::format("{:.1f}", c.value), c.one_decimal);
        EXPECT_EQ(fmt::format("{:10.4f}", c.value), c.four_wide);
        EXPECT_EQ(wing::speed_text(c.value), "V = " + std::string(c.one_decimal) + " m/s");
        const double x[] = {c.value};
        EXPECT_TRUE(wing::data_table_text(wing::twist_quantity(x, x)).ends_with(fmt::format("{0:>12} {0:>12}\n", c.four_wide)))
            << wing::data_table_text(wing::twist_quantity(x, x));
    };
    expect_point();
    const GermanLocale german;
    ASSERT_EQ(german.failure(), "") << "the test needs a German locale, and " << german.failure();
    expect_point();
}
INSTANTIATE_TEST_SUITE_P(Conventions, Formatting,
                         testing::Values(Formatted{0.25, "0.2", "    0.2500"}, Formatted{0.75, "0.8", "    0.7500"},
                                         Formatted{0.35, "0.3", "    0.3500"}, Formatted{-0.00001, "-0.0", "   -0.0000"},
                                         Formatted{1234567.0, "1234567.0", "1234567.0000"},
                                         Formatted{300.0, "300.0", "  300.0000"}));

TEST(Texts, SpeedAndSweepLines) {
    EXPECT_EQ(wing::speed_text(0.25), "V = 0.2 m/s");
    EXPECT_EQ(wing::speed_text(300), "V = 300.0 m/s");
    EXPECT_EQ(wing::sweep_step_line(1, 0.000123), "V =     1.00 m/s   tip θ =     0.0001°");
    EXPECT_EQ(wing::divergence_text(324), "Divergence speed ≈ 324.00 m/s");
}

TEST(DataTable, HeaderRuleAndOneLinePerStation) {
    const double x[] = {0.0, 5.0};
    const double y[] = {0.0, -0.04};
    const auto text = wing::data_table_text(wing::twist_quantity(x, y));
    EXPECT_EQ(text, "       y [m]        θ [°]\n"
                    "--------------------------\n"
                    "      0.0000       0.0000\n"
                    "      5.0000      -0.0400\n");
    const double tiny[] = {-1e-7};
    EXPECT_NE(wing::data_table_text(wing::twist_quantity(tiny, tiny)).find("     -0.0000      -0.0000\n"), std::string::npos);
}

} // namespace
