/*
 * Registers one command-line option per wing parameter row and reads them back as the texts of a
 * wing, applied over an optional --params file. add_to must run before parsing; read_texts, hide
 * and refuse_if_given then use the CLI::Option pointers it stored, one slot per parameter index.
 * ModelOptions does the same for the twist model and its term bound. warn and its two callers
 * write cautions to standard error.
 */
#include "cli/wing_options.hpp"

#include <cstdio>
#include <fmt/format.h>

#include "core/file_io.hpp"
#include "core/loads_report.hpp"
#include "core/wing_cautions.hpp"
#include "core/wing_checks.hpp"

namespace wing::cli {

std::string help_label(const ParamRow& p) {
    // A label that already carries its unit in brackets, or whose unit is "-" or "count", is shown
    // as it stands; a unit "m" otherwise makes the label "… [m]".
    if (p.label.find('[') != std::string_view::npos || p.unit == "-" || p.unit == "count") return std::string(p.label);
    return fmt::format("{} [{}]", p.label, p.unit);
}

void WingOptions::add_to(CLI::App* cmd, bool with_V) {
    for (std::size_t i = 0; i < kParamCount; ++i) {
        const ParamRow& p = kWingParams[i];
        // Without V its slot gets no option, so hide, refuse_if_given and read_texts test the
        // pointer before using it.
        if (!with_V && Param(i) == Param::V) continue;
        if (Param(i) == Param::aero) {
            options[i] = cmd->add_option(fmt::format("--{}", p.key), texts[i], fmt::format("{}, default {}", p.meaning, p.initial))
                             ->group("Wing")
                             ->type_name("WORD");
            continue;
        }
        // File parameters are shown with no default, since the row's initial value is not given
        // for them.
        if (is_text_param(Param(i))) { // a path, relative to the working folder here
            options[i] = cmd->add_option(fmt::format("--{}", p.key), texts[i], fmt::format("{}; none by default", p.meaning))
                             ->group("Wing")
                             ->type_name("FILE");
            continue;
        }
        options[i] = cmd->add_option(fmt::format("--{}", p.key), texts[i],
                                     fmt::format("{}, default {}", help_label(p), p.initial))
                         ->group("Wing")
                         ->type_name("NUMBER");
    }
    // These two options sit outside the "Wing" group, so help lists them apart from the
    // parameters.
    params_opt = cmd->add_option("--params", params_file, "read a wing file of 'key = value' lines first; "
                                                          "options override them")
                     ->type_name("FILE");
    output_opt = cmd->add_option("-o,--output", output, "write to FILE instead of standard output; the old "
                                                       "file stays whole until the new one is complete")
                     ->type_name("FILE");
}

InputTexts WingOptions::read_texts() const {
    // A name that was given but is empty is refused here rather than being read as "no file".
    if (params_opt->count() && params_file.empty()) throw InputError("--params: the file name is empty");
    if (output_opt->count() && output.empty()) throw InputError("-o: the file name is empty");
    InputTexts in;
    // The file is read first and the options given on the command line are set after it, so an
    // option replaces the file's value for the same key.
    if (!params_file.empty()) in.read_file(params_file);
    for (std::size_t i = 0; i < kParamCount; ++i)
        if (options[i] && options[i]->count() > 0) in.set(kWingParams[i].key, texts[i]);
    // Writing to the file named by --params would replace the input, so the two names are compared
    // first.
    if (!params_file.empty() && !output.empty() && same_file(params_file, output))
        throw InputError(fmt::format("-o '{}': the same file as the input given with --params", echo_text(output)));
    return in;
}

void WingOptions::hide(Param p) {
    // An empty group keeps the option parseable but leaves it out of the help.
    if (options[std::size_t(p)]) options[std::size_t(p)]->group("");
}

void WingOptions::refuse_if_given(Param p, std::string_view why) const {
    const CLI::Option* o = options[std::size_t(p)];
    if (o && o->count() > 0) throw InputError(fmt::format("--{}: {}", param_row(p).key, why));
}

// The check's returned text is the refusal; an empty string accepts and keeps the rewritten text.
CLI::Validator whole_number(int low, int high) {
    CLI::Validator check(
        [low, high](std::string& text) -> std::string {
            const auto value = read_whole_number(text, low, high);
            if (!value) return whole_number_refusal(text, low, high);
            text = std::to_string(*value); // for the library's own conversion, which reads "010" as octal
            return {};
        },
        "");
    return check;
}

void ModelOptions::add_to(CLI::App* cmd, std::string_view what) {
    cmd->add_option("--model", model,
                    fmt::format("converged (default): {} of the Ritz series, converged within at most --terms "
                                "terms; two_term: of the two-term model of the plots and the sweep, whose "
                                "divergence speed lies above the converged one",
                                what))
        ->check(CLI::IsMember({"converged", "two_term"}))
        ->type_name("MODEL");
    terms_opt = cmd->add_option("--terms", terms, fmt::format("at most N terms of the converged series, a whole "
                                                              "number from 1 to {0} (default {0})",
                                                              kMaxRitzTerms))
                    ->transform(whole_number(1, kMaxRitzTerms))
                    ->type_name("N");
}

int ModelOptions::max_terms() const {
    // --terms is refused only when it was given explicitly; the default is still returned for the
    // two-term model.
    if (terms_opt->count() && chosen() == TwistModel::two_term)
        throw InputError("--terms: the two-term model has two terms; --terms bounds the converged series");
    return terms;
}

void warn(const std::string& line) { std::fprintf(stderr, "wingdiv: %s\n", line.c_str()); }

void warn_if_far_outside(const WingParams& params) {
    for (const std::string& line : out_of_range_warnings(params)) warn(line);
}

void warn_if_unreal(const WingParams& params) {
    // A wing judged unreal gets only that warning; the range warnings are left out.
    if (const auto warning = unreal_wing_warning(params)) return warn(*warning);
    warn_if_far_outside(params);
}

} // namespace wing::cli
