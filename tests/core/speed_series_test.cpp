/*
 * Checks that solve_speed_series solves one twist curve per speed of the series or refuses the
 * graph count, using the form's initial values with only the graph count and the half span
 * changed. Each solved curve is compared with a fresh galerkin_solution at the same speed, and a
 * stop must fall on the first speed that has no curve. The file also checks which key read_params
 * names when more than one text fails to parse.
 */
#include "core/speed_series.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "solver/galerkin.hpp"

namespace {

wing::WingParams defaults() { return std::get<wing::WingParams>(wing::read_params(wing::initial_texts())); }

// One row per case: the graph count as typed (possibly fractional or NaN), the half span, and
// whether the series is expected to be refused or to stop early.
struct Case {
    const char* name;
    double graphs, b2;
    std::size_t curves;    // solved before the end or the stop
    bool stopped, refused;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SolveSpeedSeries : public testing::TestWithParam<Case> {};

TEST_P(SolveSpeedSeries, SolvesRefusesOrStopsWhereTheSolverDoes) {
    const Case& c = GetParam();
    wing::WingParams p = defaults();
    p[wing::Param::graphs] = c.graphs;
    p[wing::Param::b2] = c.b2;
    const auto result = wing::solve_speed_series(p);
    ASSERT_EQ(std::holds_alternative<wing::SeriesRefusal>(result), c.refused);
    if (c.refused) {
        // A refusal carries exactly the reason that graph_count gives for the same count, so the
        // two must stay in step.
        EXPECT_EQ(std::get<wing::SeriesRefusal>(result).why, wing::graph_count(c.graphs).refusal);
        return;
    }
    const auto& s = std::get<wing::SolvedSeries>(result);
    ASSERT_EQ(s.curves.size(), c.curves);
    EXPECT_EQ(s.stop.has_value(), c.stopped);
    // The speeds and colours are rebuilt from s.count rather than c.curves, so a stop does not
    // shorten the lists used for comparison.
    const auto speeds = wing::speed_series(p[wing::Param::V], s.count);
    const auto colours = wing::series_colours(s.count);
    for (std::size_t i = 0; i < s.curves.size(); ++i) {
        EXPECT_EQ(s.curves[i].v, speeds[i]);
        EXPECT_EQ(s.curves[i].colour, colours[i]);
        // The very numbers of a solve at that speed, labelled as the twist.
        const auto r = wing::galerkin_solution(p.solver_inputs(speeds[i]));
        EXPECT_EQ(s.curves[i].twist.values, std::vector<double>(r.y.begin(), r.y.end()));
        EXPECT_EQ(s.curves[i].twist.header(), "θ [°]");
    }
    if (s.stop) {
        // speeds[c.curves] is the speed just after the last solved curve; with no span that is
        // speeds[0], the first speed.
        EXPECT_EQ(s.stop->v, speeds[c.curves]);
    }
}

// A count of 2.9 yields two curves, and a zero span stops before any curve; 17 graphs and NaN are
// refused outright.
INSTANTIATE_TEST_SUITE_P(Series, SolveSpeedSeries,
                         testing::Values(Case{"six_speeds", 6, 5.0, 6, false, false},
                                         Case{"truncated_count", 2.9, 5.0, 2, false, false},
                                         Case{"no_span_stops_at_the_first", 3, 0.0, 0, true, false},
                                         Case{"too_many_graphs", 17, 5.0, 0, false, true},
                                         Case{"nan_graphs", std::nan(""), 5.0, 0, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadParams, NamesTheFirstUnreadableKeyOfThoseAskedFor) {
    wing::FormTexts texts = wing::initial_texts();
    texts[std::size_t(wing::Param::V)] = "fast";
    texts[std::size_t(wing::Param::t)] = "1,5";
    // All parameters: V comes first in table order.
    const auto all = wing::read_params(texts);
    ASSERT_TRUE(std::holds_alternative<wing::ReadFailure>(all));
    EXPECT_EQ(std::get<wing::ReadFailure>(all).param, wing::Param::V);
    EXPECT_EQ(std::get<wing::ReadFailure>(all).text, "fast");
    // The wing alone skips V and names t.
    const auto wing_only = wing::read_params(texts, wing::kWingParamsOnly);
    ASSERT_TRUE(std::holds_alternative<wing::ReadFailure>(wing_only));
    EXPECT_EQ(std::get<wing::ReadFailure>(wing_only).param, wing::Param::t);
    EXPECT_EQ(std::get<wing::ReadFailure>(wing_only).description, "Not a number: '1,5'");
}

} // namespace
