/*
 * Tests the three readers behind the form: one number's text, the table of parameters, and the
 * whole set of form texts. read_number takes a plain ASCII decimal with any Unicode White_Space
 * around it. It may have single underscores between digits, an exponent, or an inf, infinity or
 * nan word in any case, and it refuses everything else with the text quoted. The table tests fix
 * the key order, which is also the index order of the texts arrays, and check that every row is
 * complete. read_params turns the texts into WingParams or the first failure in table order, and
 * model_key_refusal then checks the full model's keys before anything is solved.
 */
#include "core/wing_params.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <fmt/format.h>
#include <optional>

#include "solver/sensitivity.hpp"

namespace {

struct Case {
    const char* text;
    bool readable;
    // Both the value and its sign bit are compared, so -0.0 and 0.0 are different cases here.
    double value; // ignored when unreadable; NaN means "not a number"
};
// Quoting the text in the test's name makes leading and trailing blanks visible in a failure
// report.
void PrintTo(const Case& c, std::ostream* os) { *os << "'" << c.text << "'"; }

class ReadNumber : public testing::TestWithParam<Case> {};

TEST_P(ReadNumber, FollowsTheGrammar) {
    const auto c = GetParam();
    const auto result = wing::read_number(c.text);
    if (!c.readable) {
        ASSERT_TRUE(std::holds_alternative<wing::ReadFailure>(result)) << "'" << c.text << "'";
        // The failure must quote the whole original text, blanks included: for "   " the
        // description has to contain '   '.
        EXPECT_NE(std::get<wing::ReadFailure>(result).description.find(std::string("'") + c.text + "'"),
                  std::string::npos);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<double>(result)) << "'" << c.text << "'";
    const double v = std::get<double>(result);
    // NaN never compares equal, so a NaN case only checks isnan; the sign of a NaN is not checked,
    // and "-nan" passes.
    if (std::isnan(c.value)) {
        EXPECT_TRUE(std::isnan(v));
    } else {
        EXPECT_EQ(v, c.value);
        // EXPECT_EQ counts -0.0 equal to 0.0, so signbit is what proves that "-0" and "-1e-999"
        // keep their minus.
        EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
    }
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Out-of-range exponents saturate instead of failing: "1e999" reads as +inf, "1e-999" as 0,
// "-1e-999" as -0. "1e-310", a subnormal, is kept exactly. The refused texts cover hex, doubled,
// leading or trailing underscores, an underscore next to the point, a NaN payload, a bare point, a
// missing mantissa or exponent, a double sign, a cut-off word and an inner blank.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadNumber,
    testing::Values(Case{" 5 ", true, 5}, Case{"\t5\n", true, 5}, Case{"2e2", true, 200},
                    Case{"2_5", true, 25}, Case{"1_000.000_1", true, 1000.0001}, Case{"+1.5", true, 1.5},
                    Case{"-0.04", true, -0.04}, Case{"5.", true, 5}, Case{".5", true, 0.5},
                    Case{"1E-3", true, 0.001}, Case{"1e+3", true, 1000}, Case{"-0", true, -0.0},
                    Case{"inf", true, kInf}, Case{"-Infinity", true, -kInf}, Case{"+INF", true, kInf},
                    Case{"NaN", true, kNaN}, Case{"-nan", true, kNaN}, Case{"1e999", true, kInf},
                    Case{"-1e999", true, -kInf}, Case{"1e-999", true, 0.0}, Case{"-1e-999", true, -0.0},
                    Case{"0.00001e-400", true, 0.0}, Case{"1e-310", true, 1e-310},
                    Case{"", false, 0}, Case{"   ", false, 0}, Case{"1,5", false, 0}, Case{"5 m", false, 0},
                    Case{"0x10", false, 0}, Case{"2__5", false, 0}, Case{"_25", false, 0},
                    Case{"25_", false, 0}, Case{"1_.5", false, 0}, Case{"nan(1)", false, 0},
                    Case{".", false, 0}, Case{"e5", false, 0}, Case{"1e", false, 0}, Case{"+-1", false, 0},
                    Case{"infinit", false, 0}, Case{"1 2", false, 0}));

// Text pasted from documents and web pages brings Unicode blanks along: any character with the
// White_Space property may surround the number, while the number itself stays plain ASCII.
INSTANTIATE_TEST_SUITE_P(
    UnicodeBlanks, ReadNumber,
    testing::Values(Case{"\u00A05", true, 5}, Case{"5\u00A0", true, 5}, Case{"\u2003-0.04\u3000", true, -0.04},
                    Case{"\u20282e2\u2029", true, 200}, Case{"\u0085" "1_000\u1680", true, 1000},
                    Case{"\t\u202F5\u205F\u200A\u2000 ", true, 5}, Case{"\v\f\r\n-inf\u3000", true, -kInf},
                    Case{"\u00A0nan", true, kNaN},
                    // Not white space: zero-width space, byte-order mark, a blank inside the number.
                    Case{"\u200B" "5", false, 0}, Case{"\uFEFF" "5", false, 0}, Case{"5\u00A0" "0", false, 0},
                    Case{"1\u2003e5", false, 0},
                    // Only blanks; a full-width digit; broken or overlong UTF-8 that merely resembles a blank.
                    Case{"\u3000\u00A0", false, 0}, Case{"\uFF15", false, 0}, Case{"\xA0" "5", false, 0},
                    Case{"5\xC2", false, 0}, Case{"\xE0\x82\xA0" "5", false, 0}, Case{"\xC2\xC2\xA0" "5", false, 0}));

TEST(ReadParams, InitialTextsReadAsTheDefaults) {
    const auto result = wing::read_params(wing::initial_texts());
    ASSERT_TRUE(std::holds_alternative<wing::WingParams>(result));
    const auto& p = std::get<wing::WingParams>(result);
    EXPECT_EQ(p[wing::Param::ag], 4.774);
    EXPECT_EQ(p.at("G"), 30.0);
    EXPECT_EQ(p.at("graphs"), 6.0);
    // solver_inputs takes V from its argument, not from the table, and converts G from GPa: 30
    // becomes 30e9.
    const auto in = p.solver_inputs(150.0);
    EXPECT_EQ(in.V, 150.0);
    EXPECT_EQ(in.G, 30e9);
    EXPECT_EQ(in.k, 0.0257);
}

// Both graphs (index 12) and e (index 3) are unreadable. The failure names e's text '0,25' because
// e comes first in table order, and "lots" must not appear at all.
TEST(ReadParams, FirstUnreadableTextInTableOrderIsNamed) {
    auto texts = wing::initial_texts();
    texts[12] = "lots";   // graphs
    texts[3] = "0,25";    // e
    const auto result = wing::read_params(texts);
    ASSERT_TRUE(std::holds_alternative<wing::ReadFailure>(result));
    const auto& d = std::get<wing::ReadFailure>(result).description;
    EXPECT_NE(d.find("'0,25'"), std::string::npos) << d;
    EXPECT_EQ(d.find("lots"), std::string::npos) << d;
}

TEST(WingParamTable, KeysAndTextsAreInTableOrder) {
    const char* keys[] = {"ag",     "Cmac",      "b2",    "e",            "V",          "rho",     "G",
                          "t",      "alpha_deg", "l0",    "l1",           "k",          "graphs",  "sweep_deg",
                          "EI_GJ",  "aileron_from", "aileron_to", "cl_beta", "cm_beta", "root_spring", "sections",
                          "aero"};
    // The static_assert turns a key added to the table without a row here into a compile error.
    static_assert(std::size(keys) == wing::kParamCount);
    for (std::size_t i = 0; i < wing::kParamCount; ++i) EXPECT_EQ(wing::kWingParams[i].key, keys[i]);
    // Initial values are kept as texts, exactly as written: "6" for graphs and "300.0" for V.
    EXPECT_EQ(wing::kWingParams[12].initial, "6");
    EXPECT_EQ(wing::kWingParams[4].initial, "300.0");
}

// The lists the front ends take their keys from are the table's rows with the right flags, in table
// order; the keys that move V_D are the inputs whose sensitivities the two-term model and the Ritz
// series compute, and the root spring, which moves it through the solver by panels.
TEST(WingParamTable, ListsComeFromTheRows) {
    std::string all, wing_only, divergence;
    for (const wing::Param p : wing::kAllParams) all += std::string(wing::param_row(p).key) + " ";
    for (const wing::Param p : wing::kWingParamsOnly) wing_only += std::string(wing::param_row(p).key) + " ";
    for (const wing::Param p : wing::kDivergenceParams) divergence += std::string(wing::param_row(p).key) + " ";
    // kWingParamsOnly is the full list without V and graphs.
    EXPECT_EQ(all, "ag Cmac b2 e V rho G t alpha_deg l0 l1 k graphs sweep_deg EI_GJ aileron_from aileron_to cl_beta "
                   "cm_beta root_spring sections aero ");
    EXPECT_EQ(wing_only, "ag Cmac b2 e rho G t alpha_deg l0 l1 k sweep_deg EI_GJ aileron_from aileron_to cl_beta "
                         "cm_beta root_spring sections aero ");
    std::string solver;
    for (const std::string_view key : wing::kDivergenceKeys) solver += std::string(key) + " ";
    // The divergence list must be the solver's kDivergenceKeys in the same order, with root_spring
    // appended last.
    EXPECT_EQ(divergence, solver + "root_spring ");
    for (const std::string_view key : wing::kKeysWithoutDivergenceEffect)
        EXPECT_FALSE(wing::param_row(*wing::find_param(key)).moves_divergence) << key;
}

// Every row is complete: the help texts, the cautions and the form all read it, and a new key gets no
// other check before it reaches them.
class TableRow : public testing::TestWithParam<wing::Param> {};

TEST_P(TableRow, IsCompleteAndItsDefaultLiesInItsBand) {
    const wing::ParamRow& row = wing::param_row(GetParam());
    // find_param must map each row's key back to its own Param, so the key and the enum never
    // disagree.
    EXPECT_EQ(wing::find_param(row.key), GetParam());
    for (const std::string_view text : {row.label, row.unit, row.meaning}) {
        EXPECT_FALSE(text.empty()) << row.key;
        EXPECT_EQ(text.find('\n'), std::string_view::npos) << row.key; // one line of help each
    }
    if (wing::is_text_param(GetParam())) { // a path (empty: the taper law) or a word: no number, no band
        // Text keys: a path key starts empty, and any other text key starts as "strip".
        EXPECT_TRUE(wing::is_path_param(GetParam()) ? row.initial.empty() : row.initial == "strip") << row.key;
        EXPECT_FALSE(wing::real_range(GetParam())) << row.key;
        return;
    }
    const auto initial = wing::read_number(row.initial);
    ASSERT_TRUE(std::holds_alternative<double>(initial)) << row.key;
    const auto band = wing::real_range(GetParam());
    if (!band) {
        // graphs is the only numeric key without a band; every other number's initial value must
        // lie inside low … high.
        EXPECT_EQ(GetParam(), wing::Param::graphs); // refused outside 1 … 16 on its own
        return;
    }
    EXPECT_LT(band->low, band->high) << row.key;
    EXPECT_GE(std::get<double>(initial), band->low) << row.key;
    EXPECT_LE(std::get<double>(initial), band->high) << row.key;
}

// One instance per key, each named after its key.
INSTANTIATE_TEST_SUITE_P(Keys, TableRow, testing::ValuesIn(wing::kAllParams),
                         [](const auto& info) { return std::string(wing::param_row(info.param).key); });

TEST(KeyList, InOrderWithPrefix) {
    EXPECT_EQ(wing::key_list_text(), "ag, Cmac, b2, e, V, rho, G, t, alpha_deg, l0, l1, k, graphs, sweep_deg, EI_GJ, "
                                     "aileron_from, aileron_to, cl_beta, cm_beta, root_spring, sections, aero");
    const wing::Param two[] = {wing::Param::G, wing::Param::e};
    // Given an explicit list and a prefix, each key gets the prefix and the list keeps the given
    // order rather than table order.
    EXPECT_EQ(wing::key_list_text(two, "--"), "--G, --e");
}

} // namespace

