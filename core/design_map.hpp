#pragma once
// The design map: where a wing sits in its design space. The divergence speed of the form's wing
// over a grid of two of its inputs, every other input as the form has it, and the line where that
// speed meets the rule V_D = 1.15 × V_max.
//
// The grid goes through the batch kernel of the parameter study (core/batch.hpp), so every value is
// the one divergence_speeds gives for that wing alone, and the reason a wing has no speed is the
// kernel's SpeedStatus. The converged series depends on the taper alone (divergence.hpp,
// ConvergedSpeeds): a map over inputs that leave the taper alone solves one series for the whole
// grid; one that runs over l0, l1 or b2 solves a series per column or per point, and keeps them in a
// BatchMemory from one map to the next.
//
// The line V_D = 1.15·V_max is traced by marching squares over the grid's nodes: within each cell the
// field is taken as linear along each edge, the crossing put where the edge's two values straddle the
// level, and the segments of all cells joined into polylines. A cell with a node that has no speed
// has no segment: the line ends at the edge of the grey region, never drawn through it.
//
// Nothing here touches a window. A map of 200 × 200 takes a few milliseconds for the two-term model
// (bench/design_map_bench); the converged series costs that plus one series per new taper.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/aileron_report.hpp"
#include "core/batch.hpp"
#include "core/wing_file.hpp"
#include "core/wing_params.hpp"

