// `wingdiv divergence`: the divergence analysis of the wing as a table, or as one JSON object.

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <iterator>
#include <memory>

#include "cli/commands.hpp"
#include "cli/subcommands.hpp"
#include "cli/wing_options.hpp"
#include "core/analysis_table.hpp"
#include "core/divergence_extras.hpp"
#include "core/report_json.hpp"
#include "core/sweep.hpp"
#include "solver/divergence.hpp"

namespace wing::cli {
namespace {

std::string analysis_table(const DivergenceAnalysis& a) {
    std::string t;
    auto out = std::back_inserter(t);
    if (const auto* none = std::get_if<NoDivergence>(&a.two_term)) {
        fmt::format_to(out, "No divergence: {}\n", none->reason);
    } else {
        const auto& two = std::get<TwoTermDivergence>(a.two_term);
        fmt::format_to(out, "Two-term model (the plots and the sweep)\n");
        fmt::format_to(out, "  q_D              {:>16.3f} Pa\n", two.q_D);
        fmt::format_to(out, "  V_D              {:>16.6f} m/s\n", two.V_D);
    }
    if (a.sweep_reports) fmt::format_to(out, "  sweep reports at {:>9}     m/s\n", *a.sweep_reports);
    else fmt::format_to(out, "  sweep reports    no sign change up to {} m/s\n", sweep_last_speed_text());
    fmt::format_to(out, "\nRitz series\n{:>7} {:>16} {:>16}\n", "terms", "V_D [m/s]", "change [m/s]");
    // The rows of the window's table, in the same order as the series' divergence speeds.
    const std::vector<SeriesRow> rows = series_rows(a);
    auto row = rows.begin();
    for (std::size_t i = 0; i < a.series.size(); ++i) {
        if (std::holds_alternative<RitzDivergence>(a.series[i])) {
            fmt::format_to(out, "{:>7} {:>16.6f}", row->terms, row->V_D);
            if (row->change) fmt::format_to(out, " {:>16.6f}", *row->change);
            t += "\n";
            ++row;
        } else {
            fmt::format_to(out, "{:>7} {:>16}\n", i + 1, "none");
        }
    }
    if (a.converged) {
        fmt::format_to(out, "\nConverged V_D    {:>16.6f} m/s ({} terms)\n", a.converged->V_D, a.converged->terms);
        if (a.two_term_error_percent)
            fmt::format_to(out, "Two-term error   {:>+16.4f} %\n", *a.two_term_error_percent);
    } else if (std::holds_alternative<TwoTermDivergence>(a.two_term)) {
        fmt::format_to(out, "\nConverged V_D    not settled within {} terms\n", a.series.size());
    }
    if (a.closed_form_V_D) fmt::format_to(out, "Closed form V_D  {:>16.6f} m/s (uniform wing)\n", *a.closed_form_V_D);
    return t;
}

} // namespace

int divergence(const WingParams& params, int terms, bool json, Output& out) {
    if (json) {
        out.write(json_line(divergence_report_json(params, terms)) + "\n"); // one line, ended like every line
        out.finish();
        return kExitOk;
    }
    const DivergenceAnalysis a = analyse_divergence(params.solver_inputs(params[Param::V]), terms);
    // The table as it has always been, then what --json adds, from the same numbers.
    out.write(analysis_table(a) + divergence_extras_text(divergence_extras(params, terms)));
    out.finish();
    return kExitOk;
}

void setup_divergence(CLI::App& app, int& status) {
    struct Options {
        WingOptions wing;
        int terms = kMaxRitzTerms;
        bool json = false;
    };
    const auto opt = std::make_shared<Options>();
    auto* cmd = app.add_subcommand("divergence", "the divergence speed: two-term root and converged Ritz series, "
                                                 "margin, sensitivities and lift effectiveness");
    opt->wing.add_to(cmd);
    for (const Param p : {Param::V, Param::graphs})
        opt->wing.options[std::size_t(p)]->description(
            fmt::format("{}, default {}; for {} (the divergence speed does not depend on it)", help_label(param_row(p)),
                        param_row(p).initial,
                        p == Param::V ? "the margin and the lift effectiveness at the speeds of the plot grid"
                                      : "the lift effectiveness at the speeds of the plot grid"));
    cmd->add_option("--terms", opt->terms,
                    fmt::format("largest number of Ritz terms, a whole number from 1 to {0} (default {0})", kMaxRitzTerms))
        ->transform(whole_number(1, kMaxRitzTerms))
        ->type_name("N");
    cmd->add_flag("--json", opt->json, "write one JSON object instead of a table");
    cmd->callback([opt, &status] {
        const WingParams params = opt->wing.read();
        Output out(opt->wing.output);
        status = divergence(params, opt->terms, opt->json, out);
        warn_if_far_outside(params);
    });
}

} // namespace wing::cli
