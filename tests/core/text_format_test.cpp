#include "core/text_format.hpp"
#include "detail/data_table.hpp"
#include "divergence/sweep.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

namespace {

// A German-style numeric locale that needs nothing installed: decimal comma, grouping by thousands.
struct GermanPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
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
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    const std::locale saved_global;
    std::locale::global(std::locale(std::locale::classic(), new GermanPunct));
    for (const char* locale : {"C", "de_DE.UTF-8", "de_DE"}) {
        std::setlocale(LC_NUMERIC, locale); // may fail where the locale is not installed: C then
        EXPECT_EQ(fmt::format("{:.1f}", c.value), c.one_decimal);
        EXPECT_EQ(fmt::format("{:10.4f}", c.value), c.four_wide);
    }
    std::locale::global(saved_global);
    std::setlocale(LC_ALL, saved.c_str());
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
    const auto text = wing::data_table_text(x, y);
    EXPECT_EQ(text, "       y [m]        θ [°]\n"
                    "--------------------------\n"
                    "      0.0000       0.0000\n"
                    "      5.0000      -0.0400\n");
    const double tiny[] = {-1e-7};
    EXPECT_NE(wing::data_table_text(tiny, tiny).find("     -0.0000      -0.0000\n"), std::string::npos);
}

} // namespace
