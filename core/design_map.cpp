#include "core/design_map.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>
#include <utility>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "core/analysis_view.hpp"
#include "core/csv_export.hpp"
#include "core/reversal_status_names.hpp"
#include "core/sections_report.hpp"
#include "core/text_format.hpp"
#include "solver/sensitivity.hpp"

namespace wing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

int terms_of(MapQuantity q) { return q == MapQuantity::two_term ? 2 : kConvergedSeries; }

// Why a wing has no reversal speed, in the words of its analysis (a fraction of a millisecond).
std::string why_no_reversal(const WingParams& wing) {
    try {
        const ReversalReport r =
            has_sections_model(wing)
                ? sections_reversal_report(wing, [](const ReversalAnalysis&) { return std::vector<double>{}; }, std::nullopt, nullptr)
                : reversal_report(wing.solver_inputs(wing[Param::V]), std::span<const double>{}, std::nullopt, nullptr);
        return "no reversal: " + (r.analysis.none ? r.analysis.none->reason : std::string("none found"));
    } catch (const SolverError& e) {
        return fmt::format("outside the model: {}", e.what());
    }
}

// The wing's table of sections, which every wing of the map shares, or null.
const sections::SectionTable* table_of(const WingParams& wing) { return wing.sections ? &wing.sections->table : nullptr; }

// The one wing `in` as a run of wings.
WingsAt one_wing(const SolverInputs& in) {
    return [in](std::size_t, std::size_t n, SolverInputs* out) { std::fill_n(out, n, in); };
}

bool mappable(Param p) { return std::find(kMapInputs.begin(), kMapInputs.end(), p) != kMapInputs.end(); }

// The key of an input as messages name it.
std::string_view key_of(Param p) { return param_row(p).key; }

// The axis with its bounds in rising order: a range typed from its upper end is the same span.
MapAxis rising(MapAxis a) {
    if (a.from > a.to) std::swap(a.from, a.to);
    return a;
}

// The typographic minus of the read-out in place of a number's hyphen-minus.
std::string with_minus_sign(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 4);
    for (char c : text) out += c == '-' ? std::string_view("\u2212") : std::string_view(&c, 1);
    return out;
}

// Why a wing has no speed, as the read-out says it.
std::string why_no_speed(SpeedStatus status, const SpeedBatchReport& report) {
    switch (status) {
    case SpeedStatus::diverges: return {};
    case SpeedStatus::restoring_moment:
    case SpeedStatus::no_aerodynamic_stiffness:
    case SpeedStatus::no_air:
        return fmt::format("no divergence: {}", report.reasons[std::size_t(status) - 1]);
    case SpeedStatus::failed:
        return fmt::format("outside the model: {}", report.failures.empty() ? "" : report.failures.front().reason);
    case SpeedStatus::not_settled:
        return fmt::format("the Ritz series has not settled within {} terms", kMaxRitzTerms);
    }
    return {};
}

} // namespace

MapAxis default_axis(Param p, double current) {
    const std::optional<RealRange> band = real_range(p);
    if (!std::isfinite(current)) {
        if (!band) return MapAxis{p, -1.0, 1.0};
        // A band open at its top (the root spring's, up to the clamped root's inf): four decades from
        // its low end.
        return MapAxis{p, band->low, std::isfinite(band->high) ? band->high : 1e4 * band->low};
    }
    if (current == 0.0) {
        const double half = band ? 0.1 * (band->high - band->low) : 1.0;
        return {p, -half, half};
    }
    return rising({p, 0.5 * current, 1.5 * current});
}

MapAxis default_axis(Param p, const WingParams& wing) {
    const double current = wing[p];
    if (p == Param::root_spring && !std::isfinite(current)) {
        // k_root·s/GJ(0) from 1 to 100: the span of elastic roots over which V_D moves.
        try {
            const sections::SpanWing span = span_wing_of(wing);
            const double scale = span.panels.front().GJ(0.0) / span.span();
            if (std::isfinite(scale) && scale > 0.0) return {p, scale, 100.0 * scale};
        } catch (const SolverError&) {
            // A wing the solver refuses: the band's low end and beyond.
        }
        const double low = real_range(p)->low;
        return {p, low, 1e4 * low};
    }
    return default_axis(p, current);
}

