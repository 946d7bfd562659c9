#include "core/sections_report.hpp"

#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <iterator>

#include "solver/divergence.hpp"

namespace wing {

bool has_sections_model(const WingParams& params) {
    return params.sections != nullptr || params[Param::root_spring] < std::numeric_limits<double>::infinity();
}

sections::SpanWing span_wing_of(const WingParams& params) {
    const SolverInputs in = params.solver_inputs(params[Param::V]);
    return params.sections ? sections::table_wing(params.sections->table, in) : sections::taper_wing(in);
}

std::optional<SectionsReport> sections_report(const WingParams& params, std::span<const double> speeds) {
    if (!has_sections_model(params)) return std::nullopt;
    const sections::SpanWing wing = span_wing_of(params);
    SectionsReport r;
    r.source = params.sections ? params.sections->path : std::string();
    r.span = wing.span();
    if (params.sections && r.span != params[Param::b2]) r.form_b2 = params[Param::b2];
    r.root_spring = wing.root_spring;
    r.analysis = sections::analyse(wing);
    if (!wing.clamped() && !r.analysis.none) {
        sections::SpanWing clamped = wing;
        clamped.root_spring = std::numeric_limits<double>::infinity();
        const sections::SpanAnalysis c = sections::analyse(clamped);
        if (c.converged) r.clamped_V_D = c.converged->V_D;
    }
    const std::optional<double> V_D = r.analysis.series.empty() ? std::nullopt : std::optional(r.analysis.series.back().V_D);
    for (const double V : speeds)
        r.lift_effectiveness.emplace_back(
            V, V_D && std::abs(V) >= *V_D ? std::nullopt : std::optional(sections::lift_effectiveness(wing, V).eta));
    auto add = [&](const sections::Panel& p, double y) {
        r.y.push_back(y);
        r.l.push_back(p.l(y));
        r.GJ.push_back(p.GJ(y));
        r.e.push_back(p.e(y));
        r.ag.push_back(p.ag(y));
    };
    if (params.sections) {
        for (const sections::Panel& p : wing.panels) {
            add(p, p.ya);
            add(p, p.yb);
        }
    } else {
        for (int k = 0; k < 51; ++k) add(wing.panels[0], wing.span() * k / 50.0);
    }
    return r;
}

std::string sections_note(const SectionsReport& r) {
    std::string note;
    if (!r.source.empty()) {
        note = fmt::format("sections from {}", std::filesystem::path(r.source).filename().string());
        if (r.form_b2) note += fmt::format("; the table's span {:g} m replaces the form's b2 = {:g} m", r.span, *r.form_b2);
    }
    if (r.root_spring < std::numeric_limits<double>::infinity())
        note += fmt::format("{}elastic root k_root = {:g} N·m/rad", note.empty() ? "" : "; ", r.root_spring);
    return note;
}

std::string sections_report_text(const SectionsReport& r) {
    std::string t;
    auto out = std::back_inserter(t);
    fmt::format_to(out, "\n{}\n", r.source.empty() ? "Elastic root (the form's wing)" : "Wing by sections");
    if (const std::string note = sections_note(r); !note.empty()) fmt::format_to(out, "  {}\n", note);
    fmt::format_to(out, "  span             {:>16.6f} m\n", r.span);
    const sections::SpanAnalysis& a = r.analysis;
    if (a.none) {
        fmt::format_to(out, "  No divergence: {}\n", a.none->reason);
        return t;
    }
    if (a.two_term_V_D) fmt::format_to(out, "  two-term V_D     {:>16.6f} m/s (two functions over the span)\n", *a.two_term_V_D);
    fmt::format_to(out, "  {:>7} {:>9} {:>16}\n", "degree", "unknowns", "V_D [m/s]");
    for (const sections::SpanDivergence& d : a.series)
        fmt::format_to(out, "  {:>7} {:>9} {:>16.6f}\n", d.degree, d.unknowns, d.V_D);
    if (a.converged)
        fmt::format_to(out, "  converged V_D    {:>16.6f} m/s (degree {} on each panel)\n", a.converged->V_D, a.converged->degree);
    else
        fmt::format_to(out, "  converged V_D    not settled by degree {}\n", a.series.back().degree);
    if (r.clamped_V_D) fmt::format_to(out, "  clamped root V_D {:>16.6f} m/s\n", *r.clamped_V_D);
    if (const auto& s = a.sensitivities)
        fmt::format_to(out, "  elasticity of V_D to a scale on  GJ {:+.6f}  l {:+.6f}  e {:+.6f}  ag {:+.6f}  EI {:+.6f}  root spring {:+.6f}\n",
                       s->GJ, s->l, s->e, s->ag, s->EI, s->root_spring);
    if (!r.lift_effectiveness.empty()) {
        fmt::format_to(out, "  {:>16} {:>16}\n", "V [m/s]", "η converged");
        for (const auto& [V, eta] : r.lift_effectiveness)
            fmt::format_to(out, "  {:>16.6f} {:>16}\n", V, eta ? fmt::format("{:.6f}", *eta) : std::string("none"));
    }
    return t;
}

nlohmann::ordered_json sections_report_json(const SectionsReport& r) {
    using Json = nlohmann::ordered_json;
    Json j;
    j["source"] = r.source.empty() ? Json(nullptr) : Json(r.source);
    j["span"] = r.span;
    j["form_b2"] = r.form_b2 ? Json(*r.form_b2) : Json(nullptr);
    j["root_spring"] = r.root_spring; // inf is written as null: the clamped root
    j["note"] = sections_note(r);
    const sections::SpanAnalysis& a = r.analysis;
    j["divergence"] = !a.none;
    if (a.none) j["reason"] = std::string(a.none->reason);
    Json series = Json::array();
    for (const sections::SpanDivergence& d : a.series)
        series.push_back(Json{{"degree", d.degree}, {"unknowns", d.unknowns}, {"q_D", d.q_D}, {"V_D", d.V_D}});
    j["series"] = std::move(series);
    j["converged"] = a.converged ? Json{{"degree", a.converged->degree}, {"q_D", a.converged->q_D}, {"V_D", a.converged->V_D}}
                                 : Json(nullptr);
    j["two_term"] = a.two_term_V_D ? Json{{"q_D", *a.two_term_q_D}, {"V_D", *a.two_term_V_D}} : Json(nullptr);
    j["clamped_V_D"] = r.clamped_V_D ? Json(*r.clamped_V_D) : Json(nullptr);
    if (const auto& s = a.sensitivities)
        j["sensitivities"] = Json{{"GJ", s->GJ}, {"l", s->l}, {"e", s->e}, {"ag", s->ag}, {"EI", s->EI}, {"root_spring", s->root_spring}};
    else
        j["sensitivities"] = nullptr;
    Json etas = Json::array();
    for (const auto& [V, eta] : r.lift_effectiveness) etas.push_back(Json{{"V", V}, {"converged", eta ? Json(*eta) : Json(nullptr)}});
    j["lift_effectiveness"] = std::move(etas);
    return j;
}

} // namespace wing
