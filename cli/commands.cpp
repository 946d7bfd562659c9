#include "cli/commands.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <iterator>

#include "cli/inputs.hpp"
#include "core/csv_export.hpp"
#include "core/plot_series.hpp"
#include "core/text_format.hpp"
#include "core/sweep.hpp"
#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"

namespace wing::cli {
namespace {

// A number in a CSV field: fixed point with six decimals, as in the data table's export.
void append_csv_number(std::string& out, double value) { append_fixed(out, value, 0, 6); }

// Writes the sweep as text (the sweep window's log lines from the first step on) or as CSV (the
// speed and tip twist of every step). The output is collected in one buffer and handed on in large
// pieces: a million steps write some fifty megabytes, and a call per line would cost more than the solve.
class OutputSink : public SweepSink {
public:
    OutputSink(Output& out, bool csv) : out_(out), csv_(csv) {
        if (csv_) buffer_ = "V [m/s],tip θ [°]\r\n";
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

GraphCount checked_graph_count(const WingParams& params) {
    GraphCount count = graph_count(params[Param::graphs]);
    if (!count.refusal.empty()) throw InputError(fmt::format("graphs: {}", count.refusal));
    return count;
}

} // namespace

int twist_at(const WingParams& params, double v, Output& out) {
    const TwistSeries r = galerkin_solution(params.solver_inputs(v));
    out.write(csv_content(v, r.x, r.y));
    out.finish();
    return kExitOk;
}

int twist_series(const WingParams& params, Output& out) {
    const int n = checked_graph_count(params).count;
    std::string csv = "V [m/s],y [m],θ [°]\r\n";
    for (const double v : speed_series(params[Param::V], n)) {
        const TwistSeries r = galerkin_solution(params.solver_inputs(v));
        for (int i = 0; i < kStationCount; ++i) {
            append_csv_number(csv, v);
            csv.push_back(',');
            append_csv_number(csv, r.x[i]);
            csv.push_back(',');
            append_csv_number(csv, r.y[i]);
            csv += "\r\n";
        }
    }
    out.write(csv);
    out.finish();
    return kExitOk;
}

int sweep(const WingParams& params, bool csv, Output& out) {
    OutputSink sink(out, csv);
    SweepSeries series;
    const SweepEnd end = run_sweep(solver_tip(params), sink, series);
    sink.flush();
    out.finish();
    return end == SweepEnd::diverged ? kExitOk : kExitNoSignChange;
}

namespace {

// "[#########           ]  45 %" on standard error, redrawn in place.
class ProgressBar {
public:
    explicit ProgressBar(bool enabled) : enabled_(enabled), start_(std::chrono::steady_clock::now()) {}
    ~ProgressBar() {
        if (shown_) std::fputs("\n", stderr);
    }
    void update(double fraction) {
        if (!enabled_) return;
        const auto now = std::chrono::steady_clock::now();
        // Quiet for the first second: a short study needs no bar.
        if (!shown_ && now - start_ < std::chrono::seconds(1)) return;
        const int percent = int(fraction * 100.0);
        if (shown_ && percent == last_percent_) return;
        shown_ = true;
        last_percent_ = percent;
        constexpr int kWidth = 40;
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\r[%s%s] %3d %%", std::string(filled, '#').c_str(),
                     std::string(kWidth - filled, ' ').c_str(), percent);
        std::fflush(stderr);
    }

private:
    bool enabled_;
    bool shown_ = false;
    int last_percent_ = -1;
    std::chrono::steady_clock::time_point start_;
};

std::optional<long> whole_count(double value) {
    if (!(value >= 1.0) || value > 1e12 || value != std::floor(value)) return std::nullopt;
    return long(value);
}

} // namespace

Variation parse_variation(const std::string& text) {
    const auto eq = text.find('=');
    const auto refuse = [&](const std::string& why) {
        return InputError(fmt::format("--vary '{}': {}", text, why));
    };
    if (eq == std::string::npos) throw refuse("expected KEY=FROM:TO:COUNT");
    const std::string key = text.substr(0, eq);
    const auto param = find_param(key);
    if (!param) throw refuse(fmt::format("unknown key '{}'", key));
    std::vector<std::string> parts;
    std::string rest = text.substr(eq + 1);
    for (std::size_t start = 0;;) {
        const auto colon = rest.find(':', start);
        parts.push_back(rest.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (parts.size() != 3) throw refuse("expected KEY=FROM:TO:COUNT");
    Variation v{*param, read_value(key, parts[0]), read_value(key, parts[1]), 0};
    const auto count = whole_count(read_value(key, parts[2]));
    if (!count) throw refuse("COUNT must be a whole number of at least 1");
    v.count = *count;
    return v;
}

namespace {

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) out += fmt::format("\\u{:04x}", int(c));
            else out.push_back(c);
        }
    }
    return out + "\"";
}

// The shortest decimal text that reads back as the same double.
std::string json_number(double v) { return fmt::format("{}", v); }

std::string analysis_json(const DivergenceAnalysis& a) {
    const auto* two = std::get_if<TwoTermDivergence>(&a.two_term);
    std::string j = "{";
    j += fmt::format("\"divergence\": {}", two ? "true" : "false");
    if (const auto* none = std::get_if<NoDivergence>(&a.two_term)) j += ", \"reason\": " + json_string(none->reason);
    j += ", \"two_term\": {";
    j += two ? fmt::format("\"q_D\": {}, \"V_D\": {}", json_number(two->q_D), json_number(two->V_D))
             : std::string("\"q_D\": null, \"V_D\": null");
    j += ", \"sweep_reports\": " + (a.sweep_reports ? fmt::format("{}", *a.sweep_reports) : std::string("null"));
    j += "}, \"series\": [";
    for (std::size_t i = 0; i < a.series.size(); ++i) {
        if (i) j += ", ";
        if (const auto* r = std::get_if<RitzDivergence>(&a.series[i]))
            j += fmt::format("{{\"terms\": {}, \"q_D\": {}, \"V_D\": {}}}", r->terms, json_number(r->q_D),
                             json_number(r->V_D));
        else
            j += fmt::format("{{\"terms\": {}, \"q_D\": null, \"V_D\": null}}", i + 1);
    }
    j += "], \"converged\": ";
    j += a.converged ? fmt::format("{{\"terms\": {}, \"q_D\": {}, \"V_D\": {}}}", a.converged->terms,
                                   json_number(a.converged->q_D), json_number(a.converged->V_D))
                     : std::string("null");
    j += ", \"two_term_error_percent\": " +
         (a.two_term_error_percent ? json_number(*a.two_term_error_percent) : std::string("null"));
    j += ", \"closed_form\": " +
         (a.closed_form_V_D ? fmt::format("{{\"V_D\": {}}}", json_number(*a.closed_form_V_D)) : std::string("null"));
    return j + "}\n";
}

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
    std::optional<double> previous;
    for (std::size_t i = 0; i < a.series.size(); ++i) {
        if (const auto* r = std::get_if<RitzDivergence>(&a.series[i])) {
            fmt::format_to(out, "{:>7} {:>16.6f}", r->terms, r->V_D);
            if (previous) fmt::format_to(out, " {:>16.6f}", r->V_D - *previous);
            t += "\n";
            previous = r->V_D;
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
    const DivergenceAnalysis a = analyse_divergence(params.solver_inputs(params[Param::V]), terms);
    out.write(json ? analysis_json(a) : analysis_table(a));
    out.finish();
    return kExitOk;
}

int study(const WingParams& base, const std::vector<Variation>& vary, std::optional<int> terms, Output& out,
          bool show_progress) {
    std::string buffer;
    for (std::size_t i = 0; i < vary.size(); ++i) {
        if (i) buffer.push_back(',');
        buffer += csv_field(std::string(kWingParams[std::size_t(vary[i].key)].key));
    }
    buffer += ",V_D two-term [m/s]";
    if (terms) buffer += fmt::format(",V_D {} terms [m/s]", *terms);
    buffer += "\r\n";

    long total = 1;
    for (const auto& v : vary) {
        if (total > 100'000'000 / v.count) throw InputError("--vary: more than 100 000 000 points");
        total *= v.count;
    }
    const auto value_of = [](const Variation& v, long i) {
        if (v.count == 1) return v.from;
        if (i == v.count - 1) return v.to; // the last value is TO exactly
        return v.from + double(i) * (v.to - v.from) / double(v.count - 1);
    };
    const auto append_speed = [&](const auto& result) {
        buffer.push_back(',');
        if (const auto* none = std::get_if<NoDivergence>(&result)) {
            buffer += csv_field(fmt::format("no divergence: {}", none->reason));
            return;
        }
        append_csv_number(buffer, std::get<0>(result).V_D); // the divergence alternative comes first
    };

    ProgressBar progress(show_progress);
    std::vector<long> index(vary.size(), 0);
    WingParams params = base;
    long failed = 0;
    std::string first_failure;
    for (long n = 0; n < total; ++n) {
        for (std::size_t i = 0; i < vary.size(); ++i) {
            const double value = value_of(vary[i], index[i]);
            params[vary[i].key] = value;
            if (i) buffer.push_back(',');
            append_csv_number(buffer, value);
        }
        const SolverInputs in = params.solver_inputs(params[Param::V]);
        try {
            append_speed(two_term_divergence(in));
            if (terms) append_speed(ritz_divergence(in, *terms));
        } catch (const SolverError& e) {
            // A point outside the model (no stiffness somewhere on the span): the row says so and the
            // study goes on; the exit status tells the caller that some points failed.
            buffer += "," + csv_field(fmt::format("failed: {}", e.what()));
            if (terms) buffer += ",";
            if (failed++ == 0) first_failure = e.what();
        }
        buffer += "\r\n";
        // The last key varies fastest, as in nested loops written in the order of the --vary options.
        for (std::size_t i = vary.size(); i-- > 0;) {
            if (++index[i] < vary[i].count) break;
            index[i] = 0;
        }
        if (buffer.size() >= (1u << 20)) {
            out.write(buffer);
            buffer.clear();
        }
        if ((n & 0xfff) == 0) progress.update(double(n) / double(total));
    }
    out.write(buffer);
    out.finish();
    if (failed) {
        std::fprintf(stderr, "wingdiv: solver failure at %ld of %ld points, first: %s\n", failed, total,
                     first_failure.c_str());
        return kExitSolverFailure;
    }
    return kExitOk;
}

} // namespace wing::cli
