/*
 * Checks the plotting helpers one input at a time: the grid of rows and columns that holds n
 * graphs, the evenly spaced speeds of a series, the green-to-red colour scale and its one colour
 * per speed, and the reading of a typed graph count. Each table row pairs an input with the exact
 * result the helper must return. GraphCounts also requires the refusal text to be empty exactly
 * when a count is accepted.
 */
#include "core/plot_series.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct Shape {
    int n, rows, cols;
};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.n << " graphs"; }
class GridShapes : public testing::TestWithParam<Shape> {};

TEST_P(GridShapes, RowsAndColumns) {
    const auto s = GetParam();
    const auto g = wing::grid_shape(s.n);
    EXPECT_EQ(g.rows, s.rows) << s.n;
    EXPECT_EQ(g.cols, s.cols) << s.n;
}
// Every row has cols = ceil(√n) and rows = ceil(n / cols). For 10 graphs, √10 ≈ 3.16 gives 4
// columns and 10/4 gives 3 rows, so no row is left wholly empty.
INSTANTIATE_TEST_SUITE_P(OneToSixteen, GridShapes,
                         testing::Values(Shape{1, 1, 1}, Shape{2, 1, 2}, Shape{3, 2, 2}, Shape{4, 2, 2},
                                         Shape{5, 2, 3}, Shape{6, 2, 3}, Shape{7, 3, 3}, Shape{8, 3, 3},
                                         Shape{9, 3, 3}, Shape{10, 3, 4}, Shape{11, 3, 4}, Shape{12, 3, 4},
                                         Shape{13, 4, 4}, Shape{14, 4, 4}, Shape{15, 4, 4},
                                         Shape{16, 4, 4}));

TEST(SpeedSeries, EvenlySpacedEndingExactlyAtMaximum) {
    // Speed i of n is i·max/n, so 300 over 6 speeds steps by 50 and starts at the first step, not
    // at zero.
    EXPECT_EQ(wing::speed_series(300, 6), (std::vector<double>{50, 100, 150, 200, 250, 300}));
    EXPECT_EQ(wing::speed_series(1, 4), (std::vector<double>{0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(wing::speed_series(0.3, 1), (std::vector<double>{0.3}));
    // 0.1·3/3 is not 0.1 in binary; the last speed is the maximum itself.
    const auto s = wing::speed_series(0.1, 3);
    EXPECT_EQ(s.back(), 0.1);
}

TEST(Colours, EndsAndMiddleOfTheScale) {
    const auto green = wing::green_to_red(0.0);
    EXPECT_NEAR(green.r, 0 / 255.0, 1e-12);
    EXPECT_NEAR(green.g, 104 / 255.0, 1e-12);
    EXPECT_NEAR(green.b, 55 / 255.0, 1e-12);
    EXPECT_EQ(green.a, 1.0);
    const auto red = wing::green_to_red(1.0);
    EXPECT_NEAR(red.r, 165 / 255.0, 1e-12);
    EXPECT_NEAR(red.g, 0.0, 1e-12);
    EXPECT_NEAR(red.b, 38 / 255.0, 1e-12);
    const auto middle = wing::green_to_red(0.5);
    EXPECT_NEAR(middle.r, 1.0, 1e-12);
    EXPECT_NEAR(middle.g, 1.0, 1e-12);
    EXPECT_NEAR(middle.b, 191 / 255.0, 1e-12);
    // Halfway between the two greenest colours.
    const auto p = wing::green_to_red(0.05);
    EXPECT_NEAR(p.g, (104 + 152) / 2.0 / 255.0, 1e-12);
}

TEST(Colours, OnePerSpeedFromGreenToRed) {
    const auto one = wing::series_colours(1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], wing::green_to_red(0));
    const auto six = wing::series_colours(6);
    EXPECT_EQ(six.front(), wing::green_to_red(0));
    // With six speeds the scale is sampled at i/(n−1), so the third colour sits at 2/5 = 0.4 and
    // the last at exactly 1; a single speed takes the green end.
    EXPECT_EQ(six[2], wing::green_to_red(0.4));
    EXPECT_EQ(six.back(), wing::green_to_red(1));
}

struct Count {
    double graphs;
    int count;         // 0: refused
    const char* text;  // part of the refusal
};
void PrintTo(const Count& c, std::ostream* os) { *os << "graphs " << c.graphs; }
class GraphCounts : public testing::TestWithParam<Count> {};

TEST_P(GraphCounts, TruncatesTowardZeroAndRefusesOutOfRange) {
    const auto c = GetParam();
    const auto g = wing::graph_count(c.graphs);
    EXPECT_EQ(g.count, c.count) << c.graphs;
    if (c.count == 0) EXPECT_NE(g.refusal.find(c.text), std::string::npos) << g.refusal;
    else EXPECT_TRUE(g.refusal.empty());
}
// The count is truncated toward zero before the 1–16 check, so 16.5 gives 16 but 0.5 becomes 0 and
// is refused; infinity and NaN are refused with their own name in the message.
INSTANTIATE_TEST_SUITE_P(
    Values, GraphCounts,
    testing::Values(Count{1, 1, ""}, Count{6.9, 6, ""}, Count{16.5, 16, ""}, Count{16, 16, ""},
                    Count{0.5, 0, "Number of graphs must be 1-16"}, Count{-0.5, 0, "Number of graphs must be 1-16"},
                    Count{17, 0, "Number of graphs must be 1-16"}, Count{1e300, 0, "Number of graphs must be 1-16"},
                    Count{std::numeric_limits<double>::infinity(), 0, "inf"},
                    Count{std::numeric_limits<double>::quiet_NaN(), 0, "nan"}));

} // namespace