// The full model's keys are refused out of their range, the key named, before anything is solved.
struct ModelRefusal {
    const char* name;
    wing::Param param;
    double value;
    // A substring the refusal must contain, usually "key = value" with the value printed in its
    // shortest form, such as -0.01.
    const char* names; // nullptr: accepted
};
class FullModelKeys : public testing::TestWithParam<ModelRefusal> {};

TEST_P(FullModelKeys, RefusedOutOfRangeWithTheKeyNamed) {
    wing::WingParams p = wing::initial_params();
    // The initial parameters must pass, so any refusal that follows comes from the one changed
    // value.
    EXPECT_FALSE(wing::model_key_refusal(p)); // the form's wing
    p[GetParam().param] = GetParam().value;
    const auto why = wing::model_key_refusal(p);
    if (!GetParam().names) {
        EXPECT_FALSE(why) << *why;
        return;
    }
    ASSERT_TRUE(why);
    EXPECT_NE(why->find(GetParam().names), std::string::npos) << *why;
}

// The cases show where each band ends: sweep -89.9 passes and 90 is refused, root_spring inf
// passes and 0 is refused, and an aileron starting at 1.0 passes. A NaN is reported as not finite.
INSTANTIATE_TEST_SUITE_P(
    Keys, FullModelKeys,
    testing::Values(ModelRefusal{"aileron_inside", wing::Param::aileron_from, -0.01, "aileron_from = -0.01"},
                    ModelRefusal{"aileron_beyond_tip", wing::Param::aileron_to, 1.5, "aileron_to = 1.5"},
                    ModelRefusal{"aileron_of_no_span", wing::Param::aileron_from, 1.0, nullptr},
                    ModelRefusal{"aileron_nan", wing::Param::aileron_to, NAN, "aileron_to is not a finite"},
                    ModelRefusal{"cl_beta_inf", wing::Param::cl_beta, INFINITY, "cl_beta"},
                    ModelRefusal{"cm_beta_nan", wing::Param::cm_beta, NAN, "cm_beta"},
                    ModelRefusal{"sweep_89", wing::Param::sweep_deg, -89.9, nullptr},
                    ModelRefusal{"sweep_90", wing::Param::sweep_deg, 90.0, "sweep_deg = 90"},
                    ModelRefusal{"sweep_inf", wing::Param::sweep_deg, -INFINITY, "sweep_deg"},
                    ModelRefusal{"bending_zero", wing::Param::EI_GJ, 0.0, "EI_GJ = 0"},
                    ModelRefusal{"spring_inf", wing::Param::root_spring, INFINITY, nullptr},
                    ModelRefusal{"spring_zero", wing::Param::root_spring, 0.0, "root_spring = 0"},
                    ModelRefusal{"spring_nan", wing::Param::root_spring, NAN, "root_spring"}),
    [](const auto& info) { return std::string(info.param.name); });

