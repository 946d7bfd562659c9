#include "core/plot_series.hpp"

#include <gtest/gtest.h>

namespace {

// A grid needs at least one cell: a count below one is a caller's fault, stopped at the door
// rather than divided by.
class GridShapePrecondition : public testing::TestWithParam<int> {};

TEST_P(GridShapePrecondition, CountBelowOneStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(wing::grid_shape(GetParam()), "at least one graph");
}
INSTANTIATE_TEST_SUITE_P(Counts, GridShapePrecondition, testing::Values(0, -1, -16));

TEST(GridShapePrecondition, OneGraphIsAllowed) {
    const auto g = wing::grid_shape(1);
    EXPECT_EQ(g.rows, 1);
    EXPECT_EQ(g.cols, 1);
}

} // namespace
