// The batch kernel: every wing once, in its own slot, equal to the solver's own call, and the grid
// of a study exact at both ends and inside its bounds.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "core/batch.hpp"
#include "core/wing_params.hpp"

namespace {

wing::WingParams default_wing() {
    return std::get<wing::WingParams>(wing::read_params(wing::initial_texts()));
}

// A wing the solver refuses is reported failed in its place, in index order, with the solver's reason.
void expect_next_failure(const wing::SpeedBatchReport& report, std::size_t& failures, std::size_t i,
                         wing::SpeedStatus status, const wing::SolverError& e) {
    EXPECT_EQ(status, wing::SpeedStatus::failed) << i;
    if (failures >= report.failures.size()) {
        ADD_FAILURE() << "wing " << i << " failed but is not reported";
        return;
    }
    EXPECT_EQ(report.failures[failures].index, i);
    EXPECT_EQ(report.failures[failures].reason, e.what());
    ++failures;
}

struct SliceCase {
    const char* name;
    std::size_t count, min_slice;
};

class Slices : public testing::TestWithParam<SliceCase> {};

TEST_P(Slices, CoverEveryIndexOnceInOrder) {
    const auto [name, count, min_slice] = GetParam();
    std::vector<std::atomic<int>> seen(count);
    std::vector<std::pair<std::size_t, std::size_t>> bounds(wing::slice_count(count, min_slice));
    wing::parallel_slices(count, min_slice, [&](std::size_t slice, std::size_t begin, std::size_t end) {
        bounds[slice] = {begin, end};
        for (std::size_t i = begin; i < end; ++i) ++seen[i];
    });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(seen[i], 1) << i;
    std::size_t next = 0;
    for (const auto& [begin, end] : bounds) {
        EXPECT_EQ(begin, next);
        next = end;
    }
    EXPECT_EQ(next, count);
    EXPECT_LE(bounds.size(), wing::batch_threads());
}

INSTANTIATE_TEST_SUITE_P(Batch, Slices,
                         testing::ValuesIn(std::vector<SliceCase>{
                             {"empty", 0, 1}, {"one", 1, 1}, {"below_one_slice", 1023, 1024},
                             {"many", 100'003, 1024}, {"tiny_slices", 97, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Batch, ExceptionFromASliceReachesTheCaller) {
    EXPECT_THROW(wing::parallel_slices(10'000, 1,
                                       [](std::size_t, std::size_t begin, std::size_t end) {
                                           if (begin <= 7777 && 7777 < end) throw std::runtime_error("slice");
                                       }),
                 std::runtime_error);
}

// A row of wings that diverge, do not, and fail, in every position of a slice.
TEST(Batch, EqualsTheSolverWingByWing) {
    const wing::WingParams base = default_wing();
    constexpr std::size_t n = 20'000;
    const auto wing_at = [&](std::size_t i) {
        wing::WingParams p = base;
        p[wing::Param::e] = -0.2 + 0.6 * double(i % 101) / 100.0; // some restoring, one exactly 0
        p[wing::Param::l1] = 0.17 * double(i % 7) / 6.0;          // the last of seven has no tip section
        if (i % 13 == 0) p[wing::Param::rho] = 0.0;
        return p.solver_inputs(300.0);
    };
    for (const int terms : {2, 5}) {
        std::vector<double> v(n);
        std::vector<wing::SpeedStatus> status(n);
        const auto report = wing::divergence_speeds(n, wing_at, terms, v.data(), status.data());
        std::size_t failures = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const wing::SolverInputs in = wing_at(i);
            try {
                const auto expected = terms == 2 ? wing::two_term_divergence(in)
                                                 : std::visit([](const auto& r) -> wing::DivergenceResult {
                                                       if constexpr (std::is_same_v<std::decay_t<decltype(r)>,
                                                                                    wing::NoDivergence>)
                                                           return r;
                                                       else
                                                           return wing::TwoTermDivergence{r.q_D, r.V_D};
                                                   }, wing::ritz_divergence(in, terms));
                if (const auto* none = std::get_if<wing::NoDivergence>(&expected)) {
                    EXPECT_TRUE(std::isnan(v[i])) << i;
                    ASSERT_NE(status[i], wing::SpeedStatus::diverges) << i;
                    EXPECT_EQ(report.reasons[std::size_t(status[i]) - 1], none->reason) << i;
                } else {
                    EXPECT_EQ(status[i], wing::SpeedStatus::diverges) << i;
                    EXPECT_EQ(v[i], std::get<wing::TwoTermDivergence>(expected).V_D) << i; // bit for bit
                }
            } catch (const wing::SolverError& e) {
                expect_next_failure(report, failures, i, status[i], e);
            }
        }
        EXPECT_EQ(failures, report.failures.size());
        EXPECT_GT(failures, 0u);
    }
}

TEST(Batch, TermsOutsideTheRangeAreRefusedBeforeAnyWork) {
    double v;
    wing::SpeedStatus s;
    bool called = false;
    const auto wing_at = [&](std::size_t) {
        called = true;
        return default_wing().solver_inputs(300.0);
    };
    for (const int terms : {-1, 17}) EXPECT_THROW(wing::divergence_speeds(1, wing_at, terms, &v, &s), std::invalid_argument);
    EXPECT_FALSE(called);
}

// The converged batch solves each taper once and scales it to every wing: it must give the converged
// value of the wing's own series, its term count, and the wing's own reason or failure, whatever the
// other inputs and however often a taper recurs. The wings span six decades of stiffness and tapers
// from a tip twice the root to a tip a thousandth of it (whose series does not settle in 16 terms).
TEST(Batch, ConvergedEqualsTheSeriesOfEachWing) {
    const wing::WingParams base = default_wing();
    constexpr std::size_t n = 3000;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<wing::SolverInputs> wings(n);
    for (std::size_t i = 0; i < n; ++i) {
        wing::WingParams p = base;
        p[wing::Param::G] = std::pow(10.0, -1.0 + 5.0 * unit(random));
        p[wing::Param::e] = -0.05 + 0.5 * unit(random);
        p[wing::Param::b2] = 1.0 + 20.0 * unit(random);
        p[wing::Param::l0] = 0.2 + 2.0 * unit(random);
        // A taper from a short list (so that tapers recur with other inputs), or one of its own.
        const double tip_over_root[] = {2.0, 1.0, 0.7, 0.3, 0.05, 1e-3};
        const double ratio = i % 3 == 0 ? std::pow(10.0, -3.0 + 3.4 * unit(random)) : tip_over_root[i % 6];
        p[wing::Param::l1] = p[wing::Param::l0] * (1.0 - ratio) / p[wing::Param::b2];
        if (i % 97 == 0) p[wing::Param::rho] = 0.0;
        if (i % 89 == 0) p[wing::Param::l1] = 2.0 * p[wing::Param::l0] / p[wing::Param::b2]; // no tip section
        wings[i] = p.solver_inputs(300.0);
    }
    std::vector<double> v(n);
    std::vector<wing::SpeedStatus> status(n);
    std::vector<std::uint8_t> terms(n);
    const auto report = wing::divergence_speeds(n, [&](std::size_t i) { return wings[i]; }, wing::kConvergedSeries,
                                                v.data(), status.data(), terms.data());
    std::size_t failures = 0, settled = 0, unsettled = 0;
    for (std::size_t i = 0; i < n; ++i) {
        try {
            const wing::SeriesResult expected = wing::converged_divergence(wings[i]);
            if (const auto* none = std::get_if<wing::NoDivergence>(&expected)) {
                EXPECT_TRUE(std::isnan(v[i])) << i;
                ASSERT_NE(status[i], wing::SpeedStatus::diverges) << i;
                EXPECT_EQ(report.reasons[std::size_t(status[i]) - 1], none->reason) << i;
                EXPECT_EQ(terms[i], 0) << i;
                continue;
            }
            const auto& series = std::get<wing::SeriesDivergence>(expected);
            if (!series.converged) {
                EXPECT_EQ(status[i], wing::SpeedStatus::not_settled) << i;
                EXPECT_TRUE(std::isnan(v[i])) << i;
                ++unsettled;
                continue;
            }
            ASSERT_EQ(status[i], wing::SpeedStatus::diverges) << i;
            // Scaling the unit wing's eigenvalue is exact in exact arithmetic; in doubles it is a few
            // roundings and a differently rounded eigenproblem, far below the series' own tolerance.
            EXPECT_NEAR(v[i], series.converged->V_D, 1e-11 * series.converged->V_D) << i;
            EXPECT_NEAR(v[i], series.last.V_D, 1e-9 * series.last.V_D) << i; // the 16-term value
            EXPECT_EQ(terms[i], series.converged->terms) << i;
            ++settled;
        } catch (const wing::SolverError& e) {
            expect_next_failure(report, failures, i, status[i], e);
        }
    }
    EXPECT_EQ(failures, report.failures.size());
    EXPECT_GT(failures, 0u);
    EXPECT_GT(unsettled, 0u);
    EXPECT_GT(settled, n / 3);
}

struct GridCase {
    const char* name;
    double from, to;
    std::size_t count;
};

class Grid : public testing::TestWithParam<GridCase> {};

TEST_P(Grid, ExactEndsInsideTheBoundsAndMonotonic) {
    const auto [name, from, to, count] = GetParam();
    EXPECT_EQ(wing::grid_value(from, to, count, 0), from);
    EXPECT_EQ(wing::grid_value(from, to, count, count - 1), count == 1 ? from : to);
    double previous = from;
    for (std::size_t i = 0; i < count; ++i) {
        const double v = wing::grid_value(from, to, count, i);
        ASSERT_TRUE(std::isfinite(v)) << i;
        EXPECT_GE(v, std::min(from, to)) << i;
        EXPECT_LE(v, std::max(from, to)) << i;
        if (to >= from) EXPECT_GE(v, previous) << i;
        else EXPECT_LE(v, previous) << i;
        previous = v;
    }
}

constexpr double kMax = std::numeric_limits<double>::max();

INSTANTIATE_TEST_SUITE_P(Batch, Grid,
                         testing::ValuesIn(std::vector<GridCase>{
                             {"ordinary", 0.0, 0.06, 7},
                             {"falling", 0.45, 0.05, 9},
                             {"opposite_extremes", -kMax, kMax, 1001},
                             {"near_the_largest", 1e290, kMax, 1000},
                             {"tiny", 1e-300, 1e-290, 3},
                             {"single", 3.0, 9.0, 1},
                             {"equal_bounds", 2.5, 2.5, 4}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Batch, GridMidpointOfOppositeExtremesIsZero) {
    EXPECT_EQ(wing::grid_value(-1e308, 1e308, 3, 1), 0.0);
    EXPECT_EQ(wing::grid_value(0.0, 0.06, 3, 1), 0.03);
}

} // namespace
