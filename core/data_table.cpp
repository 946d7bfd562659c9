#include "core/data_table.hpp"

#include <fmt/format.h>

#include "core/text_format.hpp"

namespace wing {

std::string data_table_text(std::span<const double> x, std::span<const double> y) {
    // {fmt} pads by code points, so "θ [°]" (5 characters, 7 bytes) is aligned like "y [m]".
    std::string out = fmt::format("{:>12} {:>12}\n", "y [m]", "θ [°]");
    out += std::string(26, '-') + "\n";
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        append_fixed(out, x[i], 12, 4);
        out += ' ';
        append_fixed(out, y[i], 12, 4);
        out += '\n';
    }
    return out;
}

} // namespace wing
