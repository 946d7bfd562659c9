// `wingdiv reversal`: the aileron's reversal speed and its effectiveness against speed, as a table or,
// with -o, as CSV.

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <memory>

#include "cli/commands.hpp"
#include "cli/subcommands.hpp"
#include "cli/wing_options.hpp"
#include "core/aileron_report.hpp"
#include "core/divergence_report.hpp"
#include "core/text_format.hpp"

namespace wing::cli {
namespace {

// V_R, the margin and the effectiveness table, for the terminal.
std::string reversal_table(const DivergenceReport& report) {
    // The aileron's span range is printed with three decimals, cl_beta and cm_beta with four.
    std::string t = fmt::format("Aileron from {} to {} of b2, cl_beta = {} and cm_beta = {} per radian\n",
                                fixed_text(report.inputs.aileron_from, 0, 3), fixed_text(report.inputs.aileron_to, 0, 3),
                                fixed_text(report.inputs.cl_beta, 0, 4), fixed_text(report.inputs.cm_beta, 0, 4));
    // The divergence line appears only when reference_V_D yields a speed; otherwise the table goes
    // straight to the reversal text.
    if (const auto V_D = reference_V_D(report.analysis)) t += fmt::format("Divergence V_D    {} m/s\n", fixed_text(*V_D, 16, 6));
    t += reversal_text(report.reversal);
    // V_max_value returns a pointer that may be null; NAN then goes through fixed_text in place of
    // a number, and the margin line still prints.
    const double* V_max = report.V_max_value();
    t += fmt::format("\nReversal margin against {} × V_max (V_max = {} m/s)\n", kDivergenceSpeedFactor,
                     fixed_text(V_max ? *V_max : NAN, 0, 6));
    t += reversal_margin_text(report.reversal);
    return t;
}

} // namespace

void setup_reversal(CLI::App& app, int& status) {
    struct Options {
        WingOptions wing;
        int terms = kMaxRitzTerms;
    };
    const auto opt = std::make_shared<Options>();
    auto* cmd = app.add_subcommand("reversal", "the aileron's reversal speed (two-term and converged) and its "
                                               "effectiveness against speed; CSV with -o");
    opt->wing.add_to(cmd);
    // As in divergence, V and graphs keep their defaults but get help that says they only feed the
    // margin and the effectiveness grid.
    for (const Param p : {Param::V, Param::graphs})
        opt->wing.options[std::size_t(p)]->description(
            fmt::format("{}, default {}; for {}", help_label(param_row(p)), param_row(p).initial,
                        p == Param::V ? "the margin and the effectiveness at the speeds of the plot grid"
                                      : "the effectiveness at the speeds of the plot grid"));
    // --terms takes a whole number from 1 to kMaxRitzTerms and defaults to the full series.
    cmd->add_option("--terms", opt->terms,
                    fmt::format("largest number of Ritz terms, a whole number from 1 to {0} (default {0})", kMaxRitzTerms))
        ->transform(whole_number(1, kMaxRitzTerms))
        ->type_name("N");
    cmd->callback([opt, &status] {
        const InputTexts in = opt->wing.read_texts();
        const WingParams params = in.read();
        // The reversal figures come out of the full divergence report built with the chosen term
        // limit, so they are solved with the same series.
        const DivergenceReport report = divergence_report(params, opt->terms);
        Output out(opt->wing.output);
        // The form depends on -o alone: with no file, a table for the terminal; with a file, CSV
        // headed by the wing's texts. No flag switches between them.
        out.write(opt->wing.output.empty() ? reversal_table(report) : reversal_csv(report.reversal, in.texts()));
        out.finish();
        status = kExitOk;
        // The caution comes last, so it is given only for a result that was written and finished.
        warn_if_far_outside(params);
    });
}

} // namespace wing::cli
