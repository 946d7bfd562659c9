// What the analysis window says of a divergence report: each text on screen and the sentence a
// screen reader hears, the margin, η at V_max, the speed page, and the loads at a speed typed.

#include "core/analysis_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fmt/format.h>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/loads_report.hpp"
#include "core/text_format.hpp"
#include "solver/loads.hpp"
#include "tests/solver/default_wing.h"

namespace {

using wing::Param;
using wing::ShownText;
// Form fields and the texts typed into them.
using Changes = std::vector<std::pair<Param, const char*>>;

// The form starts from the initial texts and overwrites only the listed fields, in order, so a
// later entry for the same field wins. An empty list gives the default form.
wing::FormTexts form(Changes changes) {
    wing::FormTexts texts = wing::initial_texts();
    for (const auto& [param, text] : changes) texts[static_cast<std::size_t>(param)] = text;
    return texts;
}

// A reason string instead of a report is recorded as a failure. std::get then throws
// std::bad_variant_access, so the test stops instead of using a report that does not exist.
wing::DivergenceReport report_of(Changes changes) {
    auto made = wing::analysis_window_report(form(changes));
    if (auto* why = std::get_if<std::string>(&made)) ADD_FAILURE() << *why;
    return std::get<wing::DivergenceReport>(std::move(made));
}

// rfind from position 0 can only match at index 0, so this is true exactly when text begins with
// start.
bool starts_with(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// ---- Sensitivities

struct SentenceCase {
    const char* name;
    const char* key;
    // The percentage change of V_D for a 1 % rise of the field. Its sign picks "raises" or
    // "lowers", and it is shown with two decimals.
    double elasticity;
    const char* sentence;
};
void PrintTo(const SentenceCase& c, std::ostream* os) { *os << c.name; }

class ElasticitySentence : public testing::TestWithParam<SentenceCase> {};

TEST_P(ElasticitySentence, SaysWhichWayAndHowMuch) {
    EXPECT_EQ(wing::elasticity_sentence(GetParam().key, GetParam().elasticity), GetParam().sentence);
}

// The key is printed in its symbol form (rho → ρ, l0 → l₀, l1 → l₁). A magnitude below 0.005, such
// as −0.004, which two decimals would round to −0.00, takes no direction and reads "changes V_D by
// less than 0.005 %".
INSTANTIATE_TEST_SUITE_P(
    AnalysisView, ElasticitySentence,
    testing::Values(SentenceCase{"t", "t", 0.5, "+1 % of t raises V_D by 0.50 %"},
                    SentenceCase{"rho", "rho", -0.5, "+1 % of ρ lowers V_D by 0.50 %"},
                    SentenceCase{"b2", "b2", -0.8712, "+1 % of b2 lowers V_D by 0.87 %"},
                    SentenceCase{"l0", "l0", 0.3649, "+1 % of l₀ raises V_D by 0.36 %"},
                    SentenceCase{"l1_zero", "l1", 0.0, "+1 % of l₁ changes V_D by less than 0.005 %"},
                    SentenceCase{"rounds_to_zero", "l1", -0.004, "+1 % of l₁ changes V_D by less than 0.005 %"}),
    [](const auto& info) { return std::string(info.param.name); });

// The default wing diverges, so it has no such text. With e = 0 the text names the cause, ag·e =
// 0.
TEST(AnalysisView, NoSensitivitiesOnlyWithoutDivergence) {
    EXPECT_FALSE(wing::no_sensitivities_text(report_of({})));
    const auto none = wing::no_sensitivities_text(report_of({{Param::e, "0"}}));
    ASSERT_TRUE(none);
    EXPECT_TRUE(starts_with(*none, "No divergence, no sensitivities: ag·e = 0: ")) << *none;
}

// ---- Margin

struct MarginCase {
    const char* name;
    Changes changes;
    const char* margin; // the start of the text shown
    // Only present when the report gives the stiffnesses that would meet the margin.
    bool required;
};
void PrintTo(const MarginCase& c, std::ostream* os) { *os << c.name; }

class Margin : public testing::TestWithParam<MarginCase> {};

TEST_P(Margin, SaysTheMarginOrWhyThereIsNone) {
    const wing::MarginTexts t = wing::margin_texts(report_of(GetParam().changes));
    EXPECT_TRUE(starts_with(t.margin.shown, GetParam().margin)) << t.margin.shown;
    // The spoken text is always the fixed margin prefix followed by the shown text, whatever the
    // case.
    EXPECT_EQ(t.margin.spoken, "15 % speed margin on the design dive speed: " + t.margin.shown);
    EXPECT_EQ(t.required.has_value(), GetParam().required);
}

// The percentage is V_D over 1.15 × V_max, minus one: 322.94 / (1.15 × 200 = 230) gives +40.41 %.
// With e = −0.1 the no-divergence text wins even over an unreadable V_max. A zero or negative
// V_max is refused, and no case below gives required stiffnesses.
INSTANTIATE_TEST_SUITE_P(
    AnalysisView, Margin,
    testing::ValuesIn(std::vector<MarginCase>{
        {"not_met", {}, "V_D = 322.94 m/s against 1.15 × V_max = 345.00 m/s: -6.40 %, the margin is not met", true},
        {"met", {{Param::V, "200"}}, "V_D = 322.94 m/s against 1.15 × V_max = 230.00 m/s: +40.41 %, the margin is met", true},
        {"no_divergence", {{Param::e, "-0.1"}}, "No divergence: the wing keeps any margin", false},
        {"no_divergence_beats_unread_V_max", {{Param::e, "-0.1"}, {Param::V, "x"}}, "No divergence: ", false},
        {"unread_V_max", {{Param::V, "3e"}}, "V_max: Field 'V_max [m/s]' is not a number: '3e'", false},
        {"V_max_at_rest", {{Param::V, "0"}}, "V_max = 0.0 m/s is not a positive speed", false},
        {"V_max_backwards", {{Param::V, "-20"}}, "V_max = -20.0 m/s is not a positive speed", false},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The stiffness that alone would meet the margin: V_D² is proportional to G·k·t.
TEST(AnalysisView, RequiredStiffnessOfTheMargin) {
    const wing::DivergenceReport r = report_of({});
    const wing::MarginTexts t = wing::margin_texts(r);
    ASSERT_TRUE(t.required);
    const wing::DivergenceMargin& m = *r.margin;
    // The spoken form of the first entry adds what the stiffness is for, "for V_D at 1.15 ×
    // V_max".
    EXPECT_EQ((*t.required)[0], (ShownText{"t alone: " + wing::fixed_text(m.t_required, 0, 6) + " m",
                                           "for V_D at 1.15 × V_max, t alone: " + wing::fixed_text(m.t_required, 0, 6) + " m"}));
    EXPECT_EQ((*t.required)[1].shown, "k alone: " + wing::fixed_text(m.k_required, 0, 6));
    // G is held in Pa and shown in GPa, hence the division by 1e9 and three decimals.
    EXPECT_EQ((*t.required)[2].shown, "G alone: " + wing::fixed_text(m.G_required / 1e9, 0, 3) + " GPa");
    // Pins the number itself, so that a wrong margin formula cannot pass just by agreeing with the
    // same helpers.
    EXPECT_EQ((*t.required)[2].shown, "G alone: 34.239 GPa");
}

// ---- η at V_max

struct EtaCase {
    const char* name;
    Changes changes;
    const char* shown; // the start of the text shown
};
void PrintTo(const EtaCase& c, std::ostream* os) { *os << c.name; }

class EtaAtVmax : public testing::TestWithParam<EtaCase> {};

TEST_P(EtaAtVmax, GivesEtaOrWhyNot) {
    const ShownText t = wing::eta_at_v_max_text(report_of(GetParam().changes));
    EXPECT_TRUE(starts_with(t.shown, GetParam().shown)) << t.shown;
    // The same words after the symbol, spoken out.
    const std::string rest = t.shown.substr(std::string("η at V_max").size());
    EXPECT_EQ(t.spoken, "Lift effectiveness at V_max" + rest);
}

INSTANTIATE_TEST_SUITE_P(
    AnalysisView, EtaAtVmax,
    testing::ValuesIn(std::vector<EtaCase>{
        {"below_divergence", {}, "η at V_max = 300.0 m/s: 5.8202 converged, 5.7727 with two terms"},
        {"stable_wing", {{Param::e, "-0.1"}}, "η at V_max = 300.0 m/s: 0."},
        {"unread", {{Param::V, "3e"}}, "η at V_max: Field 'V_max [m/s]' is not a number: '3e'"},
        {"at_rest", {{Param::V, "0"}}, "η at V_max: V_max = 0.0 m/s is not a positive speed"},
        {"past_divergence", {{Param::V, "400"}},
         "η at V_max: V_max = 400.0 m/s is at or above V_D = 322.937 m/s; the wing holds no static equilibrium there"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The divergence speed page

TEST(AnalysisView, SpeedPageOfADivergingWing) {
    // For the default wing, the two-term error is 323.191 / 322.937 − 1 = +0.0787 %, and the
    // sweep's value is 324 m/s.
    const wing::DivergenceReport r = report_of({});
    const wing::SpeedPageTexts t = wing::speed_page_texts(r);
    ASSERT_TRUE(t.two_term_v);
    EXPECT_EQ(*t.two_term_v, (ShownText{"V_D = 323.191 m/s", "Two-term divergence speed: 323.191 m/s"}));
    EXPECT_EQ(t.two_term_q->shown, "q_D = 63977.217 Pa");
    EXPECT_FALSE(t.no_divergence);
    EXPECT_EQ(t.sweep_reports, (ShownText{"The sweep reports at 324 m/s", "The sweep reports at: 324 m/s"}));
    EXPECT_FALSE(t.sweep_caution);
    EXPECT_TRUE(t.converged_group);
    EXPECT_EQ(t.converged, (ShownText{"V_D = 322.937 m/s with 6 terms", "Converged divergence speed: 322.937 m/s with 6 terms"}));
    EXPECT_EQ(t.two_term_error->shown, "Two-term error: +0.0787 %");
    // The default wing is tapered, so there is no closed form. Setting l1 to 0 makes it uniform,
    // and its closed form gives 288.57 m/s.
    EXPECT_FALSE(t.closed_form); // a tapered wing has none

    const wing::SpeedPageTexts uniform = wing::speed_page_texts(report_of({{Param::l1, "0"}}));
    ASSERT_TRUE(uniform.closed_form);
    EXPECT_TRUE(starts_with(uniform.closed_form->shown, "Closed form (uniform wing): V_D = 288.57")) << uniform.closed_form->shown;
    EXPECT_TRUE(starts_with(uniform.closed_form->spoken, "Closed-form divergence speed of the uniform wing: 288.57"));
}

// A wing on an elastic root (or by sections) is solved by panels: its series counts the polynomial
// degree on each panel, and its two-term value is that of two functions over the span, which is not
// the model of the main window's plots. The form's clamped wing keeps its words.
TEST(AnalysisView, SpeedPageOfAWingByPanels) {
    // A root spring of 1e6 puts the wing on panels. The assertion makes sure both analyses
    // converged before either optional is dereferenced.
    const wing::DivergenceReport r = report_of({{Param::root_spring, "1e6"}});
    ASSERT_TRUE(r.sections && r.sections->analysis.converged && r.analysis.converged);
    const auto& converged = *r.sections->analysis.converged;
    const wing::SpeedPageTexts t = wing::speed_page_texts(r);
    // The expected text is built from the sections' own V_D and degree, so it follows the solver
    // instead of fixed numbers.
    EXPECT_EQ(t.converged, (ShownText{fmt::format("V_D = {:.3f} m/s with degree {} on each panel", converged.V_D, converged.degree),
                                      fmt::format("Converged divergence speed: {:.3f} m/s with degree {} on each panel",
                                                  converged.V_D, converged.degree)}));
    // The sweep steps the form's straight wing, not this one.
    EXPECT_TRUE(starts_with(t.sweep_reports.shown, "The sweep of the form's straight wing reports at ")) << t.sweep_reports.shown;
    const wing::SeriesWording panels = wing::series_wording(r);
    EXPECT_TRUE(panels.by_panels);
    EXPECT_EQ(panels.two_term_heading, "Two functions over the span");
    EXPECT_EQ(panels.converged_heading, "Converged (degree on each panel)");
    EXPECT_EQ(panels.count_heading, "Degree");
    // The limit wording also differs: "by degree N" on panels against "within N terms" for the
    // form's series.
    EXPECT_EQ(panels.limit(12), "by degree 12");

    const wing::SeriesWording form = wing::series_wording(report_of({}));
    EXPECT_FALSE(form.by_panels);
    EXPECT_EQ(form.two_term_heading, "Two-term model (the plots and the sweep)");
    EXPECT_EQ(form.converged_heading, "Converged (Ritz series)");
    EXPECT_EQ(form.count_heading, "Terms");
    EXPECT_EQ(form.count(6), "6 terms");
    EXPECT_EQ(form.limit(16), "within 16 terms");
}

TEST(AnalysisView, SpeedPageWithoutDivergence) {
    // With ρ = 0 the wing cannot diverge, so every two-term, error and closed-form text is absent
    // and only the no-divergence text remains, spoken as shown.
    const wing::SpeedPageTexts t = wing::speed_page_texts(report_of({{Param::rho, "0"}}));
    EXPECT_FALSE(t.two_term_q || t.two_term_v || t.two_term_error || t.closed_form);
    EXPECT_FALSE(t.converged_group);
    ASSERT_TRUE(t.no_divergence);
    EXPECT_TRUE(starts_with(t.no_divergence->shown, "No divergence: rho = 0: ")) << t.no_divergence->shown;
    EXPECT_EQ(t.no_divergence->spoken, t.no_divergence->shown);
    // The sweep's upper bound, 1000000 m/s, appears in its text.
    EXPECT_EQ(t.sweep_reports.shown, "The sweep finds no sign change up to 1000000 m/s");
    // The sweep's report beside a wing that cannot diverge is no divergence speed.
    ASSERT_TRUE(t.sweep_caution);
    EXPECT_TRUE(starts_with(t.sweep_caution->shown, "Caution: ")) << t.sweep_caution->shown;
}

// ---- Loads at a speed typed

struct LoadsCase {
    const char* name;
    const char* speed;
    bool loads;
    const char* status; // its start
};
void PrintTo(const LoadsCase& c, std::ostream* os) { *os << c.name; }

class LoadsAtSpeed : public testing::TestWithParam<LoadsCase> {};

TEST_P(LoadsAtSpeed, LoadsOrWhyNot) {
    const wing::DivergenceReport r = report_of({});
    // The inputs are passed by pointer and the lowest V_D as an optional; both can be absent, as
    // in NoLoadsWithoutAWing.
    const wing::LoadsAtSpeed got = wing::loads_at_speed(&r.inputs, wing::lowest_V_D(r.analysis), GetParam().speed);
    EXPECT_TRUE(starts_with(got.status, GetParam().status)) << got.status;
    EXPECT_EQ(got.problem, !GetParam().loads);
    EXPECT_EQ(got.two_term.has_value(), GetParam().loads);
    EXPECT_EQ(got.converged.has_value(), GetParam().loads);
    // A speed that loads must give exactly the solver's own converged and two-term results at that
    // speed, with kLoadStationCount stations along the span.
    if (GetParam().loads) {
        wing::SolverInputs in = r.inputs;
        in.V = std::stod(GetParam().speed);
        EXPECT_EQ(got.converged->totals.lift_flexible, wing::converged_span_loads(in).totals.lift_flexible);
        EXPECT_EQ(got.two_term->totals.root_torque, wing::span_loads(in, 2).totals.root_torque);
        EXPECT_EQ(got.converged->y.size(), std::size_t(wing::kLoadStationCount));
    }
}

INSTANTIATE_TEST_SUITE_P(
    AnalysisView, LoadsAtSpeed,
    testing::ValuesIn(std::vector<LoadsCase>{
        {"cruise", "250", true, "Loads at V = 250.0 m/s"},
        {"at_rest", "0", true, "Loads at V = 0.0 m/s"},
        {"just_below_V_D", "322.9", true, "Loads at V = 322.9 m/s"},
        {"above_V_D", "330", false, "V = 330.0 m/s is at or above the divergence speed V_D = 322.937 m/s"},
        {"backwards_above_V_D", "-330", false, "V = -330.0 m/s is at or above"},
        {"letters", "fast", false, "The speed is not a number: 'fast'"},
        {"empty", "", false, "The speed is not a number: ''"},
        {"infinite", "inf", false, "The speed must be a finite number"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnalysisView, NoLoadsWithoutAWing) {
    // Without inputs no speed is read: the status only says there is no wing.
    const wing::LoadsAtSpeed got = wing::loads_at_speed(nullptr, std::nullopt, "250");
    EXPECT_EQ(got.status, "No wing to load: the form does not give one");
    EXPECT_TRUE(got.problem);
    EXPECT_FALSE(got.two_term || got.converged);
}

// A stable wing carries a load at any finite speed.
TEST(AnalysisView, StableWingLoadsAtAnySpeed) {
    // Above V_D = 322.937 for the default wing, 1000 m/s still loads here because this wing has
    // restoring e = −0.1.
    const wing::DivergenceReport r = report_of({{Param::e, "-0.1"}});
    EXPECT_TRUE(wing::loads_at_speed(&r.inputs, wing::lowest_V_D(r.analysis), "1000").converged);
}

TEST(AnalysisView, LoadTotals) {
    EXPECT_EQ(wing::load_total_heading(wing::LoadTotal::lift_flexible), "Lift, flexible [N]");
    EXPECT_EQ(wing::load_total_heading(wing::LoadTotal::root_torque), "Root torque [N·m]");
    EXPECT_EQ(wing::load_total_heading(wing::LoadTotal::effectiveness), "Lift effectiveness η");

    const std::optional<wing::SpanLoads> none;
    // Missing loads show a dash on screen and "none" in speech, and the heading then has no term
    // count.
    EXPECT_EQ(wing::load_total_text(none, wing::LoadTotal::lift_rigid, false), (ShownText{"–", "Lift, rigid, two terms: none"}));
    EXPECT_EQ(wing::converged_loads_heading(none), "Converged");

    const std::optional<wing::SpanLoads> loads = wing::converged_span_loads(wing_test::defaults());
    // With loads, the heading carries the number of terms in brackets.
    EXPECT_EQ(wing::converged_loads_heading(loads), fmt::format("Converged ({})", loads->terms));
    const double torque = loads->totals.root_torque;
    EXPECT_EQ(wing::load_total_text(loads, wing::LoadTotal::root_torque, true),
              (ShownText{wing::fixed_text(torque, 0, 1), "Root torque, converged: " + wing::fixed_text(torque, 0, 1) + " N·m"}));
    EXPECT_EQ(wing::load_total_text(loads, wing::LoadTotal::centre_of_lift, true).shown,
              wing::fixed_text(loads->totals.centre_of_lift, 0, 4));

    // No lift, no centre of lift.
    std::optional<wing::SpanLoads> without = loads;
    // A NaN centre of lift, as when there is no lift, is shown as "none" instead of a number.
    without->totals.centre_of_lift = NAN;
    EXPECT_EQ(wing::load_total_text(without, wing::LoadTotal::centre_of_lift, false),
              (ShownText{"none", "Centre of lift, two terms: none"}));
}

TEST(AnalysisView, LoadsFileNameCarriesTheSpeed) {
    // One decimal, sign kept: −12.34 becomes "−12.3".
    EXPECT_EQ(wing::loads_csv_name(250), "Loads_V_250.0.csv");
    EXPECT_EQ(wing::loads_csv_name(-12.34), "Loads_V_-12.3.csv");
}

} // namespace
