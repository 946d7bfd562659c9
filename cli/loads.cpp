// `wingdiv loads`: lift and twist along the span at one speed, and their totals, as CSV or JSON.

#include "cli/loads.hpp"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <memory>

#include "cli/commands.hpp"
#include "cli/inputs.hpp"
#include "cli/subcommands.hpp"
#include "cli/wing_options.hpp"

namespace wing::cli {
namespace {

constexpr std::string_view kLoadsNeedsNoGraphs = "loads takes its one speed from --V; graphs plays no part in it";

} // namespace

int loads(const WingParams& params, const WingTexts& texts, double v, TwistModel model, int max_terms, int stations,
          bool json, Output& out) {
    // A NaN or infinite speed is refused here, before any solve.
    if (!std::isfinite(v)) throw InputError("--V: the speed must be a finite number");
    // The lambda keeps `result` const while it turns BeyondDivergence from model_loads into an
    // InputError prefixed with --V. A speed at or past divergence is then reported as refused
    // input, not as a solver failure.
    const SpanLoads result = [&] {
        try {
            return model_loads(params, v, model, max_terms, stations);
        } catch (const BeyondDivergence& e) {
            throw InputError(std::string("--V: ") + e.what());
        }
    }();
    // The same note however the series was chosen: by default, by --model converged or by --terms.
    if (!result.settled)
        std::fprintf(stderr, "wingdiv: %s\n", unsettled_loads_note(result).c_str());
    // Only the CSV begins with the wing's texts; the JSON comes from the result alone.
    out.write(json ? loads_json(result) : loads_csv(result, texts));
    out.finish();
    return kExitOk;
}

void setup_loads(CLI::App& app, int& status) {
    struct Options {
        WingOptions wing;
        std::string V;
        ModelOptions model;
        int stations = kLoadStationCount;
        bool json = false;
    };
    const auto opt = std::make_shared<Options>();
    auto* cmd = app.add_subcommand("loads", "lift and twist along the span at one speed, and their totals");
    opt->wing.add_to(cmd, false);
    // graphs is only hidden, not removed, so a given value still parses and the callback can
    // refuse it.
    opt->wing.hide(Param::graphs);
    cmd->add_option("--V", opt->V, "the speed [m/s]; refused at or above the converged divergence speed, "
                                   "whatever the model")
        ->required()
        ->type_name("NUMBER");
    opt->model.add_to(cmd, "the loads");
    // CLI::Range keeps 2 to 100000 stations, root and tip counted in both.
    cmd->add_option("--stations", opt->stations, "stations from root to tip, both included")
        ->check(CLI::Range(2, 100000));
    cmd->add_flag("--json", opt->json, "write one JSON object instead of CSV");
    cmd->callback([opt, &status] {
        opt->wing.refuse_if_given(Param::graphs, kLoadsNeedsNoGraphs);
        // The texts are kept beside the parsed wing because the CSV preamble repeats them.
        const InputTexts in = opt->wing.read_texts();
        const WingParams params = in.read();
        const int max_terms = opt->model.max_terms();
        Output out(opt->wing.output);
        // --V is read only after the Output is constructed, so an unreadable speed throws while a
        // file target is unfinished, and that file's temporary is removed.
        status = loads(params, in.texts(), read_value("--V", opt->V), opt->model.chosen(), max_terms, opt->stations,
                       opt->json, out);
        warn_if_far_outside(params);
    });
}

} // namespace wing::cli
