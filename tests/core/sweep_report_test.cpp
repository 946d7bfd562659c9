// The speed that the analysis says the stepped sweep will report, against the real sweep.
#include "core/sweep.hpp"
#include "solver/divergence.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using wing::Param;

static_assert(wing::kSweepStart == 1.0 && wing::kSweepStep == 1.0, "the analysis predicts a sweep over whole speeds");

// Swallows the sweep's output: only where it stops matters here.
using SilentSink = wing::QuietSweepSink;

struct Wing {
    const char* name;
    std::vector<std::pair<Param, double>> changes; // from the form's initial values (G in GPa)
    std::optional<long> reports;                   // what the sweep reports; empty: no sign change
};
void PrintTo(const Wing& w, std::ostream* os) { *os << w.name; }

wing::WingParams params_of(const Wing& w) {
    auto p = std::get<wing::WingParams>(wing::read_params(wing::initial_texts()));
    for (const auto& [key, value] : w.changes) p[key] = value;
    return p;
}

class SweepReport : public testing::TestWithParam<Wing> {};

TEST_P(SweepReport, MatchesTheSteppedSweep) {
    const auto p = params_of(GetParam());
    SilentSink sink;
    wing::SweepSeries series;
    const auto end = wing::run_sweep(wing::solver_tip(p), sink, series);
    const std::optional<long> swept =
        end == wing::SweepEnd::diverged ? std::optional<long>(long(series.V_list.back())) : std::nullopt;
    ASSERT_EQ(swept, GetParam().reports) << "the table row no longer describes the sweep";

    EXPECT_EQ(wing::sweep_report_speed(p.solver_inputs(0)), swept);
    // The speed in the inputs plays no part, and the whole analysis carries the same figure.
    EXPECT_EQ(wing::sweep_report_speed(p.solver_inputs(1234.5)), swept);
    EXPECT_EQ(wing::analyse_divergence(p.solver_inputs(0)).sweep_reports, swept);
}

// Rows that run to the limit step a million speeds each; they are the ones that catch a report
// predicted where the sweep finds none.
const Wing kWings[] = {
    {"defaults, first whole speed past 323.19", {}, 324},
    {"uniform section", {{Param::l1, 0.0}}, 289},
    {"reverse taper", {{Param::l1, -0.06}}, 265},
    {"mirrored span", {{Param::b2, -5.0}}, 265},
    {"short stiff wing", {{Param::b2, 2.5}, {Param::l1, 0.2}, {Param::G, 80.0}}, 1181},
    {"long slender wing", {{Param::b2, 12.0}, {Param::l0, 1.5}, {Param::l1, 0.1}, {Param::G, 70.0}}, 354},
    {"nose-down load, tip negative from the first step", {{Param::alpha_deg, 1.0}}, 1},
    {"positive pitching moment", {{Param::Cmac, 0.04}, {Param::alpha_deg, 1.0}}, 324},
    {"no load: zero tip at every step", {{Param::alpha_deg, 0.0}, {Param::Cmac, 0.0}}, std::nullopt},
    {"no air", {{Param::rho, 0.0}}, std::nullopt},
    {"e = 0, nose-down moment", {{Param::e, 0.0}}, 1},
    {"e = 0, nose-up moment", {{Param::e, 0.0}, {Param::Cmac, 0.04}}, std::nullopt},
    {"ag·e < 0, ag·α·e + Cmac < 0: tip negative from the first step", {{Param::e, -0.25}}, 1},
    {"ag·e < 0, ag·α·e + Cmac > 0", {{Param::e, -0.25}, {Param::alpha_deg, -4.0}}, std::nullopt},
    {"divergence below 1 m/s", {{Param::G, 1.84e-4}}, 1},
    // V_D ≈ 0.96 m/s and the second root ≈ 2.6 m/s: the tip is positive again at 1 and 2 m/s.
    {"past the second root, nose-down load", {{Param::G, 2.65e-4}, {Param::alpha_deg, 1.0}}, 3},
    // V_D ≈ 0.80 m/s; the second root (≈ 2.19 m/s) and the numerator's root (≈ 2.9 m/s) fall between
    // the same two steps, so their sign changes cancel and the sweep never sees one.
    {"two sign changes within one step, nose-down load", {{Param::G, 1.84e-4}, {Param::alpha_deg, 1.0}}, std::nullopt},
    {"divergence far up the sweep", {{Param::G, 1e8}}, 590064},
    {"divergence beyond the sweep's limit", {{Param::G, 1e9}}, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Wings, SweepReport, testing::ValuesIn(kWings));

} // namespace
