#pragma once
// The text of a data table: a header, a rule and one "{:12.4f} {:12.4f}" line per station.

#include <string>

#include "core/span_quantity.hpp"

namespace wing {

// Each line ends with "\n"; the header is "y [m]" and the quantity's header (for the twist "θ [°]")
// right-aligned in 12 characters each.
std::string data_table_text(const SpanQuantity& quantity);

} // namespace wing
