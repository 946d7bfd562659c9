#pragma once
// The divergence speed of many wings at once, on every core of the machine: the kernel of the
// parameter study and of the vectorised Python function.
//
// Each wing is solved on its own, so the work splits into contiguous slices of the index range, one
// per hardware thread, with nothing shared but the output arrays, each slot of which exactly one
// thread writes. The two-term roots of a slice go 64 wings at a time through two_term_speeds (some
// 10 ns a wing where the processor has AVX2, the same doubles as two_term_divergence); a wing it
// leaves, and every Ritz value (10–100 µs), is solved alone by the scalar functions, which give its
// reason or its failure. A slice of a few thousand wings outweighs the cost of starting a thread by
// far. The results do not depend on the number of threads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "solver/divergence.hpp"
#include "solver/sections.hpp"

namespace wing {

// Threads a batch uses: the machine's hardware thread count, at least one.
unsigned batch_threads();

// The number of slices parallel_slices cuts [0, count) into: batch_threads(), fewer when a slice
// would be shorter than min_slice, and none for an empty range.
std::size_t slice_count(std::size_t count, std::size_t min_slice);

// Calls body(slice, begin, end) for the slice_count(count, min_slice) contiguous slices covering
// [0, count) in order, side by side on as many threads (the calling one included), and returns when
// all are done. An exception thrown by a body is rethrown here once every slice has ended.
void parallel_slices(std::size_t count, std::size_t min_slice,
                     const std::function<void(std::size_t, std::size_t, std::size_t)>& body);

// What became of one wing. The first four follow NoDivergenceCause; failed is a SolverError;
// not_settled is a converged batch's wing whose series has not settled by kMaxRitzTerms terms.
enum class SpeedStatus : std::uint8_t { diverges, restoring_moment, no_aerodynamic_stiffness, no_air, failed, not_settled };

// The count of terms that asks a batch for the converged value of the Ritz series (the one
// analyse_divergence reports as converged), rather than the value of a fixed number of terms.
inline constexpr int kConvergedSeries = 0;

// A wing outside the model: its index and the solver's reason.
struct SpeedFailure {
    std::size_t index;
    std::string reason;
};

// What a batch reports besides its arrays.
struct SpeedBatchReport {
    std::vector<SpeedFailure> failures; // every failed wing, by ascending index
    // The solver's sentence for each cause of no divergence met in the batch ("ag·e < 0: …"), indexed
    // by SpeedStatus − 1; empty for a cause that did not occur.
    std::array<std::string_view, 3> reasons{};
};

// The reports of the slices of one batch as one: failures in index order (the slices are in order),
// each cause's sentence from the first slice that met it.
SpeedBatchReport merged_reports(std::vector<SpeedBatchReport>& parts);

// The wing of an index, SI units (G in pascals). Called from several threads at once; must not
// throw (a refused wing is for the solver to report).
using WingAt = std::function<SolverInputs(std::size_t)>;

// The wings first … first + n − 1 into out[0 … n), n at most kWingChunk: one call for a run of wings,
// so that a caller can step through its grid instead of working out every index afresh. Called from
// several threads at once, each for runs of its own; must not throw.
using WingsAt = std::function<void(std::size_t first, std::size_t n, SolverInputs* out)>;
inline constexpr std::size_t kWingChunk = 64;

// For i in [0, count): V_D[i] the divergence speed in m/s of wing_at(i), NaN when it has none, and
// status[i] why. terms == kConvergedSeries takes the converged value of the Ritz series of up to
// kMaxRitzTerms terms (NaN and not_settled where it has not settled); terms == 2 the two-term model's
// closed-form root (the speed of the plots and the sweep); any other count 1 … kMaxRitzTerms the Ritz
// value of that many terms. When terms_used is given, terms_used[i] is the number of terms of V_D[i]
// (the fewest that settled it, for the converged series; 2 for the two-term root) and 0 where there
// is no speed. Throws std::invalid_argument for a count of terms outside 0 … kMaxRitzTerms, before
// any work.
SpeedBatchReport divergence_speeds(std::size_t count, const WingAt& wing_at, int terms, double* V_D,
                                   SpeedStatus* status, std::uint8_t* terms_used = nullptr);

// The tapers whose series a converged batch has solved, one table per slice, kept by a caller that
// solves one grid in several calls (the study, a block at a time): each taper's series is then
// solved once per thread for the whole grid, not once per block. Not to be shared by calls that run
// at the same time.
class BatchMemory {
public:
    ConvergedSpeeds& slice(std::size_t s);

private:
    std::vector<std::unique_ptr<ConvergedSpeeds>> slices_;
};

// The same, the wings given a run at a time; `memory`, when given, keeps the converged series' tapers
// from call to call. With a table of sections every wing is that table's (its numbers fill what the
// table does not give, as a wing file's do), solved by the sections' series: terms 2 the two functions
// over the span, 1 … 12 that degree on each panel.
SpeedBatchReport divergence_speeds(std::size_t count, const WingsAt& wings_at, int terms, double* V_D,
                                   SpeedStatus* status, std::uint8_t* terms_used = nullptr,
                                   BatchMemory* memory = nullptr, const sections::SectionTable* table = nullptr);

// The grid value i of `count` values evenly spaced from `from` to `to` (both finite): exactly `from`
// at i = 0 and `to` at i = count − 1, never outside the two for any finite bounds, and without an
// intermediate overflow (the step is never formed as to − from when the signs differ).
double grid_value(double from, double to, std::size_t count, std::size_t i);

} // namespace wing
