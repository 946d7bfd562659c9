/*
 * Builds the grid a walk runs over and places a cursor at any flat point: the constructor
 * multiplies the extents into the point count, add_operand appends one row of strides per operand,
 * and the cursor splits a flat C-order index into per-axis indices and sums index times stride
 * into each operand's offset.
 */
#include "core/broadcast_walk.hpp"

#include <stdexcept>
#include <string>

namespace wing {

BroadcastGrid::BroadcastGrid(std::vector<std::size_t> shape) : shape_(std::move(shape)) {
    if (shape_.size() > kMaxWalkAxes)
        throw std::invalid_argument("a grid of more than " + std::to_string(kMaxWalkAxes) + " axes");
    // Starting from 1, no axes gives one point, and any zero extent makes the count 0.
    for (const std::size_t extent : shape_) points_ *= extent;
}

std::size_t BroadcastGrid::add_operand(std::span<const std::ptrdiff_t> strides) {
    if (strides.size() != shape_.size())
        throw std::invalid_argument("an operand needs one stride per axis of the grid");
    if (operands_ == kMaxWalkOperands)
        throw std::invalid_argument("a grid of more than " + std::to_string(kMaxWalkOperands) + " operands");
    strides_.insert(strides_.end(), strides.begin(), strides.end());
    return operands_++;
}

BroadcastCursor::BroadcastCursor(const BroadcastGrid& grid, std::size_t flat) : grid_(&grid) {
    for (std::size_t axis = grid.axes(); axis-- > 0;) {
        const std::size_t extent = grid.shape()[axis];
        // The last axis is peeled off first: shape {3, 4} at flat 7 gives 7 % 4 = 3, then 1 % 3 =
        // 1, so point (1, 3); a zero extent skips the division.
        index_[axis] = extent ? flat % extent : 0;
        flat = extent ? flat / extent : 0;
        for (std::size_t k = 0; k < grid.operands(); ++k)
            offset_[k] += std::ptrdiff_t(index_[axis]) * grid.stride(k, axis);
    }
}

} // namespace wing
