#pragma once
// `wingdiv loads`: the spanwise lift, twist and totals of one speed, as CSV or JSON.

#include "cli/output.hpp"
#include "core/loads_report.hpp"
#include "core/wing_file.hpp"
#include "core/wing_params.hpp"

namespace wing::cli {

// The loads at speed v of `model` (the converged series of at most max_terms terms, or the two-term
// model) on `stations` stations; the CSV begins with the wing's texts as comment lines. A speed at or
// above the wing's converged divergence speed is refused as input (InputError), whatever the model; a
// series that has not settled is written all the same, with a note on standard error.
int loads(const WingParams& params, const WingTexts& texts, double v, TwistModel model, int max_terms, int stations,
          bool json, Output& out);

} // namespace wing::cli
