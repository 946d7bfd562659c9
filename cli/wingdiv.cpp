// wingdiv: the twist, the divergence sweep, the divergence analysis and parameter studies of the wing
// model, from the command line. The same solver, number reader and writers as the desktop program.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/commands.hpp"
#include "cli/inputs.hpp"
#include "cli/loads.hpp"
#include "cli/study.hpp"
#include "core/version.hpp"
#include "solver/galerkin.hpp"

namespace {

using namespace wing;
using namespace wing::cli;

// The options every subcommand shares: the wing's thirteen inputs, a file of them, and the output.
struct WingOptions {
    std::array<std::string, kParamCount> texts;
    std::array<CLI::Option*, kParamCount> options{};
    std::string params_file;
    std::string output;

    void add_to(CLI::App* cmd, bool with_V = true) {
        for (std::size_t i = 0; i < kParamCount; ++i) {
            const ParamRow& p = kWingParams[i];
            if (!with_V && Param(i) == Param::V) continue;
            options[i] = cmd->add_option(fmt::format("--{}", p.key), texts[i],
                                         fmt::format("{} ({}), default {}", p.label, p.unit, p.initial))
                             ->group("Wing")
                             ->type_name("NUMBER");
        }
        cmd->add_option("--params", params_file, "read 'key = value' lines first; options override them")
            ->type_name("FILE");
        cmd->add_option("-o,--output", output, "write to FILE instead of standard output")->type_name("FILE");
    }

    // Defaults, then the file, then the command line.
    WingParams read() const {
        InputTexts in;
        if (!params_file.empty()) in.read_file(params_file);
        for (std::size_t i = 0; i < kParamCount; ++i)
            if (options[i] && options[i]->count() > 0) in.set(kWingParams[i].key, texts[i]);
        return in.read();
    }
};

int run(int argc, char** argv) {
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
    bool sweep_csv = false;
    sweep->add_flag("--csv", sweep_csv, "write the speed and tip twist of every step as CSV instead of the log");

    auto* div = app.add_subcommand("divergence", "the divergence speed: two-term root and converged Ritz series");
    div_opts.add_to(div);
    int div_terms = 16;
    bool div_json = false;
    div->add_option("--terms", div_terms, "largest number of Ritz terms (1 to 16)")->check(CLI::Range(1, 16));
    div->add_flag("--json", div_json, "write one JSON object instead of a table");

    auto* study = app.add_subcommand("study", "divergence speed over a grid of varied inputs, as CSV");
    study_opts.add_to(study);
    std::vector<std::string> vary_texts;
    std::optional<int> study_terms;
    study->add_option("--vary", vary_texts, kVaryHelp)
        ->required()
        ->type_name("KEY=FROM:TO:COUNT");
    study->add_option("--terms", study_terms, "also the converged divergence speed with this many Ritz terms")
        ->check(CLI::Range(1, 16));

    // loads: lift and twist along the span at one speed.
    WingOptions loads_opts;
    auto* loads_cmd = app.add_subcommand("loads", "lift and twist along the span at one speed, and their totals");
    loads_opts.add_to(loads_cmd, false);
    std::string loads_V;
    std::optional<int> loads_terms;
    int loads_stations = 101;
    bool loads_as_json = false;
    loads_cmd->add_option("--V", loads_V, "the speed [m/s]")->required()->type_name("NUMBER");
    loads_cmd->add_option("--terms", loads_terms, "the converged Ritz series of at most N terms, not the two-term model")
        ->check(CLI::Range(1, 16));
    loads_cmd->add_option("--stations", loads_stations, "stations from root to tip, both included")
        ->check(CLI::Range(2, 100000));
    loads_cmd->add_flag("--json", loads_as_json, "write one JSON object instead of CSV");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "wingdiv: %s\n", e.what());
        return kExitBadInput;
    }

    try {
        if (twist->parsed()) {
            const WingParams params = twist_opts.read();
            const std::optional<double> v =
                twist_V_opt->count() ? std::optional(read_value("--V", twist_V)) : std::nullopt;
            Output out(twist_opts.output);
            return v ? twist_at(params, *v, out) : twist_series(params, out);
        }
        if (sweep->parsed()) {
            const WingParams params = sweep_opts.read();
            Output out(sweep_opts.output);
            return wing::cli::sweep(params, sweep_csv, out);
        }
        if (div->parsed()) {
            const WingParams params = div_opts.read();
            Output out(div_opts.output);
            return divergence(params, div_terms, div_json, out);
        }
        if (loads_cmd->parsed()) {
            const WingParams params = loads_opts.read();
            Output out(loads_opts.output);
            return loads(params, read_value("--V", loads_V), loads_terms, loads_stations, loads_as_json, out);
        }
        const WingParams params = study_opts.read();
        std::vector<Variation> vary;
        for (const auto& text : vary_texts) vary.push_back(parse_variation(text));
        Output out(study_opts.output);
        return wing::cli::study(params, vary, study_terms, out, isatty(STDERR_FILENO) == 1);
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
