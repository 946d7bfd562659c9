#include "core/report_json.hpp"

#include "core/divergence_extras.hpp"

#include <variant>

namespace wing {
namespace {

using Json = nlohmann::ordered_json;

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
    j["divergence"] = two != nullptr;
    if (const auto* none = std::get_if<NoDivergence>(&a.two_term)) j["reason"] = std::string(none->reason);

    Json two_term;
    two_term["q_D"] = two ? Json(two->q_D) : Json(nullptr);
    two_term["V_D"] = two ? Json(two->V_D) : Json(nullptr);
    two_term["sweep_reports"] = a.sweep_reports ? Json(*a.sweep_reports) : Json(nullptr);
    j["two_term"] = std::move(two_term);

    Json series = Json::array();
    for (std::size_t i = 0; i < a.series.size(); ++i) {
        if (const auto* r = std::get_if<RitzDivergence>(&a.series[i])) {
            series.push_back(speed_pair(r->terms, r->q_D, r->V_D));
        } else {
            Json none;
            none["terms"] = int(i + 1);
            none["q_D"] = nullptr;
            none["V_D"] = nullptr;
            series.push_back(std::move(none));
        }
    }
    j["series"] = std::move(series);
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

std::string json_line(const nlohmann::ordered_json& value) {
    std::string out;
    write(out, value);
    return out;
}

std::string analysis_json_text(const DivergenceAnalysis& analysis) { return json_line(analysis_json(analysis)) + "\n"; }

nlohmann::ordered_json divergence_report_json(const WingParams& params, int max_terms) {
    Json report = analysis_json(analyse_divergence(params.solver_inputs(params[Param::V]), max_terms));
    // Held by name: items() only refers to the object, which must outlive the loop.
    const Json extras = divergence_extras_json(params, max_terms);
    for (const auto& [key, value] : extras.items()) report[key] = value;
    return report;
}

} // namespace wing
