/*
 * Turns a divergence analysis and its report into ordered JSON objects and one-line text.
 * analysis_json writes the two-term root, the Ritz series, the converged pair, the error and the
 * closed form. report_extras_json adds sensitivities, margin, sweep curve, lift effectiveness and
 * reversal. divergence_report_json merges the two and appends the sections and lifting-line
 * objects. json_line prints any of them with spaced separators, and keys keep the order in which
 * they were inserted.
 */
#include "core/report_json.hpp"
#include "solver/swept_wing.hpp"

#include <cmath>
#include <variant>

namespace wing {
namespace {

using Json = nlohmann::ordered_json;

// Each sensitivity becomes an object under its own key; a second entry with the same key replaces
// the first.
Json sensitivities_json(const DivergenceSensitivities& s) {
    Json j = Json::object();
    for (const Sensitivity& entry : s.of)
        j[std::string(entry.key)] = Json{{"dVD_dp", entry.dVD_dp}, {"elasticity", entry.elasticity}};
    return j;
}

// An empty optional still writes its key, as null, so a reader finds the same keys whether or not
// a value exists.
Json optional_json(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

// Keys come out in the order terms, q_D, V_D; the series entries and the converged pair share this
// shape.
Json speed_pair(int terms, double q_D, double V_D) {
    Json j;
    j["terms"] = terms;
    j["q_D"] = q_D;
    j["V_D"] = V_D;
    return j;
}

// Writes `value` with ": " and ", " as separators; scalars (numbers, strings with their escapes)
// are left to the library's own writer.
void write(std::string& out, const Json& value) {
    // Objects are walked in insertion order and arrays by index, so {"a":[1,2]} comes out as {"a":
    // [1, 2]}; each key is dumped as a JSON string so that its escapes match the library's.
    if (value.is_object()) {
        out.push_back('{');
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) out += ", ";
            first = false;
            out += Json(key).dump();
            out += ": ";
            write(out, member);
        }
        out.push_back('}');
    } else if (value.is_array()) {
        out.push_back('[');
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i) out += ", ";
            write(out, value[i]);
        }
        out.push_back(']');
    } else {
        // Invalid UTF-8 (never produced here) is replaced rather than thrown.
        out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

} // namespace

nlohmann::ordered_json analysis_json(const DivergenceAnalysis& a) {
    Json j;
    const auto* two = std::get_if<TwoTermDivergence>(&a.two_term);
    const NoDivergence* two_none = two_term_without_root(a);
    // A wing has a divergence speed here either when the two-term model found a root or when
    // two_term_without_root reports a swept wing whose two functions have none.
    j["divergence"] = two != nullptr || two_none != nullptr;
    // The top-level reason is written only for a no-divergence case that two_term_without_root did
    // not claim; that case keeps its reason inside two_term instead.
    if (const auto* none = std::get_if<NoDivergence>(&a.two_term); none && !two_none) j["reason"] = std::string(none->reason);

    Json two_term;
    two_term["q_D"] = two ? Json(two->q_D) : Json(nullptr);
    two_term["V_D"] = two ? Json(two->V_D) : Json(nullptr);
    two_term["sweep_reports"] = a.sweep_reports ? Json(*a.sweep_reports) : Json(nullptr);
    // A swept wing past the critical sweep back whose two functions per field have no root: why.
    if (two_none) two_term["reason"] = std::string(two_none->reason);
    j["two_term"] = std::move(two_term);

    Json series = Json::array();
    for (std::size_t i = 0; i < a.series.size(); ++i) {
        if (const auto* r = std::get_if<RitzDivergence>(&a.series[i])) {
            series.push_back(speed_pair(r->terms, r->q_D, r->V_D));
        } else {
            // An entry without a Ritz root takes its place in the series as its term count, so the
            // third entry reads terms 3 with null speeds.
            Json none;
            none["terms"] = int(i + 1);
            none["q_D"] = nullptr;
            none["V_D"] = nullptr;
            series.push_back(std::move(none));
        }
    }
    j["series"] = std::move(series);
    // The converged object has the same shape as a series entry, or is null when the series never
    // converged.
    j["converged"] = a.converged ? speed_pair(a.converged->terms, a.converged->q_D, a.converged->V_D) : Json(nullptr);
    j["two_term_error_percent"] = a.two_term_error_percent ? Json(*a.two_term_error_percent) : Json(nullptr);
    if (a.closed_form_V_D) {
        Json closed;
        closed["V_D"] = *a.closed_form_V_D;
        j["closed_form"] = std::move(closed);
    } else {
        j["closed_form"] = nullptr;
    }
    return j;
}

