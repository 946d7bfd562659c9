// `wingdiv twist`: the twist along the span at one speed, or at every speed of the plot grid, as CSV.

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <memory>
#include <optional>
#include <span>
#include <variant>

#include "cli/commands.hpp"
#include "cli/subcommands.hpp"
#include "cli/wing_options.hpp"
#include "core/csv_export.hpp"
#include "core/plot_series.hpp"
#include "core/speed_series.hpp"
#include "core/wing_cautions.hpp"
#include "solver/galerkin.hpp"

namespace wing::cli {
namespace {

// A twist at or past the wing's divergence speed is the solution of the equations but no state the
// wing can hold: say so beside the numbers. The limit is the converged V_D, below the two-term root
// that the twist itself is solved with.
void warn_if_past_divergence(const WingParams& params, std::span<const double> speeds) {
    if (const auto line = past_divergence_warning(params.solver_inputs(0.0), speeds)) warn(*line);
}

} // namespace

int twist_at(const WingParams& params, double v, Output& out) {
    out.write(csv_content(v, twist_quantity(galerkin_solution(params.solver_inputs(v)))));
    out.finish();
    warn_if_past_divergence(params, std::span(&v, 1));
    return kExitOk;
}

int twist_series(const WingParams& params, const WingTexts& texts, Output& out) {
    const auto solved = solve_speed_series(params);
    if (const auto* refusal = std::get_if<SeriesRefusal>(&solved))
        throw InputError(fmt::format("graphs: {}", refusal->why));
    const SolvedSeries& series = std::get<SolvedSeries>(solved);
    // Nothing is written unless every speed is solved.
    if (series.stop) throw SolverError(series.stop->why);
    std::string csv = wing_csv_preamble(texts);
    const std::string header = series.curves.front().twist.header(); // a refusal aside, there is one speed at least
    append_record(csv, {"V [m/s]", kStationHeader, header});
    for (const SeriesCurve& curve : series.curves)
        for (std::size_t i = 0; i < curve.twist.size(); ++i)
            append_csv_numbers(csv, {curve.v, curve.twist.stations[i], curve.twist.values[i]});
    out.write(csv);
    out.finish();
    std::vector<double> speeds;
    for (const SeriesCurve& curve : series.curves) speeds.push_back(curve.v);
    warn_if_past_divergence(params, speeds);
    return kExitOk;
}

void setup_twist(CLI::App& app, int& status) {
    struct Options {
        WingOptions wing;
        std::string V;
        CLI::Option* V_opt = nullptr;
    };
    const auto opt = std::make_shared<Options>();
    auto* cmd = app.add_subcommand("twist", "the twist along the span as CSV");
    opt->wing.add_to(cmd, false);
    opt->V_opt = cmd->add_option("--V", opt->V,
                                 fmt::format("one speed [m/s]: the CSV of the data table's export; without it, every "
                                             "speed of the plot grid ('graphs' speeds up to V from --params, default "
                                             "{})",
                                             param_row(Param::V).initial))
                     ->type_name("NUMBER");
    cmd->callback([opt, &status] {
        const InputTexts in = opt->wing.read_texts();
        const WingParams params = in.read();
        const std::optional<double> v =
            opt->V_opt->count() ? std::optional(read_value("--V", opt->V)) : std::nullopt;
        Output out(opt->wing.output);
        status = v ? twist_at(params, *v, out) : twist_series(params, in.texts(), out);
        warn_if_unreal(params);
    });
}

} // namespace wing::cli
