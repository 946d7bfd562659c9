#include "cli/commands.hpp"

#include <cmath>
#include <cstdio>
#include <span>
#include <fmt/format.h>
#include <iterator>

#include "cli/inputs.hpp"
#include "core/analysis_table.hpp"
#include "core/csv_export.hpp"
#include "core/divergence_extras.hpp"
#include "core/plot_series.hpp"
#include "core/speed_series.hpp"
#include "core/report_json.hpp"
#include "core/text_format.hpp"
#include "core/sweep.hpp"
#include "core/wing_cautions.hpp"
#include "core/wing_file.hpp"
#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"

namespace wing::cli {
namespace {

// One caution on standard error; the result on standard output stays as it is.
void warn(const std::string& line) { std::fprintf(stderr, "wingdiv: %s\n", line.c_str()); }

// A twist at or past the wing's divergence speed is the solution of the equations but no state the
// wing can hold: say so beside the numbers. The limit is the converged V_D, below the two-term root
// that the twist itself is solved with.
void warn_if_past_divergence(const WingParams& params, std::span<const double> speeds) {
    if (const auto line = past_divergence_warning(params.solver_inputs(0.0), speeds)) warn(*line);
}

// A number in a CSV field: fixed point with six decimals, as in the data table's export.
void append_csv_number(std::string& out, double value) { append_fixed(out, value, 0, 6); }

// Writes the sweep as text (the sweep window's log lines from the first step on) or as CSV (the
// speed and tip twist of every step). The output is collected in one buffer and handed on in large
// pieces: a million steps write some fifty megabytes, and a call per line would cost more than the solve.
class OutputSink : public SweepSink {
public:
    OutputSink(Output& out, bool csv, const WingTexts& texts) : out_(out), csv_(csv) {
        if (csv_) buffer_ = wing_csv_preamble(texts) + "V [m/s],tip θ [°]\r\n";
    }

    // The window's log begins with a line that announces the sweep; this output begins with the first step.
    bool started() override { return true; }
    bool step(double V, double tip) override {
        if (csv_) {
            append_csv_number(buffer_, V);
            buffer_.push_back(',');
            append_csv_number(buffer_, tip);
            buffer_ += "\r\n";
        } else {
            format_step_line(line_, V, tip);
            buffer_ += line_;
            buffer_.push_back('\n');
        }
        flush_if_full();
        return true;
    }
    bool found(double V) override {
        if (!csv_) {
            buffer_ += kSweepFound;
            buffer_ += '\n';
            buffer_ += divergence_text(V);
            buffer_ += '\n';
        }
        return true;
    }
    bool announce(double) override { return true; }
    bool stopped() override {
        if (!csv_) {
            buffer_ += kSweepStopped;
            buffer_ += '\n';
        }
        return true;
    }
    bool open_curve(const std::vector<double>&, const std::vector<double>&) override { return true; }

    void flush() {
        out_.write(buffer_);
        buffer_.clear();
    }

private:
    void flush_if_full() {
        if (buffer_.size() >= (1u << 20)) flush();
    }

    Output& out_;
    bool csv_;
    std::string buffer_;
    std::string line_; // one step's line, its storage kept from step to step
};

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

int sweep(const WingParams& params, const WingTexts& texts, bool csv, Output& out) {
    OutputSink sink(out, csv, texts);
    SweepSeries series;
    const SweepEnd end = run_sweep(solver_tip(params), sink, series);
    sink.flush();
    out.finish();
    // The report of a wing that twists nose-down, cannot diverge or carries no load is no
    // divergence speed; the log stays the window's log, and the caution goes beside it.
    try {
        if (const auto caution = sweep_caution(params)) warn(*caution);
    } catch (const SolverError&) {
        // a wing the analysis refuses: the sweep's own steps have said what they could
    }
    return end == SweepEnd::diverged ? kExitOk : kExitNoSignChange;
}

namespace {

std::string analysis_table(const DivergenceAnalysis& a) {
    std::string t;
    auto out = std::back_inserter(t);
    if (const auto* none = std::get_if<NoDivergence>(&a.two_term)) {
        fmt::format_to(out, "No divergence: {}\n", none->reason);
    } else {
        const auto& two = std::get<TwoTermDivergence>(a.two_term);
        fmt::format_to(out, "Two-term model (the plots and the sweep)\n");
        fmt::format_to(out, "  q_D              {:>16.3f} Pa\n", two.q_D);
        fmt::format_to(out, "  V_D              {:>16.6f} m/s\n", two.V_D);
    }
    if (a.sweep_reports) fmt::format_to(out, "  sweep reports at {:>9}     m/s\n", *a.sweep_reports);
    else fmt::format_to(out, "  sweep reports    no sign change up to {} m/s\n", sweep_last_speed_text());
    fmt::format_to(out, "\nRitz series\n{:>7} {:>16} {:>16}\n", "terms", "V_D [m/s]", "change [m/s]");
    // The rows of the window's table, in the same order as the series' divergence speeds.
    const std::vector<SeriesRow> rows = series_rows(a);
    auto row = rows.begin();
    for (std::size_t i = 0; i < a.series.size(); ++i) {
        if (std::holds_alternative<RitzDivergence>(a.series[i])) {
            fmt::format_to(out, "{:>7} {:>16.6f}", row->terms, row->V_D);
            if (row->change) fmt::format_to(out, " {:>16.6f}", *row->change);
            t += "\n";
            ++row;
        } else {
            fmt::format_to(out, "{:>7} {:>16}\n", i + 1, "none");
        }
    }
    if (a.converged) {
        fmt::format_to(out, "\nConverged V_D    {:>16.6f} m/s ({} terms)\n", a.converged->V_D, a.converged->terms);
        if (a.two_term_error_percent)
            fmt::format_to(out, "Two-term error   {:>+16.4f} %\n", *a.two_term_error_percent);
    } else if (std::holds_alternative<TwoTermDivergence>(a.two_term)) {
        fmt::format_to(out, "\nConverged V_D    not settled within {} terms\n", a.series.size());
    }
    if (a.closed_form_V_D) fmt::format_to(out, "Closed form V_D  {:>16.6f} m/s (uniform wing)\n", *a.closed_form_V_D);
    return t;
}

} // namespace

int divergence(const WingParams& params, int terms, bool json, Output& out) {
    if (json) {
        out.write(json_line(divergence_report_json(params, terms)) + "\n"); // one line, ended like every line
        out.finish();
        return kExitOk;
    }
    const DivergenceAnalysis a = analyse_divergence(params.solver_inputs(params[Param::V]), terms);
    // The table as it has always been, then what --json adds, from the same numbers.
    out.write(analysis_table(a) + divergence_extras_text(divergence_extras(params, terms)));
    out.finish();
    return kExitOk;
}

} // namespace wing::cli