// Writes no trailing newline; analysis_json_text adds one for output that is read line by line.
std::string json_line(const nlohmann::ordered_json& value) {
    std::string out;
    write(out, value);
    return out;
}

std::string analysis_json_text(const DivergenceAnalysis& analysis) { return json_line(analysis_json(analysis)) + "\n"; }

nlohmann::ordered_json report_extras_json(const DivergenceReport& r) {
    Json j = Json::object();
    if (r.scale_sensitivities) { // a wing by sections: a scale factor s on each column, dV_D/ds at s = 1
        Json scale = Json::object();
        for (const Sensitivity& entry : *r.scale_sensitivities)
            scale[std::string(entry.key)] = Json{{"dVD_dp", entry.dVD_dp}, {"elasticity", entry.elasticity}};
        // A wing by sections has no two-term sensitivities, so that side is null while the scale
        // factors fill converged.
        j["sensitivities"] = Json{{"two_term", nullptr}, {"converged", std::move(scale)}};
    } else if (r.two_term_sensitivities && r.converged_sensitivities)
        j["sensitivities"] = Json{{"two_term", sensitivities_json(*r.two_term_sensitivities)},
                                  {"converged", sensitivities_json(*r.converged_sensitivities)}};
    else
        j["sensitivities"] = nullptr;
    if (const auto& m = r.margin) {
        j["margin"] = Json{{"factor", m->factor},
                           {"percent", m->percent},
                           {"required", std::isfinite(m->t_required) // none for a wing by sections: no G, k or t scales it alone
                                             ? Json{{"t", m->t_required}, {"k", m->k_required}, {"G", m->G_required / 1e9}}
                                             : Json{{"t", nullptr}, {"k", nullptr}, {"G", nullptr}}},
                           {"reversal", reversal_margin_json(r.reversal)}};
        // Added under required only when the report holds it, after t, k and G.
        if (r.margin_EI_GJ) j["margin"]["required"]["EI_GJ"] = *r.margin_EI_GJ;
    } else {
        j["margin"] = nullptr;
    }
    if (r.sweep) {
        Json curve = Json::array();
        for (const SweepCurvePoint& p : r.sweep->curve)
            curve.push_back(Json{{"sweep_deg", p.sweep_deg}, {"V_D", optional_json(p.V_D)}});
        j["sweep"] = Json{{"critical_sweep_deg", optional_json(r.sweep->critical_sweep_deg)}, {"curve", std::move(curve)}};
    } else {
        j["sweep"] = nullptr;
    }
    if (r.lift_effectiveness) {
        Json etas = Json::array();
        for (const EffectivenessAt& e : *r.lift_effectiveness)
            etas.push_back(Json{{"V", e.V}, {"two_term", optional_json(e.two_term)}, {"converged", optional_json(e.converged)}});
        j["lift_effectiveness"] = std::move(etas);
    } else {
        j["lift_effectiveness"] = nullptr;
    }
    j["reversal"] = reversal_json(r.reversal);
    j["reversal_sensitivities"] = reversal_sensitivities_json(r.reversal);
    return j;
}

nlohmann::ordered_json divergence_report_json(const DivergenceReport& r) {
    Json report = analysis_json(r.analysis);
    // Held by name: items() only refers to the object, and a temporary would be gone before the loop.
    const Json extras = report_extras_json(r);
    // Assigning a key that already exists replaces its value in place; new keys follow the
    // analysis keys in the order extras holds them.
    for (const auto& [key, value] : extras.items()) report[key] = value;
    // Only for a wing by sections or with an elastic root: the form's clamped wing keeps its object.
    if (r.sections) report["sections"] = sections_report_json(*r.sections);
    // Written only when a refusal was recorded, so a report without one lacks the key rather than
    // holding an empty string.
    if (!r.sections_refusal.empty()) report["sections_refusal"] = r.sections_refusal;
    if (r.lifting_line) report["lifting_line"] = lifting_line_report_json(*r.lifting_line);
    return report;
}

// Builds the report with at most max_terms terms and writes it as divergence_report_json(report)
// does.
nlohmann::ordered_json divergence_report_json(const WingParams& params, int max_terms) {
    return divergence_report_json(divergence_report(params, max_terms));
}

} // namespace wing
