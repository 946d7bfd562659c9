#pragma once
// The subcommands of wingdiv, free of argument parsing: each writes its result to an Output and returns
// the process's exit status. Failures are thrown (InputError, SolverError, OutputError). Each is
// defined in its subcommand's file beside its options (twist.cpp, sweep.cpp, divergence.cpp).

#include "cli/output.hpp"
#include "core/wing_file.hpp"
#include "core/wing_params.hpp"

namespace wing::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNoSignChange = 1; // a sweep that found no sign change up to the limit
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitSolverFailure = 3;
inline constexpr int kExitOutputFailure = 4;

// The twist at one speed: the very bytes of the data table's CSV export.
int twist_at(const WingParams& params, double v, Output& out);

// The twist of every speed of the plot grid (`graphs` speeds up to V) as one CSV table, after the
// wing's texts as comment lines.
int twist_series(const WingParams& params, const WingTexts& texts, Output& out);

// The stepped divergence sweep: the sweep window's log lines from the first step on, or with csv the
// wing's texts as comment lines and the speed and tip twist of every step.
int sweep(const WingParams& params, const WingTexts& texts, bool csv, Output& out);

// The divergence analysis: two-term root, Ritz series up to `terms`, converged and closed-form values,
// then the margin against V, the sensitivities and the lift effectiveness at the speeds of the plot grid
// (core/divergence_report.hpp); or all of it as one JSON object.
int divergence(const WingParams& params, int terms, bool json, Output& out);

} // namespace wing::cli
