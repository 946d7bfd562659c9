#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/sweep.hpp"
#include "core/wing_cautions.hpp"
#include "solver/divergence.hpp"

namespace {

using namespace wing;

WingParams wing_with(std::vector<std::pair<Param, std::string>> changes) {
    FormTexts texts = initial_texts();
    for (auto& [p, text] : changes) texts[std::size_t(p)] = text;
    return std::get<WingParams>(read_params(texts));
}

// The sweep's caution, against what the sweep itself does with the same wing.
struct CautionCase {
    const char* name;
    std::vector<std::pair<Param, std::string>> changes;
    const char* says; // nullptr: no caution
    const char* analysis; // what the closing "divergence analysis: …" must hold
};

class SweepCaution : public testing::TestWithParam<CautionCase> {};

TEST_P(SweepCaution, SaysWhyTheReportIsNoDivergenceSpeed) {
    const CautionCase& c = GetParam();
    const auto caution = sweep_caution(wing_with(c.changes));
    if (!c.says) {
        EXPECT_FALSE(caution) << *caution;
        return;
    }
    ASSERT_TRUE(caution);
    EXPECT_EQ(caution->rfind(c.says, 0), 0u) << *caution;
    EXPECT_NE(caution->find(std::string("; divergence analysis: ") + c.analysis), std::string::npos) << *caution;
    EXPECT_EQ(caution->find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Wings, SweepCaution,
    testing::ValuesIn(std::vector<CautionCase>{
        {"defaults", {}, nullptr, ""},
        // α·ag·e + Cmac > 0 just above 1.92°: the load twists the wing nose-up and the report is V_D's.
        {"just_nose_up", {{Param::alpha_deg, "1.93"}}, nullptr, ""},
        {"nose_down", {{Param::alpha_deg, "1.92"}}, "the tip twist is negative from the first step: the load twists "
                                                     "the wing nose-down; this is not divergence",
         "V_D = 322.94 m/s converged (6 terms), 323.19 m/s in the two-term model"},
        {"negative_angle", {{Param::alpha_deg, "-4"}}, "the tip twist is negative from the first step", "V_D = 322.94"},
        // Nose-down and unable to diverge: the first reason is the one the report comes from.
        {"stable_nose_down", {{Param::e, "-0.1"}}, "the tip twist is negative from the first step",
         "no divergence (ag·e < 0"},
        {"stable_nose_up", {{Param::e, "-0.1"}, {Param::Cmac, "0.1"}}, "the wing cannot diverge",
         "no divergence (ag·e < 0"},
        {"no_aerodynamic_stiffness", {{Param::e, "0"}, {Param::Cmac, "0.1"}}, "the wing cannot diverge",
         "no divergence (ag·e = 0"},
        {"no_load", {{Param::Cmac, "0"}, {Param::alpha_deg, "0"}}, "no load twists the wing",
         "V_D = 322.94 m/s converged"},
        {"no_air", {{Param::rho, "0"}}, "no load twists the wing", "no divergence (rho = 0"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The caution's first reason is exactly what makes the sweep report at 1 m/s or find nothing.
TEST(SweepCaution, NoseDownReportIsTheFirstStep) {
    const WingParams p = wing_with({{Param::alpha_deg, "0"}});
    EXPECT_LT(solver_tip(p)(kSweepStart), 0.0);
    ASSERT_TRUE(sweep_caution(p));
}

TEST(SweepCaution, RefusedWingThrows) {
    EXPECT_THROW(sweep_caution(wing_with({{Param::G, "0"}})), SolverError);
}

struct RangeCase {
    const char* name;
    std::vector<std::pair<Param, std::string>> changes;
    std::vector<std::string> lines;
};

class OutOfRange : public testing::TestWithParam<RangeCase> {};

TEST_P(OutOfRange, OneLinePerValueFarOutsideRealWings) {
    EXPECT_EQ(out_of_range_warnings(wing_with(GetParam().changes)), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Values, OutOfRange,
    testing::ValuesIn(std::vector<RangeCase>{
        {"defaults", {}, {}},
        {"bounds_included", {{Param::G, "1000"}, {Param::e, "-1"}, {Param::V, "0"}, {Param::rho, "2"}}, {}},
        {"G_in_pascals",
         {{Param::G, "30e9"}},
         {"warning: G = 30000000000 GPa is far outside real wings (0.01 … 1000 GPa); G is entered in GPa: 30 GPa "
          "is written 30"}},
        {"G_just_above", {{Param::G, "1000.5"}}, {"warning: G = 1000.5 GPa is far outside real wings (0.01 … 1000 GPa); "
                                                  "G is entered in GPa: 30 GPa is written 30"}},
        {"e_and_thickness_in_table_order",
         {{Param::t, "1"}, {Param::e, "1.5"}},
         {"warning: e = 1.5 - is far outside real wings (-1 … 1 -)",
          "warning: t = 1 m is far outside real wings (1e-05 … 0.1 m)"}},
        {"negative_density", {{Param::rho, "-1.225"}}, {"warning: rho = -1.225 kg/m³ is far outside real wings (0 … 2 kg/m³)"}},
        // The solver refuses what is not finite; a warning would only repeat it.
        {"not_finite", {{Param::G, "inf"}, {Param::e, "nan"}}, {}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The limit that speeds are held against: the converged V_D, below the two-term root.
TEST(DivergenceLimit, TheConvergedSeriesBelowTheTwoTermRoot) {
    const SolverInputs in = wing_with({}).solver_inputs(0.0);
    const auto limit = divergence_limit(in);
    ASSERT_TRUE(limit);
    const auto analysis = analyse_divergence(in);
    EXPECT_EQ(limit->V_D, analysis.converged->V_D);
    EXPECT_EQ(limit->terms, 6);
    EXPECT_TRUE(limit->settled);
    EXPECT_EQ(limit->two_term_V_D, std::get<TwoTermDivergence>(analysis.two_term).V_D);
    EXPECT_LT(limit->V_D, limit->two_term_V_D);
    EXPECT_EQ(divergence_limit_text(*limit), "V_D = 322.94 m/s (converged, 6 terms; 323.19 m/s in the two-term model)");
    // Two decimals would round up to a speed named beside it: more are written.
    EXPECT_EQ(divergence_limit_text(*limit, 322.94).rfind("V_D = 322.937 m/s", 0), 0u);
    EXPECT_EQ(divergence_limit_text(*limit, 322.937).rfind("V_D = 322.93699 m/s", 0), 0u);
}

// A series that has not settled is held at its last value, the lowest it reached, and says so.
TEST(DivergenceLimit, UnsettledSeriesTakesItsLastValue) {
    const SolverInputs in = wing_with({{Param::l1, "0.156"}}).solver_inputs(0.0);
    const auto limit = divergence_limit(in);
    ASSERT_TRUE(limit);
    EXPECT_FALSE(limit->settled);
    EXPECT_EQ(limit->terms, kMaxRitzTerms);
    EXPECT_EQ(limit->V_D, std::get<RitzDivergence>(ritz_divergence(in, kMaxRitzTerms)).V_D);
    EXPECT_NE(divergence_limit_text(*limit).find("(16 terms, not settled; "), std::string::npos);
}

TEST(DivergenceLimit, NoneWithoutDivergenceAndRefusedWingThrows) {
    EXPECT_FALSE(divergence_limit(wing_with({{Param::e, "-0.1"}}).solver_inputs(0.0)));
    EXPECT_FALSE(divergence_limit(wing_with({{Param::rho, "0"}}).solver_inputs(0.0)));
    EXPECT_THROW((void)divergence_limit(wing_with({{Param::G, "0"}}).solver_inputs(0.0)), SolverError);
}

struct PastCase {
    const char* name;
    std::vector<std::pair<Param, std::string>> changes;
    std::vector<double> speeds, past;
};

class PastDivergence : public testing::TestWithParam<PastCase> {};

TEST_P(PastDivergence, NamesTheSpeedsAtOrAboveTheConvergedDivergenceSpeed) {
    const PastCase& c = GetParam();
    const SolverInputs in = wing_with(c.changes).solver_inputs(0.0);
    EXPECT_EQ(speeds_at_or_above_divergence(in, c.speeds), c.past);
    EXPECT_EQ(past_divergence_warning(in, c.speeds).has_value(), !c.past.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Series, PastDivergence,
    testing::ValuesIn(std::vector<PastCase>{
        // The converged V_D is 322.936988… m/s, the two-term root 323.191274… m/s.
        {"below", {}, {50, 100, 300, 322.93}, {}},
        // Between the two models the wing has already diverged.
        {"between_the_models", {}, {322.93, 322.94, 323.19}, {322.94, 323.19}},
        {"across", {}, {100, 323.2, 400}, {323.2, 400}},
        {"backwards_counts_too", {}, {-400, -323}, {-400, -323}},
        {"cannot_diverge", {{Param::e, "-0.1"}}, {1e6}, {}},
        {"refused_wing", {{Param::G, "0"}}, {1e6}, {}},
        // Not settled by 16 terms: held at the lowest value the series reached.
        {"unsettled", {{Param::l1, "0.156"}}, {460.04, 460.0445, 460.1}, {460.0445, 460.1}}, // 15 terms: 460.044585
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PastDivergence, LineNamesTheSpeedsAndTheLimit) {
    const std::vector<double> speeds{250, 350, 400};
    EXPECT_EQ(past_divergence_warning(WingParams(wing_with({})).solver_inputs(0.0), speeds),
              "warning: V = 350.0, 400.0 m/s are at or above the divergence speed V_D = 322.94 m/s (converged, 6 "
              "terms; 323.19 m/s in the two-term model), where the wing has no stable equilibrium");
    const std::vector<double> one{400};
    EXPECT_NE(past_divergence_warning(wing_with({}).solver_inputs(0.0), one)->find("V = 400.0 m/s is at or above"),
              std::string::npos);
    // A speed that one decimal would misstate is written in its own digits, and V_D with enough
    // digits to lie visibly below it.
    const std::vector<double> close{322.94};
    EXPECT_EQ(past_divergence_warning(wing_with({}).solver_inputs(0.0), close)->rfind(
                  "warning: V = 322.94 m/s is at or above the divergence speed V_D = 322.937 m/s", 0),
              0u);
}

struct NameCase {
    const char* name;
    const char* given;
    const char* meant; // nullptr: no guess
};

class ClosestName : public testing::TestWithParam<NameCase> {};

TEST_P(ClosestName, GuessesOnlyWhatIsClear) {
    const std::vector<std::string_view> names{"ag", "Cmac", "b2", "e", "V", "rho", "G", "t", "alpha_deg",
                                              "l0", "l1", "k", "graphs", "terms", "json"};
    const auto meant = closest_name(GetParam().given, names);
    if (!GetParam().meant) {
        EXPECT_FALSE(meant) << *meant;
        return;
    }
    ASSERT_TRUE(meant);
    EXPECT_EQ(*meant, GetParam().meant);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ClosestName,
    testing::ValuesIn(std::vector<NameCase>{
        {"letter_case", "g", "G"},
        {"letter_case_long", "CMAC", "Cmac"},
        {"case_before_edit", "v", "V"}, // not "e", one edit away too
        {"letter_dropped", "term", "terms"},
        {"letter_added", "jsoon", "json"},
        {"letter_changed", "rha", "rho"},
        {"letters_swapped", "garphs", "graphs"},
        {"prefix", "alpha", "alpha_deg"},
        {"two_within_one_edit", "l2", nullptr}, // l0 and l1
        {"short_prefix", "js", nullptr}, // json, but two letters are no word yet
        {"nothing_near", "span", nullptr},
        {"empty", "", nullptr},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The value of an array a caution names: the first outside the band, else the first of all.
struct CautionValueCase {
    const char* name;
    Param param;
    std::vector<double> values;
    std::optional<double> named;
};

class ValueToCaution : public testing::TestWithParam<CautionValueCase> {};

TEST_P(ValueToCaution, NamesTheFirstValueOutsideTheBand) {
    EXPECT_EQ(value_to_caution(GetParam().param, GetParam().values), GetParam().named);
}

INSTANTIATE_TEST_SUITE_P(
    Arrays, ValueToCaution,
    testing::ValuesIn(std::vector<CautionValueCase>{
        {"none", Param::G, {}, std::nullopt},
        {"all_inside", Param::G, {25.0, 30.0}, 25.0},
        {"bounds_are_inside", Param::G, {0.01, 1000.0}, 0.01},
        {"first_outside", Param::G, {30.0, 30e9, 0.001}, 30e9},
        {"not_finite_is_for_the_solver", Param::G, {30.0, INFINITY, NAN, -5.0}, -5.0},
        {"no_band", Param::graphs, {3.0, 400.0}, 3.0},
    }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
