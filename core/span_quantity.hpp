#pragma once
// A quantity along the semi-span: its values at the stations of one solution, with the name and unit
// by which every view of it (plot axis, pointer read-out, data table, CSV file) labels it.
//
// The twist is one such quantity; any other result given station by station (a load per unit span,
// say) is another, and the plot style, the pop-out, the data table and the CSV writer take it as they
// take the twist.

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "solver/galerkin.hpp"

namespace wing {

// The header of the station column, in the data table and the CSV file.
inline constexpr std::string_view kStationHeader = "y [m]";

struct SpanQuantity {
    std::string symbol;           // as in headers and read-outs: "θ"
    std::string plot_symbol;      // as the plot's axis shows it, a formula's italic letter: "𝜃"
    std::string unit;             // "°"
    std::vector<double> stations; // y in metres, root first
    std::vector<double> values;   // one a station, in `unit`

    // "θ [°]": the column header of the table and the file.
    std::string header() const { return symbol + " [" + unit + "]"; }
    // "𝜃 [°]": the label of the value axis.
    std::string axis_label() const { return plot_symbol + " [" + unit + "]"; }
    // The stations that have a value: the shorter of the two lists.
    std::size_t size() const { return std::min(stations.size(), values.size()); }
};

// The twist θ in degrees at the given stations (U+1D703 is the mathematical italic small theta).
inline SpanQuantity twist_quantity(std::span<const double> stations, std::span<const double> degrees) {
    return {"θ", "\U0001D703", "°", {stations.begin(), stations.end()}, {degrees.begin(), degrees.end()}};
}
inline SpanQuantity twist_quantity(const TwistSeries& series) { return twist_quantity(series.x, series.y); }

} // namespace wing
