// The design map: every grid value is the speed the solver gives that wing alone, the wings without
// a speed say why, the line V_D = 1.15·V_max follows known fields, the ranges start where the wing is,
// and what the pointer reads and a click types is the number shown.

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <limits>
#include <string>
#include <variant>

#include "core/design_map.hpp"
#include "core/divergence_report.hpp"
#include "core/text_format.hpp"
#include "solver/divergence.hpp"
#include "solver/aileron.hpp"

namespace {

using wing::MapQuantity;
using wing::Param;
using wing::SpeedStatus;

wing::WingParams form_wing() { return wing::initial_params(); }

wing::MapRequest request(Param px, double x0, double x1, Param py, double y0, double y1, MapQuantity q,
                         std::size_t nx, std::size_t ny) {
    return wing::MapRequest{form_wing(), {px, x0, x1}, {py, y0, y1}, q, nx, ny};
}

// The wing of a point, built here from the form's numbers without the map's code.
wing::SolverInputs wing_of(const wing::MapRequest& r, double x, double y) {
    wing::WingParams w = r.wing;
    w[r.x.param] = x;
    w[r.y.param] = y;
    return w.solver_inputs(w[Param::V]);
}

// ---- the grid -----------------------------------------------------------------------------------

struct GridCase {
    const char* name;
    Param px;
    double x0, x1;
    Param py;
    double y0, y1;
    MapQuantity quantity;
};

class MapGrid : public testing::TestWithParam<GridCase> {};

// Each point holds the solver's own speed for its wing, at the grid's values; the grid is row-major
// with x fastest (a non-square grid catches rows and columns swapped).
TEST_P(MapGrid, EveryPointIsTheSolversSpeedOfItsWing) {
    const GridCase& c = GetParam();
    const auto r = request(c.px, c.x0, c.x1, c.py, c.y0, c.y1, c.quantity, 7, 5);
    const wing::DesignMap map = wing::compute_design_map(r);
    ASSERT_EQ(map.x.size(), 7u);
    ASSERT_EQ(map.y.size(), 5u);
    EXPECT_EQ(map.x.front(), c.x0);
    EXPECT_EQ(map.x.back(), c.x1);
    EXPECT_EQ(map.y.front(), c.y0);
    EXPECT_EQ(map.y.back(), c.y1);
    for (std::size_t j = 0; j < 5; ++j)
        for (std::size_t i = 0; i < 7; ++i) {
            const std::size_t k = j * 7 + i;
            EXPECT_EQ(map.index(i, j), k);
            const wing::SolverInputs in = wing_of(r, map.x[i], map.y[j]);
            if (c.quantity == MapQuantity::two_term) {
                const auto expected = wing::two_term_divergence(in);
                ASSERT_TRUE(std::holds_alternative<wing::TwoTermDivergence>(expected)) << i << ", " << j;
                EXPECT_EQ(map.V_D[k], std::get<wing::TwoTermDivergence>(expected).V_D) << i << ", " << j; // bit for bit
            } else {
                const auto expected = wing::converged_divergence(in);
                ASSERT_TRUE(std::holds_alternative<wing::SeriesDivergence>(expected));
                const auto& converged = std::get<wing::SeriesDivergence>(expected).converged;
                ASSERT_TRUE(converged) << i << ", " << j;
                // The batch scales each taper's unit series: a few units in the last place.
                EXPECT_NEAR(map.V_D[k], converged->V_D, 1e-12 * converged->V_D) << i << ", " << j;
            }
            EXPECT_EQ(map.status[k], SpeedStatus::diverges);
            const double shown = map.value(k);
            if (c.quantity == MapQuantity::margin) {
                const double required = 1.15 * 300.0;
                EXPECT_DOUBLE_EQ(shown, (map.V_D[k] - required) / required * 100.0);
            } else {
                EXPECT_EQ(shown, map.V_D[k]);
            }
        }
    EXPECT_EQ(map.without_speed(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    DesignMap, MapGrid,
    testing::Values(GridCase{"e_l1_converged", Param::l1, 0.0, 0.1, Param::e, 0.1, 0.4, MapQuantity::converged},
                    GridCase{"G_t_two_term", Param::t, 0.0005, 0.0015, Param::G, 15.0, 45.0, MapQuantity::two_term},
                    // Both sides change the taper: a series for every point.
                    GridCase{"l0_b2_converged", Param::b2, 3.0, 7.0, Param::l0, 0.6, 1.0, MapQuantity::converged},
                    GridCase{"k_rho_margin", Param::rho, 0.5, 1.5, Param::k, 0.01, 0.04, MapQuantity::margin}),
    [](const auto& info) { return std::string(info.param.name); });

// A map of the aileron's reversal speed: each point the reversal series' converged V_R of its wing; the
// wings whose flap moment does not turn the wing against its own lift (e·cl_beta + cm_beta ≥ 0, here
// e above 0.185) have none, grey, with the analysis' reason in the read-out and the status in the CSV.
TEST(DesignMap, ReversalMapIsTheReversalSeriesOfEachWing) {
    const auto r = request(Param::e, 0.05, 0.3, Param::G, 20.0, 40.0, MapQuantity::reversal, 6, 3);
    const wing::DesignMap map = wing::compute_design_map(r);
    std::size_t reversing = 0;
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t i = 0; i < 6; ++i) {
            const std::size_t k = map.index(i, j);
            const wing::SolverInputs in = wing_of(r, map.x[i], map.y[j]);
            const wing::ReversalReport report = wing::reversal_report(in, std::span<const double>{}, std::nullopt, nullptr);
            if (report.analysis.converged) {
                ++reversing;
                EXPECT_EQ(map.status[k], SpeedStatus::diverges);
                EXPECT_EQ(map.reversal_status[k], wing::ReversalStatus::reverses);
                EXPECT_NEAR(map.V_D[k], report.analysis.converged->V_R, 1e-12 * report.analysis.converged->V_R);
                EXPECT_EQ(map.value(k), map.V_D[k]);
            } else {
                EXPECT_NE(map.status[k], SpeedStatus::diverges);
                EXPECT_EQ(map.reversal_status[k], wing::ReversalStatus::moment_adds) << map.x[i];
                EXPECT_TRUE(std::isnan(map.V_D[k]));
            }
        }
    EXPECT_GT(reversing, 0u);
    EXPECT_EQ(map.without_speed(), 18u - reversing);
    const std::string reverses = wing::map_readout(r, 0.1, 30.0);
    EXPECT_NE(reverses.find("V_R = "), std::string::npos) << reverses;
    const std::string none = wing::map_readout(r, 0.25, 30.0);
    EXPECT_NE(none.find("no reversal: "), std::string::npos) << none;
    const std::string csv = wing::design_map_csv(map, wing::initial_texts());
    EXPECT_NE(csv.find("V_R converged [m/s],status"), std::string::npos);
    EXPECT_NE(csv.find(",moment_adds\r\n"), std::string::npos);
    EXPECT_EQ(wing::speed_limit_label(300.0, MapQuantity::reversal), "V_R = 1.15 × V_max = 345.0 m/s");
}

// A wing by sections: every point is that table's wing with the point's numbers, for the divergence
// speed and the reversal speed alike, as the report of that wing alone gives them.
TEST(DesignMap, WingBySectionsMapsItsTable) {
    auto table = std::make_shared<wing::LoadedSections>();
    table->path = "stepped.csv";
    table->table = {{0.0, 2.0, 2.0, 5.0}, {0.8, 0.7, 0.6, 0.5}, {8e5, 6e5, 3e5, 1.5e5}, {}, {}, {}};
    for (const MapQuantity q : {MapQuantity::converged, MapQuantity::reversal}) {
        auto r = request(Param::e, 0.05, 0.15, Param::root_spring, 2e5, 8e5, q, 3, 2);
        r.wing.sections = table;
        const wing::DesignMap map = wing::compute_design_map(r);
        for (std::size_t j = 0; j < 2; ++j)
            for (std::size_t i = 0; i < 3; ++i) {
                wing::WingParams w = r.wing;
                w[Param::e] = map.x[i];
                w[Param::root_spring] = map.y[j];
                const wing::DivergenceReport alone = wing::divergence_report(w);
                const double expected = q == MapQuantity::reversal ? alone.reversal.analysis.converged->V_R
                                                                   : alone.analysis.converged->V_D;
                EXPECT_EQ(map.V_D[map.index(i, j)], expected) << i << " " << j;
            }
    }
}

// A range typed from its upper end maps the same span, rising.
TEST(DesignMap, ReversedRangeRises) {
    const auto map = wing::compute_design_map(request(Param::t, 0.002, 0.001, Param::G, 40, 20, MapQuantity::two_term, 3, 3));
    EXPECT_EQ(map.x, (std::vector<double>{0.001, 0.0015, 0.002}));
    EXPECT_EQ(map.y, (std::vector<double>{20, 30, 40}));
}

// Keeping the tapers from one map to the next, in blocks of rows, changes no value, no status and no
// failure's index. (The grid is larger than one block on a machine of up to eight threads.)
TEST(DesignMap, MemoryOfTapersChangesNothing) {
    const auto r = request(Param::e, -0.1, 0.3, Param::rho, -0.5, 1.5, MapQuantity::converged, 130, 131);
    wing::MapMemory memory;
    const auto first = wing::compute_design_map(r, &memory);
    const auto again = wing::compute_design_map(r, &memory);
    const auto alone = wing::compute_design_map(r);
    for (const auto* map : {&again, &alone}) {
        ASSERT_EQ(map->V_D.size(), first.V_D.size());
        for (std::size_t k = 0; k < first.V_D.size(); ++k) {
            EXPECT_EQ(map->status[k], first.status[k]) << k;
            if (first.status[k] == SpeedStatus::diverges) {
                EXPECT_EQ(map->V_D[k], first.V_D[k]) << k;
            }
        }
        ASSERT_EQ(map->report.failures.size(), first.report.failures.size());
        for (std::size_t f = 0; f < first.report.failures.size(); ++f)
            EXPECT_EQ(map->report.failures[f].index, first.report.failures[f].index);
    }
    // Negative air is refused: every failure is such a point, at its own index.
    ASSERT_FALSE(first.report.failures.empty());
    for (const auto& f : first.report.failures) {
        EXPECT_EQ(first.status[f.index], SpeedStatus::failed);
        EXPECT_LT(first.y[f.index / 130], 0.0);
    }
    EXPECT_TRUE(first.report.reasons[0].starts_with("ag·e < 0")) << first.report.reasons[0];
}

// A map abandoned for a newer request gives nothing.
TEST(DesignMap, StopAbandonsTheMap) {
    const auto r = request(Param::e, 0.1, 0.3, Param::t, 0.001, 0.002, MapQuantity::converged, 5, 5);
    wing::MapMemory memory;
    EXPECT_FALSE(wing::compute_design_map(r, &memory, [] { return true; }));
    EXPECT_TRUE(wing::compute_design_map(r, &memory, [] { return false; }));
}

// The colour scale spans the values there are; one value is widened, none gives no range.
TEST(DesignMap, ValueRangeOfTheFiniteValues) {
    auto map = wing::compute_design_map(request(Param::e, -0.1, 0.1, Param::t, 0.001, 0.002, MapQuantity::two_term, 3, 2));
    const auto range = wing::value_range(map);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->low, std::min(map.V_D[2], map.V_D[5]));
    EXPECT_EQ(range->high, std::max(map.V_D[2], map.V_D[5]));
    map.V_D[5] = map.V_D[2];
    const auto one = wing::value_range(map);
    ASSERT_TRUE(one);
    EXPECT_LT(one->low, map.V_D[2]);
    EXPECT_GT(one->high, map.V_D[2]);
    map.V_D[2] = map.V_D[5] = NAN;
    EXPECT_FALSE(wing::value_range(map));
}

// The colours stop at twice the design speed when the map crosses the line: near e = 0 the speed
// grows without bound. A map that stays on one side of the line, or within twice it, keeps its range.
TEST(DesignMap, ColourRangeStopsAtTwiceTheDesignSpeed) {
    for (MapQuantity q : {MapQuantity::converged, MapQuantity::margin}) {
        auto r = request(Param::l1, 0.03, 0.09, Param::e, 0.001, 0.375, q, 5, 40);
        const auto crossing = wing::compute_design_map(r);
        const auto full = wing::value_range(crossing), cut = wing::colour_range(crossing);
        ASSERT_TRUE(full && cut);
        EXPECT_EQ(cut->low, full->low);
        EXPECT_DOUBLE_EQ(cut->high, q == MapQuantity::margin ? 100.0 : 690.0);
        r.y = {Param::e, 0.1, 0.375}; // V_D within 250 … 600 m/s: nothing to cut
        const auto near = wing::compute_design_map(r);
        EXPECT_EQ(wing::colour_range(near)->high, wing::value_range(near)->high);
        r.wing[Param::V] = 100.0; // every wing far above the line: the whole range
        const auto above = wing::compute_design_map(r);
        EXPECT_EQ(wing::colour_range(above)->high, wing::value_range(above)->high);
    }
}

// ---- the worker ---------------------------------------------------------------------------------

// Every result the worker hands out, taken the moment it is ready (on the worker's thread).
struct Results {
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<wing::MapWorker::Result> taken;
    wing::MapWorker* worker = nullptr;

