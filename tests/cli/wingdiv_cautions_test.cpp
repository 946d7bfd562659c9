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

// twist says when a speed it writes is at or above the two-term divergence speed.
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
        {"below", {"twist", "--V", "323.19"}, 0, {}},
        {"at_one_speed", {"twist", "--V", "400"}, 0,
         {"wingdiv: warning: V = 400.0 m/s is at or above the two-term divergence speed V_D = 323.19 m/s"}},
        {"series_below", {"twist"}, 0, {}},
        {"series_past", {"twist", "--b2", "6"}, 0, {"V = 300.0 m/s is at or above", "V_D = 277.24 m/s"}},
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
        {"unknown_option", {"twist", "--Gx", "3"}, 2,
         {"--Gx", "(the wing options are --ag, --Cmac, --b2, --e, --V, --rho, --G, --t, --alpha_deg, --l0, --l1, --k, "
                  "--graphs)"}},
        {"unknown_vary_key", {"study", "--vary", "Gx=1:2:2"}, 2,
         {"unknown key 'Gx' (the keys that change the divergence speed are ag, Cmac, b2, e, rho, G, t, alpha_deg, l0, "
          "l1, k)"}},
        {"sweep_speed", {"sweep", "--V", "400"}, 2, {"--V: the sweep steps the speed itself"}},
        {"sweep_graphs", {"sweep", "--graphs", "3"}, 2, {"--graphs: the sweep steps the speed itself"}},
        {"study_speed", {"study", "--V", "400", "--vary", "e=0.2:0.3:2"}, 2, {"--V: the divergence speed does not depend"}},
        {"divergence_table_graphs", {"divergence", "--graphs", "3"}, 2, {"--graphs: only --json reads V and graphs"}},
        {"loads_graphs", {"loads", "--V", "100", "--graphs", "3"}, 2, {"--graphs: loads takes its one speed from --V"}},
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

// The help of a subcommand lists only the wing options it reads.
TEST(HelpOfSubcommand, HidesWhatASubcommandDoesNotRead) {
    Scratch dir;
    for (const char* cmd : {"sweep", "study"}) {
        const Outcome r = run({cmd, "--help"}, dir.path());
        EXPECT_EQ(r.out.find("--V "), std::string::npos) << cmd;
        EXPECT_EQ(r.out.find("--graphs"), std::string::npos) << cmd;
        EXPECT_NE(r.out.find("--alpha_deg"), std::string::npos) << cmd;
    }
    EXPECT_NE(run({"divergence", "--help"}, dir.path()).out.find("read only by --json"), std::string::npos);
}

} // namespace