std::optional<std::string> map_request_problem(const MapRequest& r) {
    for (const MapAxis* a : {&r.x, &r.y}) {
        if (!mappable(a->param))
            return fmt::format("{} does not move the divergence speed: choose another input", key_of(a->param));
    }
    if (r.x.param == r.y.param) return fmt::format("Both sides of the map are {}: choose two inputs", key_of(r.x.param));
    for (const MapAxis* a : {&r.x, &r.y}) {
        if (!std::isfinite(a->from) || !std::isfinite(a->to))
            return fmt::format("The range of {} must have finite ends", key_of(a->param));
        if (a->from == a->to) return fmt::format("The range of {} has no extent: its ends are equal", key_of(a->param));
    }
    if (r.nx < 2 || r.ny < 2) return std::string("A map needs at least two points a side");
    if (r.quantity == MapQuantity::margin && std::isnan(required_speed(r)))
        return std::string("The margin needs a positive, finite V_max");
    return std::nullopt;
}

double required_speed(const MapRequest& r) {
    const double v_max = r.wing[Param::V];
    return v_max > 0.0 && std::isfinite(v_max) ? kDivergenceSpeedFactor * v_max : kNaN;
}

double map_value(MapQuantity quantity, double V_D, double V_max) {
    if (quantity != MapQuantity::margin) return V_D;
    const double required = kDivergenceSpeedFactor * V_max;
    return (V_D - required) / required * 100.0; // as divergence_margin writes it, to the last bit
}

double DesignMap::value(std::size_t k) const { return map_value(request.quantity, V_D[k], request.wing[Param::V]); }

std::size_t DesignMap::without_speed() const {
    return std::size_t(std::count_if(status.begin(), status.end(), [](SpeedStatus s) { return s != SpeedStatus::diverges; }));
}

BatchMemory& MapMemory::block(std::size_t b) {
    if (blocks_.size() <= b) blocks_.resize(b + 1);
    if (!blocks_[b]) blocks_[b] = std::make_unique<BatchMemory>();
    return *blocks_[b];
}

namespace {

// Wings a slice of a converged block may hold: the tapers one ConvergedSpeeds table keeps before it
// starts afresh. A slice with more would lose the first of them before the next map could use them.
constexpr std::size_t kTapersPerSlice = 8192;

} // namespace

std::optional<DesignMap> compute_design_map(const MapRequest& request, MapMemory* memory,
                                            const std::function<bool()>& stop) {
    if (const auto problem = map_request_problem(request)) throw std::invalid_argument(*problem);
    DesignMap map;
    map.request = request;
    map.request.x = rising(request.x);
    map.request.y = rising(request.y);
    const MapAxis& ax = map.request.x;
    const MapAxis& ay = map.request.y;
    const std::size_t nx = request.nx, ny = request.ny, count = nx * ny;
    map.x.resize(nx);
    map.y.resize(ny);
    for (std::size_t i = 0; i < nx; ++i) map.x[i] = grid_value(ax.from, ax.to, nx, i);
    for (std::size_t j = 0; j < ny; ++j) map.y[j] = grid_value(ay.from, ay.to, ny, j);
    map.V_D.resize(count);
    map.status.resize(count);

    // A run of wings along the rows, from point `offset` on: the form's wing with the two inputs of
    // each point.
    const auto wings_from = [&map, nx](std::size_t offset) -> WingsAt {
        return [&map, nx, offset](std::size_t first, std::size_t n, SolverInputs* out) {
            WingParams wing = map.request.wing;
            const double v_max = wing[Param::V];
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t point = offset + first + k;
                wing[map.request.x.param] = map.x[point % nx];
                wing[map.request.y.param] = map.y[point / nx];
                out[k] = wing.solver_inputs(v_max);
            }
        };
    };
    if (request.quantity == MapQuantity::reversal) {
        // The reversal series of each wing, on every core; a map of them is a matter of seconds, so
        // the window shows its preview first.
        // In blocks of rows, so that a newer request abandons it soon.
        map.reversal_status.resize(count);
        constexpr std::size_t kBlock = 2000;
        for (std::size_t begin = 0; begin < count; begin += kBlock) {
            if (stop && stop()) return std::nullopt;
            const std::size_t n = std::min(kBlock, count - begin);
            for (SpeedFailure& f : reversal_speeds(n, wings_from(begin), kConvergedSeries, map.V_D.data() + begin,
                                                   map.reversal_status.data() + begin, table_of(map.request.wing))) {
                f.index += begin;
                map.report.failures.push_back(std::move(f));
            }
        }
        for (std::size_t k = 0; k < count; ++k)
            map.status[k] = map.reversal_status[k] == ReversalStatus::reverses ? SpeedStatus::diverges : SpeedStatus::failed;
        return map;
    }
    const int terms = terms_of(request.quantity);
    // The two-term roots need no memory and take a few milliseconds: one call.
    const std::size_t per_block =
        terms == 2 || !memory ? count : std::max<std::size_t>(1, kTapersPerSlice * batch_threads());
    const std::size_t blocks = (count + per_block - 1) / per_block;
    std::vector<SpeedBatchReport> parts;
    for (std::size_t b = 0; b < blocks; ++b) {
        if (stop && stop()) return std::nullopt;
        // Blocks of equal size, so that every slice of every block is as long as the others.
        const std::size_t begin = count * b / blocks, end = count * (b + 1) / blocks;
        BatchMemory* tapers = memory && terms == kConvergedSeries ? &memory->block(b) : nullptr;
        SpeedBatchReport part = divergence_speeds(end - begin, wings_from(begin), terms, map.V_D.data() + begin,
                                                  map.status.data() + begin, nullptr, tapers, table_of(map.request.wing));
        for (SpeedFailure& f : part.failures) f.index += begin;
        parts.push_back(std::move(part));
    }
    map.report = merged_reports(parts);
    return map;
}