    void take() {
        auto r = worker->take();
        if (!r) return;
        const std::lock_guard lock(mutex);
        taken.push_back(std::move(*r));
        ready.notify_one();
    }
    // Waits until the full map of `id` has come.
    void wait_for(std::uint64_t id) {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(ready.wait_for(lock, std::chrono::seconds(60), [&] {
            return !taken.empty() && taken.back().id == id && !taken.back().preview;
        }));
    }
};

// Only the newest request is finished; its map is the one made directly. After a slow map the next
// first comes as a coarse preview of the same ranges.
TEST(MapWorker, FinishesTheNewestRequest) {
    Results results;
    wing::MapWorker worker([&results] { results.take(); });
    results.worker = &worker;
    // Over two inputs of the taper: a series at every point, slow.
    const auto slow = request(Param::l1, 0.0, 0.1, Param::l0, 0.6, 1.0, MapQuantity::converged, 120, 120);
    const auto fast = request(Param::e, 0.1, 0.3, Param::t, 0.001, 0.002, MapQuantity::two_term, 20, 10);
    worker.request(slow, 1);
    worker.request(fast, 2);
    results.wait_for(2);
    {
        const std::lock_guard lock(results.mutex);
        const auto& last = results.taken.back();
        ASSERT_TRUE(last.map);
        EXPECT_EQ(last.map->V_D, wing::compute_design_map(fast).V_D);
        for (const auto& r : results.taken) EXPECT_TRUE(r.id == 1 || r.id == 2);
    }

    worker.request(slow, 3);
    results.wait_for(3);
    double slow_ms = 0;
    {
        const std::lock_guard lock(results.mutex);
        slow_ms = results.taken.back().ms;
        const auto& full = results.taken.back().map;
        ASSERT_TRUE(full);
        EXPECT_EQ(full->x.size(), 120u);
        EXPECT_EQ(full->status, wing::compute_design_map(slow).status);
        results.taken.clear();
    }
    auto next = slow;
    next.wing[Param::G] = 31.0;
    worker.request(next, 4);
    results.wait_for(4);
    const std::lock_guard lock(results.mutex);
    if (slow_ms > wing::MapWorker::kPreviewAfterMs) {
        ASSERT_EQ(results.taken.size(), 2u);
        EXPECT_TRUE(results.taken[0].preview);
        ASSERT_TRUE(results.taken[0].map);
        EXPECT_EQ(results.taken[0].map->x.size(), wing::MapWorker::kPreviewPoints);
        EXPECT_EQ(results.taken[0].map->x.front(), 0.0);
        EXPECT_EQ(results.taken[0].map->x.back(), 0.1);
    } else {
        EXPECT_EQ(results.taken.size(), 1u);
    }
    EXPECT_FALSE(results.taken.back().preview);
}

// ---- wings without a speed ----------------------------------------------------------------------

struct NoSpeedCase {
    const char* name;
    Param p;     // runs over x, from `from` to -from, with a point at zero in the middle
    double from;
    SpeedStatus below, at_zero, above; // the statuses at x < 0, x = 0, x > 0
    const char* reason_at_zero;        // the start of the read-out's reason at x = 0
};

class NoSpeed : public testing::TestWithParam<NoSpeedCase> {};

// Across zero the statuses are the solver's causes, each with no speed, and the read-out of such a
// point says why in the solver's words.
TEST_P(NoSpeed, StatusAndReasonOfEachPoint) {
    const NoSpeedCase& c = GetParam();
    for (MapQuantity q : {MapQuantity::converged, MapQuantity::two_term}) {
        const auto r = request(c.p, c.from, -c.from, Param::t, 0.0008, 0.0012, q, 5, 2);
        const auto map = wing::compute_design_map(r);
        ASSERT_EQ(map.x[2], 0.0);
        for (std::size_t j = 0; j < 2; ++j)
            for (std::size_t i = 0; i < 5; ++i) {
                const std::size_t k = map.index(i, j);
                const SpeedStatus expected = i < 2 ? c.below : i == 2 ? c.at_zero : c.above;
                EXPECT_EQ(map.status[k], expected) << i;
                EXPECT_EQ(std::isnan(map.V_D[k]), expected != SpeedStatus::diverges) << i;
                EXPECT_EQ(std::isnan(map.value(k)), expected != SpeedStatus::diverges) << i;
                const wing::PointSpeed alone = wing::speed_at(r, map.x[i], map.y[j]);
                EXPECT_EQ(alone.status, map.status[k]) << i;
            }
        const std::string readout = wing::map_readout(r, 0.0, 0.001);
        EXPECT_NE(readout.find(c.reason_at_zero), std::string::npos) << readout;
        EXPECT_EQ(readout.find("V_D ="), std::string::npos) << readout;
        EXPECT_EQ(map.without_speed(), 2u * (c.below != SpeedStatus::diverges ? 3u : 1u)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    DesignMap, NoSpeed,
    testing::Values(
        // e < 0: the aerodynamic moment restores; e = 0: it has no stiffness to take.
        NoSpeedCase{"e", Param::e, -0.2, SpeedStatus::restoring_moment, SpeedStatus::no_aerodynamic_stiffness,
                    SpeedStatus::diverges, "no divergence: ag·e = 0"},
        NoSpeedCase{"ag", Param::ag, -4.0, SpeedStatus::restoring_moment, SpeedStatus::no_aerodynamic_stiffness,
                    SpeedStatus::diverges, "no divergence: ag·e = 0"},
        // Negative air is refused as a wing outside the model, and no air never diverges.
        NoSpeedCase{"rho", Param::rho, -1.0, SpeedStatus::failed, SpeedStatus::no_air, SpeedStatus::diverges,
                    "no divergence: "},
        // No span: the solver refuses the wing, and the read-out gives its reason.
        NoSpeedCase{"b2", Param::b2, -5.0, SpeedStatus::diverges, SpeedStatus::failed, SpeedStatus::diverges,
                    "outside the model: "}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the ranges -------------------------------------------------------------------------------

struct RangeCase {
    const char* name;
    Param p;
    double current, from, to;
};

class DefaultRange : public testing::TestWithParam<RangeCase> {};

TEST_P(DefaultRange, AroundTheCurrentValue) {
    const RangeCase& c = GetParam();
    const wing::MapAxis a = wing::default_axis(c.p, c.current);
    EXPECT_EQ(a.param, c.p);
    EXPECT_DOUBLE_EQ(a.from, c.from);
    EXPECT_DOUBLE_EQ(a.to, c.to);
    EXPECT_LT(a.from, a.to);
    if (std::isfinite(c.current)) {
        EXPECT_TRUE(a.from <= c.current && c.current <= a.to);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DesignMap, DefaultRange,
    testing::Values(RangeCase{"positive", Param::t, 0.001, 0.0005, 0.0015},
                    RangeCase{"negative_rises", Param::l1, -0.06, -0.09, -0.03},
                    // Zero: a tenth of the band of real wings (e: −1 … 1) either side.
                    RangeCase{"zero", Param::e, 0.0, -0.2, 0.2},
                    RangeCase{"negative_zero", Param::l1, -0.0, -0.2, 0.2},
                    RangeCase{"infinite_takes_the_band", Param::G, INFINITY, 0.01, 1000.0},
                    RangeCase{"nan_takes_the_band", Param::rho, NAN, 0.0, 2.0},
                    // The root spring's band is open at the top (inf, the clamped root): four decades.
                    RangeCase{"open_band_four_decades", Param::root_spring, INFINITY, 1e2, 1e6},
                    RangeCase{"finite_spring", Param::root_spring, 2e6, 1e6, 3e6}),
    [](const auto& info) { return std::string(info.param.name); });

// A clamped root (root_spring = inf) has no value to centre a range on: the map runs the spring over
// k_root·s/GJ(0) = 1 … 100, the springs that move V_D, of the form's wing and of a table's.
TEST(DesignMap, TheClampedRootsRangeFollowsTheRootsStiffness) {
    wing::WingParams w = form_wing();
    const wing::SolverInputs in = w.solver_inputs(300.0);
    const double GJ0 = in.G * in.k * in.t * in.l0 * in.l0 * in.l0; // N·m², G in Pa here
    auto a = wing::default_axis(Param::root_spring, w);
    EXPECT_EQ(a.param, Param::root_spring);
    EXPECT_NEAR(a.from, GJ0 / in.b2, 1e-12 * GJ0 / in.b2);
    EXPECT_NEAR(a.to, 100.0 * GJ0 / in.b2, 1e-12 * GJ0 / in.b2 * 100.0);
    // Both ends are finite springs that the map can solve, and V_D moves over them.
    const auto r = wing::MapRequest{w, a, {Param::e, 0.2, 0.3}, MapQuantity::converged, 3, 2};
    ASSERT_EQ(wing::map_request_problem(r), std::nullopt);
    const wing::DesignMap map = wing::compute_design_map(r);
    for (std::size_t k = 0; k < map.V_D.size(); ++k) EXPECT_EQ(map.status[k], SpeedStatus::diverges) << k;
    wing::SolverInputs at_e = in; // the map's first row: e = 0.2
    at_e.e = 0.2;
    const auto clamped = std::get<wing::SeriesDivergence>(wing::converged_divergence(at_e));
    EXPECT_LT(map.V_D[map.index(0, 0)], 0.6 * clamped.converged->V_D); // 55 % of the clamped for a uniform wing
    EXPECT_LT(map.V_D[map.index(2, 0)], clamped.converged->V_D);
    EXPECT_GT(map.V_D[map.index(2, 0)], 0.98 * clamped.converged->V_D); // within 1 % for a uniform wing

    // A table: its root's GJ over its own span.
    auto table = std::make_shared<wing::LoadedSections>();
    table->path = "t.csv";
    table->table.y = {0.0, 2.0, 4.0};
    table->table.l = {0.8, 0.7, 0.6};
    table->table.GJ = {4e5, 3e5, 1e5};
    w.sections = table;
    a = wing::default_axis(Param::root_spring, w);
    EXPECT_DOUBLE_EQ(a.from, 4e5 / 4.0);
    EXPECT_DOUBLE_EQ(a.to, 100.0 * 4e5 / 4.0);

    // A finite spring is the centre of its range, as any input's value; a wing the solver refuses
    // falls back to the band's four decades.
    w = form_wing();
    w[Param::root_spring] = 2e6;
    a = wing::default_axis(Param::root_spring, w);
    EXPECT_EQ(a.from, 1e6);
    EXPECT_EQ(a.to, 3e6);
    w = form_wing();
    w[Param::b2] = -5.0;
    a = wing::default_axis(Param::root_spring, w);
    EXPECT_EQ(a.from, 1e2);
    EXPECT_EQ(a.to, 1e6);
    // Every other input keeps the rule of its value.
    EXPECT_EQ(wing::default_axis(Param::t, form_wing()).from, wing::default_axis(Param::t, 0.001).from);
}

// The lists hold exactly the inputs that move V_D, in table order, so a new row of the table joins them.
TEST(DesignMap, InputsAreThoseThatMoveTheSpeed) {
    std::vector<Param> expected;
    for (std::size_t i = 0; i < wing::kParamCount; ++i)
        if (wing::kWingParams[i].moves_divergence) expected.push_back(Param(i));
    EXPECT_EQ(std::vector<Param>(wing::kMapInputs.begin(), wing::kMapInputs.end()), expected);
}

struct ProblemCase {
    const char* name;
    wing::MapRequest request;
    const char* problem; // empty: accepted
};

class RequestProblem : public testing::TestWithParam<ProblemCase> {};

TEST_P(RequestProblem, RefusedWithItsReasonBeforeAnyWork) {
    const ProblemCase& c = GetParam();
    const auto problem = wing::map_request_problem(c.request);
    if (std::string(c.problem).empty()) {
        EXPECT_FALSE(problem) << *problem;
        EXPECT_NO_THROW(wing::compute_design_map(c.request));
    } else {
        ASSERT_TRUE(problem);
        EXPECT_EQ(*problem, c.problem);
        EXPECT_THROW(wing::compute_design_map(c.request), std::invalid_argument);
    }
}

wing::MapRequest with_v_max(wing::MapRequest r, double v) {
    r.wing[Param::V] = v;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    DesignMap, RequestProblem,
    testing::Values(
        ProblemCase{"accepted", request(Param::t, 1e-3, 2e-3, Param::G, 20, 40, MapQuantity::margin, 3, 3), ""},
        ProblemCase{"same_input", request(Param::t, 1e-3, 2e-3, Param::t, 1e-3, 3e-3, MapQuantity::converged, 3, 3),
                    "Both sides of the map are t: choose two inputs"},
        ProblemCase{"load_only_input", request(Param::Cmac, -1, 1, Param::t, 1e-3, 3e-3, MapQuantity::converged, 3, 3),
                    "Cmac does not move the divergence speed: choose another input"},
        ProblemCase{"infinite_end", request(Param::t, 1e-3, INFINITY, Param::G, 20, 40, MapQuantity::converged, 3, 3),
                    "The range of t must have finite ends"},
        ProblemCase{"nan_end", request(Param::t, 1e-3, 2e-3, Param::G, NAN, 40, MapQuantity::converged, 3, 3),
                    "The range of G must have finite ends"},
        ProblemCase{"no_extent", request(Param::t, 1e-3, 2e-3, Param::G, 30, 30, MapQuantity::converged, 3, 3),
                    "The range of G has no extent: its ends are equal"},
        ProblemCase{"one_point", request(Param::t, 1e-3, 2e-3, Param::G, 20, 40, MapQuantity::converged, 1, 3),
                    "A map needs at least two points a side"},
        ProblemCase{"margin_without_v_max",
                    with_v_max(request(Param::t, 1e-3, 2e-3, Param::G, 20, 40, MapQuantity::margin, 3, 3), 0.0),
                    "The margin needs a positive, finite V_max"},
        // The speeds themselves need no V_max; only the line is then left out.
        ProblemCase{"speeds_without_v_max",
                    with_v_max(request(Param::t, 1e-3, 2e-3, Param::G, 20, 40, MapQuantity::two_term, 3, 3), NAN), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the line -----------------------------------------------------------------------------------

std::vector<double> linspace(double a, double b, std::size_t n) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = wing::grid_value(a, b, n, i);
    return v;
}

template <class F>
std::vector<double> field_of(const std::vector<double>& x, const std::vector<double>& y, F f) {
    std::vector<double> out;
    for (double yj : y)
        for (double xi : x) out.push_back(f(xi, yj));
    return out;
}

bool same_point(const wing::ContourPoint& a, const wing::ContourPoint& b) { return a.x == b.x && a.y == b.y; }

// A plane: the interpolation along the edges is exact, so the line lies on x + 2y = 0.5 and runs from
// one side of the grid to another.
TEST(Contour, PlaneGivesOneStraightOpenLine) {
    const auto x = linspace(-1, 1, 21), y = linspace(-1, 1, 11);
    const auto f = field_of(x, y, [](double a, double b) { return a + 2 * b; });
    const auto lines = wing::contour_lines(x, y, f, 0.5);
    ASSERT_EQ(lines.size(), 1u);
    const auto& line = lines[0];
    EXPECT_GT(line.size(), 10u);
    ASSERT_TRUE(wing::label_anchor(lines));
    EXPECT_FALSE(wing::label_anchor(lines)->rising);
    const auto f2 = field_of(x, y, [](double a, double b) { return a - 2 * b; });
    EXPECT_TRUE(wing::label_anchor(wing::contour_lines(x, y, f2, 0.5))->rising);
    for (const auto& p : line) EXPECT_NEAR(p.x + 2 * p.y, 0.5, 1e-12);
    for (std::size_t n = 1; n < line.size(); ++n) EXPECT_FALSE(same_point(line[n], line[n - 1]));
    // It passes through nodes at the level, yet no point is repeated, and it ends on the sides x = ±1.
    const auto low = line.front().x < line.back().x ? line.front() : line.back();
    const auto high = line.front().x < line.back().x ? line.back() : line.front();
    EXPECT_NEAR(low.x, -1.0, 1e-12);
    EXPECT_NEAR(low.y, 0.75, 1e-12);
    EXPECT_NEAR(high.x, 1.0, 1e-12);
    EXPECT_NEAR(high.y, -0.25, 1e-12);
}

// A cone: one closed loop on the circle of radius 0.5, within the error of linear interpolation.
TEST(Contour, ConeGivesOneClosedCircle) {
    const auto x = linspace(-1, 1, 41), y = linspace(-1, 1, 41);
    const auto f = field_of(x, y, [](double a, double b) { return a * a + b * b; });
    const auto lines = wing::contour_lines(x, y, f, 0.25);
    ASSERT_EQ(lines.size(), 1u);
    const auto& loop = lines[0];
    ASSERT_GT(loop.size(), 20u);
    EXPECT_TRUE(same_point(loop.front(), loop.back()));
    // A chord of r² interpolated over a cell of 0.05 errs by at most h²/(8r) ≈ 6e-4.
    for (const auto& p : loop) EXPECT_NEAR(std::hypot(p.x, p.y), 0.5, 1e-3);
}

// Two hills at the level give two loops; a level the field never reaches, or no level, none.
TEST(Contour, SeparateLoopsAndNoLines) {
    const auto x = linspace(0, 4, 41), y = linspace(-1, 1, 21);
    const auto f = field_of(x, y, [](double a, double b) {
        return std::exp(-((a - 1) * (a - 1) + b * b) * 8) + std::exp(-((a - 3) * (a - 3) + b * b) * 8);
    });
    EXPECT_EQ(wing::contour_lines(x, y, f, 0.5).size(), 2u);
    for (const auto& line : wing::contour_lines(x, y, f, 0.5)) EXPECT_TRUE(same_point(line.front(), line.back()));
    EXPECT_TRUE(wing::contour_lines(x, y, f, 5.0).empty());
    EXPECT_TRUE(wing::contour_lines(x, y, f, NAN).empty());
}

// A saddle cell: the mean of the corners decides which corners the two segments cut off.
TEST(Contour, SaddleFollowsTheMeanOfTheCorners) {
    const std::vector<double> x{0, 1}, y{0, 1};
    // Corners 0 (0,0) and 2 (1,1) above, 1 (1,0) and 3 (0,1) below.
    const auto cut_corners = [&](double centre_bias) {
        const std::vector<double> f{1 + centre_bias, -1, -1, 1 + centre_bias}; // row y = 0, then y = 1
        const auto lines = wing::contour_lines(x, y, f, 0.0);
        EXPECT_EQ(lines.size(), 2u);
        std::vector<std::pair<double, double>> middles;
        for (const auto& l : lines) {
            EXPECT_EQ(l.size(), 2u);
            middles.push_back({(l.front().x + l.back().x) / 2, (l.front().y + l.back().y) / 2});
        }
        return middles;
    };
    // Mean above: the centre joins corners 0 and 2, the segments cut off corners 1 and 3.
    for (const auto& [mx, my] : cut_corners(0.5)) EXPECT_TRUE((mx > 0.5 && my < 0.5) || (mx < 0.5 && my > 0.5));
    // Mean below: they cut off corners 0 and 2.
    for (const auto& [mx, my] : cut_corners(-0.5)) EXPECT_TRUE((mx < 0.5 && my < 0.5) || (mx > 0.5 && my > 0.5));
}

// The line stops at a node without a value: it is never drawn across the grey of wings without a speed.
TEST(Contour, EndsAtPointsWithoutValue) {
    const auto x = linspace(-1, 1, 21), y = linspace(-1, 1, 21);
    auto f = field_of(x, y, [](double a, double) { return a; });
    for (std::size_t i = 0; i < 21; ++i) f[10 * 21 + i] = NAN; // the row y = 0
    const auto lines = wing::contour_lines(x, y, f, 0.05);
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& l : lines)
        for (const auto& p : l) {
            EXPECT_NEAR(p.x, 0.05, 1e-12);
            EXPECT_GE(std::abs(p.y), 0.1 - 1e-12);
        }
}

// On the map: the line is where V_D = 1.15·V_max. G·t scales V_D² exactly, so along the line the
// speed of the wing at a point, computed alone, is the design speed within the interpolation's error.
TEST(Contour, MapLineIsWhereTheSpeedMeetsTheRule) {
    auto r = request(Param::t, 0.0005, 0.0015, Param::G, 15, 45, MapQuantity::two_term, 60, 60);
    const auto map = wing::compute_design_map(r);
    const auto lines = wing::speed_limit_lines(map);
    ASSERT_EQ(lines.size(), 1u);
    for (const auto& p : lines[0]) {
        const auto speed = wing::speed_at(r, p.x, p.y);
        EXPECT_NEAR(speed.V_D, 345.0, 0.5);
    }
    const auto anchor = wing::label_anchor(lines);
    ASSERT_TRUE(anchor);
    EXPECT_TRUE(same_point(anchor->at, lines[0][lines[0].size() / 2]));
    EXPECT_FALSE(anchor->rising); // more G makes up for less t: the line falls
    EXPECT_EQ(wing::speed_limit_label(300.0), "V_D = 1.15 × V_max = 345.0 m/s");
    // Without a design speed there is no line.
    r.wing[Param::V] = 0.0;
    EXPECT_TRUE(wing::speed_limit_lines(wing::compute_design_map(r)).empty());
    EXPECT_FALSE(wing::label_anchor({}));
}

// ---- the pointer and the click ------------------------------------------------------------------

struct TextCase {
    const char* name;
    double value;
    const char* text;
};

class InputText : public testing::TestWithParam<TextCase> {};

// The text a click types reads back as the value, in fixed point with at least one decimal.
TEST_P(InputText, ShortestFixedPointThatReadsBack) {
    const TextCase& c = GetParam();
    const std::string text = wing::input_text(c.value);
    EXPECT_EQ(text, c.text);
    const auto back = wing::read_number(text);
    ASSERT_TRUE(std::holds_alternative<double>(back));
    EXPECT_EQ(std::get<double>(back), c.value);
}

INSTANTIATE_TEST_SUITE_P(DesignMap, InputText,
                         testing::Values(TextCase{"quarter", 0.25, "0.25"}, TextCase{"whole", 30.0, "30.0"},
                                         TextCase{"negative", -0.06, "-0.06"},
                                         TextCase{"small", 1.5e-7, "0.00000015"},
                                         TextCase{"large", 1e17, "100000000000000000.0"},
                                         TextCase{"sum_of_tenths", 0.1 + 0.2, "0.30000000000000004"},
                                         TextCase{"zero", 0.0, "0.0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The ends of a default range show as the decimals they stand for.
TEST(DesignMap, RangeEndsShowShort) {
    const auto a = wing::default_axis(Param::l1, 0.06);
    EXPECT_EQ(wing::range_end_text(a.from), "0.03");
    EXPECT_EQ(wing::range_end_text(a.to), "0.09");
    EXPECT_EQ(wing::range_end_text(-0.2), "-0.2");
    EXPECT_EQ(wing::range_end_text(1.0 / 3.0), "0.333333333333");
}

// The pointer stands for the shortest decimal within half a pixel.
TEST(DesignMap, PointerValueIsTheShortestDecimalWithinHalfAPixel) {
    EXPECT_EQ(wing::pointer_value(0.2500371, 0.001), 0.25);
    EXPECT_EQ(wing::pointer_value(0.2504, 0.001), 0.25);
    EXPECT_EQ(wing::pointer_value(0.2506, 0.001), 0.251);
    EXPECT_EQ(wing::pointer_value(-0.061234, 0.0005), -0.061);
    EXPECT_EQ(wing::pointer_value(0.123456, 0.0), 0.123456); // no pixel: the value itself
}

// The read-out names both inputs as the form does, with their units, and the speed of that very
// wing in the model mapped; the margin's map adds the margin with its sign.
TEST(DesignMap, ReadoutOfAPoint) {
    auto r = request(Param::l1, 0.0, 0.1, Param::e, 0.1, 0.4, MapQuantity::two_term, 3, 3);
    const auto two_term = std::get<wing::TwoTermDivergence>(wing::two_term_divergence(wing_of(r, 0.06, 0.25)));
    EXPECT_EQ(wing::map_readout(r, 0.06, 0.25),
              "l₁ = 0.06 m/m   e = 0.25   V_D = " + wing::fixed_text(two_term.V_D, 0, 1) + " m/s");
    r.quantity = MapQuantity::margin;
    const auto series = std::get<wing::SeriesDivergence>(wing::converged_divergence(wing_of(r, 0.06, 0.25)));
    const double margin = (series.converged->V_D - 345.0) / 345.0 * 100;
    ASSERT_LT(margin, 0.0); // the form's wing misses the rule
    EXPECT_EQ(wing::map_readout(r, 0.06, 0.25), "l₁ = 0.06 m/m   e = 0.25   V_D = " +
                                                    wing::fixed_text(series.converged->V_D, 0, 1) + " m/s, margin −" +
                                                    wing::fixed_text(-margin, 0, 1) + " %");
    r.x.param = Param::G;
    EXPECT_EQ(wing::input_value_text(Param::G, 30.0), "G = 30.0 GPa");
    EXPECT_EQ(wing::input_value_text(Param::rho, -1.5), "ρ = −1.5 kg/m³");
}

// ---- the CSV ------------------------------------------------------------------------------------

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find("\r\n", begin);
        out.push_back(text.substr(begin, end - begin));
        begin = end + 2;
    }
    return out;
}

TEST(DesignMapCsv, TheWingThenOneRecordPerPointXFastest) {
    const auto r = request(Param::e, -0.1, 0.1, Param::t, 0.001, 0.002, MapQuantity::margin, 3, 2);
    const auto map = wing::compute_design_map(r);
    const wing::WingTexts texts = wing::initial_texts();
    const std::string csv = wing::design_map_csv(map, texts);
    const std::string preamble = wing::wing_csv_preamble(texts);
    ASSERT_EQ(csv.compare(0, preamble.size(), preamble), 0);
    const auto lines = lines_of(csv.substr(preamble.size()));
    ASSERT_EQ(lines.size(), 1u + 6u);
    EXPECT_EQ(lines[0], "e [-],t [m],V_D converged [m/s],margin [%],status");
    EXPECT_EQ(lines[1], "-0.1,0.001,nan,nan,restoring_moment");
    EXPECT_EQ(lines[2], "0.0,0.001,nan,nan,no_aerodynamic_stiffness");
    EXPECT_EQ(lines[3], "0.1,0.001," + wing::fixed_text(map.V_D[2], 0, 6) + "," + wing::fixed_text(map.value(2), 0, 6) +
                            ",diverges");
    EXPECT_EQ(lines[4], "-0.1,0.002,nan,nan,restoring_moment");
    EXPECT_EQ(lines[6].substr(0, 10), "0.1,0.002,");
    // Without the margin there is no margin column, and the header names the model.
    auto two = r;
    two.quantity = MapQuantity::two_term;
    const auto plain = lines_of(wing::design_map_csv(wing::compute_design_map(two), texts).substr(preamble.size()));
    EXPECT_EQ(plain[0], "e [-],t [m],V_D two-term [m/s],status");
    EXPECT_EQ(plain[3], "0.1,0.001," + wing::fixed_text(wing::compute_design_map(two).V_D[2], 0, 6) + ",diverges");
}

} // namespace
