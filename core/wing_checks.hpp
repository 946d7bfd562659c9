#pragma once
// Checks that the numbers of a wing describe a real one. The solver takes any numbers and computes
// what the equations give; a front end that shows no plot (the command line) says when those
// numbers describe no real wing, so that a script does not take them for one.

#include <optional>
#include <string>

#include "core/wing_params.hpp"

namespace wing {

// One line, without a final newline, when the section length l(x) = l0 − l1·x or the torsional
// stiffness G·J = G·k·t·l³ is not positive (or not a number) somewhere on the span 0 ≤ x ≤ b2;
// nothing for a real wing. Both are linear or cubic in l, so the ends of the span decide.
std::optional<std::string> unreal_wing_warning(const WingParams& params);

} // namespace wing
