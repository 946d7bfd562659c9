// What wingdiv says on standard error beside a result that is computed correctly but easy to misread,
// and how it refuses an option that a subcommand does not use. Run as a user runs it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_wingdiv.h"

namespace {

using namespace wingdiv_test;

struct Said {
    const char* name;
    std::vector<std::string> args;
    int status;
    // Each must appear on standard error, which is one line; none given: standard error is empty.
    std::vector<std::string> says;
    friend void PrintTo(const Said& s, std::ostream* os) { *os << s.name; }
};

Outcome run_to_null(const std::vector<std::string>& args) {
    Scratch dir;
    // A sweep that finds no sign change writes a million lines: only its standard error is of interest.
    return run(args, dir.path(), "/dev/null");
}

void expect_said(const Said& s, const Outcome& r) {
    EXPECT_EQ(r.status, s.status) << r.err;
    if (s.says.empty()) {
        EXPECT_EQ(r.err, "");
        return;
    }
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_EQ(r.err.rfind("wingdiv: ", 0), 0u) << r.err;
    for (const std::string& part : s.says) EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
}

// The sweep's log and CSV stay as they are; its report of a wing that twists nose-down, cannot
// diverge or carries no load gets one line of caution with what the divergence analysis finds.
class SweepCautionLine : public testing::TestWithParam<Said> {};

TEST_P(SweepCautionLine, OneLineBesideTheLog) { expect_said(GetParam(), run_to_null(GetParam().args)); }

INSTANTIATE_TEST_SUITE_P(
    Cli, SweepCautionLine,
    testing::ValuesIn(std::vector<Said>{
        {"diverges", {"sweep"}, 0, {}},
        {"diverges_csv", {"sweep", "--csv", "--alpha_deg", "1.93"}, 0, {}},
        {"nose_down", {"sweep", "--alpha_deg", "1.92"}, 0,
         {"wingdiv: the tip twist is negative from the first step: the load twists the wing nose-down; this is not "
          "divergence; divergence analysis: V_D = 322.94 m/s converged (6 terms), 323.19 m/s in the two-term model"}},
        {"nose_down_csv", {"sweep", "--csv", "--alpha_deg", "-2"}, 0, {"negative from the first step"}},
        {"cannot_diverge", {"sweep", "--e", "-0.1"}, 0,
         {"negative from the first step", "divergence analysis: no divergence (ag·e < 0:"}},
        {"cannot_diverge_nose_up", {"sweep", "--e", "-0.1", "--Cmac", "0.1"}, 1,
         {"wingdiv: the wing cannot diverge: the sweep's report is no divergence speed; divergence analysis: no "
          "divergence (ag·e < 0"}},
        {"no_load", {"sweep", "--Cmac=0", "--alpha_deg", "0"}, 1,
         {"wingdiv: no load twists the wing", "divergence analysis: V_D = 322.94 m/s"}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// twist says when a speed it writes is at or above the wing's divergence speed: the converged one,
// which lies below the two-term root of the twist it writes.
class PastDivergenceLine : public testing::TestWithParam<Said> {};

TEST_P(PastDivergenceLine, OneLineNamingTheSpeeds) {
    Scratch dir;
    const Outcome r = run(GetParam().args, dir.path());
    EXPECT_FALSE(r.out.empty()); // the numbers are written all the same
    expect_said(GetParam(), r);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, PastDivergenceLine,
    testing::ValuesIn(std::vector<Said>{
        {"below", {"twist", "--V", "322.93"}, 0, {}},
        {"between_the_models", {"twist", "--V", "323.19"}, 0,
         {"wingdiv: warning: V = 323.19 m/s is at or above the divergence speed V_D = 322.94 m/s (converged, 6 terms; "
          "323.19 m/s in the two-term model), where the wing has no stable equilibrium"}},
        {"at_one_speed", {"twist", "--V", "400"}, 0,
         {"wingdiv: warning: V = 400.0 m/s is at or above the divergence speed V_D = 322.94 m/s"}},
        {"series_below", {"twist"}, 0, {}},
        {"series_past", {"twist", "--b2", "6"}, 0, {"V = 300.0 m/s is at or above", "V_D = 276.71 m/s (converged"}},
        {"cannot_diverge", {"twist", "--V", "100000", "--e", "-0.1"}, 0, {}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// V and graphs in a wing file reach the series; the warning lists every speed of the grid past V_D.
TEST(PastDivergenceFromFile, ListsEverySpeedPast) {
    Scratch dir;
    put(dir / "wing.txt", "V = 400\ngraphs = 4\n");
    const Outcome r = run({"twist", "--params", "wing.txt"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_NE(r.err.find("V = 400.0 m/s is at or above"), std::string::npos) << r.err;
    const Outcome two = run({"twist", "--params", "wing.txt", "--G", "45"}, dir.path());
    EXPECT_NE(two.err.find("V = 400.0 m/s is at or above"), std::string::npos) << two.err;
    put(dir / "wing.txt", "V = 700\ngraphs = 4\n");
    const Outcome more = run({"twist", "--params", "wing.txt"}, dir.path());
    EXPECT_NE(more.err.find("V = 350.0, 525.0, 700.0 m/s are at or above"), std::string::npos) << more.err;
}

// A number far outside any real wing is computed with a warning, not refused; a wing that is no wing
// at all says that once and nothing more.
class FarOutsideLine : public testing::TestWithParam<Said> {};

TEST_P(FarOutsideLine, WarnsAndComputes) {
    Scratch dir;
    const Outcome r = run(GetParam().args, dir.path());
    EXPECT_FALSE(r.out.empty());
    expect_said(GetParam(), r);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, FarOutsideLine,
    testing::ValuesIn(std::vector<Said>{
        {"real", {"divergence", "--G", "1000", "--e", "-1"}, 0, {}},
        {"G_in_pascals", {"twist", "--V", "100", "--G", "30e9"}, 0,
         {"wingdiv: warning: G = 30000000000 GPa is far outside real wings (0.01 … 1000 GPa); G is entered in GPa"}},
        {"G_in_pascals_divergence", {"divergence", "--G", "30e9"}, 0, {"G = 30000000000 GPa"}},
        {"e_beyond_one_loads", {"loads", "--V", "10", "--e", "1.5"}, 0, {"warning: e = 1.5 - is far outside"}},
        {"thickness_in_mm_study", {"study", "--t", "1", "--vary", "e=0.2:0.3:2"}, 0, {"warning: t = 1 m"}},
        {"params_writes_it", {"params", "--G", "30e9"}, 0, {"G = 30000000000 GPa"}},
        {"no_wing_says_only_that", {"twist", "--V", "100", "--G", "0"}, 0, {"torsional stiffness"}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// Two values far outside give two lines, in table order.
TEST(FarOutsideLine, OneLineEach) {
    Scratch dir;
    const Outcome r = run({"twist", "--V", "10", "--t", "1", "--e", "1.5"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "wingdiv: warning: e = 1.5 - is far outside real wings (-1 … 1 -)\n"
                     "wingdiv: warning: t = 1 m is far outside real wings (1e-05 … 0.1 m)\n");
}

// An unknown key is refused with the keys there are; a wing option that a subcommand does not use is
// refused with the reason, before anything is written.
class RefusedWithReason : public testing::TestWithParam<Said> {};

TEST_P(RefusedWithReason, WithTheReason) {
    Scratch dir;
    const Outcome r = run(GetParam().args, dir.path());
    EXPECT_EQ(r.out, "");
    expect_said(GetParam(), r);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, RefusedWithReason,
    testing::ValuesIn(std::vector<Said>{
        {"unknown_option", {"twist", "--span", "3"}, 2,
         {"--span", "(the wing options are --ag, --Cmac, --b2, --e, --V, --rho, --G, --t, --alpha_deg, --l0, --l1, --k, "
                    "--graphs, --sweep_deg, --EI_GJ, --aileron_from, --aileron_to, --cl_beta, --cm_beta, --root_spring, --sections)"}},
        {"unknown_option_near_a_key", {"twist", "--Gx", "3"}, 2, {"wingdiv: unknown option '--Gx' (did you mean --G?)"}},
        {"unknown_vary_key", {"study", "--vary", "span=1:2:2"}, 2,
         {"unknown key 'span' (the keys that change the divergence speed are ag, b2, e, rho, G, t, l0, l1, k, sweep_deg, EI_GJ, root_spring)"}},
        {"sweep_speed", {"sweep", "--V", "400"}, 2, {"--V: the sweep steps the speed itself"}},
        {"sweep_graphs", {"sweep", "--graphs", "3"}, 2, {"--graphs: the sweep steps the speed itself"}},
        {"loads_graphs", {"loads", "--V", "100", "--graphs", "3"}, 2, {"--graphs: loads takes its one speed from --V"}},
        // A misspelt option: the one it most likely meant.
        {"key_in_lower_case", {"twist", "--g", "30"}, 2, {"wingdiv: unknown option '--g' (did you mean --G?)"}},
        {"key_cut_short", {"divergence", "--alpha=3"}, 2, {"unknown option '--alpha=3' (did you mean --alpha_deg?)"}},
        {"own_option_misspelt", {"loads", "--V", "100", "--term", "3"}, 2, {"(did you mean --terms?)"}},
        {"refused_option_is_no_guess", {"sweep", "--v", "3"}, 2, {"(the wing options are"}},
        {"study_varies_no_load_key", {"study", "--vary", "alpha_deg=2:4:3"}, 2,
         {"'alpha_deg' does not change the divergence speed", "the keys that do are ag, b2, e, rho, G, t, l0, l1, k, sweep_deg, EI_GJ, root_spring"}},
        {"study_varies_mistyped_key", {"study", "--vary", "E=0.2:0.3:2"}, 2, {"unknown key 'E' (did you mean e? "}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// divergence --json reads V and graphs for the lift effectiveness at the speeds of the plot grid.
TEST(DivergenceJsonSpeeds, TakesTheSpeedsOfTheGrid) {
    Scratch dir;
    const Outcome r = run({"divergence", "--json", "--V", "200", "--graphs", "2"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(R"("lift_effectiveness": [{"V": 100.0,)"), std::string::npos) << r.out.substr(0, 2000);
    EXPECT_NE(r.out.find(R"({"V": 200.0,)"), std::string::npos);
}

// The help of a subcommand lists only the wing options it reads, each unit once.
TEST(HelpOfSubcommand, HidesWhatASubcommandDoesNotRead) {
    Scratch dir;
    const Outcome sweep = run({"sweep", "--help"}, dir.path());
    EXPECT_EQ(sweep.out.find("--V "), std::string::npos);
    EXPECT_EQ(sweep.out.find("--graphs"), std::string::npos);
    EXPECT_NE(sweep.out.find("--alpha_deg"), std::string::npos);
    // A study takes the whole wing, as a wing file gives it.
    const Outcome study = run({"study", "--help"}, dir.path());
    for (const char* option : {"--V ", "--graphs", "--Cmac", "--alpha_deg", "--model", "--terms"})
        EXPECT_NE(study.out.find(option), std::string::npos) << option;
    EXPECT_NE(run({"divergence", "--help"}, dir.path()).out.find("(the divergence speed does not depend on it)"),
              std::string::npos);
    for (const char* cmd : {"twist", "sweep", "divergence", "study", "loads", "params"}) {
        const Outcome r = run({cmd, "--help"}, dir.path());
        EXPECT_NE(r.out.find("b2 [m], default 5.0"), std::string::npos) << cmd << r.out;
        EXPECT_NE(r.out.find("ag [1/rad], default 4.774"), std::string::npos) << cmd;
        EXPECT_NE(r.out.find("G [GPa], default 30.0"), std::string::npos) << cmd;
        EXPECT_EQ(r.out.find("] ("), std::string::npos) << cmd << r.out; // "b2 [m] (m)"
    }
}

// V, graphs, Cmac and alpha_deg do not change the divergence speed: a study takes them as the wing
// options they are, and its table stays the same; divergence reads V and graphs for its margin and lift
// effectiveness, with or without --json.
TEST(SpeedFreeOptions, TakenAndWithoutEffectOnTheDivergenceSpeed) {
    Scratch dir;
    const Outcome plain = run({"study", "--vary", "e=0.2:0.3:2", "--model", "two_term"}, dir.path());
    ASSERT_EQ(plain.status, 0) << plain.err;
    const Outcome loaded = run({"study", "--vary", "e=0.2:0.3:2", "--model", "two_term", "--V", "400", "--graphs", "3",
                                "--Cmac", "0.1", "--alpha_deg", "-2"},
                               dir.path());
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    const auto table = [](const std::string& csv) { return csv.substr(csv.find("\r\ne,") + 2); };
    EXPECT_EQ(table(loaded.out), table(plain.out));
    EXPECT_NE(plain.out, loaded.out); // the wing's lines above the table say what was given

    const Outcome three = run({"divergence", "--graphs", "3", "--V", "200"}, dir.path());
    ASSERT_EQ(three.status, 0) << three.err;
    EXPECT_EQ(three.err, "");
    const auto etas = three.out.substr(three.out.find("\nLift effectiveness"));
    for (const char* speed : {"\n         66.666667 ", "\n        133.333333 ", "\n        200.000000 "})
        EXPECT_NE(etas.find(speed), std::string::npos) << speed << etas;
    EXPECT_NE(three.out.find("(V_max = 200.000000 m/s)"), std::string::npos);
}

} // namespace
