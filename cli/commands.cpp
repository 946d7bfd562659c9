#include "cli/commands.hpp"

#include <cmath>
#include <cstdio>
#include <span>
#include <fmt/format.h>
#include <iterator>

#include "cli/inputs.hpp"
#include "core/analysis_table.hpp"
#include "core/csv_export.hpp"
#include "core/divergence_report.hpp"
#include "core/plot_series.hpp"
#include "core/speed_series.hpp"
#include "core/report_json.hpp"
#include "core/report_text.hpp"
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

int divergence(const WingParams& params, int terms, bool json, Output& out) {
    // One report, written as one JSON line (ended like every line) or as the table.
    const DivergenceReport report = divergence_report(params, terms);
    out.write(json ? json_line(divergence_report_json(report)) + "\n" : divergence_report_text(report));
    out.finish();
    return kExitOk;
}

} // namespace wing::cli
