// wingdiv: the twist, the divergence sweep, the divergence analysis and parameter studies of the wing
// model, from the command line. The same solver, number reader and writers as the desktop program.
// Each subcommand lives in a file of its own (cli/subcommands.hpp); this is the program around them:
// the parse, and one line on standard error with the exit status for whatever goes wrong.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <fmt/format.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.hpp"
#include "cli/inputs.hpp"
#include "cli/subcommands.hpp"
#include "core/file_io.hpp"
#include "core/version.hpp"
#include "core/wing_cautions.hpp"
#include "solver/galerkin.hpp"

namespace {

using namespace wing;
using namespace wing::cli;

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

    constexpr int kNotRun = -1;
    int status = kNotRun;
    setup_twist(app, status);
    setup_sweep(app, status);
    setup_divergence(app, status);
    setup_study(app, status);
    setup_params(app, status);
    setup_loads(app, status);
    setup_reversal(app, status);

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
        // The parse runs the chosen subcommand's callback once every option has been read and checked.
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
    if (status == kNotRun) {
        std::fputs("wingdiv: no subcommand was run\n", stderr);
        return kExitBadInput;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) { return run(argc, argv); }
