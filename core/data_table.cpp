#include "core/data_table.hpp"

#include <fmt/format.h>

#include "core/text_format.hpp"

namespace wing {

std::string data_table_text(const SpanQuantity& quantity) {
    // {fmt} pads by code points, so "θ [°]" (5 characters, 7 bytes) is aligned like "y [m]".
    std::string out = fmt::format("{:>12} {:>12}\n", kStationHeader, quantity.header());
    out += std::string(26, '-') + "\n";
    for (std::size_t i = 0; i < quantity.size(); ++i) {
        append_fixed(out, quantity.stations[i], 12, 4);
        out += ' ';
        append_fixed(out, quantity.values[i], 12, 4);
        out += '\n';
    }
    return out;
}

} // namespace wing