namespace wing {

// What the map colours.
enum class MapQuantity : std::uint8_t {
    converged, // V_D of the converged Ritz series, m/s
    two_term,  // V_D of the two-term model (the plots and the sweep), m/s
    // The margin of the converged V_D on the design dive speed, as the analysis window gives it:
    // (V_D − 1.15·V_max)/(1.15·V_max)·100, positive where the wing meets the rule.
    margin,
    reversal, // V_R of the converged reversal series, m/s: the aileron's reversal speed
};

struct MapQuantityRow {
    MapQuantity quantity;
    std::string_view name;  // in the window's list
    std::string_view label; // the colour scale's label, with its unit
    std::string_view unit;
};
inline constexpr std::array<MapQuantityRow, 4> kMapQuantities{{
    {MapQuantity::converged, "V_D, converged Ritz series", "V_D [m/s]", "m/s"},
    {MapQuantity::two_term, "V_D, two-term model", "V_D [m/s]", "m/s"},
    {MapQuantity::margin, "Margin on 1.15 × V_max", "Margin [%]", "%"},
    {MapQuantity::reversal, "V_R, aileron reversal (converged)", "V_R [m/s]", "m/s"},
}};
// The speed a quantity maps, as its texts name it: "V_R" for the reversal, "V_D" otherwise.
constexpr std::string_view mapped_speed(MapQuantity q) { return q == MapQuantity::reversal ? "V_R" : "V_D"; }
constexpr const MapQuantityRow& quantity_row(MapQuantity q) { return kMapQuantities[static_cast<std::size_t>(q)]; }

// The inputs a map can run over: those the divergence speed depends on, from the parameter table.
inline constexpr std::span<const Param> kMapInputs = kDivergenceParams;

// Points along each side of the window's map.
inline constexpr std::size_t kMapPoints = 200;

// One side of the grid: an input and the values it runs from and to, in the form's unit.
struct MapAxis {
    Param param;
    double from, to;
};

// The span a map starts with around the value `current` of `p`: ×0.5 … ×1.5 of a value away from
// zero (in rising order for a negative one); around zero, ± a tenth of the input's band of real wings
// (± 1 without a band); a value that is not finite gives the whole band (−1 … 1 without one).
MapAxis default_axis(Param p, double current);
// The same around the wing's own value of `p`; a root spring that is inf (the clamped root) has no
// value to centre on and no finite band, and runs from GJ(0)/s to 100·GJ(0)/s instead (GJ(0) the
// torsion stiffness at the root, s the span): for a uniform wing x·tan x = k_root·s/GJ gives
// V_D from 55 % of the clamped root's to within 1 % of it over that range.
MapAxis default_axis(Param p, const WingParams& wing);

// Everything a map is made from.
struct MapRequest {
    WingParams wing; // the form read as numbers; V is V_max
    MapAxis x, y;
    MapQuantity quantity = MapQuantity::converged;
    std::size_t nx = kMapPoints, ny = kMapPoints;
};

// Why the request makes no map, or nothing: one input on both sides, a bound that is not finite, a
// side without extent, fewer than two points a side, an input the map cannot vary, or a margin
// without a positive, finite V_max.
std::optional<std::string> map_request_problem(const MapRequest& request);

// The design speed the map's line marks: 1.15·V_max, NaN unless V_max is positive and finite.
double required_speed(const MapRequest& request);

// The value coloured for a wing of speed V_D (m/s; NaN without one).
double map_value(MapQuantity quantity, double V_D, double V_max);

struct DesignMap {
    MapRequest request;
    std::vector<double> x, y; // the grid's values of the two inputs, rising from `from` to `to`
    // Row-major, row j belonging to y[j]: point (i, j) at index j·nx + i.
    std::vector<double> V_D; // m/s, of the model mapped (the converged series for the margin; V_R for the
                             // reversal); NaN without
    std::vector<SpeedStatus> status; // diverges where V_D (V_R) has a value
    std::vector<ReversalStatus> reversal_status; // a map of the reversal: what became of each wing
    SpeedBatchReport report; // the reasons of the statuses met, and every failure
    std::size_t index(std::size_t i, std::size_t j) const { return j * x.size() + i; }
    double value(std::size_t k) const;        // what is coloured at point k
    std::size_t without_speed() const;        // points that have no divergence speed
};

// The lowest and highest value coloured, or nothing when no point has one. A map of one value is
// widened by a part in a million either side, so that a colour scale can span it.
struct ValueRange {
    double low, high;
};
std::optional<ValueRange> value_range(const DesignMap& map);

// The values the colours span: value_range, its top cut at twice the design speed (a margin of
// +100 %) where the map crosses the line and goes beyond that. V_D grows without bound as ag·e goes
// to zero; uncut, a map reaching near it would spend its colours on speeds far beyond any design and
// show the region round the line in one pale colour. Values beyond the top take its colour; the
// read-out gives each exactly.
std::optional<ValueRange> colour_range(const DesignMap& map);

// The converged series' tapers of one window's maps, kept from one map to the next. A converged
// map goes through the kernel in blocks of rows small enough that no slice of a block meets more
// tapers than its table keeps (ConvergedSpeeds: 8192); each block has a memory of its own, so a map
// over l0 and l1 (a taper at every point) is solved once, and the next one, with another G typed,
// finds all of its tapers again. One caller at a time.
class MapMemory {
public:
    BatchMemory& block(std::size_t b);

private:
    std::vector<std::unique_ptr<BatchMemory>> blocks_;
};

// The map of a request that map_request_problem accepts (std::invalid_argument otherwise).
// `memory` keeps the converged series' tapers from one call to the next. `stop`, asked between
// blocks, abandons the map (nothing is returned) once it says so: a newer request has come.
std::optional<DesignMap> compute_design_map(const MapRequest& request, MapMemory* memory,
                                            const std::function<bool()>& stop);
DesignMap compute_design_map(const MapRequest& request, MapMemory* memory = nullptr);

// Makes maps on a thread of its own, the newest request first, so that typing never waits for one.
//
// A request replaces any that has not started, and a map being made is abandoned between its blocks
// once a newer one waits: only the latest request is ever finished. Most maps take a few
// milliseconds; one over two inputs of the taper (l0, l1, b2) solves a series per point, most of a
// second on two cores. After such a map, the next one is first made coarse (kPreviewPoints a side,
// a few tens of milliseconds) and handed out as a preview, then in full.
//
// The thread is detached and shares only the state below with its owner: destroying the worker tells
// it to stop after its current block and never waits for it, and a worker never keeps the process
// alive.
class MapWorker {
public:
    static constexpr std::size_t kPreviewPoints = 40;
    static constexpr double kPreviewAfterMs = 100.0; // a full map slower than this makes the next one preview

