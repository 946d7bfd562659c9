#include "core/batch.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <span>
#include <thread>
#include <variant>

#include "solver/lifting_line.hpp"
#include "solver/sections.hpp"
#include "solver/wing_inputs.hpp"

namespace wing {

unsigned batch_threads() {
    // Read once: the library asks the system (a file read) at every call.
    static const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    return threads;
}

std::size_t slice_count(std::size_t count, std::size_t min_slice) {
    if (count == 0) return 0;
    const std::size_t by_size = std::max<std::size_t>(1, count / std::max<std::size_t>(1, min_slice));
    return std::min<std::size_t>(batch_threads(), by_size);
}

void parallel_slices(std::size_t count, std::size_t min_slice,
                     const std::function<void(std::size_t, std::size_t, std::size_t)>& body) {
    const std::size_t slices = slice_count(count, min_slice);
    if (slices == 0) return;
    if (slices == 1) {
        body(0, 0, count);
        return;
    }
    std::vector<std::exception_ptr> errors(slices);
    std::vector<std::thread> threads;
    threads.reserve(slices - 1);
    const auto run = [&](std::size_t s) {
        try {
            body(s, count * s / slices, count * (s + 1) / slices);
        } catch (...) {
            errors[s] = std::current_exception();
        }
    };
    // The calling thread takes the first slice itself.
    for (std::size_t s = 1; s < slices; ++s) threads.emplace_back(run, s);
    run(0);
    for (auto& t : threads) t.join();
    for (const auto& e : errors)
        if (e) std::rethrow_exception(e);
}

namespace {

SpeedStatus status_of(NoDivergenceCause cause) {
    switch (cause) {
    case NoDivergenceCause::restoring_moment: return SpeedStatus::restoring_moment;
    case NoDivergenceCause::no_aerodynamic_stiffness: return SpeedStatus::no_aerodynamic_stiffness;
    case NoDivergenceCause::no_air: return SpeedStatus::no_air;
    // A swept wing whose series finds no real root: no value the series could settle on.
    case NoDivergenceCause::swept_no_real_root: return SpeedStatus::not_settled;
    }
    return SpeedStatus::failed;
}

} // namespace

SpeedBatchReport divergence_speeds(std::size_t count, const WingAt& wing_at, int terms, double* V_D,
                                   SpeedStatus* status, std::uint8_t* terms_used) {
    const WingsAt wings_at = [&wing_at](std::size_t first, std::size_t n, SolverInputs* out) {
        for (std::size_t j = 0; j < n; ++j) out[j] = wing_at(first + j);
    };
    return divergence_speeds(count, wings_at, terms, V_D, status, terms_used);
}

ConvergedSpeeds& BatchMemory::slice(std::size_t s) {
    if (slices_.size() <= s) slices_.resize(s + 1);
    if (!slices_[s]) slices_[s] = std::make_unique<ConvergedSpeeds>();
    return *slices_[s];
}

SpeedBatchReport divergence_speeds(std::size_t count, const WingsAt& wings_at, int terms, double* V_D,
                                   SpeedStatus* status, std::uint8_t* terms_used, BatchMemory* memory,
                                   const sections::SectionTable* table) {
    if (terms < 0 || terms > kMaxRitzTerms) throw std::invalid_argument("terms must be 0 (converged) or 1 to 16");
    // A Ritz value costs a hundred times more a wing: shorter slices still pay for their thread. The
    // converged series costs that once per taper and little for every other wing of it.
    const std::size_t min_slice = terms == 2 || terms == kConvergedSeries ? 4096 : 64;
    // Each slice reports into a part of its own, so no lock is needed.
    std::vector<SpeedBatchReport> parts(slice_count(count, min_slice));
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    // The memory's tables, one per slice, made here before the threads start.
    std::vector<ConvergedSpeeds*> tables;
    if (memory && terms == kConvergedSeries)
        for (std::size_t s = 0; s < parts.size(); ++s) tables.push_back(&memory->slice(s));

    parallel_slices(count, min_slice, [&](std::size_t slice, std::size_t begin, std::size_t end) {
        SpeedBatchReport local;
        // A wing on an elastic root: the sections' solver of the form's taper with its spring, the
        // two-term model over the span (terms 2), the series of that degree on each panel (terms
        // 1 … 12), or its converged value.
        const auto record_span = [&](std::size_t i, const SolverInputs& in) {
            const sections::SpanAnalysis a =
                sections::analyse(table ? sections::table_wing(*table, in) : sections::taper_wing(in), terms == kConvergedSeries || terms == 2 ? sections::kMaxDegree
                                                                                                      : std::min(terms, sections::kMaxDegree));
            V_D[i] = nan;
            if (a.none) {
                status[i] = status_of(a.none->cause);
                local.reasons[std::size_t(status[i]) - 1] = a.none->reason;
                return;
            }
            const std::optional<double> V = terms == 2 ? a.two_term_V_D
                                            : terms == kConvergedSeries
                                                ? (a.converged ? std::optional(a.converged->V_D) : std::nullopt)
                                                : std::optional(a.series.back().V_D);
            status[i] = V ? SpeedStatus::diverges : SpeedStatus::not_settled;
            if (!V) return;
            V_D[i] = *V;
            if (terms_used)
                terms_used[i] = std::uint8_t(terms == 2 ? 2 : terms == kConvergedSeries ? a.converged->degree : a.series.back().degree);
        };
        // A wing with the lifting line: its converged value only, the operators and the eigenvalue of
        // each planform solved once for the slice (lifting_line::Speeds).
        std::optional<lifting_line::Speeds> lifting;
        const auto record_lifting_line = [&](std::size_t i, const SolverInputs& in) {
            if (terms != kConvergedSeries)
                throw SolverError("aero = lifting_line: the batch gives the converged value only (no fixed count of terms)");
            if (!lifting) lifting.emplace();
            double V = nan;
            unsigned char used = 0;
            bool ok = false;
            lifting->solve(&in, 1, &V, &used, &ok);
            if (ok) {
                V_D[i] = V;
                status[i] = SpeedStatus::diverges;
                if (terms_used) terms_used[i] = used;
                return;
            }
            // Why not: the analysis itself tells (no divergence, or a resolution that did not settle).
            const lifting_line::Divergence d = lifting_line::analyse(in);
            V_D[i] = nan;
            if (d.none) {
                status[i] = status_of(d.none->cause);
                local.reasons[std::size_t(status[i]) - 1] = d.none->reason;
            } else {
                status[i] = SpeedStatus::not_settled;
            }
        };
        // One wing by the scalar functions: a Ritz value, or a two-term wing without a speed.
        const auto solve_one = [&](std::size_t i, const SolverInputs& in) {
            const auto record = [&](const auto& result) {
                if (const auto* none = std::get_if<NoDivergence>(&result)) {
                    V_D[i] = nan;
                    status[i] = status_of(none->cause);
                    if (status[i] != SpeedStatus::not_settled) local.reasons[std::size_t(status[i]) - 1] = none->reason;
                } else {
                    V_D[i] = std::get<0>(result).V_D; // the divergence alternative comes first
                    status[i] = SpeedStatus::diverges;
                    if (terms_used) {
                        if constexpr (requires { std::get<0>(result).terms; })
                            terms_used[i] = std::uint8_t(std::get<0>(result).terms);
                        else
                            terms_used[i] = 2; // the two-term root
                    }
                }
            };
            try {
                // The full model's keys out of range (or a model not yet solved) refuse the wing, as
                // the scalar analyses do.
                if (auto why = inputs::model_refusal(in)) throw SolverError(*why);
                if (in.aero == Aero::lifting_line) {
                    record_lifting_line(i, in);
                } else if (table || in.root_spring < std::numeric_limits<double>::infinity()) {
                    record_span(i, in);
                } else if (terms == 2) {
                    record(two_term_divergence(in));
                } else if (terms == kConvergedSeries) {
                    const SeriesResult result = converged_divergence(in);
                    if (const auto* none = std::get_if<NoDivergence>(&result)) {
                        record(RitzResult(*none));
                    } else if (const auto& converged = std::get<SeriesDivergence>(result).converged) {
                        record(RitzResult(*converged));
                    } else {
                        V_D[i] = nan;
                        status[i] = SpeedStatus::not_settled;
                    }
                } else {
                    record(ritz_divergence(in, terms));
                }
            } catch (const SolverError& e) {
                V_D[i] = nan;
                status[i] = SpeedStatus::failed;
                local.failures.push_back({i, e.what()});
            }
        };
        // A run of wings at a time; the two-term roots four wings to a vector where the processor
        // allows, and a wing that leaves is solved alone, for its reason or its failure.
        SolverInputs inputs[kWingChunk];
        bool fast[kWingChunk];
        // The converged series of each taper met in this slice, solved once (once for every call that
        // shares the memory).
        std::optional<ConvergedSpeeds> own;
        ConvergedSpeeds* converged = nullptr;
        if (terms == kConvergedSeries) converged = memory ? tables[slice] : &own.emplace();
        unsigned char converged_terms[kWingChunk];
        ConvergedSpeeds::Outcome outcome[kWingChunk];
        for (std::size_t first = begin; first < end; first += kWingChunk) {
            const std::size_t n = std::min(kWingChunk, end - first);
            wings_at(first, n, inputs);
            if (terms_used) std::fill_n(terms_used + first, n, std::uint8_t(0));
            // Wings on an elastic root leave the fast paths, which know only the clamped root, and so do
            // wings whose full-model keys the solver refuses: they are solved alone, for the reason.
            const bool alone = table || std::any_of(inputs, inputs + n, [](const SolverInputs& in) {
                return in.root_spring < std::numeric_limits<double>::infinity() || in.aero != Aero::strip ||
                       inputs::model_refusal(in);
            });
            if (alone) {
                for (std::size_t j = 0; j < n; ++j) solve_one(first + j, inputs[j]);
            } else if (terms == 2) {
                two_term_speeds(std::span<const SolverInputs>(inputs, n), V_D + first, fast);
                for (std::size_t j = 0; j < n; ++j) {
                    if (!fast[j]) {
                        solve_one(first + j, inputs[j]);
                        continue;
                    }
                    status[first + j] = SpeedStatus::diverges;
                    if (terms_used) terms_used[first + j] = 2;
                }
            } else if (converged) {
                converged->solve(std::span<const SolverInputs>(inputs, n), V_D + first, converged_terms, outcome);
                for (std::size_t j = 0; j < n; ++j) {
                    switch (outcome[j]) {
                    case ConvergedSpeeds::Outcome::solved:
                        status[first + j] = SpeedStatus::diverges;
                        if (terms_used) terms_used[first + j] = converged_terms[j];
                        break;
                    case ConvergedSpeeds::Outcome::not_settled:
                        V_D[first + j] = nan;
                        status[first + j] = SpeedStatus::not_settled;
                        break;
                    case ConvergedSpeeds::Outcome::alone: solve_one(first + j, inputs[j]); break;
                    }
                }
            } else {
                for (std::size_t j = 0; j < n; ++j) solve_one(first + j, inputs[j]);
            }
        }
        parts[slice] = std::move(local);
    });

    return merged_reports(parts);
}

SpeedBatchReport merged_reports(std::vector<SpeedBatchReport>& parts) {
    SpeedBatchReport report;
    for (auto& part : parts) {
        for (auto& f : part.failures) report.failures.push_back(std::move(f));
        for (std::size_t c = 0; c < report.reasons.size(); ++c)
            if (report.reasons[c].empty()) report.reasons[c] = part.reasons[c];
    }
    return report;
}

double grid_value(double from, double to, std::size_t count, std::size_t i) {
    if (count <= 1 || i == 0) return from;
    if (i >= count - 1) return to;
    // std::lerp is exact at both ends, monotonic, and forms to − from only when both bounds have the
    // same sign, where it cannot overflow; the clamp keeps a rounded value inside the bounds.
    const double t = double(i) / double(count - 1);
    const double v = std::lerp(from, to, t);
    return std::clamp(v, std::min(from, to), std::max(from, to));
}

} // namespace wing
