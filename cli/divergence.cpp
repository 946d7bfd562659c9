// `wingdiv divergence`: the divergence analysis of the wing as a table, or as one JSON object.

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <iterator>
#include <memory>

#include "cli/commands.hpp"
#include "cli/subcommands.hpp"
#include "cli/wing_options.hpp"
#include "core/divergence_report.hpp"
#include "core/report_json.hpp"
#include "core/report_text.hpp"
#include "core/sweep.hpp"
#include "solver/divergence.hpp"

namespace wing::cli {

// The report is built once and both forms are written from it, so JSON and table always carry the
// same numbers. finish runs before kExitOk is returned, so an output failure throws here and never
// ends as status 0.
int divergence(const WingParams& params, int terms, bool json, Output& out) {
    // One report, written as one JSON line (ended like every line) or as the table.
    const DivergenceReport report = divergence_report(params, terms);
    out.write(json ? json_line(divergence_report_json(report)) + "\n" : divergence_report_text(report));
    out.finish();
    return kExitOk;
}

// The options sit in a shared_ptr captured by the callback, so the values CLI11 parses into
// outlive this function until the callback runs; `status` is a reference that the callback writes,
// and the caller's int must outlive parsing.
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
    // V and graphs leave the divergence speed unchanged, so their help is rewritten to say what
    // they feed here, with the row's default shown.
    for (const Param p : {Param::V, Param::graphs})
        opt->wing.options[std::size_t(p)]->description(
            fmt::format("{}, default {}; for {} (the divergence speed does not depend on it)", help_label(param_row(p)),
                        param_row(p).initial,
                        p == Param::V ? "the margin and the lift effectiveness at the speeds of the plot grid"
                                      : "the lift effectiveness at the speeds of the plot grid"));
    // whole_number refuses anything outside 1 to kMaxRitzTerms before the callback runs; the
    // default asks for the full series.
    cmd->add_option("--terms", opt->terms,
                    fmt::format("largest number of Ritz terms, a whole number from 1 to {0} (default {0})", kMaxRitzTerms))
        ->transform(whole_number(1, kMaxRitzTerms))
        ->type_name("N");
    cmd->add_flag("--json", opt->json, "write one JSON object instead of a table");
    // The wing is read before the Output is opened and the report is written before the caution,
    // so bad input opens no file and a failed run gives no caution.
    cmd->callback([opt, &status] {
        const WingParams params = opt->wing.read();
        Output out(opt->wing.output);
        status = divergence(params, opt->terms, opt->json, out);
        warn_if_far_outside(params);
    });
}

} // namespace wing::cli