DesignMap compute_design_map(const MapRequest& request, MapMemory* memory) {
    return *compute_design_map(request, memory, {});
}

std::optional<ValueRange> value_range(const DesignMap& map) {
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (std::size_t k = 0; k < map.V_D.size(); ++k) {
        const double v = map.value(k);
        if (!std::isfinite(v)) continue;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    if (low > high) return std::nullopt;
    if (low == high) {
        const double pad = low == 0.0 ? 1e-6 : std::abs(low) * 1e-6;
        return ValueRange{low - pad, high + pad};
    }
    return ValueRange{low, high};
}

std::optional<ValueRange> colour_range(const DesignMap& map) {
    std::optional<ValueRange> range = value_range(map);
    const double required = required_speed(map.request);
    if (!range || std::isnan(required)) return range;
    const double level = map_value(map.request.quantity, required, map.request.wing[Param::V]);
    const double cap = map_value(map.request.quantity, 2.0 * required, map.request.wing[Param::V]);
    if (range->low < level && range->high > cap) range->high = cap;
    return range;
}

// ---- the worker ---------------------------------------------------------------------------------

struct MapWorker::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<std::pair<MapRequest, std::uint64_t>> pending;
    std::optional<Result> result;
    std::atomic<bool> newer{false}; // a request waits: the map being made is abandoned
    std::atomic<bool> stop{false};
    std::function<void()> ready;
};

MapWorker::MapWorker(std::function<void()> ready) : shared_(std::make_shared<Shared>()) {
    shared_->ready = std::move(ready);
    std::thread([shared = shared_] {
        MapMemory memory, preview_memory; // the thread's own: one caller at a time
        double last_full_ms = 0.0;
        const auto abandon = [&shared] { return shared->stop.load() || shared->newer.load(); };
        const auto hand_out = [&shared](Result result) {
            {
                const std::lock_guard lock(shared->mutex);
                shared->result = std::move(result);
            }
            shared->ready();
        };
        for (;;) {
            std::pair<MapRequest, std::uint64_t> job;
            {
                std::unique_lock lock(shared->mutex);
                shared->wake.wait(lock, [&] { return shared->stop.load() || shared->pending.has_value(); });
                if (shared->stop) return;
                job = std::move(*shared->pending);
                shared->pending.reset();
                shared->newer = false;
            }
            const auto& [request, id] = job;
            using Clock = std::chrono::steady_clock;
            const auto ms_since = [](Clock::time_point t) {
                return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
            };
            try {
                // A slow map, or one of the reversal (seconds for a full map), shows a coarse one first.
                const bool slow = last_full_ms > kPreviewAfterMs || request.quantity == MapQuantity::reversal;
                if (slow && request.nx * request.ny > kPreviewPoints * kPreviewPoints) {
                    MapRequest coarse = request;
                    coarse.nx = coarse.ny = kPreviewPoints;
                    const auto t = Clock::now();
                    auto map = compute_design_map(coarse, &preview_memory, abandon);
                    if (!map) continue;
                    hand_out({id, true, std::move(map), {}, ms_since(t)});
                }
                const auto t = Clock::now();
                auto map = compute_design_map(request, &memory, abandon);
                if (!map) continue;
                last_full_ms = ms_since(t);
                hand_out({id, false, std::move(map), {}, last_full_ms});
            } catch (const std::exception& e) {
                hand_out({id, false, std::nullopt, e.what(), 0.0});
            }
        }
    }).detach();
}

