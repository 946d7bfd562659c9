#pragma once
// `wingdiv study`: the divergence speed over the cartesian grid of some varied inputs, as CSV.

#include <string>
#include <vector>

#include "cli/output.hpp"
#include "core/loads_report.hpp"
#include "core/wing_file.hpp"
#include "core/wing_params.hpp"

namespace wing::cli {

// The most points a study runs: a grid this size writes some four gigabytes of CSV.
inline constexpr long kStudyPointLimit = 100'000'000;

// One varied key: `count` values evenly spaced from `from` to `to`, both included.
struct Variation {
    Param key;
    double from, to;
    long count;
};

// Reads "KEY=FROM:TO:COUNT". Throws InputError for an unknown key (with the key it most likely meant),
// a key that does not change the divergence speed (the table's keys that do not move it, such as Cmac
// and alpha_deg: they change the load or the plots, not the stiffness that is lost), bounds that are not finite numbers or a count that is
// not a whole number from 1 to the point limit.
Variation parse_variation(const std::string& text);

// Value i of a variation: from at i = 0 and to at i = count − 1 exactly; between them from + i·(to −
// from)/(count − 1), replaced by the shortest decimal within a billionth of the step (never more than
// a few units in the last place of the bounds), so that 0.1:0.5:5 gives 0.1, 0.2, 0.3, 0.4, 0.5 and
// not 0.30000000000000004. That decimal is the value solved, and the one written. Monotonic and within
// the bounds for any finite bounds.
double variation_value(const Variation& v, std::size_t i);

// The cartesian grid of the variations as CSV: the wing's texts as comment lines, then one row per
// point with the varied values (the shortest digits that read back as the same double), the divergence
// speed of `model` (the converged series of at most max_terms terms, or the two-term root) in fixed
// point, the number of terms it took, and a note. A point without a speed leaves both numbers empty
// and says why in the note: "no divergence: …", "not settled within N terms", "failed: …". The last
// key varies fastest. Throws InputError before any work for a key varied twice or a grid of more than
// kStudyPointLimit points. With show_progress a bar on standard error shows the fraction done. Returns
// kExitSolverFailure, after a one-line summary on standard error, when some points are outside the
// model; a note on standard error counts the points whose series has not settled.
int study(const WingParams& params, const WingTexts& texts, const std::vector<Variation>& vary, TwistModel model,
          int max_terms, Output& out, bool show_progress);

} // namespace wing::cli
