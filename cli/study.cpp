#include "cli/study.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <future>
#include <memory>

#include "cli/commands.hpp"
#include "cli/inputs.hpp"
#include "core/batch.hpp"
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

} // namespace

Variation parse_variation(const std::string& text) {
    const auto refuse = [&](const std::string& why) {
        return InputError(fmt::format("--vary '{}': {}", text, why));
    };
    const auto eq = text.find('=');
    if (eq == std::string::npos) throw refuse("expected KEY=FROM:TO:COUNT");
    const std::string key = text.substr(0, eq);
    const auto param = find_param(key);
    if (!param)
        throw refuse(fmt::format("unknown key '{}' (the keys that change the divergence speed are {})", echo_text(key),
                                 key_list_text(kWingParamsOnly)));
    if (*param == Param::V || *param == Param::graphs)
        throw refuse(fmt::format("'{}' does not change the divergence speed", key));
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

int study(const WingParams& base, const std::vector<Variation>& vary, std::optional<int> terms, Output& out,
          bool show_progress) {
    long total = 1;
    for (std::size_t i = 0; i < vary.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j)
            if (vary[j].key == vary[i].key)
                throw InputError(fmt::format("--vary: '{}' is varied twice", kWingParams[std::size_t(vary[i].key)].key));
        if (vary[i].count > kStudyPointLimit / total)
            throw InputError("--vary: more than 100 000 000 points, the most a study runs");
        total *= vary[i].count;
    }

    std::string buffer;
    for (std::size_t i = 0; i < vary.size(); ++i) {
        if (i) buffer.push_back(',');
        buffer += csv_field(std::string(kWingParams[std::size_t(vary[i].key)].key));
    }
    buffer += ",V_D two-term [m/s]";
    if (terms) buffer += fmt::format(",V_D {} terms [m/s]", *terms);
    buffer += "\r\n";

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
                t.values.push_back(grid_value(vary[k].from, vary[k].to, count, i));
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
        return axis_texts[k].values.empty() ? grid_value(vary[k].from, vary[k].to, std::size_t(vary[k].count), i)
                                            : axis_texts[k].values[i];
    };
    // Point n's index along each key: the last key varies fastest, as in nested loops written in the
    // order of the --vary options. Worked out once for a run of points, then counted on.
    const auto index_of = [&](std::size_t n, std::size_t* index) {
        for (std::size_t k = vary.size(); k-- > 0;) {
            index[k] = n % std::size_t(vary[k].count);
            n /= std::size_t(vary[k].count);
        }
    };
    const auto advance = [&](std::size_t* index) {
        for (std::size_t k = vary.size(); k-- > 0 && ++index[k] == std::size_t(vary[k].count);) index[k] = 0;
    };
    const auto wings_at = [&](std::size_t start) -> WingsAt {
        return [&, start](std::size_t first, std::size_t n, SolverInputs* wings) {
            std::size_t index[kParamCount];
            index_of(start + first, index);
            WingParams params = base;
            for (std::size_t j = 0; j < n; ++j, advance(index)) {
                for (std::size_t k = 0; k < vary.size(); ++k) params[vary[k].key] = value_at(k, index[k]);
                wings[j] = params.solver_inputs(params[Param::V]);
            }
        };
    };

    ProgressBar progress(show_progress);
    std::vector<double> two(kBlockPoints), ritz(terms ? kBlockPoints : 0);
    std::vector<SpeedStatus> two_status(kBlockPoints), ritz_status(terms ? kBlockPoints : 0);
    // The buffers keep their storage from block to block: no fresh pages to fault in each time.
    // Two sets of row buffers: one is being written out while the next block's rows go into the other.
    std::array<std::vector<RowBuffer>, 2> piece_sets;
    std::future<void> writing; // the write of the last block, on a thread of its own
    long failed = 0;
    std::string first_failure;
    out.write(buffer);
    for (std::size_t start = 0; start < std::size_t(total); start += kBlockPoints) {
        const std::size_t n = std::min(kBlockPoints, std::size_t(total) - start);
        const SpeedBatchReport two_report = divergence_speeds(n, wings_at(start), 2, two.data(), two_status.data());
        SpeedBatchReport ritz_report;
        if (terms) ritz_report = divergence_speeds(n, wings_at(start), *terms, ritz.data(), ritz_status.data());

        // The rows of each slice are written side by side into buffers of their own, then in order.
        const auto failure_of = [](const SpeedBatchReport& r, std::size_t i) -> const std::string& {
            const auto it = std::lower_bound(r.failures.begin(), r.failures.end(), i,
                                             [](const SpeedFailure& f, std::size_t j) { return f.index < j; });
            return it->reason;
        };
        // A speed, or why there is none, after its comma.
        const auto write_speed = [&](RowBuffer& piece, char* at, const SpeedBatchReport& r, double v, SpeedStatus s,
                                     std::size_t i) {
            *at++ = ',';
            if (s == SpeedStatus::diverges) return write_fixed(at, v, 6); // finite: the solver refuses an overflow
            const std::string text = s == SpeedStatus::failed
                                         ? csv_field(fmt::format("failed: {}", failure_of(r, i)))
                                         : csv_field(fmt::format("no divergence: {}", r.reasons[std::size_t(s) - 1]));
            piece.commit(at);
            at = piece.room(text.size() + 400);
            return std::copy(text.begin(), text.end(), at);
        };
        const std::size_t slices = slice_count(n, 4096);
        std::vector<RowBuffer>& pieces = piece_sets[(start / kBlockPoints) % 2];
        pieces.resize(std::max(pieces.size(), slices));
        parallel_slices(n, 4096, [&](std::size_t slice, std::size_t begin, std::size_t end) {
            RowBuffer& piece = pieces[slice];
            piece.clear();
            piece.room((end - begin) * (longest_values + (terms ? 2 : 1) * 18 + 2)); // rows of speeds below 10⁹
            // The index along each key of the slice's first point, then counted on like an odometer.
            std::size_t index[kParamCount];
            index_of(start + begin, index);
            for (std::size_t i = begin; i < end; ++i) {
                char* at = piece.room(longest_values + 2 * 400 + 2);
                for (std::size_t k = 0; k < vary.size(); ++k) {
                    if (k) *at++ = ',';
                    const AxisTexts& t = axis_texts[k];
                    if (t.ends.empty()) {
                        at = fmt::format_to(at, "{}", value_at(k, index[k]));
                    } else {
                        const std::size_t from = index[k] ? t.ends[index[k] - 1] : 0;
                        at = std::copy(t.chars.data() + from, t.chars.data() + t.ends[index[k]], at);
                    }
                }
                at = write_speed(piece, at, two_report, two[i], two_status[i], i);
                // A wing outside the model fails both ways for the same reason: said once.
                if (terms && two_status[i] == SpeedStatus::failed) *at++ = ',';
                else if (terms) at = write_speed(piece, at, ritz_report, ritz[i], ritz_status[i], i);
                *at++ = '\r';
                *at++ = '\n';
                piece.commit(at);
                advance(index);
            }
        });
        if (writing.valid()) writing.get(); // the other set is free again; a failed write throws here
        // Drawn while no rows are being written, so that on a terminal it never lands among them.
        progress.update(double(start) / double(total));
        writing = std::async(std::launch::async, [&out, &pieces, slices] {
            for (std::size_t s = 0; s < slices; ++s) out.write(pieces[s].text());
        });

        for (const SpeedBatchReport* r : std::initializer_list<const SpeedBatchReport*>{&two_report, &ritz_report})
            if (first_failure.empty() && !r->failures.empty()) first_failure = r->failures.front().reason;
        std::size_t block_failed = two_report.failures.size();
        if (terms)
            for (std::size_t i = 0; i < n; ++i)
                block_failed += ritz_status[i] == SpeedStatus::failed && two_status[i] != SpeedStatus::failed;
        failed += long(block_failed);
    }
    if (writing.valid()) writing.get();
    out.finish();
    progress.finish();
    if (failed) {
        std::fprintf(stderr, "wingdiv: solver failure at %ld of %ld points, first: %s\n", failed, total,
                     first_failure.c_str());
        return kExitSolverFailure;
    }
    return kExitOk;
}

} // namespace wing::cli
