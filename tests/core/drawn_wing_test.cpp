/*
 * Tests the wing form's bookkeeping: which fields differ from the texts a figure was drawn from,
 * what the figure caption says, and the note on full-model keys the plots leave out. Each case
 * starts from initial_texts() and overwrites chosen fields by their Param index, then reads the
 * texts into WingParams where a reading is needed. The caption test builds its expected divergence
 * text from its own analyse_divergence call at the form's speed, so caption and solver must agree
 * to two decimals.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fmt/format.h>
#include <string>
#include <vector>

#include "core/drawn_wing.hpp"
#include "solver/divergence.hpp"

namespace {

using namespace wing;

// Overwrites only the listed fields, indexing the text array by the Param's value; a Param listed
// twice keeps its last text.
FormTexts texts_with(const std::vector<std::pair<Param, std::string>>& changes) {
    FormTexts texts = initial_texts();
    for (const auto& [p, text] : changes) texts[std::size_t(p)] = text;
    return texts;
}

// Which fields differ from the drawn form: by text, unless both texts read as the same number.
struct ChangeCase {
    const char* name;
    // Both lists are changes to initial_texts, so an empty list stands for the initial form
    // itself.
    std::vector<std::pair<Param, std::string>> drawn, now;
    // The expected order is that of changed_params; the last case lists ag and graphs in the other
    // order than their changes.
    std::vector<Param> changed;
};

class ChangedParams : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedParams, NamesTheFieldsThatNoLongerMatch) {
    const ChangeCase& c = GetParam();
    EXPECT_EQ(changed_params(texts_with(c.drawn), texts_with(c.now)), c.changed);
}

// "3e2" is 300, the initial V; " 5 " reads as 5; and "3_0" as 30, as the caption test shows. NaN
// matches NaN and -0 matches 0 although the first differs from itself as a number, while inf
// differs from 1e308.
const ChangeCase kChangeCases[] = {
    {"same form", {}, {}, {}},
    {"a new value", {}, {{Param::V, "350"}}, {Param::V}},
    {"the same number written otherwise", {}, {{Param::V, "3e2"}, {Param::b2, " 5 "}, {Param::G, "3_0"}}, {}},
    {"typed back after an edit", {{Param::l1, "0"}}, {{Param::l1, "0.0"}}, {}},
    {"an unreadable text", {}, {{Param::e, "0,25"}}, {Param::e}},
    {"the same unreadable text", {{Param::e, "x"}}, {{Param::e, "x"}}, {}},
    {"two unreadable texts", {{Param::e, "x"}}, {{Param::e, "y"}}, {Param::e}},
    {"NaN in any case", {{Param::k, "nan"}}, {{Param::k, "NaN"}}, {}},
    {"infinity against a large number", {{Param::V, "inf"}}, {{Param::V, "1e308"}}, {Param::V}},
    {"a signed zero", {{Param::Cmac, "0"}}, {{Param::Cmac, "-0"}}, {}},
    {"several, in table order", {}, {{Param::graphs, "4"}, {Param::ag, "5"}}, {Param::ag, Param::graphs}},
};

// gtest accepts only letters, digits and '_' in parameter names, so "a new value" becomes
// "a_new_value".
INSTANTIATE_TEST_SUITE_P(DrawnWing, ChangedParams, testing::ValuesIn(kChangeCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.name)) name += std::isalnum(ch) ? ch : '_';
                             return name;
                         });

WingParams wing_with(const std::vector<std::pair<Param, std::string>>& changes) {
    // std::get throws std::bad_variant_access when read_params holds its other alternative, so
    // wing_with suits only forms that read.
    return std::get<WingParams>(read_params(texts_with(changes)));
}

TEST(FigureCaption, HoldsTheThirteenInputsAndTheConvergedSpeed) {
    // The caption prints the read numbers, not the typed texts: "3_0" shows as "G = 30".
    const WingParams params = wing_with({{Param::graphs, "4"}, {Param::G, "3_0"}});
    const FigureCaption caption = figure_caption(params);
    const std::vector<std::string> inputs{"ag = 4.774", "Cmac = -0.04", "b2 = 5",    "e = 0.25",       "V = 300",
                                          "rho = 1.225", "G = 30",      "t = 0.001", "alpha_deg = 4", "l0 = 0.8",
                                          "l1 = 0.06",  "k = 0.0257",  "graphs = 4"};
    EXPECT_EQ(caption.inputs, inputs);
    // ASSERT_TRUE stops the test before a.converged is dereferenced when no converged result
    // exists.
    const DivergenceAnalysis a = analyse_divergence(params.solver_inputs(300.0));
    ASSERT_TRUE(a.converged);
    const std::string converged = fmt::format("V_D = {:.2f} m/s", a.converged->V_D);
    const std::string two_term = fmt::format("two-term V_D = {:.2f} m/s", std::get<TwoTermDivergence>(a.two_term).V_D);
    EXPECT_EQ(caption.short_divergence, converged);
    EXPECT_EQ(caption.divergence,
              fmt::format("{} converged ({} terms), {}", converged, a.converged->terms, two_term));
    // caption_text joins "Wing: ", the inputs separated by ", ", a newline and the long divergence
    // text.
    EXPECT_EQ(caption_text(caption), "Wing: ag = 4.774, Cmac = -0.04, b2 = 5, e = 0.25, V = 300, rho = 1.225, G = 30, "
                                     "t = 0.001, alpha_deg = 4, l0 = 0.8, l1 = 0.06, k = 0.0257, graphs = 4\n" +
                                         caption.divergence);
}

// Without a speed to name, the caption says why; the inputs are there all the same.
struct NoSpeedCase {
    const char* name;
    std::vector<std::pair<Param, std::string>> changes;
    // A prefix only; the reason after it is left free.
    const char* divergence_starts;
    const char* short_divergence;
};

class FigureCaptionWithoutSpeed : public testing::TestWithParam<NoSpeedCase> {};

TEST_P(FigureCaptionWithoutSpeed, SaysWhy) {
    const NoSpeedCase& c = GetParam();
    const FigureCaption caption = figure_caption(wing_with(c.changes));
    // The inputs stay complete when no speed is found.
    EXPECT_EQ(caption.inputs.size(), wing::kFormParamCount);
    // rfind with position 0 tries a match only at the start, so it returns 0 exactly when the text
    // begins with the prefix.
    EXPECT_EQ(caption.divergence.rfind(c.divergence_starts, 0), 0u) << caption.divergence;
    EXPECT_EQ(caption.short_divergence, c.short_divergence);
    // One line, so caption_text's single newline is the only one in the caption.
    EXPECT_EQ(caption.divergence.find('\n'), std::string::npos);
}

const NoSpeedCase kNoSpeedCases[] = {
    {"restoring_moment", {{Param::e, "-0.25"}}, "No divergence: ag·e < 0", "no divergence"},
    {"no_air", {{Param::rho, "0"}}, "No divergence: ", "no divergence"},
    {"refused_by_the_solver", {{Param::b2, "0"}}, "V_D not computed: ", "V_D unknown"},
    {"not_a_number", {{Param::k, "nan"}}, "V_D not computed: ", "V_D unknown"},
};

INSTANTIATE_TEST_SUITE_P(DrawnWing, FigureCaptionWithoutSpeed, testing::ValuesIn(kNoSpeedCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The plots are the form's straight wing: a wing file's full-model keys are named when they would change
// them, and the aileron's (never deflected in the plots) are not.
TEST(StraightWingNote, NamesWhatThePlotsLeaveOut) {
    wing::FormTexts texts = wing::initial_texts();
    // The initial form is the straight wing of the plots, so no note.
    EXPECT_FALSE(wing::straight_wing_note(texts));
    texts[std::size_t(wing::Param::cm_beta)] = "-0.3";
    texts[std::size_t(wing::Param::EI_GJ)] = "3";
    // These two keys alone add no note.
    EXPECT_FALSE(wing::straight_wing_note(texts));
    texts[std::size_t(wing::Param::sweep_deg)] = "20";
    texts[std::size_t(wing::Param::root_spring)] = "5e5";
    // Each named key adds a clause joined by "and"; the spring keeps its typed text "5e5".
    EXPECT_EQ(wing::straight_wing_note(texts),
              "this wing is swept 20° and has an elastic root (root_spring = 5e5 N·m/rad): these plots are the "
              "straight wing of the form; see Divergence analysis");
    // A table is named by its file, not its folder.
    texts[std::size_t(wing::Param::sections)] = "/somewhere/tables/stepped.csv";
    EXPECT_EQ(wing::straight_wing_note(texts),
              "this wing is swept 20° and has an elastic root (root_spring = 5e5 N·m/rad) and has sections from "
              "stepped.csv: these plots are the straight wing of the form; see Divergence analysis");
    // Nor does a changed full-model key make the drawn plots out of date.
    EXPECT_TRUE(wing::changed_params(wing::initial_texts(), texts).empty());
}
