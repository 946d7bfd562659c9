/*
 * Drives run_sweep through a recording sink that logs every hand-over in order, and can refuse one
 * after a set count to mimic a closed window. The sweep calls the tip function at V = 1, 2, 3 …
 * m/s up to 1 000 000, telling the sink of each step. It ends as diverged when a tip's product
 * with the previous tip, or with a positive reference at the first step, is strictly negative. It
 * ends as no_sign_change at the limit, and as abandoned as soon as the sink returns false. The
 * file also checks the text helpers: the step line, grouped digits and the stop line.
 */
#include "core/sweep.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Records the events of a sweep in order; can pretend the window closed after a number of them.
struct RecordingSink : wing::SweepSink {
    std::vector<std::string> events; // "started", "step", "found", "announce", "stopped", "curve"
    std::vector<std::pair<double, double>> steps;
    std::vector<double> found_at, announced;
    std::vector<std::vector<double>> curves;
    std::size_t handovers = 0;
    std::size_t close_after = std::numeric_limits<std::size_t>::max();

    // The count rises before the check, so a refused hand-over is still counted and handovers ends
    // at close_after + 1.
    bool record(const char* event) {
        if (++handovers > close_after) return false;
        events.emplace_back(event);
        return true;
    }
    bool started() override { return record("started"); }
    bool step(double V, double tip) override {
        if (!record("step")) return false;
        steps.emplace_back(V, tip);
        return true;
    }
    bool found(double V) override {
        if (!record("found")) return false;
        found_at.push_back(V);
        return true;
    }
    bool announce(double V) override {
        if (!record("announce")) return false;
        announced.push_back(V);
        return true;
    }
    bool stopped() override { return record("stopped"); }
    // A curve whose speed and tip lists differ in length fails the test here rather than later.
    bool open_curve(const std::vector<double>& v, const std::vector<double>& tips) override {
        if (!record("curve")) return false;
        EXPECT_EQ(v.size(), tips.size());
        curves.push_back(v);
        return true;
    }
    // The events other than the steps, in order.
    std::vector<std::string> milestones() const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e != "step") out.push_back(e);
        return out;
    }
};

using Events = std::vector<std::string>;

wing::WingParams defaults() { return std::get<wing::WingParams>(wing::read_params(wing::initial_texts())); }

TEST(Sweep, DefaultsDivergeAt324) {
    RecordingSink sink;
    wing::SweepSeries series;
    EXPECT_EQ(wing::run_sweep(wing::solver_tip(defaults()), sink, series), wing::SweepEnd::diverged);
    ASSERT_EQ(series.V_list.size(), 324u);
    EXPECT_EQ(series.V_list.back(), 324.0);
    EXPECT_LT(series.theta_list.back(), 0);
    // One start, 324 steps, then found, announce and curve: 328 events in all.
    ASSERT_EQ(sink.events.size(), 1 + 324 + 3u);
    EXPECT_EQ(sink.events.front(), "started");
    EXPECT_EQ(sink.milestones(), (Events{"started", "found", "announce", "curve"}));
    // Every step is told with the speed and tip twist that the series keeps, in order.
    ASSERT_EQ(sink.steps.size(), 324u);
    for (std::size_t i = 0; i < sink.steps.size(); ++i) {
        EXPECT_EQ(sink.steps[i].first, series.V_list[i]);
        EXPECT_EQ(sink.steps[i].second, series.theta_list[i]);
    }
    EXPECT_EQ(sink.found_at, std::vector<double>{324.0});
    EXPECT_EQ(sink.announced, std::vector<double>{324.0});
    ASSERT_EQ(sink.curves.size(), 1u);
    EXPECT_EQ(sink.curves[0].size(), 324u);
}

TEST(Sweep, NegativeFirstTipCountsAgainstThePositiveReference) {
    auto p = defaults();
    p[wing::Param::alpha_deg] = 1;
    RecordingSink sink;
    wing::SweepSeries series;
    EXPECT_EQ(wing::run_sweep(wing::solver_tip(p), sink, series), wing::SweepEnd::diverged);
    EXPECT_EQ(series.V_list, std::vector<double>{1.0});
    EXPECT_EQ(sink.found_at, std::vector<double>{1.0});
    EXPECT_EQ(sink.announced, std::vector<double>{1.0});
}

