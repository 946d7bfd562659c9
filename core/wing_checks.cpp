#include "core/wing_checks.hpp"

#include <fmt/format.h>

namespace wing {

std::optional<std::string> unreal_wing_warning(const WingParams& p) {
    const double b2 = p[Param::b2], l0 = p[Param::l0], l1 = p[Param::l1];
    const double tip = l0 - l1 * b2;
    // l is linear in x: its smallest value on the span is at the root or at the tip.
    const bool root_low = !(l0 > 0.0), tip_low = !(tip > 0.0);
    if (root_low || tip_low) {
        const double x = root_low ? 0.0 : b2, l = root_low ? l0 : tip;
        return fmt::format("warning: the section length l0 - l1·x is {:.6g} m at x = {:.6g} m, not positive: "
                           "the results describe no real wing",
                           l, x);
    }
    // With l > 0 everywhere, G·k·t·l³ has the sign of G·k·t.
    const double G = p[Param::G], k = p[Param::k], t = p[Param::t];
    if (!(G * k * t > 0.0))
        return fmt::format("warning: the torsional stiffness G·k·t·l³ is not positive (G = {:.6g} GPa, k = {:.6g}, "
                           "t = {:.6g} m): the results describe no real wing",
                           G, k, t);
    return std::nullopt;
}

} // namespace wing
