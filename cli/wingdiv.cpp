// wingdiv: the twist, the divergence sweep, the divergence analysis and parameter studies of the wing
// model, from the command line. The same solver, number reader and writers as the desktop program.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <fmt/format.h>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/commands.hpp"
#include "cli/inputs.hpp"
#include "cli/loads.hpp"
#include "cli/study.hpp"
#include "core/file_io.hpp"
#include "core/version.hpp"
#include "core/wing_cautions.hpp"
#include "core/wing_checks.hpp"
#include "core/wing_file.hpp"
#include "solver/galerkin.hpp"

namespace {

using namespace wing;
using namespace wing::cli;

// A wing input in the help: its label, and its unit where the label does not already hold it
// ("b2 [m]", "ag [1/rad]", "e").
std::string help_label(const ParamRow& p) {
    if (p.label.find('[') != std::string_view::npos || p.unit == "-" || p.unit == "count") return std::string(p.label);
    return fmt::format("{} [{}]", p.label, p.unit);
}

// The options every subcommand shares: the wing's thirteen inputs, a file of them, and the output.
struct WingOptions {
    std::array<std::string, kParamCount> texts;
    std::array<CLI::Option*, kParamCount> options{};
    std::string params_file;
    std::string output;
    CLI::Option* params_opt = nullptr;
    CLI::Option* output_opt = nullptr;

    void add_to(CLI::App* cmd, bool with_V = true) {
        for (std::size_t i = 0; i < kParamCount; ++i) {
            const ParamRow& p = kWingParams[i];
            if (!with_V && Param(i) == Param::V) continue;
            options[i] = cmd->add_option(fmt::format("--{}", p.key), texts[i],
                                         fmt::format("{}, default {}", help_label(p), p.initial))
                             ->group("Wing")
                             ->type_name("NUMBER");
        }
        params_opt = cmd->add_option("--params", params_file, "read a wing file of 'key = value' lines first; "
                                                              "options override them")
                         ->type_name("FILE");
        output_opt = cmd->add_option("-o,--output", output, "write to FILE instead of standard output; the old "
                                                           "file stays whole until the new one is complete")
                         ->type_name("FILE");
    }

    // Defaults, then the file, then the command line; then the output checked against the input,
    // all before anything is created.
    InputTexts read_texts() const {
        if (params_opt->count() && params_file.empty()) throw InputError("--params: the file name is empty");
        if (output_opt->count() && output.empty()) throw InputError("-o: the file name is empty");
        InputTexts in;
        if (!params_file.empty()) in.read_file(params_file);
        for (std::size_t i = 0; i < kParamCount; ++i)
            if (options[i] && options[i]->count() > 0) in.set(kWingParams[i].key, texts[i]);
        if (!params_file.empty() && !output.empty() && same_file(params_file, output))
            throw InputError(fmt::format("-o '{}': the same file as the input given with --params", echo_text(output)));
        return in;
    }
    WingParams read() const { return read_texts().read(); }

    // A wing option that this subcommand takes with the others but does not use is hidden from its
    // help and refused when given, so that a script does not believe it changed the result. A wing
    // file may still hold it: the file is the whole wing, whatever reads it.
    void hide(Param p) {
        if (options[std::size_t(p)]) options[std::size_t(p)]->group("");
    }
    void refuse_if_given(Param p, std::string_view why) const {
        const CLI::Option* o = options[std::size_t(p)];
        if (o && o->count() > 0) throw InputError(fmt::format("--{}: {}", param_row(p).key, why));
    }
};

// What V and graphs do where they do nothing.
constexpr std::string_view kSweepNeedsNoSpeed =
    "the sweep steps the speed itself from 1 m/s by 1 m/s; V and graphs play no part in it";
constexpr std::string_view kLoadsNeedsNoGraphs = "loads takes its one speed from --V; graphs plays no part in it";

// --model and --terms, the same way in loads and study: the converged series of at most N terms by
// default, the two-term model of the plots on request.
struct ModelOptions {
    std::string model = "converged";
    std::string terms;
    CLI::Option* terms_opt = nullptr;