// When both aileron ends are in range but reversed, one message names both ends with their values.
TEST(FullModelKeys, ReversedEndsAreNamedTogether) {
    wing::WingParams p = wing::initial_params();
    p[wing::Param::aileron_from] = 0.9;
    p[wing::Param::aileron_to] = 0.7;
    EXPECT_EQ(wing::model_key_refusal(p),
              "aileron_from = 0.9 lies outboard of aileron_to = 0.7: the aileron's ends are reversed");
}

// The aerodynamics is a word: strip (also the empty text) or lifting_line; anything else is refused
// with the key and the words there are, before any solving.
struct AeroText {
    const char* text;
    std::optional<wing::Aero> aero; // empty: refused
};
class AeroWord : public testing::TestWithParam<AeroText> {};

TEST_P(AeroWord, ReadsOrIsRefusedWithTheWords) {
    // texts has the FormTexts type but is filled from initial_texts, and the aero text is set by
    // index.
    wing::FormTexts texts = wing::initial_texts();
    texts[std::size_t(wing::Param::aero)] = GetParam().text;
    const auto read = wing::read_params(texts);
    if (!GetParam().aero) {
        // std::get throws if read_params accepted the word, which fails the case.
        const auto& failure = std::get<wing::ReadFailure>(read);
        EXPECT_EQ(failure.param, wing::Param::aero);
        EXPECT_EQ(failure.description, fmt::format("aero = {}: unknown aerodynamics (strip or lifting_line)", GetParam().text));
        return;
    }
    const wing::WingParams& params = std::get<wing::WingParams>(read);
    EXPECT_EQ(params.solver_inputs(100.0).aero, *GetParam().aero);
    // A wing file or a copied command names it only away from strip.
    EXPECT_EQ(wing::at_initial_value(wing::Param::aero, GetParam().text), *GetParam().aero == wing::Aero::strip);
}

// The word is matched case-sensitively: "Lifting_Line" is refused.
INSTANTIATE_TEST_SUITE_P(Words, AeroWord,
                         testing::Values(AeroText{"strip", wing::Aero::strip}, AeroText{"", wing::Aero::strip},
                                         AeroText{"lifting_line", wing::Aero::lifting_line}, AeroText{"Lifting_Line", {}},
                                         AeroText{"vortex_lattice", {}}, AeroText{"1", {}}));

TEST(AeroWord, LiftingLineRefusedWithSweep) {
    wing::FormTexts texts = wing::initial_texts();
    texts[std::size_t(wing::Param::aero)] = "lifting_line";
    texts[std::size_t(wing::Param::sweep_deg)] = "15";
    const auto params = std::get<wing::WingParams>(wing::read_params(texts));
    // read_params accepts the pair; only model_key_refusal refuses it, and .value() throws if it
    // gives no refusal.
    EXPECT_EQ(wing::model_key_refusal(params).value(), "sweep_deg = 15: the lifting line is for unswept wings (sweep_deg = 0)");
}
