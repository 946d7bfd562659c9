#include "core/broadcast_walk.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using wing::BroadcastCursor;
using wing::BroadcastGrid;

// A grid and the strides of its operands, as numpy lays them out: C-contiguous, broadcast (zero
// strides), reversed (negative) or a column of a larger array (a stride longer than a row).
struct WalkCase {
    const char* name;
    std::vector<std::size_t> shape;
    std::vector<std::vector<std::ptrdiff_t>> strides; // one list per operand
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

// The indices of point `flat` worked out from scratch, as nested loops over the axes would give them.
std::vector<std::size_t> indices_of(const std::vector<std::size_t>& shape, std::size_t flat) {
    std::vector<std::size_t> index(shape.size());
    for (std::size_t axis = shape.size(); axis-- > 0;) {
        index[axis] = flat % shape[axis];
        flat /= shape[axis];
    }
    return index;
}

class Walk : public testing::TestWithParam<WalkCase> {};

// Stepping from the first point and starting afresh at each point agree with the indices and offsets
// worked out from scratch, and the walk returns to the first point after the last.
TEST_P(Walk, VisitsEveryPointInCOrder) {
    const WalkCase& c = GetParam();
    BroadcastGrid grid(c.shape);
    for (const auto& s : c.strides) grid.add_operand(s);
    std::size_t points = 1;
    for (const std::size_t n : c.shape) points *= n;
    ASSERT_EQ(grid.points(), points);

    BroadcastCursor stepped(grid, 0);
    for (std::size_t flat = 0; flat < points; ++flat, stepped.next()) {
        const BroadcastCursor fresh(grid, flat);
        const auto index = indices_of(c.shape, flat);
        for (std::size_t axis = 0; axis < c.shape.size(); ++axis) {
            EXPECT_EQ(stepped.index(axis), index[axis]) << "point " << flat << " axis " << axis;
            EXPECT_EQ(fresh.index(axis), index[axis]) << "point " << flat << " axis " << axis;
        }
        for (std::size_t k = 0; k < c.strides.size(); ++k) {
            std::ptrdiff_t offset = 0;
            for (std::size_t axis = 0; axis < c.shape.size(); ++axis) offset += std::ptrdiff_t(index[axis]) * c.strides[k][axis];
            EXPECT_EQ(stepped.offset(k), offset) << "point " << flat << " operand " << k;
            EXPECT_EQ(fresh.offset(k), offset) << "point " << flat << " operand " << k;
        }
    }
    if (points == 0) return;
    for (std::size_t axis = 0; axis < c.shape.size(); ++axis) EXPECT_EQ(stepped.index(axis), 0u);
    for (std::size_t k = 0; k < c.strides.size(); ++k) EXPECT_EQ(stepped.offset(k), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Grids, Walk,
    testing::ValuesIn(std::vector<WalkCase>{
        {"scalar", {}, {{}, {}}},
        {"one_axis", {5}, {{8}, {0}}},
        // e[:, None] against l1[None, :] of doubles: the study's grid and divergence_speed's example.
        {"outer_product", {3, 4}, {{8, 0}, {0, 8}}},
        {"contiguous_and_reversed", {3, 4}, {{32, 8}, {-32, -8}}},
        {"column_of_a_wider_array", {4, 2}, {{40, 16}}},
        {"three_axes_with_a_unit_axis", {2, 1, 3}, {{24, 24, 8}, {0, 0, 8}, {8, 0, 0}}},
        {"empty_axis", {2, 0, 3}, {{0, 0, 8}}},
        {"no_operands", {3, 2}, {}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BroadcastGrid, RefusesOperandsThatDoNotFitTheShape) {
    BroadcastGrid grid({3, 4});
    const std::vector<std::ptrdiff_t> one{8};
    EXPECT_THROW(grid.add_operand(one), std::invalid_argument);
    const std::vector<std::ptrdiff_t> two{8, 0};
    for (std::size_t k = 0; k < wing::kMaxWalkOperands; ++k) EXPECT_EQ(grid.add_operand(two), k);
    EXPECT_THROW(grid.add_operand(two), std::invalid_argument);
    EXPECT_THROW(BroadcastGrid(std::vector<std::size_t>(wing::kMaxWalkAxes + 1, 1)), std::invalid_argument);
}

} // namespace
