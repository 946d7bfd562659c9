#pragma once
// A walk over the points of an N-dimensional grid in C order (the last axis fastest), keeping for
// each of a few operands the offset of its element at the current point. An operand is laid out by
// its strides, one per axis, in whatever unit its owner counts (bytes of a numpy array, elements of
// a table); a stride of zero repeats the operand along that axis, which is how numpy broadcasts an
// array of shape (n, 1) against one of shape (1, m). The Python module walks the broadcast keyword
// arrays of divergence_speed with it, the study its cartesian grid of varied keys (each key an
// operand that moves along its own axis only).
//
// The walk is an odometer: next() steps the last axis and carries into the ones before it, moving
// every offset by one stride (or back by an axis' length at a carry), so a point costs a few
// additions however many axes there are. A cursor can start at any point, so that each thread of a
// batch walks a slice of its own. Cursors are small values on the stack and allocate nothing.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace wing {

inline constexpr std::size_t kMaxWalkAxes = 64;     // numpy's own limit is 32 (64 from numpy 2)
inline constexpr std::size_t kMaxWalkOperands = 32; // more than the parameter table has keys

// The shape of a grid and the strides of its operands. Immutable once built; any number of cursors
// (on any threads) may walk it.
class BroadcastGrid {
public:
    // Throws std::invalid_argument for more than kMaxWalkAxes axes. No axes: one point (a scalar).
    explicit BroadcastGrid(std::vector<std::size_t> shape);

    // Adds an operand with one stride per axis and returns its number (0, 1, …). Throws
    // std::invalid_argument for a stride count other than the number of axes, or past kMaxWalkOperands.
    std::size_t add_operand(std::span<const std::ptrdiff_t> strides);

    std::size_t axes() const { return shape_.size(); }
    std::size_t operands() const { return operands_; }
    const std::vector<std::size_t>& shape() const { return shape_; }
    std::size_t points() const { return points_; } // the product of the shape; 0 when an axis is empty
    std::ptrdiff_t stride(std::size_t operand, std::size_t axis) const { return strides_[operand * axes() + axis]; }

private:
    std::vector<std::size_t> shape_;
    std::size_t points_ = 1;
    std::size_t operands_ = 0;
    std::vector<std::ptrdiff_t> strides_; // operand-major: strides_[operand · axes + axis]
};

// A position in a grid: the index along each axis and the offset of each operand.
class BroadcastCursor {
public:
    // At point `flat` of the grid, counted in C order (0 ≤ flat < points()).
    BroadcastCursor(const BroadcastGrid& grid, std::size_t flat);

    // The next point in C order; after the last point the cursor is back at the first.
    void next() {
        for (std::size_t axis = grid_->axes(); axis-- > 0;) {
            const bool carry = ++index_[axis] == grid_->shape()[axis];
            const std::size_t length = carry ? index_[axis] : 1;
            for (std::size_t k = 0; k < grid_->operands(); ++k) {
                const std::ptrdiff_t s = grid_->stride(k, axis);
                offset_[k] += carry ? -std::ptrdiff_t(length - 1) * s : s;
            }
            if (!carry) return;
            index_[axis] = 0;
        }
    }

    std::size_t index(std::size_t axis) const { return index_[axis]; }
    std::ptrdiff_t offset(std::size_t operand) const { return offset_[operand]; }

private:
    const BroadcastGrid* grid_;
    std::array<std::size_t, kMaxWalkAxes> index_{};
    std::array<std::ptrdiff_t, kMaxWalkOperands> offset_{};
};

} // namespace wing
