#pragma once
// `wingdiv study`: the divergence speed over the cartesian grid of some varied inputs, as CSV.

#include <optional>
#include <string>
#include <vector>

#include "cli/output.hpp"
#include "core/wing_params.hpp"

namespace wing::cli {

// The most points a study runs: a grid this size writes some four gigabytes of CSV.
inline constexpr long kStudyPointLimit = 100'000'000;

// The help text of --vary.
inline constexpr const char* kVaryHelp =
    "KEY=FROM:TO:COUNT, repeatable: the grid is their cartesian product, at most 100 000 000 points";

// One varied key: `count` values evenly spaced from `from` to `to`, both included.
struct Variation {
    Param key;
    double from, to;
    long count;
};

// Reads "KEY=FROM:TO:COUNT". Throws InputError for an unknown key, a key that does not change the
// divergence speed (V, graphs), bounds that are not finite numbers or a count that is not a whole
// number from 1 to the point limit.
Variation parse_variation(const std::string& text);

// The cartesian grid of the variations: one CSV row per point with the varied values (the shortest
// digits that read back as the same double), the two-term divergence speed and, when terms is set,
// the N-term one. The last key varies fastest. Throws InputError before any work for a key varied
// twice or a grid of more than kStudyPointLimit points. With show_progress a bar on standard error
// shows the fraction done. Returns kExitSolverFailure, after a one-line summary on standard error,
// when some points are outside the model.
int study(const WingParams& params, const std::vector<Variation>& vary, std::optional<int> terms, Output& out,
          bool show_progress);

} // namespace wing::cli
