#pragma once
// `wingdiv loads`: the spanwise lift, twist and totals of one speed, as CSV or JSON.

#include <optional>

#include "cli/output.hpp"
#include "core/wing_params.hpp"

namespace wing::cli {

// The loads at speed v of the two-term model, or with terms of the converged series of at most that
// many terms, on `stations` stations. A speed at or above the model's divergence speed is refused as
// input (InputError); a series that has not settled is written all the same, with a note on standard
// error.
int loads(const WingParams& params, double v, std::optional<int> terms, int stations, bool json, Output& out);

} // namespace wing::cli