MapWorker::~MapWorker() {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->wake.notify_one();
}

void MapWorker::request(const MapRequest& request, std::uint64_t id) {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->pending.emplace(request, id);
        shared_->newer = true;
    }
    shared_->wake.notify_one();
}

std::optional<MapWorker::Result> MapWorker::take() {
    const std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->result, std::nullopt);
}

// ---- contour ------------------------------------------------------------------------------------

std::vector<ContourLine> contour_lines(std::span<const double> x, std::span<const double> y,
                                       std::span<const double> field, double level) {
    const std::size_t nx = x.size(), ny = y.size();
    std::vector<ContourLine> lines;
    if (nx < 2 || ny < 2 || field.size() != nx * ny || !std::isfinite(level)) return lines;
    const auto at = [&](std::size_t i, std::size_t j) { return field[j * nx + i]; };

    // An edge is named by its lower node and its direction: 2·node for the edge to the right, 2·node
    // + 1 for the edge upward. Both cells beside an edge compute its crossing from the same two nodes
    // in the same order, so the two halves of a line meet in exactly the same point.
    const auto crossing = [&](std::size_t edge) {
        const std::size_t node = edge / 2, i = node % nx, j = node / nx;
        const bool up = edge % 2 == 1;
        const std::size_t i2 = up ? i : i + 1, j2 = up ? j + 1 : j;
        const double a = at(i, j), b = at(i2, j2);
        const double t = std::clamp((level - a) / (b - a), 0.0, 1.0);
        return ContourPoint{x[i] + t * (x[i2] - x[i]), y[j] + t * (y[j2] - y[j])};
    };

    struct Segment {
        std::size_t a, b; // edges
    };
    std::vector<Segment> segments;
    for (std::size_t j = 0; j + 1 < ny; ++j) {
        for (std::size_t i = 0; i + 1 < nx; ++i) {
            const double v0 = at(i, j), v1 = at(i + 1, j), v2 = at(i + 1, j + 1), v3 = at(i, j + 1);
            if (!(std::isfinite(v0) && std::isfinite(v1) && std::isfinite(v2) && std::isfinite(v3))) continue;
            const bool b0 = v0 >= level, b1 = v1 >= level, b2 = v2 >= level, b3 = v3 >= level;
            const std::size_t bottom = 2 * (j * nx + i), left = bottom + 1;
            const std::size_t right = 2 * (j * nx + i + 1) + 1, top = 2 * ((j + 1) * nx + i);
            std::size_t crossed[4];
            int n = 0;
            if (b0 != b1) crossed[n++] = bottom;
            if (b1 != b2) crossed[n++] = right;
            if (b2 != b3) crossed[n++] = top;
            if (b3 != b0) crossed[n++] = left;
            if (n == 2) {
                segments.push_back({crossed[0], crossed[1]});
            } else if (n == 4) {
                // A saddle: the mean of the corners says which pair of opposite corners the centre
                // joins; the two segments cut off the other pair's corners.
                const bool centre = (v0 + v1 + v2 + v3) / 4.0 >= level;
                if (centre == b0) {
                    segments.push_back({bottom, right}); // around corner 1
                    segments.push_back({top, left});     // around corner 3
                } else {
                    segments.push_back({left, bottom}); // around corner 0
                    segments.push_back({right, top});   // around corner 2
                }
            }
        }
    }
    if (segments.empty()) return lines;

    // Each edge belongs to at most two cells, so at most two segments meet at a crossing.
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::array<std::uint32_t, 2>> meets(2 * nx * ny, {kNone, kNone});
    for (std::uint32_t s = 0; s < segments.size(); ++s)
        for (std::size_t edge : {segments[s].a, segments[s].b}) {
            auto& m = meets[edge];
            (m[0] == kNone ? m[0] : m[1]) = s;
        }
    std::vector<bool> used(segments.size(), false);
    // Follows the line from `edge` into segment s until it ends or comes back to where it began.
    const auto walk = [&](std::size_t edge, std::uint32_t s) {
        ContourLine line{crossing(edge)};
        while (s != kNone && !used[s]) {
            used[s] = true;
            edge = segments[s].a == edge ? segments[s].b : segments[s].a;
            // A line through a node at the level meets that node from two edges: one point of it.
            const ContourPoint next = crossing(edge);
            if (next.x != line.back().x || next.y != line.back().y) line.push_back(next);
            const auto& m = meets[edge];
            s = m[0] == s ? m[1] : m[0];
        }
        lines.push_back(std::move(line));
    };
    // Open lines first, from an end (a crossing only one segment reaches), then the closed loops.
    for (const Segment& seg : segments)
        for (std::size_t edge : {seg.a, seg.b})
            if (meets[edge][1] == kNone && !used[meets[edge][0]]) walk(edge, meets[edge][0]);
    for (std::uint32_t s = 0; s < segments.size(); ++s)
        if (!used[s]) walk(segments[s].a, s);
    return lines;
}

