#pragma once
// The names of what became of a wing in a batch of reversal speeds, in the order of ReversalStatus:
// Python's wingdiv.REVERSAL_STATUS and the design map's CSV write them.

#include <array>

#include "core/aileron_report.hpp"

namespace wing {

inline constexpr std::array<const char*, kReversalStatusCount> kReversalStatusNames{
    "reverses",    "no_span",        "no_lift",       "no_lift_slope", "no_air",
    "moment_adds", "diverges_first", "never_reaches", "not_settled",   "failed"};

} // namespace wing
