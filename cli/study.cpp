#include "cli/study.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include <CLI/CLI.hpp>
#include <unistd.h>

#include "cli/commands.hpp"
#include "cli/inputs.hpp"
#include "cli/subcommands.hpp"
#include "cli/wing_options.hpp"
#include "core/batch.hpp"
#include "core/broadcast_walk.hpp"
#include "core/csv_export.hpp"
#include "core/file_io.hpp"
#include "core/text_format.hpp"
#include "core/wing_cautions.hpp"

namespace wing::cli {
namespace {

// "[#########           ]  45 %" on standard error, redrawn in place.
class ProgressBar {
public:
    explicit ProgressBar(bool enabled) : enabled_(enabled), start_(std::chrono::steady_clock::now()) {}
    ~ProgressBar() { end_line(); }

    void update(double fraction) {
        if (!enabled_) return;
        // Quiet for the first second: a short study needs no bar.
        if (!shown_ && std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
        draw(int(fraction * 100.0));
    }
    // A bar that was shown ends full, and the line is ended so that whatever follows starts on its own.
    void finish() {
        if (shown_) draw(100);
        end_line();
    }

private:
    void draw(int percent) {
        if (shown_ && percent == last_percent_) return;
        shown_ = true;
        last_percent_ = percent;
        constexpr int kWidth = 40;
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\r[%s%s] %3d %%", std::string(filled, '#').c_str(),
                     std::string(kWidth - filled, ' ').c_str(), percent);
        std::fflush(stderr);
    }
    void end_line() {
        if (shown_ && !ended_) std::fputs("\n", stderr);
        ended_ = ended_ || shown_;
    }

