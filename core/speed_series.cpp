/*
 * Solves the main window's speed series. It refuses outright when the graph count is refused.
 * Otherwise it solves the twist at each evenly spaced speed, slowest first, and ends at the first
 * speed whose solve throws, keeping that speed and its message.
 */
#include "core/speed_series.hpp"

#include <exception>

#include "solver/galerkin.hpp"

namespace wing {

std::variant<SolvedSeries, SeriesRefusal> solve_speed_series(const WingParams& params) {
    const GraphCount count = graph_count(params[Param::graphs]);
    if (!count.refusal.empty()) return SeriesRefusal{count.refusal};

    SolvedSeries series{count.count, grid_shape(count.count), {}, std::nullopt};
    const std::vector<double> speeds = speed_series(params[Param::V], count.count);
    const std::vector<Rgba> colours = series_colours(count.count);
    series.curves.reserve(speeds.size());
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        try {
            series.curves.push_back({speeds[i], colours[i], twist_quantity(galerkin_solution(params.solver_inputs(speeds[i])))});
        } catch (const std::exception& e) {
            // The curves keep every speed solved before this one; no later speed is tried.
            series.stop = SeriesStop{speeds[i], e.what()};
            break;
        }
    }
    return series;
}

} // namespace wing
