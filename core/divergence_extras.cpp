#include "core/divergence_extras.hpp"

#include <cmath>
#include <fmt/format.h>
#include <stdexcept>
#include <variant>

#include "core/plot_series.hpp"
#include "solver/loads.hpp"
#include "solver/sensitivity.hpp"

namespace wing {
namespace {

using Json = nlohmann::ordered_json;

Json sensitivities_json(const DivergenceSensitivities& s) {
    Json j = Json::object();
    for (const Sensitivity& entry : s.of)
        j[std::string(entry.key)] = Json{{"dVD_dp", entry.dVD_dp}, {"elasticity", entry.elasticity}};
    return j;
}

// η of one model at V, or null at and above that model's divergence speed.
template <class Eta>
Json effectiveness(double V, double V_D, Eta eta) {
    return std::abs(V) < V_D ? Json(eta()) : Json(nullptr);
}

} // namespace

nlohmann::ordered_json divergence_extras_json(const SolverInputs& in, double V_max, std::span<const double> speeds,
                                              int max_terms) {
    const DivergenceAnalysis analysis = analyse_divergence(in, max_terms);
    const auto* two = std::get_if<TwoTermDivergence>(&analysis.two_term);
    // A wing that does not diverge has no speed to answer to: V_D is infinite for η's sake.
    const double inf = INFINITY;
    const double two_V_D = two ? two->V_D : inf;
    const auto* last = std::get_if<RitzDivergence>(&analysis.series.back());
    const double series_V_D = last ? last->V_D : inf;

    Json j = Json::object();
    if (two) {
        j["sensitivities"] = Json{
            {"two_term", sensitivities_json(std::get<DivergenceSensitivities>(divergence_sensitivities(in, 2)))},
            {"converged", sensitivities_json(std::get<DivergenceSensitivities>(divergence_sensitivities(in, max_terms)))}};
    } else {
        j["sensitivities"] = nullptr;
    }
    if (last && V_max > 0.0 && std::isfinite(V_max)) {
        const double V_D = analysis.converged ? analysis.converged->V_D : last->V_D;
        const DivergenceMargin m = divergence_margin(in, V_D, V_max);
        j["margin"] = Json{{"factor", m.factor},
                           {"percent", m.percent},
                           {"required", Json{{"t", m.t_required}, {"k", m.k_required}, {"G", m.G_required / 1e9}}}};
    } else {
        j["margin"] = nullptr;
    }
    Json etas = Json::array();
    for (const double V : speeds) {
        SolverInputs at = in;
        at.V = V;
        etas.push_back(Json{
            {"V", V},
            {"two_term", effectiveness(V, two_V_D, [&] { return lift_effectiveness(at, 2); })},
            {"converged",
             effectiveness(V, series_V_D, [&] { return converged_lift_effectiveness(at, max_terms).eta; })}});
    }
    j["lift_effectiveness"] = std::move(etas);
    return j;
}

nlohmann::ordered_json divergence_extras_json(const WingParams& params, int max_terms) {
    // The divergence speed does not depend on the graph count, so a refused one only leaves the
    // lift effectiveness without speeds to be given at.
    const GraphCount count = graph_count(params[Param::graphs]);
    const double V_max = params[Param::V];
    const std::vector<double> speeds = count.refusal.empty() ? speed_series(V_max, count.count) : std::vector<double>{};
    nlohmann::ordered_json j = divergence_extras_json(params.solver_inputs(V_max), V_max, speeds, max_terms);
    if (!count.refusal.empty()) j["lift_effectiveness"] = nullptr;
    return j;
}

} // namespace wing