    bool enabled_;
    bool shown_ = false;
    bool ended_ = false;
    int last_percent_ = -1;
    std::chrono::steady_clock::time_point start_;
};

std::optional<long> whole_count(double value) {
    if (!(value >= 1.0) || value > double(kStudyPointLimit) || value != std::floor(value)) return std::nullopt;
    return long(value);
}

// Points solved and written as one piece: large enough that the threads are busy far longer than
// they take to start, small enough that the progress bar moves and the buffer stays some megabytes.
constexpr std::size_t kBlockPoints = 1u << 16;

// The varied values, and their texts as they are written (the shortest that reads back as the same
// double). An axis of up to this many values is worked out and formatted once, not once a row;
// longer ones row by row.
constexpr std::size_t kTabulatedAxisValues = 1u << 16;

struct AxisTexts {
    std::vector<double> values;      // every value
    std::string chars;               // every value's text, one after the other
    std::vector<std::uint32_t> ends; // where value i's text ends; empty: not tabulated
};

// A row buffer written through a pointer: each row first makes room for its longest possible text.
// The storage is left uninitialised (every byte up to `used` is written before it is read) and kept
// from block to block, so that its pages are faulted in once.
class RowBuffer {
public:
    char* room(std::size_t size) {
        if (capacity_ - used_ < size) grow(std::max(2 * capacity_, used_ + size));
        return data_.get() + used_;
    }
    void commit(const char* end) { used_ = std::size_t(end - data_.get()); }
    void clear() { used_ = 0; }
    std::string_view text() const { return {data_.get(), used_}; }

private:
    void grow(std::size_t capacity) {
        std::unique_ptr<char[]> data(new char[capacity]);
        std::copy(data_.get(), data_.get() + used_, data.get());
        data_ = std::move(data);
        capacity_ = capacity;
    }
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0, used_ = 0;
};

// The keys a study varies: the inputs that move the divergence speed.
std::optional<Param> divergence_key(std::string_view key) {
    const auto p = find_param(key);
    if (p && param_row(*p).moves_divergence) return p;
    return std::nullopt;
}

// The converged value of the series of at most max_terms terms, one wing at a time on every core. The
// batch kernel takes the converged series of kMaxRitzTerms terms only; this is the same rule with
// fewer, at the same cost a wing.
SpeedBatchReport converged_speeds(std::size_t count, const WingsAt& wings_at, int max_terms, double* V_D,
                                  SpeedStatus* status, std::uint8_t* terms_used) {
    std::vector<SpeedBatchReport> parts(slice_count(count, 64));
    parallel_slices(count, 64, [&](std::size_t slice, std::size_t begin, std::size_t end) {
        SpeedBatchReport& local = parts[slice];
        SolverInputs inputs[kWingChunk];
        for (std::size_t first = begin; first < end; first += kWingChunk) {
            const std::size_t n = std::min(kWingChunk, end - first);
            wings_at(first, n, inputs);
            for (std::size_t j = 0; j < n; ++j) {
                const std::size_t i = first + j;
                V_D[i] = std::numeric_limits<double>::quiet_NaN();
                terms_used[i] = 0;
                if (inputs[j].root_spring < std::numeric_limits<double>::infinity()) {
                    // A wing on an elastic root is solved by panels, whose series counts the degree on
                    // each panel: the kernel gives its converged value.
                    const SolverInputs& one = inputs[j];
                    SpeedBatchReport part = divergence_speeds(
                        1, WingsAt([&one](std::size_t, std::size_t, SolverInputs* w) { *w = one; }), kConvergedSeries,
                        V_D + i, status + i, terms_used + i);
                    for (std::size_t r = 0; r < part.reasons.size(); ++r)
                        if (!part.reasons[r].empty()) local.reasons[r] = part.reasons[r];
                    for (SpeedFailure& f : part.failures) local.failures.push_back({i, std::move(f.reason)});
                    continue;
                }
                try {
                    const SeriesResult result = converged_divergence(inputs[j], max_terms);
                    if (const auto* none = std::get_if<NoDivergence>(&result)) {
                        status[i] = none->cause == NoDivergenceCause::restoring_moment ? SpeedStatus::restoring_moment
                                    : none->cause == NoDivergenceCause::swept_no_real_root ? SpeedStatus::not_settled
                                    : none->cause == NoDivergenceCause::no_aerodynamic_stiffness
                                        ? SpeedStatus::no_aerodynamic_stiffness
                                        : SpeedStatus::no_air;
                        if (status[i] != SpeedStatus::not_settled) local.reasons[std::size_t(status[i]) - 1] = none->reason;
                    } else if (const auto& settled = std::get<SeriesDivergence>(result).converged) {
                        V_D[i] = settled->V_D;
                        terms_used[i] = std::uint8_t(settled->terms);
                        status[i] = SpeedStatus::diverges;
                    } else {
                        status[i] = SpeedStatus::not_settled;
                    }
                } catch (const SolverError& e) {
                    status[i] = SpeedStatus::failed;
                    local.failures.push_back({i, e.what()});
                }
            }
        }
    });
    return merged_reports(parts);
}

} // namespace

Variation parse_variation(const std::string& text) {
    const auto refuse = [&](const std::string& why) {
        return InputError(fmt::format("--vary '{}': {}", echo_text(text), why));
    };
    const auto eq = text.find('=');
    if (eq == std::string::npos) throw refuse("expected KEY=FROM:TO:COUNT");
    const std::string key = text.substr(0, eq);
    const std::string keys = key_list_text(kDivergenceParams);
    const auto param = divergence_key(key);
    if (!param) {
        if (find_param(key))
            throw refuse(fmt::format("'{}' does not change the divergence speed (it changes the load or the plots, not "
                                     "the stiffness that is lost); the keys that do are {}",
                                     key, keys));
        std::vector<std::string_view> names;
        for (const Param p : kDivergenceParams) names.push_back(param_row(p).key);
        const auto meant = closest_name(key, names);
        throw refuse(fmt::format("unknown key '{}' ({}the keys that change the divergence speed are {})", echo_text(key),
                                 meant ? fmt::format("did you mean {}? ", *meant) : std::string(), keys));
    }
    std::vector<std::string> parts;
    const std::string rest = text.substr(eq + 1);
    for (std::size_t start = 0;;) {
        const auto colon = rest.find(':', start);
        parts.push_back(rest.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (parts.size() != 3) throw refuse("expected KEY=FROM:TO:COUNT");
    Variation v{*param, read_value(key, parts[0]), read_value(key, parts[1]), 0};
    if (!std::isfinite(v.from) || !std::isfinite(v.to)) throw refuse("FROM and TO must be finite numbers");
    const auto count = whole_count(read_value(key, parts[2]));
    if (!count) throw refuse("COUNT must be a whole number from 1 to 100 000 000");
    v.count = *count;
    return v;
}

double variation_value(const Variation& v, std::size_t i) {
    const std::size_t count = std::size_t(v.count);
    const double value = grid_value(v.from, v.to, count, i);
    if (i == 0 || i + 1 >= count) return value; // the bounds as they were given
    // The step, formed without overflow whatever the signs of the bounds (count ≥ 3 here).
    const double n = double(count - 1);
    const double step = std::fabs(v.to / n - v.from / n);
    // A billionth of the step, but at least a few units in the last place of the larger bound (the
    // rounding of the step itself) and never more than an eighth of a step, so that neighbours keep
    // their order.
    const double ulp = std::max(std::fabs(v.from), std::fabs(v.to)) * std::numeric_limits<double>::epsilon();
    const double tolerance = std::min(std::max(step * 1e-9, 8.0 * ulp), step / 8.0);
    const double shortest = shortest_decimal_within(value, tolerance);
    return std::clamp(shortest, std::min(v.from, v.to), std::max(v.from, v.to));
}

int study(const WingParams& base, const WingTexts& texts, const std::vector<Variation>& vary, TwistModel model,
          int max_terms, Output& out, bool show_progress) {
    long total = 1;
    for (std::size_t i = 0; i < vary.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j)
            if (vary[j].key == vary[i].key)
                throw InputError(fmt::format("--vary: '{}' is varied twice", kWingParams[std::size_t(vary[i].key)].key));
        if (vary[i].count > kStudyPointLimit / total)
            throw InputError("--vary: more than 100 000 000 points, the most a study runs");
        total *= vary[i].count;
    }

    std::string buffer = wing_csv_preamble(texts);
    for (std::size_t i = 0; i < vary.size(); ++i) {
        buffer += csv_field(std::string(kWingParams[std::size_t(vary[i].key)].key));
        buffer.push_back(',');
    }
    buffer += model == TwistModel::two_term ? "V_D two-term [m/s]" : "V_D converged [m/s]";
    buffer += ",terms,note\r\n";

    // The values of each axis, and their texts, when the axis is short enough to keep them.
    std::vector<AxisTexts> axis_texts(vary.size());
    std::size_t longest_values = 0; // the longest text of a row's values, commas included
    for (std::size_t k = 0; k < vary.size(); ++k) {
        const std::size_t count = std::size_t(vary[k].count);
        if (count <= kTabulatedAxisValues) {
            AxisTexts& t = axis_texts[k];
            std::size_t longest = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t before = t.chars.size();
                t.values.push_back(variation_value(vary[k], i));
                fmt::format_to(std::back_inserter(t.chars), "{}", t.values.back());
                t.ends.push_back(std::uint32_t(t.chars.size()));
                longest = std::max(longest, t.chars.size() - before);
            }
            longest_values += longest + 1;
        } else {
            longest_values += 32 + 1; // the shortest text of any double has at most 24 characters
        }
    }
    const auto value_at = [&](std::size_t k, std::size_t i) {
        return axis_texts[k].values.empty() ? variation_value(vary[k], i) : axis_texts[k].values[i];
    };
    // The grid, the last key fastest as in nested loops written in the order of the --vary options: a
    // cursor finds a run's first point once, then counts on along every key like an odometer.
    std::vector<std::size_t> shape;
    for (const Variation& v : vary) shape.push_back(std::size_t(v.count));
    const BroadcastGrid grid(shape);
    const auto wings_at = [&](std::size_t start) -> WingsAt {
        return [&, start](std::size_t first, std::size_t n, SolverInputs* wings) {
            BroadcastCursor at(grid, start + first);
            WingParams params = base;
            for (std::size_t j = 0; j < n; ++j, at.next()) {
                for (std::size_t k = 0; k < vary.size(); ++k) params[vary[k].key] = value_at(k, at.index(k));
                wings[j] = params.solver_inputs(params[Param::V]);
            }
        };
    };
    // The speeds of a block: the batch kernel for the two-term root and for the converged series of
    // every term (each taper's series solved once for the whole grid); the same rule with fewer terms,
    // wing by wing, otherwise.
    BatchMemory tapers;
    const auto solve_block = [&](std::size_t n, const WingsAt& at, double* V, SpeedStatus* status,
                                 std::uint8_t* terms) {
        if (model == TwistModel::two_term) return divergence_speeds(n, at, 2, V, status, terms);
        if (max_terms == kMaxRitzTerms)
            return divergence_speeds(n, at, kConvergedSeries, V, status, terms, &tapers);
        return converged_speeds(n, at, max_terms, V, status, terms);
    };
    const std::string not_settled = fmt::format("not settled within {} terms", max_terms);

    ProgressBar progress(show_progress);
    std::vector<double> speeds(kBlockPoints);
    std::vector<SpeedStatus> statuses(kBlockPoints);
    std::vector<std::uint8_t> terms_used(kBlockPoints);
    // The buffers keep their storage from block to block: no fresh pages to fault in each time.
    // Two sets of row buffers: one is being written out while the next block's rows go into the other.
    std::array<std::vector<RowBuffer>, 2> piece_sets;
    std::future<void> writing; // the write of the last block, on a thread of its own
    long failed = 0, unsettled = 0;
    std::string first_failure;
    out.write(buffer);
    for (std::size_t start = 0; start < std::size_t(total); start += kBlockPoints) {
        const std::size_t n = std::min(kBlockPoints, std::size_t(total) - start);
        const SpeedBatchReport report = solve_block(n, wings_at(start), speeds.data(), statuses.data(), terms_used.data());

        // Why a point has no speed, as the note column says it (quoted where it holds a comma).
        const auto note_of = [&](SpeedStatus s, std::size_t i) -> std::string {
            if (s == SpeedStatus::not_settled) return not_settled;
            if (s != SpeedStatus::failed) return csv_field(fmt::format("no divergence: {}", report.reasons[std::size_t(s) - 1]));
            const auto it = std::lower_bound(report.failures.begin(), report.failures.end(), i,
                                             [](const SpeedFailure& f, std::size_t j) { return f.index < j; });
            return csv_field(fmt::format("failed: {}", it->reason));
        };
        // The rows of each slice are written side by side into buffers of their own, then in order.
        const std::size_t slices = slice_count(n, 4096);
        std::vector<RowBuffer>& pieces = piece_sets[(start / kBlockPoints) % 2];
        pieces.resize(std::max(pieces.size(), slices));
        parallel_slices(n, 4096, [&](std::size_t slice, std::size_t begin, std::size_t end) {
            RowBuffer& piece = pieces[slice];
            piece.clear();
            piece.room((end - begin) * (longest_values + 24)); // rows of speeds below 10⁹
            BroadcastCursor point(grid, start + begin);
            for (std::size_t i = begin; i < end; ++i) {
                // A speed has at most 320 + 7 characters in fixed point; a count of terms two.
                char* at = piece.room(longest_values + 340);
                for (std::size_t k = 0; k < vary.size(); ++k) {
                    const AxisTexts& t = axis_texts[k];
                    const std::size_t i_k = point.index(k);
                    if (t.ends.empty()) {
                        at = fmt::format_to(at, "{}", value_at(k, i_k));
                    } else {
                        const std::size_t from = i_k ? t.ends[i_k - 1] : 0;
                        at = std::copy(t.chars.data() + from, t.chars.data() + t.ends[i_k], at);
                    }
                    *at++ = ',';
                }
                if (statuses[i] == SpeedStatus::diverges) {
                    at = write_fixed(at, speeds[i], 6); // finite: the solver refuses an overflow
                    *at++ = ',';
                    at = std::to_chars(at, at + 3, unsigned(terms_used[i])).ptr;
                    *at++ = ',';
                } else {
                    // Both numbers empty, so that the columns stay numeric; the reason in its own.
                    *at++ = ',';
                    *at++ = ',';
                    const std::string note = note_of(statuses[i], i);
                    piece.commit(at);
                    at = piece.room(note.size() + 2);
                    at = std::copy(note.begin(), note.end(), at);
                }
                *at++ = '\r';
                *at++ = '\n';
                piece.commit(at);
                point.next();
            }
        });
        if (writing.valid()) writing.get(); // the other set is free again; a failed write throws here
        // Drawn while no rows are being written, so that on a terminal it never lands among them.
        progress.update(double(start) / double(total));
        writing = std::async(std::launch::async, [&out, &pieces, slices] {
            for (std::size_t s = 0; s < slices; ++s) out.write(pieces[s].text());
        });

        if (first_failure.empty() && !report.failures.empty()) first_failure = report.failures.front().reason;
        failed += long(report.failures.size());
        unsettled += long(std::count(statuses.begin(), statuses.begin() + long(n), SpeedStatus::not_settled));
    }
    if (writing.valid()) writing.get();
    out.finish();
    progress.finish();
    if (unsettled)
        std::fprintf(stderr, "wingdiv: the series has not settled within %d terms at %ld of %ld points; their V_D is "
                             "left empty\n",
                     max_terms, unsettled, total);
    if (failed) {
        std::fprintf(stderr, "wingdiv: solver failure at %ld of %ld points, first: %s\n", failed, total,
                     first_failure.c_str());
        return kExitSolverFailure;
    }
    return kExitOk;
}

void setup_study(CLI::App& app, int& status) {
    struct Options {
        WingOptions wing;
        std::vector<std::string> vary;
        ModelOptions model;
    };
    const auto opt = std::make_shared<Options>();
    auto* cmd = app.add_subcommand("study", "divergence speed over a grid of varied inputs, as CSV");
    // Every wing option is taken, as a wing file holds them all; those that leave the divergence speed
    // as it is (Cmac, alpha_deg, V and graphs) --vary refuses.
    opt->wing.add_to(cmd);
    cmd->add_option("--vary", opt->vary,
                    fmt::format("KEY=FROM:TO:COUNT, repeatable: the grid is their cartesian product, at most 100 000 "
                                "000 points; KEY is one of {}, the inputs that change the divergence speed",
                                key_list_text(kDivergenceParams)))
        ->required()
        ->type_name("KEY=FROM:TO:COUNT");
    opt->model.add_to(cmd, "the divergence speed");
    cmd->callback([opt, &status] {
        const InputTexts in = opt->wing.read_texts();
        const WingParams params = in.read();
        // The grid's wings are the form's inputs with the varied keys set; a table of sections has no
        // such keys, and its wing would silently become the form's taper.
        if (params.sections)
            throw InputError("a study varies the form's wing: a wing by sections (--sections) has no study yet");
        std::vector<Variation> vary;
        for (const auto& text : opt->vary) vary.push_back(parse_variation(text));
        const int max_terms = opt->model.max_terms();
        Output out(opt->wing.output);
        status = study(params, in.texts(), vary, opt->model.chosen(), max_terms, out, isatty(STDERR_FILENO) == 1);
        warn_if_far_outside(params);
    });
}

} // namespace wing::cli
