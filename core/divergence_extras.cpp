/*
 * Works out what the analysis reports beyond the divergence speed itself: the sensitivities of
 * V_D, the margin of the series' V_D on the required speed, and the lift effectiveness η at the
 * plot's speeds, and renders them as JSON or as text. The WingParams overload turns the graph
 * count into a list of speeds and passes the solver inputs to the SolverInputs overload. That
 * overload runs analyse_divergence once and fills a DivergenceExtras. The JSON and text writers
 * only read that struct, so they agree on what is present.
 */
#include "core/divergence_extras.hpp"

#include <cmath>
#include <fmt/format.h>
#include <iterator>
#include <stdexcept>
#include <variant>

#include "core/plot_series.hpp"
#include "core/text_format.hpp"
#include "solver/loads.hpp"

namespace wing {
namespace {

using Json = nlohmann::ordered_json;

// Builds one object member per sensitivity, named by its key and holding the derivative and the
// elasticity.
Json sensitivities_json(const DivergenceSensitivities& s) {
    Json j = Json::object();
    for (const Sensitivity& entry : s.of)
        j[std::string(entry.key)] = Json{{"dVD_dp", entry.dVD_dp}, {"elasticity", entry.elasticity}};
    return j;
}

// η of one model at V, or nothing at and above that model's divergence speed.
template <class Eta>
std::optional<double> effectiveness(double V, double V_D, Eta eta) {
    // The |V| test treats a negative speed by its size. η is passed as a callable so it is solved
    // only below V_D. With V_D = 300, V = 310 gives nothing and never calls the solver.
    return std::abs(V) < V_D ? std::optional(eta()) : std::nullopt;
}

Json optional_json(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

// A number in a text column: {fmt}'s notation for a finite value, a right-aligned word otherwise
// ({fmt} would pad "nan" on the left and sign it).
std::string column(double value, int width, const char* spec) {
    // Gives a fixed-width word for a non-finite value: −INFINITY at width 16 becomes twelve spaces
    // followed by "-inf".
    if (!std::isfinite(value))
        return fmt::format("{:>{}}", std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf"), width);
    // The sign option goes before the width: "{:>+16.6f}".
    const bool sign = spec[0] == '+';
    // Builds the format string at run time, hence fmt::runtime. With spec "+.6f" and width 16,
    // sign is true and spec + 1 is ".6f", which yields "{:>+16.6f}".
    return fmt::format(fmt::runtime(fmt::format("{{:>{}{}{}}}", sign ? "+" : "", width, spec + sign)), value);
}

} // namespace

DivergenceExtras divergence_extras(const SolverInputs& in, double V_max, std::span<const double> speeds,
                                   int max_terms) {
    const DivergenceAnalysis analysis = analyse_divergence(in, max_terms);
    // Yields null when the two-term result holds another alternative, i.e. the wing does not
    // diverge in that model. Its speed then counts as infinite, so every η is computed.
    const auto* two = std::get_if<TwoTermDivergence>(&analysis.two_term);
    // A wing that does not diverge has no speed to answer to: V_D is infinite for η's sake.
    const double inf = INFINITY;
    const double two_V_D = two ? two->V_D : inf;
    // Uses the last entry of the series, the one with the most terms, as the series' speed that η
    // is judged against.
    const auto* last = std::get_if<RitzDivergence>(&analysis.series.back());
    const double series_V_D = last ? last->V_D : inf;

    DivergenceExtras x;
    x.max_terms = max_terms;
    x.V_max = V_max;
    // Computes both sets of sensitivities together, only for a wing that diverges in the two-term
    // model. The JSON writes both or null, and the text reads the presence of the two-term set as
    // "diverges" and then indexes both sets.
    if (two) {
        x.two_term_sensitivities = std::get<DivergenceSensitivities>(divergence_sensitivities(in, 2));
        x.converged_sensitivities = std::get<DivergenceSensitivities>(divergence_sensitivities(in, max_terms));
    }
    // Needs both a series speed and a positive, finite V_max for a margin; without them the margin
    // stays empty.
    if (last && V_max > 0.0 && std::isfinite(V_max)) {
        // Prefers the settled series. Failing that it falls back to the last entry with
        // margin_settled false, which the text marks "not settled".
        const RitzDivergence& from = analysis.converged ? *analysis.converged : *last;
        x.margin = divergence_margin(in, from.V_D, V_max);
        x.margin_V_D = from.V_D;
        x.margin_terms = from.terms;
        x.margin_settled = analysis.converged.has_value();
    }
    std::vector<EffectivenessAt> etas;
    for (const double V : speeds) {
        // Copies the inputs for each speed so that each η is solved at its own V.
        SolverInputs at = in;
        at.V = V;
        etas.push_back({V, effectiveness(V, two_V_D, [&] { return lift_effectiveness(at, 2); }),
                        effectiveness(V, series_V_D, [&] { return converged_lift_effectiveness(at, max_terms).eta; })});
    }
    x.lift_effectiveness = std::move(etas);
    return x;
}

DivergenceExtras divergence_extras(const WingParams& params, int max_terms) {
    // The divergence speed does not depend on the graph count, so a refused one only leaves the
    // lift effectiveness without speeds to be given at.
    const GraphCount count = graph_count(params[Param::graphs]);
    const double V_max = params[Param::V];
    // A refused graph count yields no speeds, so no η is solved.
    const std::vector<double> speeds = count.refusal.empty() ? speed_series(V_max, count.count) : std::vector<double>{};
    DivergenceExtras x = divergence_extras(params.solver_inputs(V_max), V_max, speeds, max_terms);
    // Resets the list rather than leaving it empty, so the JSON writes null and the text prints
    // the refusal instead of an empty table.
    if (!count.refusal.empty()) {
        x.lift_effectiveness.reset();
        x.speeds_refusal = count.refusal;
    }
    return x;
}

nlohmann::ordered_json divergence_extras_json(const DivergenceExtras& x) {
    Json j = Json::object();
    if (x.two_term_sensitivities && x.converged_sensitivities)
        j["sensitivities"] = Json{{"two_term", sensitivities_json(*x.two_term_sensitivities)},
                                  {"converged", sensitivities_json(*x.converged_sensitivities)}};
    else
        j["sensitivities"] = nullptr;
    if (const auto& m = x.margin)
        j["margin"] = Json{{"factor", m->factor},
                           {"percent", m->percent},
                           {"required", Json{{"t", m->t_required}, {"k", m->k_required}, {"G", m->G_required / 1e9}}}};
    else
        j["margin"] = nullptr;
    if (x.lift_effectiveness) {
        Json etas = Json::array();
        for (const EffectivenessAt& e : *x.lift_effectiveness)
            etas.push_back(Json{{"V", e.V}, {"two_term", optional_json(e.two_term)}, {"converged", optional_json(e.converged)}});
        j["lift_effectiveness"] = std::move(etas);
    } else {
        j["lift_effectiveness"] = nullptr;
    }
    return j;
}

nlohmann::ordered_json divergence_extras_json(const SolverInputs& in, double V_max, std::span<const double> speeds,
                                              int max_terms) {
    return divergence_extras_json(divergence_extras(in, V_max, speeds, max_terms));
}

nlohmann::ordered_json divergence_extras_json(const WingParams& params, int max_terms) {
    return divergence_extras_json(divergence_extras(params, max_terms));
}

std::string divergence_extras_text(const DivergenceExtras& x) {
    std::string t;
    auto out = std::back_inserter(t);
    const bool diverges = x.two_term_sensitivities.has_value();

    fmt::format_to(out, "\nMargin against {} × V_max (V_max = {} m/s)\n", kDivergenceSpeedFactor, fixed_text(x.V_max, 0, 6));
    if (const auto& m = x.margin) {
        fmt::format_to(out, "  required V_D    {} m/s\n", column(m->V_required, 16, ".6f"));
        fmt::format_to(out, "  {:<15} {} m/s ({} terms{})\n", x.margin_settled ? "converged V_D" : "series V_D",
                       column(x.margin_V_D, 16, ".6f"), x.margin_terms, x.margin_settled ? "" : ", not settled");
        fmt::format_to(out, "  margin           {} %\n", column(m->percent, 16, "+.6f"));
        // V_D² is proportional to G·k·t: each alone can make up the difference.
        fmt::format_to(out, "  t alone for it   {} m\n", column(m->t_required, 16, ".7g"));
        fmt::format_to(out, "  k alone for it   {}\n", column(m->k_required, 16, ".7g"));
        fmt::format_to(out, "  G alone for it   {} GPa\n", column(m->G_required / 1e9, 16, ".7g"));
    } else {
        // Reaching this line means there is no margin. A wing with sensitivities diverges, so the
        // blame falls on V_max.
        fmt::format_to(out, "  none: {}\n", diverges ? "V_max is not a positive speed" : "the wing does not diverge");
    }

    fmt::format_to(out, "\nSensitivities of V_D (dV_D/dp in m/s per SI unit of p, G per Pa; elasticity (p/V_D)·dV_D/dp)\n");
    if (diverges) {
        const std::string series = fmt::format("{} terms", x.max_terms);
        fmt::format_to(out, "  {:<5} {:>16} {:>11} {:>16} {:>11}\n", "key", "two-term dV_D/dp", "elasticity",
                       series + " dV_D/dp", "elasticity");
        // Pairs the two sets entry by entry over kSensitivityCount, so both sets must list their
        // keys in the same order.
        for (std::size_t i = 0; i < kSensitivityCount; ++i) {
            const Sensitivity& two = x.two_term_sensitivities->of[i];
            const Sensitivity& ritz = x.converged_sensitivities->of[i];
            fmt::format_to(out, "  {:<5} {} {} {} {}\n", two.key, column(two.dVD_dp, 16, ".6e"),
                           column(two.elasticity, 11, "+.6f"), column(ritz.dVD_dp, 16, ".6e"),
                           column(ritz.elasticity, 11, "+.6f"));
        }
    } else {
        fmt::format_to(out, "  none: the wing does not diverge\n");
    }

    fmt::format_to(out, "\nLift effectiveness η (flexible over rigid lift-curve slope) at the speeds of the plot grid\n");
    if (x.lift_effectiveness) {
        fmt::format_to(out, "  {:>16} {:>16} {:>16}\n", "V [m/s]", "two-term", fmt::format("{} terms", x.max_terms));
        // Becomes true once any cell of the table has no η, so a single note after the table
        // explains every "none".
        bool past = false;
        for (const EffectivenessAt& e : *x.lift_effectiveness) {
            const auto eta = [&](const std::optional<double>& value) {
                past = past || !value;
                return value ? column(*value, 16, ".6f") : fmt::format("{:>16}", "none");
            };
            // Written apart: the order of a call's arguments is unspecified.
            const std::string two = eta(e.two_term);
            const std::string ritz = eta(e.converged);
            fmt::format_to(out, "  {} {} {}\n", column(e.V, 16, ".6f"), two, ritz);
        }
        // Prints that note once, after the last row.
        if (past) fmt::format_to(out, "  none: at or above that model's divergence speed, where the wing holds no steady lift\n");
    } else {
        // Without a speed list, prints why the graph count was refused.
        fmt::format_to(out, "  none: graphs: {}\n", x.speeds_refusal);
    }
    return t;
}

} // namespace wing
