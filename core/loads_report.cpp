/*
 * Computes a wing's loads along the span at one speed under the model its parameters select, and
 * writes those loads as CSV or JSON. model_loads sends section-built or elastic-root wings to
 * sections_loads, lifting-line wings to their own converged loads, and all others to the strip
 * series, either two-term or converged. Each path throws BeyondDivergence at or above its own
 * model's divergence speed before any loads are computed.
 */
#include "core/loads_report.hpp"

#include <cmath>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <variant>

#include "core/text_format.hpp"
#include "core/wing_cautions.hpp"
#include "solver/divergence.hpp"
#include "solver/lifting_line.hpp"

namespace wing {

SpanLoads model_loads(const WingParams& params, double V, TwistModel model, int max_terms, int stations) {
    // A non-finite speed is refused first. The sections model then takes precedence over the aero
    // setting.
    if (!std::isfinite(V)) throw SolverError("V is not a finite number");
    if (has_sections_model(params)) return sections_loads(params, V, stations);
    const SolverInputs in = params.solver_inputs(V);
    if (in.aero == Aero::lifting_line) { // the lifting line's own divergence bounds its loads
        const lifting_line::Divergence d = lifting_line::analyse(in);
        // With no divergence V_D is infinite, so any finite speed passes. When unsettled, the
        // finest resolution at most terms is used.
        const double V_D = d.none ? INFINITY : d.converged ? d.converged->V_D : d.V_D.back().back();
        if (std::abs(V) >= V_D)
            throw BeyondDivergence(fmt::format("the speed {} m/s is at or above the divergence speed {} m/s (lifting line): "
                                               "the wing has no static equilibrium there",
                                               fixed_text(V, 0, 6), fixed_text(V_D, 0, 6)));
        // Falls back to kLoadPoints when the resolutions did not converge.
        const int points = d.converged_points ? d.converged_points : lifting_line::kLoadPoints;
        // The two-term model uses 2 terms here as on the strip path; converged loads may use up to
        // max_terms.
        return lifting_line::converged_loads(in, model == TwistModel::two_term ? 2 : max_terms, stations, points);
    }
    // When divergence_limit gives nothing, no speed is refused.
    if (const auto limit = divergence_limit(in); limit && std::abs(V) >= limit->V_D)
        throw BeyondDivergence(fmt::format("the speed {} m/s is at or above the divergence speed {} m/s ({}{} terms{}; "
                                           "{} m/s in the two-term model): the wing has no static equilibrium there",
                                           fixed_text(V, 0, 6), fixed_text(limit->V_D, 0, 6),
                                           limit->settled ? "converged, " : "", limit->terms,
                                           limit->settled ? "" : ", not settled", fixed_text(limit->two_term_V_D, 0, 6)));
    // two_term uses exactly 2 terms; otherwise the series may raise its count up to max_terms.
    return model == TwistModel::two_term ? span_loads(in, 2, stations) : converged_span_loads(in, max_terms, stations);
}

SpanLoads model_loads(const WingParams& params, double V, std::optional<int> terms, int stations) {
    // No term count selects the two-term model, which ignores the kMaxRitzTerms passed along.
    return terms ? model_loads(params, V, TwistModel::converged, *terms, stations)
                 : model_loads(params, V, TwistModel::two_term, kMaxRitzTerms, stations);
}

std::string unsettled_loads_note(const SpanLoads& loads) {
    // {0} is used twice, so the term count appears in both clauses.
    return fmt::format("the series has not settled within {0} terms; these are the loads of {0} terms", loads.terms);
}

std::string loads_csv(const SpanLoads& loads, const WingTexts& wing) {
    std::string csv = wing_csv_preamble(wing);
    // Only a size estimate for the allocation; the output does not depend on it.
    csv.reserve(csv.size() + 64 + 48 * loads.y.size() + 400);
    csv += "y [m],θ [°],L' flexible [N/m],L' rigid [N/m],w [m]\r\n";
    for (std::size_t i = 0; i < loads.y.size(); ++i) {
        append_fixed(csv, loads.y[i], 0, 6);
        csv.push_back(',');
        append_fixed(csv, loads.theta_deg[i], 0, 6);
        csv.push_back(',');
        append_fixed(csv, loads.lift_flexible[i], 0, 6);
        csv.push_back(',');
        append_fixed(csv, loads.lift_rigid[i], 0, 6);
        csv.push_back(',');
        // deflection may be shorter than y, and missing stations are written as 0.
        append_fixed(csv, i < loads.deflection.size() ? loads.deflection[i] : 0.0, 0, 6);
        csv += "\r\n";
    }
    // The totals follow the records as CRLF-ended lines beginning with "# ", each value with six
    // decimals.
    const auto line = [&](const char* key, double value, const char* unit) {
        csv += fmt::format("# {} = {}{}\r\n", key, fixed_text(value, 0, 6), unit);
    };
    line("V", loads.V, " m/s");
    line("q", loads.q, " Pa");
    csv += fmt::format("# terms = {}\r\n", loads.terms);
    line("lift_flexible", loads.totals.lift_flexible, " N");
    line("lift_rigid", loads.totals.lift_rigid, " N");
    line("root_bending_moment", loads.totals.root_bending_moment, " N·m");
    line("root_torque", loads.totals.root_torque, " N·m");
    line("centre_of_lift", loads.totals.centre_of_lift, " m");
    line("lift_effectiveness", loads.lift_effectiveness, "");
    line("tip_deflection", loads.tip_deflection, " m");
    return csv;
}

// For example, V = 250 gives "Loads_V_250.0.csv".
std::string loads_csv_name(double V) { return "Loads_V_" + fixed_text(V, 0, 1) + ".csv"; }

std::string loads_json(const SpanLoads& loads) {
    using Json = nlohmann::ordered_json;
    // Only the centre of lift and the tip deflection are passed through number, which turns
    // non-finite values into null.
    const auto number = [](double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); };
    Json j = Json::object();
    j["V"] = loads.V;
    j["q"] = loads.q;
    j["terms"] = loads.terms;
    j["stations"] = Json{{"y", loads.y},
                         {"theta_deg", loads.theta_deg},
                         {"lift_flexible", loads.lift_flexible},
                         {"lift_rigid", loads.lift_rigid},
                         {"deflection", loads.deflection}};
    j["totals"] = Json{{"lift_flexible", loads.totals.lift_flexible},
                       {"lift_rigid", loads.totals.lift_rigid},
                       {"root_bending_moment", loads.totals.root_bending_moment},
                       {"root_torque", loads.totals.root_torque},
                       {"centre_of_lift", number(loads.totals.centre_of_lift)},
                       {"tip_deflection", number(loads.tip_deflection)}};
    j["lift_effectiveness"] = loads.lift_effectiveness;
    // The result ends with a newline.
    return j.dump() + "\n";
}

SpanLoads sections_loads(const WingParams& params, double V, int stations) {
    // The wing by sections or with an elastic root has one model: its converged series (the degree is
    // raised until the loads settle). Beyond its V_D it holds no load.
    const sections::SpanWing wing = span_wing_of(params);
    const sections::SpanAnalysis a = sections::analyse(wing);
    // An empty series skips the check; otherwise the limit is the last series entry's V_D,
    // compared with |V|.
    if (!a.series.empty() && std::abs(V) >= a.series.back().V_D)
        throw BeyondDivergence(fmt::format("the speed {} m/s is at or above the divergence speed {} m/s of the wing {}: "
                                           "the wing has no static equilibrium there",
                                           fixed_text(V, 0, 6), fixed_text(a.series.back().V_D, 0, 6),
                                           params.sections ? "by sections" : "with its elastic root"));
    return sections::loads(wing, V, stations);
}

} // namespace wing