    void add_to(CLI::App* cmd, std::string_view what) {
        cmd->add_option("--model", model,
                        fmt::format("converged (default): {} of the Ritz series, converged within at most --terms "
                                    "terms; two_term: of the two-term model of the plots and the sweep, whose "
                                    "divergence speed lies above the converged one",
                                    what))
            ->check(CLI::IsMember({"converged", "two_term"}))
            ->type_name("MODEL");
        terms_opt = cmd->add_option("--terms", terms, "at most N terms of the converged series, a whole number from 1 "
                                                      "to 16 (default 16)")
                        ->type_name("N");
    }
    TwistModel chosen() const { return model == "two_term" ? TwistModel::two_term : TwistModel::converged; }
    int max_terms() const {
        if (!terms_opt->count()) return kMaxRitzTerms;
        if (chosen() == TwistModel::two_term)
            throw InputError("--terms: the two-term model has two terms; --terms bounds the converged series");
        return read_whole_number("--terms", terms, 1, kMaxRitzTerms);
    }
};

// The option a mistyped one most likely meant, among the options of the subcommand (the wing keys too):
// "--g" is --G, "--alpha" --alpha_deg, "--term" --terms.
std::optional<std::string> meant_option(const CLI::App& cmd, const std::vector<std::string>& extras) {
    std::vector<std::string> names;
    // The options the help lists: not those hidden because the subcommand refuses them.
    for (const CLI::Option* o : cmd.get_options())
        if (!o->get_group().empty())
            for (const std::string& name : o->get_lnames()) names.push_back(name);
    const std::vector<std::string_view> views(names.begin(), names.end());
    for (const std::string& extra : extras) {
        // An option, not a value such as -0.5: dashes, then the name, then perhaps "=value".
        const std::size_t start = extra.find_first_not_of('-');
        if (start == 0 || start == std::string::npos || (extra[start] >= '0' && extra[start] <= '9') ||
            extra[start] == '.')
            continue;
        const std::string given = extra.substr(start, extra.find('=') - start);
        if (const auto name = closest_name(given, views))
            return fmt::format("unknown option '{}' (did you mean --{}?)", echo_text(extra), *name);
    }
    return std::nullopt;
}

// One line for each number far outside any real wing: computed all the same, but most often a wrong
// unit (G in pascals) or a slipped digit.
void warn_if_far_outside(const WingParams& params) {
    for (const std::string& line : out_of_range_warnings(params)) std::fprintf(stderr, "wingdiv: %s\n", line.c_str());
}

// The one line that tells a script that its numbers describe no wing, or one line for each number
// far outside any real wing (a wing that is no wing needs no more than the first); the results are
// written all the same, as the windows draw them.
void warn_if_unreal(const WingParams& params) {
    if (const auto warning = unreal_wing_warning(params)) {
        std::fprintf(stderr, "wingdiv: %s\n", warning->c_str());
        return;
    }
    warn_if_far_outside(params);
}

// Help and version go to standard output like any result, and a failed write is a failure.
int print(const CLI::App& app, const CLI::Error& e) {
    std::ostringstream out, err;
    const int status = app.exit(e, out, err);
    try {
        write_standard_output(out.str());
    } catch (const OutputError& failure) {
        std::fprintf(stderr, "wingdiv: %s\n", failure.what());
        return kExitOutputFailure;
    }
    std::fputs(err.str().c_str(), stderr);
    return status;
}

int run(int argc, char** argv) {
    remove_temporaries_on_signals();
    CLI::App app{"The static twist and divergence of a straight, tapered, cantilevered wing in torsion."};
    app.name("wingdiv");
    app.set_version_flag("--version", std::string(kVersion));
    app.require_subcommand(1);

    WingOptions twist_opts, sweep_opts, div_opts, study_opts;

    auto* twist = app.add_subcommand("twist", "the twist along the span as CSV");
    twist_opts.add_to(twist, false);
    std::string twist_V;
    auto* twist_V_opt = twist->add_option(
        "--V", twist_V, "one speed [m/s]: the CSV of the data table's export; without it, every speed of the plot "
                        "grid ('graphs' speeds up to V from --params, default 300.0)")->type_name("NUMBER");

    auto* sweep = app.add_subcommand("sweep", "step the speed from 1 m/s by 1 m/s until the tip twist changes sign");
    sweep_opts.add_to(sweep);
    sweep_opts.hide(Param::V);
    sweep_opts.hide(Param::graphs);
    bool sweep_csv = false;
    sweep->add_flag("--csv", sweep_csv, "write the speed and tip twist of every step as CSV instead of the log");

    auto* div = app.add_subcommand("divergence", "the divergence speed: two-term root and converged Ritz series, "
                                                 "margin, sensitivities and lift effectiveness");
    div_opts.add_to(div);
    for (const Param p : {Param::V, Param::graphs})
        div_opts.options[std::size_t(p)]->description(
            fmt::format("{}, default {}; for {} (the divergence speed does not depend on it)", help_label(param_row(p)),
                        param_row(p).initial,
                        p == Param::V ? "the margin and the lift effectiveness at the speeds of the plot grid"
                                      : "the lift effectiveness at the speeds of the plot grid"));
    std::string div_terms = "16";
    bool div_json = false;
    div->add_option("--terms", div_terms, "largest number of Ritz terms, a whole number from 1 to 16 (default 16)")
        ->type_name("N");
    div->add_flag("--json", div_json, "write one JSON object instead of a table");

    auto* study = app.add_subcommand("study", "divergence speed over a grid of varied inputs, as CSV");
    // Every wing option is taken, as a wing file holds them all; Cmac, alpha_deg, V and graphs leave the
    // divergence speed as it is, and --vary refuses them.
    study_opts.add_to(study);
    std::vector<std::string> vary_texts;
    study->add_option("--vary", vary_texts, kVaryHelp)
        ->required()
        ->type_name("KEY=FROM:TO:COUNT");
    ModelOptions study_model;
    study_model.add_to(study, "the divergence speed");

    auto* params_cmd = app.add_subcommand("params", "write the wing file of the defaults, --params and the options");
    WingOptions params_opts;
    params_opts.add_to(params_cmd);

    // loads: lift and twist along the span at one speed.
    WingOptions loads_opts;
    auto* loads_cmd = app.add_subcommand("loads", "lift and twist along the span at one speed, and their totals");
    loads_opts.add_to(loads_cmd, false);
    loads_opts.hide(Param::graphs);
    std::string loads_V;
    int loads_stations = 101;
    bool loads_as_json = false;
    loads_cmd->add_option("--V", loads_V, "the speed [m/s]; refused at or above the converged divergence speed, "
                                          "whatever the model")
        ->required()
        ->type_name("NUMBER");
    ModelOptions loads_model;
    loads_model.add_to(loads_cmd, "the loads");
    loads_cmd->add_option("--stations", loads_stations, "stations from root to tip, both included")
        ->check(CLI::Range(2, 100000));
    loads_cmd->add_flag("--json", loads_as_json, "write one JSON object instead of CSV");

    // A word where a subcommand belongs that names none: say so, rather than that one is missing.
    if (argc > 1 && argv[1][0] != '-') {
        bool known = false;
        std::string names;
        for (const CLI::App* sub : app.get_subcommands({})) {
            known = known || sub->get_name() == argv[1];
            names += (names.empty() ? "" : ", ") + sub->get_name();
        }
        if (!known) {
            std::fprintf(stderr, "wingdiv: unknown subcommand '%s' (the subcommands are %s)\n",
                         echo_text(argv[1]).c_str(), names.c_str());
            return kExitBadInput;
        }
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return print(app, e);
    } catch (const CLI::CallForAllHelp& e) {
        return print(app, e);
    } catch (const CLI::CallForVersion& e) {
        return print(app, e);
    } catch (const CLI::ExtrasError& e) {
        // An option no subcommand knows is most often a misspelt wing key: say which it most likely
        // was, or name the ones there are.
        // The parser hands what a subcommand does not know back to the program, which keeps it.
        for (const CLI::App* sub : app.get_subcommands()) {
            if (const auto meant = meant_option(*sub, app.remaining(true))) {
                std::fprintf(stderr, "wingdiv: %s\n", meant->c_str());
                return kExitBadInput;
            }
        }
        std::fprintf(stderr, "wingdiv: %s (the wing options are %s)\n", echo_text(e.what(), 200).c_str(),
                     key_list_text(kAllParams, "--").c_str());
        return kExitBadInput;
    } catch (const CLI::ParseError& e) {
        // The parser quotes what it was given: cut and made visible like every other echo.
        std::fprintf(stderr, "wingdiv: %s\n", echo_text(e.what(), 300).c_str());
        return kExitBadInput;
    }

    try {
        if (twist->parsed()) {
            const InputTexts in = twist_opts.read_texts();
            const WingParams params = in.read();
            const std::optional<double> v =
                twist_V_opt->count() ? std::optional(read_value("--V", twist_V)) : std::nullopt;
            Output out(twist_opts.output);
            const int status = v ? twist_at(params, *v, out) : twist_series(params, in.texts(), out);
            warn_if_unreal(params);
            return status;
        }
        if (sweep->parsed()) {
            for (const Param p : {Param::V, Param::graphs}) sweep_opts.refuse_if_given(p, kSweepNeedsNoSpeed);
            const InputTexts in = sweep_opts.read_texts();
            const WingParams params = in.read();
            Output out(sweep_opts.output);
            const int status = wing::cli::sweep(params, in.texts(), sweep_csv, out);
            warn_if_unreal(params);
            return status;
        }
        if (div->parsed()) {
            const WingParams params = div_opts.read();
            const int terms = read_whole_number("--terms", div_terms, 1, 16);
            Output out(div_opts.output);
            const int status = divergence(params, terms, div_json, out);
            warn_if_far_outside(params);
            return status;
        }
        if (loads_cmd->parsed()) {
            loads_opts.refuse_if_given(Param::graphs, kLoadsNeedsNoGraphs);
            const InputTexts in = loads_opts.read_texts();
            const WingParams params = in.read();
            const int max_terms = loads_model.max_terms();
            Output out(loads_opts.output);
            const int status = loads(params, in.texts(), read_value("--V", loads_V), loads_model.chosen(), max_terms,
                                     loads_stations, loads_as_json, out);
            warn_if_far_outside(params);
            return status;
        }
        if (study->parsed()) {
            const InputTexts in = study_opts.read_texts();
            const WingParams params = in.read();
            std::vector<Variation> vary;
            for (const auto& text : vary_texts) vary.push_back(parse_variation(text));
            const int max_terms = study_model.max_terms();
            Output out(study_opts.output);
            const int status = wing::cli::study(params, in.texts(), vary, study_model.chosen(), max_terms, out,
                                                isatty(STDERR_FILENO) == 1);
            warn_if_far_outside(params);
            return status;
        }
        if (params_cmd->parsed()) {
            const InputTexts in = params_opts.read_texts();
            const WingParams params = in.read(); // every text readable, so that the file reads back
            WingTexts texts;
            for (std::size_t i = 0; i < kParamCount; ++i) texts[i] = in.text(Param(i));
            Output out(params_opts.output);
            out.write(wing_file_text(texts));
            out.finish();
            warn_if_far_outside(params);
            return kExitOk;
        }
        std::fputs("wingdiv: no subcommand was run\n", stderr);
        return kExitBadInput;
    } catch (const InputError& e) {
        std::fprintf(stderr, "wingdiv: %s\n", e.what());
        return kExitBadInput;
    } catch (const SolverError& e) {
        std::fprintf(stderr, "wingdiv: solver failure: %s\n", e.what());
        return kExitSolverFailure;
    } catch (const OutputError& e) {
        std::fprintf(stderr, "wingdiv: %s\n", e.what());
        return kExitOutputFailure;
    }
}

} // namespace

int main(int argc, char** argv) { return run(argc, argv); }
