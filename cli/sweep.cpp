// `wingdiv sweep`: the divergence window's stepped sweep, as its log or as CSV.

#include <CLI/CLI.hpp>
#include <memory>

#include "cli/commands.hpp"
#include "cli/subcommands.hpp"
#include "cli/wing_options.hpp"
#include "core/sweep.hpp"
#include "core/text_format.hpp"
#include "core/wing_cautions.hpp"

namespace wing::cli {
namespace {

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

// What V and graphs do where they do nothing.
constexpr std::string_view kSweepNeedsNoSpeed =
    "the sweep steps the speed itself from 1 m/s by 1 m/s; V and graphs play no part in it";

} // namespace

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

void setup_sweep(CLI::App& app, int& status) {
    struct Options {
        WingOptions wing;
        bool csv = false;
    };
    const auto opt = std::make_shared<Options>();
    auto* cmd = app.add_subcommand("sweep", "step the speed from 1 m/s by 1 m/s until the tip twist changes sign");
    opt->wing.add_to(cmd);
    opt->wing.hide(Param::V);
    opt->wing.hide(Param::graphs);
    cmd->add_flag("--csv", opt->csv, "write the speed and tip twist of every step as CSV instead of the log");
    cmd->callback([opt, &status] {
        for (const Param p : {Param::V, Param::graphs}) opt->wing.refuse_if_given(p, kSweepNeedsNoSpeed);
        const InputTexts in = opt->wing.read_texts();
        const WingParams params = in.read();
        Output out(opt->wing.output);
        status = sweep(params, in.texts(), opt->csv, out);
        warn_if_unreal(params);
    });
}

} // namespace wing::cli
