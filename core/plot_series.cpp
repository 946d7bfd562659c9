#include "core/plot_series.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace wing {

GridShape grid_shape(int n) {
    assert(n >= 1 && "grid_shape needs at least one graph");
    int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    // Guard against a square root that lands a hair above an exact integer.
    while (cols > 1 && (cols - 1) * (cols - 1) >= n) --cols;
    const int rows = (n + cols - 1) / cols;
    return {rows, cols};
}

std::vector<double> speed_series(double v_max, int n) {
    std::vector<double> speeds;
    speeds.reserve(n);
    for (int i = 1; i <= n; ++i) speeds.push_back(i == n ? v_max : i * v_max / n);
    return speeds;
}

Rgba green_to_red(double position) {
    // The eleven colours of the red-yellow-green diverging scheme, listed from its red end; the
    // reversed scale reads them from the end of this table.
    static constexpr std::array<std::array<int, 3>, 11> kScheme{{
        {165, 0, 38}, {215, 48, 39}, {244, 109, 67}, {253, 174, 97}, {254, 224, 139},
        {255, 255, 191}, {217, 239, 139}, {166, 217, 106}, {102, 189, 99}, {26, 152, 80},
        {0, 104, 55},
    }};
    double p = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
    const double s = (1.0 - p) * 10.0; // position along the unreversed table
    const int i = std::min(static_cast<int>(s), 9);
    const double frac = s - i;
    auto channel = [&](int c) {
        return ((1.0 - frac) * kScheme[i][c] + frac * kScheme[i + 1][c]) / 255.0;
    };
    return {channel(0), channel(1), channel(2), 1.0};
}

std::vector<Rgba> series_colours(int n) {
    std::vector<Rgba> colours;
    colours.reserve(n);
    for (int i = 0; i < n; ++i) colours.push_back(green_to_red(n == 1 ? 0.0 : double(i) / (n - 1)));
    return colours;
}

GraphCount graph_count(double graphs) {
    if (!std::isfinite(graphs))
        return {0, "The number of graphs must be a finite number, not " +
                       std::string(std::isnan(graphs) ? "nan" : (graphs > 0 ? "inf" : "-inf"))};
    const double whole = std::trunc(graphs);
    if (whole < kMinGraphs || whole > kMaxGraphs) return {0, "Number of graphs must be 1-16"};
    return {static_cast<int>(whole), {}};
}

} // namespace wing
