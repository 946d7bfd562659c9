#include "core/divergence_report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <span>
#include <fmt/format.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/plot_series.hpp"
#include "core/report_json.hpp"
#include "core/report_text.hpp"
#include "solver/loads.hpp"
#include "solver/sensitivity.hpp"
#include "tests/solver/default_wing.h"

namespace {

using wing_test::defaults;
using wing_test::with;

using Json = nlohmann::ordered_json;
using wing::SolverInputs;

std::vector<std::string> keys_of(const Json& j) {
    std::vector<std::string> keys;
    for (const auto& item : j.items()) keys.push_back(item.key());
    return keys;
}

// The members that follow the analysis in the report's JSON.
Json extras_json(const SolverInputs& in, double V_max, std::span<const double> speeds, int max_terms = 16) {
    return wing::report_extras_json(wing::divergence_report(in, V_max, speeds, max_terms));
}
Json extras_json(const wing::WingParams& params, int max_terms) {
    return wing::report_extras_json(wing::divergence_report(params, max_terms));
}

double two_term_VD(const SolverInputs& in) { return std::get<wing::TwoTermDivergence>(wing::two_term_divergence(in)).V_D; }
double series_VD(const SolverInputs& in) { return std::get<wing::RitzDivergence>(wing::ritz_divergence(in, 16)).V_D; }

// The members in their order, each number the solver's own.
TEST(DivergenceExtras, MembersCarryTheSolversNumbers) {
    const SolverInputs in = defaults();
    const std::vector<double> speeds = wing::speed_series(300, 6);
    const Json j = extras_json(in, 300, speeds);
    EXPECT_EQ(keys_of(j), (std::vector<std::string>{"sensitivities", "margin", "sweep", "lift_effectiveness", "reversal",
                                                    "reversal_sensitivities"}));

    const std::vector<std::string> keys{"ag", "b2", "e", "rho", "G", "t", "l0", "l1", "k", "sweep_deg", "EI_GJ"};
    EXPECT_EQ(keys_of(j["sensitivities"]), (std::vector<std::string>{"two_term", "converged"}));
    const int terms[2] = {2, 16};
    const char* model[2] = {"two_term", "converged"};
    for (int m = 0; m < 2; ++m) {
        const Json& s = j["sensitivities"][model[m]];
        EXPECT_EQ(keys_of(s), keys);
        const auto expected = std::get<wing::DivergenceSensitivities>(wing::divergence_sensitivities(in, terms[m]));
        for (const auto& entry : expected.of) {
            EXPECT_EQ(keys_of(s[std::string(entry.key)]), (std::vector<std::string>{"dVD_dp", "elasticity"}));
            EXPECT_EQ(s[std::string(entry.key)]["dVD_dp"].get<double>(), entry.dVD_dp) << entry.key;
            EXPECT_EQ(s[std::string(entry.key)]["elasticity"].get<double>(), entry.elasticity) << entry.key;
        }
    }

    // The defaults miss the 15 % margin at 300 m/s: V_D ≈ 323 m/s < 345 m/s.
    const Json& margin = j["margin"];
    EXPECT_EQ(keys_of(margin), (std::vector<std::string>{"factor", "percent", "required", "reversal"}));
    EXPECT_TRUE(margin["reversal"].is_null()); // the form's wing does not reverse
    EXPECT_EQ(margin["factor"].get<double>(), 1.15);
    const auto analysis = wing::analyse_divergence(in);
    const double V_D = analysis.converged->V_D;
    EXPECT_NEAR(margin["percent"].get<double>(), (V_D / 345 - 1) * 100, 1e-12);
    EXPECT_LT(margin["percent"].get<double>(), 0.0);
    EXPECT_EQ(keys_of(margin["required"]), (std::vector<std::string>{"t", "k", "G"}));
    const double stiffening = (345 / V_D) * (345 / V_D);
    EXPECT_NEAR(margin["required"]["t"].get<double>(), 0.001 * stiffening, 1e-15);
    EXPECT_NEAR(margin["required"]["k"].get<double>(), 0.0257 * stiffening, 1e-15);
    EXPECT_NEAR(margin["required"]["G"].get<double>(), 30.0 * stiffening, 1e-12); // GPa, as the form

    const Json& etas = j["lift_effectiveness"];
    ASSERT_EQ(etas.size(), speeds.size());
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        EXPECT_EQ(keys_of(etas[i]), (std::vector<std::string>{"V", "two_term", "converged"}));
        SolverInputs at = in;
        at.V = speeds[i];
        EXPECT_EQ(etas[i]["V"].get<double>(), speeds[i]);
        EXPECT_EQ(etas[i]["two_term"].get<double>(), wing::lift_effectiveness(at, 2));
        EXPECT_EQ(etas[i]["converged"].get<double>(), wing::converged_lift_effectiveness(at).eta);
    }
}

