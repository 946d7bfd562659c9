#pragma once
// The speed series of a Calculate, solved: the one pipeline step behind the main window's grid of
// plots and `wingdiv twist`. From the form's numbers it takes the count of plots (or refuses it),
// the evenly spaced speeds up to V_max, a colour for each, and the twist at every speed; a speed the
// solver refuses ends the series there, and the result says where and why.
//
// Pure: no window, no output. Cost: one two-term solve per speed, a few microseconds for sixteen.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/plot_series.hpp"
#include "core/span_quantity.hpp"
#include "core/wing_params.hpp"

namespace wing {

// One solved speed: what one plot of the grid shows.
struct SeriesCurve {
    double v;           // m/s
    Rgba colour;
    SpanQuantity twist; // θ in degrees at the stations
};

// Where the series stopped: the speed the solver refused, and its reason.
struct SeriesStop {
    double v;
    std::string why;
};

struct SolvedSeries {
    int count;                       // plots asked for
    GridShape shape;                 // the grid that holds them
    std::vector<SeriesCurve> curves; // slowest first; fewer than count when the series stopped
    std::optional<SeriesStop> stop;  // set when a speed was refused
};

// Why no series is solved at all: the number of graphs is refused (see graph_count).
struct SeriesRefusal {
    std::string why;
};

std::variant<SolvedSeries, SeriesRefusal> solve_speed_series(const WingParams& params);

} // namespace wing
