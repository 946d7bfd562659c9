#pragma once
// The text of a data table: a header, a rule and one "{:12.4f} {:12.4f}" line per station.

#include <span>
#include <string>

namespace wing {

// Each line ends with "\n"; the header is "y [m]" and "θ [°]" right-aligned in 12 characters each.
std::string data_table_text(std::span<const double> x, std::span<const double> y);

} // namespace wing