std::vector<ContourLine> speed_limit_lines(const DesignMap& map) {
    return contour_lines(map.x, map.y, map.V_D, required_speed(map.request));
}

std::optional<LabelAnchor> label_anchor(const std::vector<ContourLine>& lines) {
    const ContourLine* longest = nullptr;
    for (const ContourLine& line : lines)
        if (!longest || line.size() > longest->size()) longest = &line;
    if (!longest || longest->empty()) return std::nullopt;
    const ContourLine& line = *longest;
    const std::size_t middle = line.size() / 2;
    // The direction over a few points either side, steadier than one cell's step.
    const std::size_t before = middle >= 3 ? middle - 3 : 0, after = std::min(line.size() - 1, middle + 3);
    const double dx = line[after].x - line[before].x, dy = line[after].y - line[before].y;
    return LabelAnchor{line[middle], dx * dy > 0.0};
}

std::string speed_limit_label(double V_max, MapQuantity quantity) {
    return fmt::format("{} = {} × V_max = {} m/s", mapped_speed(quantity), fixed_text(kDivergenceSpeedFactor, 0, 2),
                       fixed_text(kDivergenceSpeedFactor * V_max, 0, 1));
}

// ---- the pointer --------------------------------------------------------------------------------

double pointer_value(double value, double pixel_size) {
    if (!(pixel_size > 0.0) || !std::isfinite(pixel_size)) return value;
    return shortest_decimal_within(value, pixel_size / 2.0);
}

std::string input_text(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    // Fixed point reads back exactly once it shows the value's 17 significant digits: for |v| < 1 the
    // zeros after the point come first.
    const double magnitude = std::fabs(value);
    const int leading_zeros = magnitude > 0.0 && magnitude < 1.0 ? int(-std::floor(std::log10(magnitude))) - 1 : 0;
    for (int decimals = 1; decimals <= leading_zeros + 17; ++decimals) {
        std::string text = fmt::format("{:.{}f}", value, decimals);
        double back = 0.0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
        if (ec == std::errc() && back == value) return text;
    }
    return fmt::format("{:.{}f}", value, leading_zeros + 17);
}

std::string range_end_text(double value) {
    return input_text(shortest_decimal_within(value, std::abs(value) * 1e-12));
}

