#pragma once
// What the subcommands of wingdiv share: the wing's options (one per key of the parameter table, a
// wing file and the output), the choice of model, the validator of a count of terms and the cautions
// written beside a result.

#include <CLI/CLI.hpp>
#include <array>
#include <string>
#include <string_view>

#include "cli/inputs.hpp"
#include "core/loads_report.hpp"
#include "core/wing_params.hpp"

namespace wing::cli {

// A wing input in the help: its label, and its unit where the label does not already hold it
// ("b2 [m]", "ag [1/rad]", "e").
std::string help_label(const ParamRow& p);

// The options every subcommand shares: the wing's inputs, a file of them, and the output.
struct WingOptions {
    std::array<std::string, kParamCount> texts;
    std::array<CLI::Option*, kParamCount> options{};
    std::string params_file;
    std::string output;
    CLI::Option* params_opt = nullptr;
    CLI::Option* output_opt = nullptr;

    // One option per key of the table, in table order (V left out when the subcommand takes its own),
    // then --params and -o.
    void add_to(CLI::App* cmd, bool with_V = true);

    // Defaults, then the file, then the command line; then the output checked against the input,
    // all before anything is created.
    InputTexts read_texts() const;
    WingParams read() const { return read_texts().read(); }

    // A wing option that this subcommand takes with the others but does not use is hidden from its
    // help and refused when given, so that a script does not believe it changed the result. A wing
    // file may still hold it: the file is the whole wing, whatever reads it.
    void hide(Param p);
    void refuse_if_given(Param p, std::string_view why) const;
};

// A whole number from low to high, digits only (no sign, blank, point or exponent), refused with
// "'TEXT' is not a whole number from LOW to HIGH" after the option's name; an accepted text is handed
// on in plain decimal. Given with Option::transform. It adds nothing to the help.
CLI::Validator whole_number(int low, int high);

// --model and --terms, the same way in loads and study: the converged series of at most N terms by
// default, the two-term model of the plots on request.
struct ModelOptions {
    std::string model = "converged";
    int terms = kMaxRitzTerms;
    CLI::Option* terms_opt = nullptr;

    void add_to(CLI::App* cmd, std::string_view what);
    TwistModel chosen() const { return model == "two_term" ? TwistModel::two_term : TwistModel::converged; }
    int max_terms() const; // throws InputError for --terms beside the two-term model
};

// One caution on standard error, after "wingdiv: "; the result on standard output stays as it is.
void warn(const std::string& line);

// One line for each number far outside any real wing: computed all the same, but most often a wrong
// unit (G in pascals) or a slipped digit.
void warn_if_far_outside(const WingParams& params);

// The one line that tells a script that its numbers describe no wing, or one line for each number
// far outside any real wing (a wing that is no wing needs no more than the first); the results are
// written all the same, as the windows draw them.
void warn_if_unreal(const WingParams& params);

} // namespace wing::cli
