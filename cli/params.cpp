// `wingdiv params`: the wing file of the defaults, a wing file given with --params and the options.

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/commands.hpp"
#include "cli/subcommands.hpp"
#include "cli/wing_options.hpp"
#include "core/wing_file.hpp"

namespace wing::cli {

void setup_params(CLI::App& app, int& status) {
    const auto opt = std::make_shared<WingOptions>();
    auto* cmd = app.add_subcommand("params", "write the wing file of the defaults, --params and the options");
    opt->add_to(cmd);
    cmd->callback([opt, &status] {
        const InputTexts in = opt->read_texts();
        const WingParams params = in.read(); // every text readable, so that the file reads back
        Output out(opt->output);
        out.write(wing_file_text(in.texts()));
        out.finish();
        warn_if_far_outside(params);
        status = kExitOk;
    });
}

} // namespace wing::cli
