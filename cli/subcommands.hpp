#pragma once
// The subcommands of wingdiv, one file each. setup_NAME adds the subcommand to the program: its
// options, bound to an options struct of its own, and the callback that runs it once the command line
// has been parsed. The callback writes the result, the cautions beside it, and sets `status` to the
// process's exit status; a refusal or a failure is thrown (InputError, SolverError, OutputError) and
// leaves CLI::App::parse through the program's main.

namespace CLI {
class App;
}

namespace wing::cli {

void setup_twist(CLI::App& app, int& status);      // cli/twist.cpp
void setup_sweep(CLI::App& app, int& status);      // cli/sweep.cpp
void setup_divergence(CLI::App& app, int& status); // cli/divergence.cpp
void setup_study(CLI::App& app, int& status);      // cli/study.cpp
void setup_params(CLI::App& app, int& status);     // cli/params.cpp
void setup_loads(CLI::App& app, int& status);      // cli/loads.cpp
void setup_reversal(CLI::App& app, int& status);   // cli/reversal.cpp

} // namespace wing::cli