TEST(Sweep, ZeroLoadRunsToTheLimit) {
    auto p = defaults();
    p[wing::Param::alpha_deg] = 0;
    p[wing::Param::Cmac] = 0;
    RecordingSink sink;
    wing::SweepSeries series;
    EXPECT_EQ(wing::run_sweep(wing::solver_tip(p), sink, series), wing::SweepEnd::no_sign_change);
    ASSERT_EQ(series.V_list.size(), 1'000'000u);
    EXPECT_EQ(series.V_list[499'999], 500'000.0);
    EXPECT_EQ(series.V_list.back(), 1'000'000.0);
    EXPECT_EQ(sink.milestones(), (Events{"started", "stopped", "curve"}));
    EXPECT_EQ(sink.steps.back(), std::make_pair(1'000'000.0, 0.0));
    // Counted from the end, the events are step, stopped, curve, so the stop must come straight
    // after the millionth step.
    EXPECT_EQ(sink.events[sink.events.size() - 3], "step") << "stopped right after the last step";
    ASSERT_EQ(sink.curves.size(), 1u);
    EXPECT_EQ(sink.curves[0].size(), 1'000'000u);
}

struct TipCase {
    const char* name;
    std::vector<double> tips; // tips at 1, 2, 3 … m/s; the last one repeats
    std::size_t expected_steps; // 0: runs to the limit
};
void PrintTo(const TipCase& c, std::ostream* os) { *os << c.name; }
class SignTest : public testing::TestWithParam<TipCase> {};

TEST_P(SignTest, OnlyAStrictlyNegativeProductCounts) {
    const auto c = GetParam();
    // Maps V = 1, 2, 3 … to indices 0, 1, 2 …, clamping to the last entry so that it repeats until
    // the limit.
    auto tip_at = [&](double V) {
        const auto i = static_cast<std::size_t>(V) - 1;
        return c.tips[std::min(i, c.tips.size() - 1)];
    };
    RecordingSink sink;
    wing::SweepSeries series;
    const auto end = wing::run_sweep(tip_at, sink, series);
    if (c.expected_steps == 0) {
        EXPECT_EQ(end, wing::SweepEnd::no_sign_change);
        EXPECT_EQ(series.V_list.size(), 1'000'000u);
    } else {
        EXPECT_EQ(end, wing::SweepEnd::diverged);
        EXPECT_EQ(series.V_list.size(), c.expected_steps);
    }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// With {2, 0, −1}, step 2 gives 0·2 = 0 and step 3 gives −1·0 = 0, and every later step gives a
// positive product, so a zero between the signs hides the change; NaN products are never below
// zero either. {−2, 1} stops at once against the positive reference.
INSTANTIATE_TEST_SUITE_P(
    Tips, SignTest,
    testing::Values(TipCase{"ExactZeroNeverCounts", {2.0, 0.0, -1.0}, 0},
                    TipCase{"NegativeZeroNeverCounts", {2.0, -0.0, -1.0}, 0},
                    TipCase{"NaNNeverCounts", {2.0, kNaN, -1.0}, 0},
                    TipCase{"PlainSignChange", {2.0, 3.0, -1.0}, 3},
                    TipCase{"NegativeToPositive", {-2.0, 1.0}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct StepLine {
    const char* name;
    double v, tip;
    const char* text;
};
void PrintTo(const StepLine& c, std::ostream* os) { *os << c.name; }
class StepLines : public testing::TestWithParam<StepLine> {};

// Each step's line is written a million times in the longest sweep: into one buffer, which keeps
// its storage from line to line.
TEST_P(StepLines, WrittenAsTheStandardNotationIntoTheSameStorage) {
    const auto c = GetParam();
    EXPECT_EQ(wing::sweep_step_line(c.v, c.tip), c.text);
    std::string line;
    // Reserving 64 bytes gives enough capacity for both lines, so any change of data() would mean
    // format_step_line reallocated.
    line.reserve(64);
    const char* storage = line.data();
    // A longer line is written first, so the second call must replace the buffer's contents, not
    // append to them.
    wing::format_step_line(line, 999'999, 12345.678);
    wing::format_step_line(line, c.v, c.tip);
    EXPECT_EQ(line, c.text);
    EXPECT_EQ(line.data(), storage);
}

constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN of either sign prints as plain nan, while −1e-9 rounds to −0.0000 with its sign kept; speeds
// wider than the field push the line out instead of being cut.
INSTANTIATE_TEST_SUITE_P(
    Tips, StepLines,
    testing::Values(StepLine{"Finite", 1, 0.000123, "V =     1.00 m/s   tip θ =     0.0001°"},
                    StepLine{"RoundsToMinusZero", 2, -1e-9, "V =     2.00 m/s   tip θ =    -0.0000°"},
                    StepLine{"NaN", 3, kNaN, "V =     3.00 m/s   tip θ =        nan°"},
                    StepLine{"NegativeNaN", 4, std::copysign(kNaN, -1.0), "V =     4.00 m/s   tip θ =        nan°"},
                    StepLine{"Inf", 5, kInf, "V =     5.00 m/s   tip θ =        inf°"},
                    StepLine{"MinusInf", 1'000'000, -kInf, "V = 1000000.00 m/s   tip θ =       -inf°"},
                    // Speeds off the sweep's whole numbers, and ones wider than the field.
                    StepLine{"ZeroSpeed", 0, 1, "V =     0.00 m/s   tip θ =     1.0000°"},
                    StepLine{"NegativeZeroSpeed", -0.0, 1, "V =    -0.00 m/s   tip θ =     1.0000°"},
                    StepLine{"FractionalSpeed", 2.005, 1, "V =     2.00 m/s   tip θ =     1.0000°"},
                    StepLine{"NegativeSpeed", -3, 1, "V =    -3.00 m/s   tip θ =     1.0000°"},
                    StepLine{"WiderThanTheField", 123456789, 1, "V = 123456789.00 m/s   tip θ =     1.0000°"},
                    StepLine{"HugeSpeed", 1e20, 1, "V = 100000000000000000000.00 m/s   tip θ =     1.0000°"},
                    StepLine{"NaNSpeed", kNaN, 1, "V =      nan m/s   tip θ =     1.0000°"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Grouping {
    long n;
    const char* text;
};
class GroupedDigits : public testing::TestWithParam<Grouping> {};

// Blanks between groups of three, counted from the right; none before a short first group.
TEST_P(GroupedDigits, ByThreesFromTheRight) { EXPECT_EQ(wing::grouped_digits(GetParam().n), GetParam().text); }

// The most negative long is included because its magnitude does not fit in a long; its digits must
// still come out whole and grouped.
INSTANTIATE_TEST_SUITE_P(Numbers, GroupedDigits,
                         testing::Values(Grouping{0, "0"}, Grouping{999, "999"}, Grouping{1000, "1 000"},
                                         Grouping{12345, "12 345"}, Grouping{999999, "999 999"},
                                         Grouping{1'000'000, "1 000 000"}, Grouping{-1234567, "-1 234 567"},
                                         Grouping{std::numeric_limits<long>::min(), "-9 223 372 036 854 775 808"}));

// The line that ends a sweep without a sign change names the sweep's own last speed, in plain blanks.
TEST(Sweep, StoppedLineNamesTheLastSpeed) {
    EXPECT_EQ(wing::kSweepStopped, "Stopped – no sign change up to 1 000 000 m/s");
    EXPECT_EQ(wing::sweep_last_speed_text(), "1 000 000");
}

// Steps 1 to 4 are stored and told; the throw at V = 5 leaves the series at four entries and
// reaches the caller unchanged.
TEST(Sweep, SolverFailureEndsTheSweepAtThatStep) {
    auto tip_at = [](double V) {
        if (V == 5.0) throw wing::SolverError("singular");
        return 1.0;
    };
    RecordingSink sink;
    wing::SweepSeries series;
    EXPECT_THROW(wing::run_sweep(tip_at, sink, series), wing::SolverError);
    EXPECT_EQ(series.V_list.size(), 4u);
    EXPECT_EQ(sink.steps.size(), 4u);
    EXPECT_EQ(sink.milestones(), Events{"started"}) << "no event for the failed step, nothing after it";
}

TEST(Sweep, ClosedWindowEndsTheSweepAtTheNextHandOver) {
    // Refused at: the start, a step, the sign change, the box, the curve window.
    for (std::size_t close_after : {0u, 3u, 325u, 326u, 327u}) {
        RecordingSink sink;
        sink.close_after = close_after;
        wing::SweepSeries series;
        EXPECT_EQ(wing::run_sweep(wing::solver_tip(defaults()), sink, series), wing::SweepEnd::abandoned);
        EXPECT_EQ(sink.handovers, close_after + 1) << "no hand-over after the first refused one";
        // No curve is recorded in any of these runs: the refused hand-over is never stored, and
        // none follows it.
        EXPECT_TRUE(sink.curves.empty());
    }
}

TEST(Sweep, SecondSweepStartsAfresh) {
    RecordingSink sink;
    wing::SweepSeries series;
    // Leftover entries must be discarded: after the run the series begins at 1 m/s and holds
    // exactly the 324 new steps.
    series.V_list = {7, 8, 9};
    series.theta_list = {1, 2, 3};
    wing::run_sweep(wing::solver_tip(defaults()), sink, series);
    EXPECT_EQ(series.V_list.front(), 1.0);
    EXPECT_EQ(series.V_list.size(), 324u);
}

} // namespace