// At and above a model's own V_D its η is null: no steady lift exists there. The series' V_D lies
// below the two-term one, so between them only the two-term value remains.
TEST(DivergenceExtras, EffectivenessNullFromEachModelsDivergence) {
    const SolverInputs in = defaults();
    const double two = two_term_VD(in), series = series_VD(in);
    ASSERT_LT(series, two);
    const std::vector<double> speeds{0.5 * series, series, 0.5 * (series + two), two, two + 1};
    const Json etas = extras_json(in, 300, speeds)["lift_effectiveness"];
    const bool has_two[] = {true, true, true, false, false};
    const bool has_series[] = {true, false, false, false, false};
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        EXPECT_EQ(etas[i]["two_term"].is_number(), has_two[i]) << i;
        EXPECT_EQ(etas[i]["converged"].is_number(), has_series[i]) << i;
    }
    EXPECT_GT(etas[2]["two_term"].get<double>(), 10.0); // near its divergence: large
}

struct StableCase {
    const char* name;
    double ag, e, rho;
};
void PrintTo(const StableCase& c, std::ostream* os) { *os << c.name; }

class ExtrasWithoutDivergence : public testing::TestWithParam<StableCase> {};

TEST_P(ExtrasWithoutDivergence, NullSensitivitiesAndMargin) {
    SolverInputs in = defaults();
    in.ag = GetParam().ag;
    in.e = GetParam().e;
    in.rho = GetParam().rho;
    const Json j = extras_json(in, 300, wing::speed_series(300, 3));
    EXPECT_TRUE(j["sensitivities"].is_null());
    EXPECT_TRUE(j["margin"].is_null());
    ASSERT_EQ(j["lift_effectiveness"].size(), 3u);
    for (const Json& eta : j["lift_effectiveness"]) {
        EXPECT_LE(eta["two_term"].get<double>(), 1.0);
        EXPECT_LE(eta["converged"].get<double>(), 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Wings, ExtrasWithoutDivergence,
                         testing::Values(StableCase{"aft_eccentricity", 4.774, -0.1, 1.225},
                                         StableCase{"no_eccentricity", 4.774, 0.0, 1.225},
                                         StableCase{"negative_slope", -3.0, 0.25, 1.225},
                                         StableCase{"no_air", 4.774, 0.25, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A design speed that is not positive leaves nothing to hold V_D against.
TEST(DivergenceExtras, NoMarginWithoutDesignSpeed) {
    for (const double V_max : {0.0, -100.0, double(NAN)})
        EXPECT_TRUE(extras_json(defaults(), V_max, {})["margin"].is_null()) << V_max;
}

// The form's numbers: V_max is V, the speeds those of the grid, G in GPa.
TEST(DivergenceExtras, FromTheForm) {
    auto params = std::get<wing::WingParams>(wing::read_params(wing::initial_texts()));
    params[wing::Param::graphs] = 4;
    params[wing::Param::V] = 280;
    const Json j = extras_json(params, 12);
    EXPECT_EQ(j, extras_json(params.solver_inputs(280), 280, wing::speed_series(280, 4), 12));
    ASSERT_EQ(j["lift_effectiveness"].size(), 4u);
    EXPECT_EQ(j["lift_effectiveness"][0]["V"].get<double>(), 70.0);

    // A refused graph count leaves the divergence numbers as they are, without the series' speeds.
    params[wing::Param::graphs] = 0;
    const Json refused = extras_json(params, 12);
    EXPECT_TRUE(refused["lift_effectiveness"].is_null());
    EXPECT_EQ(refused["sensitivities"], j["sensitivities"]);
    EXPECT_EQ(refused["margin"], j["margin"]);
    params[wing::Param::graphs] = 4;
    EXPECT_THROW((void)extras_json(params, 17), std::invalid_argument);
}

// The text sections hold the very numbers of the JSON members, to the digits they are written with.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The lines of `text` after the line that starts with `title`, up to the next empty line.
std::vector<std::string> section(const std::string& text, const std::string& title) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (inside && line.empty()) break;
        if (inside) lines.push_back(line);
        inside = inside || line.rfind(title, 0) == 0;
    }
    return lines;
}

double number(const std::string& word) { return std::stod(word); }

TEST(DivergenceExtrasText, SameNumbersAsTheJson) {
    const SolverInputs in = defaults();
    const std::vector<double> speeds{100, 250, 322.95, 323.5};
    const wing::DivergenceReport x = wing::divergence_report(in, 300, speeds);
    const Json j = wing::report_extras_json(x);
    EXPECT_EQ(j, extras_json(in, 300, speeds));
    const std::string text = wing::report_extras_text(x);
    ASSERT_EQ(text.rfind("\nMargin against 1.15 × V_max (V_max = 300.000000 m/s)\n", 0), 0u) << text;

    const auto margin = section(text, "Margin against");
    ASSERT_EQ(margin.size(), 7u) << text; // the divergence's six lines, then the reversal's
    EXPECT_EQ(margin[6], "  reversal: none to compare (no converged reversal speed)");
    EXPECT_EQ(words_of(margin[0]), (std::vector<std::string>{"required", "V_D", "345.000000", "m/s"}));
    EXPECT_EQ(margin[1], fmt::format("  converged V_D   {:>16.6f} m/s (6 terms)", wing::analyse_divergence(in).converged->V_D));
    EXPECT_NEAR(number(words_of(margin[2])[1]), j["margin"]["percent"].get<double>(), 5e-7);
    // Seven significant digits.
    EXPECT_NEAR(number(words_of(margin[3])[4]), j["margin"]["required"]["t"].get<double>(), 1e-6 * 0.00115);
    EXPECT_NEAR(number(words_of(margin[4])[4]), j["margin"]["required"]["k"].get<double>(), 1e-6 * 0.0294);
    EXPECT_NEAR(number(words_of(margin[5])[4]), j["margin"]["required"]["G"].get<double>(), 1e-6 * 34.3);
    EXPECT_EQ(words_of(margin[5]).back(), "GPa");

    const auto sensitivities = section(text, "Sensitivities of V_D");
    ASSERT_EQ(sensitivities.size(), 1u + wing::kSensitivityCount) << text;
    EXPECT_EQ(words_of(sensitivities[0]),
              (std::vector<std::string>{"key", "two-term", "dV_D/dp", "elasticity", "16", "terms", "dV_D/dp", "elasticity"}));
    for (std::size_t i = 0; i < wing::kSensitivityCount; ++i) {
        const auto w = words_of(sensitivities[1 + i]);
        ASSERT_EQ(w.size(), 5u) << sensitivities[1 + i];
        const Json& two = j["sensitivities"]["two_term"][w[0]];
        const Json& ritz = j["sensitivities"]["converged"][w[0]];
        ASSERT_TRUE(two.is_object()) << w[0];
        // dV_D/dp with seven significant digits, the elasticity with six decimals.
        EXPECT_NEAR(number(w[1]), two["dVD_dp"].get<double>(), 1e-6 * std::abs(two["dVD_dp"].get<double>())) << w[0];
        EXPECT_NEAR(number(w[2]), two["elasticity"].get<double>(), 5e-7) << w[0];
        EXPECT_NEAR(number(w[3]), ritz["dVD_dp"].get<double>(), 1e-6 * std::abs(ritz["dVD_dp"].get<double>())) << w[0];
        EXPECT_NEAR(number(w[4]), ritz["elasticity"].get<double>(), 5e-7) << w[0];
    }

    const auto etas = section(text, "Lift effectiveness");
    ASSERT_EQ(etas.size(), 1u + speeds.size() + 1u) << text;
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        const auto w = words_of(etas[1 + i]);
        ASSERT_EQ(w.size(), 3u);
        EXPECT_EQ(number(w[0]), speeds[i]);
        const Json& eta = j["lift_effectiveness"][i];
        for (const auto& [word, model] : {std::pair{w[1], "two_term"}, std::pair{w[2], "converged"}}) {
            if (eta[model].is_null()) EXPECT_EQ(word, "none") << i << model;
            else EXPECT_NEAR(number(word), eta[model].get<double>(), 5e-7) << i << model;
        }
    }
    // 322.95 m/s lies between the two models' V_D: the series has no η there, the two-term model has.
    EXPECT_EQ(words_of(etas[3])[2], "none");
    EXPECT_NE(words_of(etas[3])[1], "none");
    EXPECT_EQ(etas.back(), "  none: at or above that model's divergence speed, where the wing holds no steady lift");
}

// An empty member is an empty section that says why.
// The text of a wing on an elastic root counts its series by the degree on each panel and does not
// call its two-term value the model of the plots and the sweep; the clamped wing's text keeps its
// words (its whole text is held against a golden copy by the command line's tests).
TEST(DivergenceExtrasText, AWingByPanelsCountsDegrees) {
    wing::WingParams params = wing::initial_params();
    params[wing::Param::root_spring] = 1e6;
    const wing::DivergenceReport r = wing::divergence_report(params);
    ASSERT_TRUE(r.sections && r.analysis.converged);
    const int degree = r.analysis.converged->terms;
    const std::string text = wing::divergence_report_text(r);
    EXPECT_EQ(text.rfind("Two functions over the span\n", 0), 0u) << text;
    EXPECT_EQ(text.find("Two-term model"), std::string::npos) << text;
    EXPECT_NE(text.find("\nRitz series on the panels\n degree        V_D [m/s]"), std::string::npos) << text;
    EXPECT_EQ(wing::analysis_text(r.analysis, true).find(" terms"), std::string::npos) << text;
    EXPECT_NE(text.find(fmt::format("m/s (degree {} on each panel)\n", degree)), std::string::npos) << text;
    EXPECT_NE(text.find(fmt::format("  converged V_D   {:>16.6f} m/s (degree {} on each panel)\n", r.margin_V_D, degree)),
              std::string::npos)
        << text;

    const wing::DivergenceReport form = wing::divergence_report(wing::initial_params());
    const std::string clamped = wing::divergence_report_text(form);
    EXPECT_EQ(clamped.rfind("Two-term model (the plots and the sweep)\n", 0), 0u);
    EXPECT_NE(clamped.find("\nRitz series\n  terms"), std::string::npos);
    EXPECT_EQ(wing::analysis_text(form.analysis).find("degree"), std::string::npos);
}

TEST(DivergenceExtrasText, EmptySectionsSayWhy) {
    const std::string stable = wing::report_extras_text(wing::divergence_report(with([](auto& in) { in.e = -0.1; }), 300, {}));
    // The wing without divergence still reverses (e·cl_beta + cm_beta < 0): the reversal's margin follows.
    const auto stable_margin = section(stable, "Margin against");
    ASSERT_EQ(stable_margin.size(), 6u) << stable;
    EXPECT_EQ(stable_margin[0], "  none: the wing does not diverge");
    EXPECT_EQ(stable_margin[1].rfind("  required V_R ", 0), 0u);
    EXPECT_EQ(section(stable, "Sensitivities of V_D"), (std::vector<std::string>{"  none: the wing does not diverge"}));

    const std::string resting = wing::report_extras_text(wing::divergence_report(defaults(), 0.0, {}));
    EXPECT_EQ(section(resting, "Margin against"), (std::vector<std::string>{"  none: V_max is not a positive speed",
                                                                           "  reversal: none to compare (no converged reversal speed)"}));
    EXPECT_EQ(section(resting, "Sensitivities of V_D").size(), 1u + wing::kSensitivityCount);

    auto params = std::get<wing::WingParams>(wing::read_params(wing::initial_texts()));
    params[wing::Param::graphs] = 17;
    const std::string refused = wing::report_extras_text(wing::divergence_report(params));
    const auto etas = section(refused, "Lift effectiveness");
    ASSERT_EQ(etas.size(), 1u);
    EXPECT_EQ(etas[0].rfind("  none: graphs: ", 0), 0u) << etas[0];
}

// ---- The report itself: computed once, and what every presenter writes.

wing::FormTexts form(const std::vector<std::pair<wing::Param, const char*>>& changes) {
    wing::FormTexts texts = wing::initial_texts();
    for (const auto& [param, text] : changes) texts[static_cast<std::size_t>(param)] = text;
    return texts;
}

// An analysis by hand: the two-term root (or none), then the series' values (0 for a term without
// divergence) and the converged value where there is one.
wing::DivergenceAnalysis analysis(std::optional<double> two, std::vector<double> series, std::optional<double> converged) {
    wing::DivergenceAnalysis a{};
    const wing::NoDivergence none{wing::NoDivergenceCause::no_air, "rho = 0: no air"};
    a.two_term = two ? wing::DivergenceResult(wing::TwoTermDivergence{1.0, *two}) : wing::DivergenceResult(none);
    for (std::size_t i = 0; i < series.size(); ++i)
        a.series.push_back(series[i] > 0 ? wing::RitzResult(wing::RitzDivergence{int(i + 1), 1.0, series[i]})
                                         : wing::RitzResult(none));
    if (converged) a.converged = wing::RitzDivergence{3, 1.0, *converged};
    return a;
}

struct SpeedCase {
    const char* name;
    wing::DivergenceAnalysis analysis;
    std::optional<double> reference, lowest;
};
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class ComparedSpeeds : public testing::TestWithParam<SpeedCase> {};

// The margin and the asymptote compare with the converged V_D (the last one when the series has not
// settled); the grid of η and the loads stop below the lowest of all the models drawn.
TEST_P(ComparedSpeeds, ReferenceAndLowest) {
    EXPECT_EQ(wing::reference_V_D(GetParam().analysis), GetParam().reference);
    EXPECT_EQ(wing::lowest_V_D(GetParam().analysis), GetParam().lowest);
}

INSTANTIATE_TEST_SUITE_P(
    DivergenceReport, ComparedSpeeds,
    testing::ValuesIn(std::vector<SpeedCase>{
        {"converged", analysis(323.0, {338.0, 323.0, 322.9, 322.9}, 322.9), 322.9, 322.9},
        {"not_settled_takes_the_last", analysis(323.0, {338.0, 323.0, 322.5}, std::nullopt), 322.5, 322.5},
        {"two_term_lowest", analysis(320.0, {338.0, 325.0}, 325.0), 325.0, 320.0},
        {"no_divergence", analysis(std::nullopt, {0.0, 0.0}, std::nullopt), std::nullopt, std::nullopt},
        {"no_series", analysis(std::nullopt, {}, std::nullopt), std::nullopt, std::nullopt},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DivergenceReport, CurveSpeedsOfADivergingWingCrowdBelowItsSpeed) {
    const double V_max = 250.0;
    const std::vector<double> speeds = wing::effectiveness_curve_speeds(300.0, &V_max);
    ASSERT_EQ(int(speeds.size()), wing::kEffectivenessSpeedCount);
    EXPECT_EQ(speeds.front(), 0.0);
    EXPECT_EQ(speeds.back(), 0.995 * 300.0); // exactly: the last point is where the curve ends
    // Sine spacing: the middle speed at sin(45°) of the last, the steps shrinking towards V_D.
    EXPECT_NEAR(speeds[25], 0.995 * 300.0 * std::sqrt(0.5), 1e-12);
    for (std::size_t i = 2; i < speeds.size(); ++i) EXPECT_LT(speeds[i] - speeds[i - 1], speeds[i - 1] - speeds[i - 2]) << i;
    // Without a readable V_max the curve is the same: it needs none.
    EXPECT_EQ(wing::effectiveness_curve_speeds(300.0, nullptr), speeds);
}

struct StableSpeedsCase {
    const char* name;
    double V_max;
    std::size_t count;
};
void PrintTo(const StableSpeedsCase& c, std::ostream* os) { *os << c.name; }

class StableCurveSpeeds : public testing::TestWithParam<StableSpeedsCase> {};

// A wing that does not diverge is drawn evenly up to V_max, when V_max is a speed to draw up to.
TEST_P(StableCurveSpeeds, EvenlyUpToVmax) {
    const double V_max = GetParam().V_max;
    const std::vector<double> speeds = wing::effectiveness_curve_speeds(std::nullopt, &V_max);
    ASSERT_EQ(speeds.size(), GetParam().count);
    for (std::size_t i = 0; i < speeds.size(); ++i) EXPECT_DOUBLE_EQ(speeds[i], V_max * double(i) / 50) << i;
    if (!speeds.empty()) {
        EXPECT_EQ(speeds.back(), V_max);
    }
}

INSTANTIATE_TEST_SUITE_P(DivergenceReport, StableCurveSpeeds,
                         testing::Values(StableSpeedsCase{"positive", 300.0, 51}, StableSpeedsCase{"zero", 0.0, 0},
                                         StableSpeedsCase{"negative", -10.0, 0}, StableSpeedsCase{"nan", double(NAN), 0},
                                         StableSpeedsCase{"infinite", double(INFINITY), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DivergenceReport, NoCurveSpeedsWithoutDivergenceOrVmax) {
    EXPECT_TRUE(wing::effectiveness_curve_speeds(std::nullopt, nullptr).empty());
}

// The window's report: the analysis of the form's wing, η at every speed of its curve and at V_max,
// each the solver's own number.
TEST(AnalysisWindowReport, HoldsTheSolversNumbers) {
    const auto made = wing::analysis_window_report(wing::initial_texts());
    ASSERT_TRUE(std::holds_alternative<wing::DivergenceReport>(made));
    const wing::DivergenceReport& r = std::get<wing::DivergenceReport>(made);
    const SolverInputs in = with([](auto& in) { in.V = 0; });
    EXPECT_EQ(wing::analysis_json(r.analysis), wing::analysis_json(wing::analyse_divergence(in)));
    EXPECT_FALSE(r.sweep_caution);
    ASSERT_TRUE(r.V_max_value());
    EXPECT_EQ(*r.V_max_value(), 300.0);

    const double lowest = *wing::lowest_V_D(r.analysis);
    ASSERT_TRUE(r.lift_effectiveness);
    ASSERT_EQ(r.lift_effectiveness->size(), std::size_t(wing::kEffectivenessSpeedCount));
    EXPECT_EQ(r.lift_effectiveness->back().V, 0.995 * lowest);
    for (const wing::EffectivenessAt& e : *r.lift_effectiveness) {
        SolverInputs at = in;
        at.V = e.V;
        EXPECT_EQ(e.two_term, wing::lift_effectiveness(at, 2)) << e.V;
        EXPECT_EQ(e.converged, wing::converged_lift_effectiveness(at).eta) << e.V;
    }
    ASSERT_TRUE(r.at_V_max);
    SolverInputs at_v_max = in;
    at_v_max.V = 300;
    EXPECT_EQ(r.at_V_max->two_term, wing::lift_effectiveness(at_v_max, 2));
    EXPECT_EQ(r.at_V_max->converged, wing::converged_lift_effectiveness(at_v_max).eta);
    SolverInputs near = in;
    near.V = 0.9 * lowest;
    EXPECT_EQ(r.eta_axis_top, 1.25 * wing::lift_effectiveness(near, 2));
    ASSERT_TRUE(r.margin);
    EXPECT_EQ(r.margin->percent, wing::divergence_margin(in, r.analysis.converged->V_D, 300).percent);
}

struct WindowCase {
    const char* name;
    wing::FormTexts texts;
    const char* refusal; // the start of why there is no report; empty when there is one
    bool margin, at_V_max;
    std::size_t speeds;
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class WindowReports : public testing::TestWithParam<WindowCase> {};

// Only the wing's fields stop the report; V_max not reading takes the margin and η at V_max alone.
TEST_P(WindowReports, WhatTheFormGives) {
    const WindowCase& c = GetParam();
    const auto made = wing::analysis_window_report(c.texts);
    if (*c.refusal) {
        ASSERT_TRUE(std::holds_alternative<std::string>(made));
        EXPECT_EQ(std::get<std::string>(made).rfind(c.refusal, 0), 0u) << std::get<std::string>(made);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<wing::DivergenceReport>(made)) << std::get<std::string>(made);
    const wing::DivergenceReport& r = std::get<wing::DivergenceReport>(made);
    EXPECT_EQ(r.margin.has_value(), c.margin);
    EXPECT_EQ(r.at_V_max.has_value(), c.at_V_max);
    EXPECT_EQ(r.lift_effectiveness->size(), c.speeds);
}

INSTANTIATE_TEST_SUITE_P(
    DivergenceReport, WindowReports,
    testing::ValuesIn(std::vector<WindowCase>{
        {"defaults", form({}), "", true, true, 51},
        {"unreadable_wing_field", form({{wing::Param::t, "0.001x"}}), "Field 't [m]' is not a number: '0.001x'", false, false, 0},
        {"solver_refuses", form({{wing::Param::b2, "0"}}), "The solver cannot take this wing: ", false, false, 0},
        {"graphs_not_read", form({{wing::Param::graphs, ""}}), "", true, true, 51},
        {"unreadable_V_max", form({{wing::Param::V, "3e"}}), "", false, false, 51},
        {"V_max_at_rest", form({{wing::Param::V, "0"}}), "", false, false, 51},
        {"V_max_past_divergence", form({{wing::Param::V, "400"}}), "", true, false, 51},
        {"stable_wing", form({{wing::Param::e, "-0.1"}}), "", false, true, 51},
        {"stable_wing_at_rest", form({{wing::Param::e, "-0.1"}, {wing::Param::V, "0"}}), "", false, false, 0},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnalysisWindowReport, UnreadableVmaxIsNamed) {
    const auto made = wing::analysis_window_report(form({{wing::Param::V, "3e"}}));
    const auto& r = std::get<wing::DivergenceReport>(made);
    EXPECT_EQ(std::get<std::string>(r.V_max), "Field 'V_max [m/s]' is not a number: '3e'");
    EXPECT_EQ(r.V_max_value(), nullptr);
}

// A presenter writes what the report holds and solves nothing again: a number changed in the report
// is the number written.
TEST(DivergenceReport, PresentersWriteWhatTheReportHolds) {
    wing::DivergenceReport r = wing::divergence_report(defaults(), 300, wing::speed_series(300, 2));
    std::get<wing::TwoTermDivergence>(r.analysis.two_term).V_D = 123.25;
    r.converged_sensitivities->of[0].elasticity = -0.125;
    r.margin->percent = 42.5;
    (*r.lift_effectiveness)[1].converged = 7.75;

    const Json j = wing::divergence_report_json(r);
    EXPECT_EQ(j["two_term"]["V_D"].get<double>(), 123.25);
    EXPECT_EQ(j["sensitivities"]["converged"]["ag"]["elasticity"].get<double>(), -0.125);
    EXPECT_EQ(j["margin"]["percent"].get<double>(), 42.5);
    EXPECT_EQ(j["lift_effectiveness"][1]["converged"].get<double>(), 7.75);

    const std::string text = wing::divergence_report_text(r);
    EXPECT_NE(text.find("  V_D                    123.250000 m/s\n"), std::string::npos) << text;
    EXPECT_NE(text.find("-0.125000\n"), std::string::npos) << text; // ag's row ends with it
    EXPECT_NE(text.find("+42.500000 %"), std::string::npos) << text;
    EXPECT_NE(text.find("        300.000000         5.772679         7.750000\n"), std::string::npos) << text;
}

// The form's JSON is the report's: the analysis' members first, then the others, from one report.
TEST(DivergenceReport, FormJsonIsTheReportsJson) {
    auto params = std::get<wing::WingParams>(wing::read_params(wing::initial_texts()));
    const Json j = wing::divergence_report_json(params, 12);
    EXPECT_EQ(j, wing::divergence_report_json(wing::divergence_report(params, 12)));
    EXPECT_EQ(keys_of(j), (std::vector<std::string>{"divergence", "two_term", "series", "converged",
                                                    "two_term_error_percent", "closed_form", "sensitivities", "margin",
                                                    "sweep", "lift_effectiveness", "reversal", "reversal_sensitivities"}));
    const Json analysis = wing::analysis_json(wing::analyse_divergence(params.solver_inputs(300), 12));
    for (const auto& [key, value] : analysis.items()) EXPECT_EQ(j[key], value) << key;
}

} // namespace