PointSpeed speed_at(const MapRequest& request, double x, double y) {
    WingParams wing = request.wing;
    wing[request.x.param] = x;
    wing[request.y.param] = y;
    const SolverInputs in = wing.solver_inputs(wing[Param::V]);
    double V_D = kNaN;
    SpeedStatus status = SpeedStatus::failed;
    if (request.quantity == MapQuantity::reversal) {
        ReversalStatus reversal = ReversalStatus::failed;
        reversal_speeds(1, one_wing(in), kConvergedSeries, &V_D, &reversal, table_of(wing));
        if (reversal == ReversalStatus::reverses) return {V_D, SpeedStatus::diverges, {}};
        return {kNaN, SpeedStatus::failed, why_no_reversal(wing)};
    }
    const SpeedBatchReport report =
        divergence_speeds(1, one_wing(in), terms_of(request.quantity), &V_D, &status, nullptr, nullptr, table_of(wing));
    return {V_D, status, why_no_speed(status, report)};
}

std::string input_value_text(Param p, double value) {
    const ParamRow& row = param_row(p);
    std::string text = fmt::format("{} = {}", input_symbol(row.key), with_minus_sign(input_text(value)));
    if (row.unit != "-") fmt::format_to(std::back_inserter(text), " {}", row.unit);
    return text;
}

std::string map_readout(const MapRequest& request, double x, double y) {
    const PointSpeed speed = speed_at(request, x, y);
    std::string text = input_value_text(request.x.param, x) + "   " + input_value_text(request.y.param, y) + "   ";
    if (speed.status != SpeedStatus::diverges) return text + speed.reason;
    text += fmt::format("{} = {} m/s", mapped_speed(request.quantity), fixed_text(speed.V_D, 0, 1));
    if (request.quantity == MapQuantity::margin)
        text += fmt::format(", margin {} %",
                            with_minus_sign(fmt::format("{:+.1f}", map_value(MapQuantity::margin, speed.V_D,
                                                                              request.wing[Param::V]))));
    return text;
}

std::string_view speed_status_name(SpeedStatus status) {
    switch (status) {
    case SpeedStatus::diverges: return "diverges";
    case SpeedStatus::restoring_moment: return "restoring_moment";
    case SpeedStatus::no_aerodynamic_stiffness: return "no_aerodynamic_stiffness";
    case SpeedStatus::no_air: return "no_air";
    case SpeedStatus::failed: return "failed";
    case SpeedStatus::not_settled: return "not_settled";
    }
    return "failed";
}

// ---- export -------------------------------------------------------------------------------------

std::string design_map_csv(const DesignMap& map, const WingTexts& texts) {
    const MapRequest& r = map.request;
    const bool margin = r.quantity == MapQuantity::margin;
    const auto heading = [](Param p) { return fmt::format("{} [{}]", key_of(p), param_row(p).unit); };
    const bool reversal = r.quantity == MapQuantity::reversal;
    const std::string speed = r.quantity == MapQuantity::two_term ? "V_D two-term [m/s]"
                              : reversal                          ? "V_R converged [m/s]"
                                                                  : "V_D converged [m/s]";
    std::string out = wing_csv_preamble(texts);
    out.reserve(out.size() + map.V_D.size() * 48 + 128);
    if (margin) append_record(out, {heading(r.x.param), heading(r.y.param), speed, std::string("margin [%]"), std::string("status")});
    else append_record(out, {heading(r.x.param), heading(r.y.param), speed, std::string("status")});
    std::vector<std::string> x_texts(map.x.size());
    for (std::size_t i = 0; i < map.x.size(); ++i) x_texts[i] = input_text(map.x[i]);
    for (std::size_t j = 0; j < map.y.size(); ++j) {
        const std::string y_text = input_text(map.y[j]);
        for (std::size_t i = 0; i < map.x.size(); ++i) {
            const std::size_t k = map.index(i, j);
            out += x_texts[i];
            out += ',';
            out += y_text;
            out += ',';
            append_fixed(out, map.V_D[k], 0, 6);
            if (margin) {
                out += ',';
                append_fixed(out, map.value(k), 0, 6);
            }
            out += ',';
            out += reversal ? std::string_view(kReversalStatusNames[std::size_t(map.reversal_status[k])])
                            : speed_status_name(map.status[k]);
            out += "\r\n";
        }
    }
    return out;
}

} // namespace wing
