#pragma once
// The speed series of a Calculate: grid shape, evenly spaced speeds and their colours.

#include <optional>
#include <string>
#include <vector>

namespace wing {

inline constexpr int kMinGraphs = 1;
inline constexpr int kMaxGraphs = 16;

struct GridShape {
    int rows;
    int cols;
};

// n_cols = ⌈√n⌉, n_rows = ⌈n / n_cols⌉. Cells are numbered row by row.
// Precondition (asserted): n_graphs ≥ 1; callers take the count from graph_count, which refuses less.
GridShape grid_shape(int n_graphs);

// Speeds i·v_max/n for i = 1..n, the last one v_max exactly.
std::vector<double> speed_series(double v_max, int n_graphs);

struct Rgba {
    double r, g, b, a; // each from 0 to 1
    bool operator==(const Rgba&) const = default;
};

// The reversed red-yellow-green diverging scale, interpolated linearly between its eleven
// colours: position 0 is dark green, 0.5 pale yellow and 1 dark red. Positions are clamped to [0, 1].
Rgba green_to_red(double position);

// One colour per speed: index i of n takes position i/(n − 1); a single speed takes position 0.
std::vector<Rgba> series_colours(int n_graphs);

// The count of plots from the form's `graphs` value (truncated toward zero), or the description of
// why it is refused: not a whole number (inf, nan), or outside 1 to 16.
struct GraphCount {
    int count = 0;
    std::string refusal; // empty when accepted
};
GraphCount graph_count(double graphs);

} // namespace wing