    struct Result {
        std::uint64_t id;    // the request's
        bool preview;        // kPreviewPoints a side, the full map follows
        std::optional<DesignMap> map;
        std::string failure; // why there is no map (a failure no check foresaw)
        double ms;           // the time it took
    };

    // `ready` is called on the worker's thread each time a result can be taken: it hands the news
    // over (to the GUI thread) or takes the result, and must not wait for anyone.
    explicit MapWorker(std::function<void()> ready);
    ~MapWorker();
    MapWorker(const MapWorker&) = delete;
    MapWorker& operator=(const MapWorker&) = delete;

    // Asks for the map of `request` (accepted by map_request_problem) under `id`.
    void request(const MapRequest& request, std::uint64_t id);
    // The newest result not yet taken: a later one replaces an earlier one nobody took.
    std::optional<Result> take();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// ---- The line V_D = 1.15 · V_max

struct ContourPoint {
    double x, y;
};
using ContourLine = std::vector<ContourPoint>; // a closed loop ends on its first point

// The lines where `field` (row-major, ny rows of nx, over the rising values x and y) equals `level`,
// by marching squares. A node at the level counts as above it; a cell with a NaN node has no segment.
// A saddle cell (opposite corners on the same side) is resolved by the mean of its four corners.
std::vector<ContourLine> contour_lines(std::span<const double> x, std::span<const double> y,
                                       std::span<const double> field, double level);

// The lines of a map where its V_D equals required_speed; none without a design speed.
std::vector<ContourLine> speed_limit_lines(const DesignMap& map);

// Where the line's label goes: the middle point of the longest line (by its points), and whether the
// line rises there (x and y growing together), so that the label can sit where the line is not.
struct LabelAnchor {
    ContourPoint at;
    bool rising;
};
std::optional<LabelAnchor> label_anchor(const std::vector<ContourLine>& lines);

// "V_D = 1.15 × V_max = 345.0 m/s": the label of the line.
std::string speed_limit_label(double V_max, MapQuantity quantity = MapQuantity::converged);

// ---- The pointer

// The value the pointer stands for: the decimal with the fewest digits within half a pixel
// (`pixel_size`, in the input's unit) of `value`, so that a click types 0.25, not 0.2500371.
double pointer_value(double value, double pixel_size);

// The text a click puts into the form: the fewest decimals (at least one, as the form's own texts
// have) that read back as exactly `value`, in fixed point.
std::string input_text(double value);

// The text of an end of a range in its box: the value to twelve significant digits, as short as that
// allows (0.5 × 0.06 shows as 0.03, not 0.030000000000000002).
std::string range_end_text(double value);

// The speed of the one wing at (x, y) of a request, as the map computes it.
struct PointSpeed {
    double V_D;         // m/s, NaN without one
    SpeedStatus status;
    std::string reason; // why there is no speed; empty when there is one
};
PointSpeed speed_at(const MapRequest& request, double x, double y);

// "e = 0.25   l₁ = 0.06 m/m   V_D = 312.4 m/s": the two inputs at the pointer and the speed of that
// wing, or why it has none ("no divergence: ag·e < 0: …", "outside the model: …"). The margin's
// map adds the margin ("V_D = 312.4 m/s, margin −9.5 %").
std::string map_readout(const MapRequest& request, double x, double y);

// "e = 0.25", "t = 0.001 m": an input and its value as the read-out shows it.
std::string input_value_text(Param p, double value);

// The name of a status in the CSV's status column, as the Python module names it.
std::string_view speed_status_name(SpeedStatus status);

// ---- Export

inline constexpr std::string_view kDesignMapCsvName = "Design_map.csv";

// The grid as CSV: the wing's texts as comment lines (wing_csv_preamble), then one record per point,
// x fastest: the two inputs (the texts a click would type), V_D in m/s with six decimals ("nan"
// without one), the margin in percent for a margin map, and the status.
std::string design_map_csv(const DesignMap& map, const WingTexts& texts);

} // namespace wing
