/*
 * Builds the aileron's reversal report and writes it out as text, JSON and CSV. reversal_report
 * makes one AileronModel and runs its reversal analysis first, then the converged effectiveness at
 * each speed, where the speeds may be chosen from that analysis. It adds the margin against V_max
 * and the sensitivities only when there is a converged V_R. The writers read only the finished
 * ReversalReport. reversal_speeds solves many wings in parallel slices, with the sections model,
 * lifting line or the plain analysis for each wing, and fills V_R and status by index.
 */
#include "core/aileron_report.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <fmt/format.h>
#include <iterator>
#include <numbers>
#include <stdexcept>

#include "core/lifting_line_report.hpp"
#include "core/text_format.hpp"
#include "solver/sections.hpp"
#include "solver/sensitivity.hpp"

namespace wing {

ReversalMargin reversal_margin(const SolverInputs& in, double V_R, double V_max, std::optional<double> V_D,
                               int max_terms) {
    // The negated tests also reject NaN, since NaN > 0 is false.
    if (!(V_R > 0.0 && std::isfinite(V_R))) throw std::invalid_argument("the reversal speed must be positive and finite");
    if (!(V_max > 0.0 && std::isfinite(V_max))) throw std::invalid_argument("the design speed V_max must be positive and finite");
    const double V_required = kDivergenceSpeedFactor * V_max;
    const double ratio = V_required / V_R;
    // q_R scales with G and V_R² with q_R, so G_required = G·(V_required/V_R)². Example: V_R = 250
    // and V_required = 200 give ratio 0.8, so G_required = 0.64·G and percent = (250 −
    // 200)/200·100 = 25.
    ReversalMargin m{kDivergenceSpeedFactor, V_required, V_R, (V_R - V_required) / V_required * 100.0,
                     in.G * ratio * ratio, std::nullopt};
    // cm_beta is searched only below the divergence speed, or for any speed when the wing does not
    // diverge; otherwise it stays empty. This builds a second AileronModel.
    if (!V_D || V_required < *V_D) m.cm_beta_required = AileronModel(in, max_terms).cm_beta_reversing_at(V_required);
    return m;
}

ReversalReport reversal_report(const SolverInputs& in, std::span<const double> speeds, std::optional<double> V_D,
                               const double* V_max, int max_terms) {
    // Copied, so the lambda returns the same speeds whatever analysis it is handed.
    const std::vector<double> given(speeds.begin(), speeds.end());
    return reversal_report(in, [&](const ReversalAnalysis&) { return given; }, V_D, V_max, max_terms);
}

ReversalReport reversal_report(const SolverInputs& in,
                               const std::function<std::vector<double>(const ReversalAnalysis&)>& speeds_of,
                               std::optional<double> V_D, const double* V_max, int max_terms) {
    const AileronModel model(in, max_terms);
    // The analysis is made first; the other members are filled below only when their conditions
    // hold.
    ReversalReport r{model.reversal(), {}, std::nullopt, std::nullopt};
    // The callback sees the finished analysis, so the curve's speeds can follow the V_R just
    // found.
    const std::vector<double> speeds = speeds_of(r.analysis);
    r.effectiveness.reserve(speeds.size());
    for (const double V : speeds) {
        // Speeds with |V| ≥ V_D are dropped; a NaN speed is dropped as well, because the
        // comparison fails.
        if (V_D && !(std::abs(V) < *V_D)) continue;
        const ConvergedAileronEffectiveness e = model.converged_effectiveness(V);
        r.effectiveness.push_back({V, e.value, e.terms, e.settled});
    }
    // The margin needs both a converged V_R and a positive, finite V_max; a null V_max skips it.
    if (r.analysis.converged && V_max && *V_max > 0.0 && std::isfinite(*V_max))
        r.margin = reversal_margin(in, r.analysis.converged->V_R, *V_max, V_D, max_terms);
    // The sensitivities do not depend on V_max: any converged V_R gets them.
    if (r.analysis.converged) r.sensitivities = reversal_sensitivities(in, *r.analysis.converged);
    return r;
}

std::vector<double> aileron_curve_speeds(const ReversalAnalysis& reversal, std::optional<double> lowest_V_D,
                                         const double* V_max) {
    // The converged V_R is preferred; the two-term value is the fallback.
    const std::optional<double> V_R = reversal.converged ? std::optional(reversal.converged->V_R)
                                      : reversal.two_term ? std::optional(reversal.two_term->V_R)
                                                          : std::nullopt;
    double top = 0.0;
    bool near_divergence = false;
    // Sine spacing near divergence is used only while 0.995·V_D is the top.
    if (lowest_V_D) {
        top = 0.995 * *lowest_V_D;
        near_divergence = true;
    }
    // The lower of the two tops wins. Example: V_D = 400 and V_R = 300 give 375 < 398, so the top
    // is 375 with even spacing. With V_R = 350, 437.5 is not below 398, so 398 stays with sine
    // spacing.
    if (V_R && (!lowest_V_D || 1.25 * *V_R < top)) {
        top = 1.25 * *V_R;
        near_divergence = false;
    }
    // With neither top, V_max is used when it is positive and finite; otherwise the result is
    // empty.
    if (top == 0.0) {
        if (!(V_max && std::isfinite(*V_max) && *V_max > 0.0)) return {};
        top = *V_max;
    }
    std::vector<double> speeds(kAileronCurveSpeedCount);
    for (int i = 0; i < kAileronCurveSpeedCount; ++i) {
        // s runs from 0 to 1 in 50 steps of 0.02.
        const double s = double(i) / (kAileronCurveSpeedCount - 1);
        // Near divergence the curves turn sharply: closer speeds there (sine spacing).
        speeds[std::size_t(i)] = near_divergence ? top * std::sin(std::numbers::pi / 2 * s) : top * s;
    }
    // The last speed is set exactly to the top, whatever rounding the sine left.
    speeds.back() = top;
    return speeds;
}

// "7 terms", or "degree 5" for a wing by sections.
static std::string series_count(const ReversalAnalysis& a, int n) {
    return a.by_degree ? fmt::format("degree {}", n) : fmt::format("{} terms", n);
}

std::string reversal_sentence(const ReversalAnalysis& a) {
    if (a.converged) {
        std::string s = fmt::format("Reversal: V_R = {} m/s converged ({})", fixed_text(a.converged->V_R, 0, 1),
                                    series_count(a, a.converged->terms));
        // The two-term value is added only beside a converged one; a missing converged value
        // always gives the "No reversal" sentence.
        if (a.two_term) s += fmt::format(", {} m/s with two terms", fixed_text(a.two_term->V_R, 0, 1));
        return s;
    }
    // Without a recorded reason, the text is "none found".
    return "No reversal: " + (a.none ? a.none->reason : std::string("none found"));
}

std::string aileron_inputs_text(const SolverInputs& in, std::optional<double> span) {
    // The positions in metres use the table's span when it is given, else b2.
    const double b = span.value_or(in.b2);
    return fmt::format("Aileron from {} to {} of b2 ({} m to {} m), cl_β = {} and cm_β = {} per radian, e·cl_β + cm_β = {}",
                       fixed_text(in.aileron_from, 0, 2), fixed_text(in.aileron_to, 0, 2),
                       fixed_text(in.aileron_from * b, 0, 3), fixed_text(in.aileron_to * b, 0, 3),
                       fixed_text(in.cl_beta, 0, 4), fixed_text(in.cm_beta, 0, 4),
                       fixed_text(in.e * in.cl_beta + in.cm_beta, 0, 4));
}

std::string reversal_margin_sentence(const ReversalReport& r) {
    // A missing margin with a converged V_R can only come from V_max, so the two cases get
    // different words.
    if (!r.margin)
        return r.analysis.converged ? "No reversal margin: V_max is not a positive speed" : "No reversal margin: no reversal speed";
    const ReversalMargin& m = *r.margin;
    // The percent is printed without its sign; "above" or "below" carries it.
    std::string s = fmt::format("V_R = {} m/s is {} % {} {} × V_max = {} m/s", fixed_text(m.V_R, 0, 1),
                                fixed_text(std::abs(m.percent), 0, 2), m.percent >= 0 ? "above" : "below", m.factor,
                                fixed_text(m.V_required, 0, 1));
    // A wing by sections or on an elastic root has no G that alone scales q_R, nor a cm_beta found for it.
    if (!std::isfinite(m.G_required)) return s;
    // In GPa, to four significant digits.
    s += fmt::format("; G = {} GPa", fmt::format("{:.4g}", m.G_required / 1e9));
    if (m.cm_beta_required) s += fmt::format(" or cm_β = {}", fixed_text(*m.cm_beta_required, 0, 4));
    s += " alone would put it there";
    return s;
}

namespace {

std::string speed_line(const char* name, const std::optional<ReversalValue>& v, const ReversalAnalysis& a) {
    // An absent value prints "none", aligned under the speed column.
    if (!v) return fmt::format("  {:<16} {:>16}\n", name, "none");
    // The address test picks out the analysis's own two_term member. For a wing by sections that
    // entry is labelled "two functions", not a term count.
    return fmt::format("  {:<16} {} m/s ({}, q_R = {} Pa)\n", name, fixed_text(v->V_R, 16, 6),
                       &v == &a.two_term && a.by_degree ? "two functions" : series_count(a, v->terms), fixed_text(v->q_R, 0, 3));
}

} // namespace

std::string reversal_text(const ReversalReport& r) {
    std::string t;
    auto out = std::back_inserter(t);
    const ReversalAnalysis& a = r.analysis;
    fmt::format_to(out, "\nAileron reversal (the rolling moment of the aileron reaches zero)\n");
    // The two-term line is always written, "none" when absent; the converged line only when there
    // is one.
    t += speed_line("two-term V_R", a.two_term, a);
    if (a.converged) t += speed_line("converged V_R", a.converged, a);
    if (a.none) fmt::format_to(out, "  none: {}\n", a.none->reason);

    if (r.sensitivities) {
        fmt::format_to(out, "\nSensitivities of the converged V_R (dV_R/dp in m/s per SI unit of p, G per Pa; "
                            "elasticity (p/V_R)·dV_R/dp)\n");
        for (const ReversalSensitivity& s : r.sensitivities->of)
            fmt::format_to(out, "  {:<12} {:>16.6e} {:>+11.6f}\n", s.key, s.dVR_dp, s.elasticity);
    }

    fmt::format_to(out, "\nAileron effectiveness, flexible over rigid (rolling moment and lift with the wing held, "
                        "steady roll rate at zero rolling moment)\n");
    // Without rows the table's header is not written either.
    if (r.effectiveness.empty()) {
        fmt::format_to(out, "  none: no speeds below the divergence speed\n");
        return t;
    }
    fmt::format_to(out, "  {:>16} {:>16} {:>16} {:>16} {:>6}\n", "V [m/s]", "rolling moment", "lift", "roll rate",
                   a.by_degree ? "degree" : "terms");
    for (const AileronEffectivenessAt& e : r.effectiveness) {
        t += "  ";
        append_fixed(t, e.V, 16, 6);
        // Always three columns, in the same order as the header.
        for (const double v : {e.value.rolling_moment, e.value.lift, e.value.roll_rate}) {
            t += ' ';
            append_fixed(t, v, 16, 6);
        }
        fmt::format_to(out, " {:>6}{}\n", e.terms, e.settled ? "" : " (not settled)");
    }
    return t;
}

std::string reversal_margin_text(const ReversalReport& r) {
    std::string t;
    auto out = std::back_inserter(t);
    // Without a margin, a single line gives the reason, with the same test as
    // reversal_margin_sentence.
    if (const auto& m = r.margin) {
        fmt::format_to(out, "  required V_R    {} m/s\n", fixed_text(m->V_required, 16, 6));
        fmt::format_to(out, "  converged V_R   {} m/s\n", fixed_text(m->V_R, 16, 6));
        fmt::format_to(out, "  reversal margin {} %\n", fmt::format("{:>+16.6f}", m->percent));
        // q_R is proportional to G·k·t: G alone can make up the difference; so can the flap's moment.
        if (!std::isfinite(m->G_required)) return t; // a wing by sections: neither scales q_R alone
        // Seven significant digits, in a field 16 wide.
        fmt::format_to(out, "  G alone for it   {} GPa\n", fmt::format("{:>16.7g}", m->G_required / 1e9));
        if (m->cm_beta_required)
            fmt::format_to(out, "  cm_beta for it   {} 1/rad\n", fmt::format("{:>16.7g}", *m->cm_beta_required));
        else
            fmt::format_to(out, "  cm_beta for it   none: the wing diverges below the required speed\n");
    } else {
        fmt::format_to(out, "  reversal: none to compare ({})\n",
                       r.analysis.converged ? "V_max is not a positive speed" : "no converged reversal speed");
    }
    return t;
}

nlohmann::ordered_json reversal_json(const ReversalReport& r) {
    using Json = nlohmann::ordered_json;
    const ReversalAnalysis& a = r.analysis;
    Json j = Json::object();
    // Each absent part is written as JSON null, so the keys are always there.
    j["two_term"] = a.two_term ? Json{{"q_R", a.two_term->q_R}, {"V_R", a.two_term->V_R}} : Json(nullptr);
    j["converged"] = a.converged ? Json{{"q_R", a.converged->q_R}, {"V_R", a.converged->V_R}, {"terms", a.converged->terms}}
                                 : Json(nullptr);
    j["reason"] = a.none ? Json(a.none->reason) : Json(nullptr);
    Json rows = Json::array();
    // Only V and the three values are exported; terms and settled are left out.
    for (const AileronEffectivenessAt& e : r.effectiveness)
        rows.push_back(Json{{"V", e.V},
                            {"rolling_moment", e.value.rolling_moment},
                            {"lift", e.value.lift},
                            {"roll_rate", e.value.roll_rate}});
    j["effectiveness"] = std::move(rows);
    return j;
}

nlohmann::ordered_json reversal_margin_json(const ReversalReport& r) {
    using Json = nlohmann::ordered_json;
    if (!r.margin) return Json(nullptr);
    const ReversalMargin& m = *r.margin;
    return Json{{"V_R", m.V_R},
                {"percent", m.percent},
                {"required", Json{{"G", std::isfinite(m.G_required) ? Json(m.G_required / 1e9) : Json(nullptr)},
                                  {"cm_beta", m.cm_beta_required ? Json(*m.cm_beta_required) : Json(nullptr)}}}};
}

nlohmann::ordered_json reversal_sensitivities_json(const ReversalReport& r) {
    using Json = nlohmann::ordered_json;
    if (!r.sensitivities) return Json(nullptr);
    Json j = Json::object();
    for (const ReversalSensitivity& s : r.sensitivities->of)
        j[std::string(s.key)] = Json{{"dVR_dp", s.dVR_dp}, {"elasticity", s.elasticity}};
    return j;
}

std::string reversal_csv(const ReversalReport& r, const WingTexts& wing) {
    // The wing's preamble comes first, then the header; every line ends in CRLF.
    std::string csv = wing_csv_preamble(wing);
    csv += "V [m/s],rolling_moment,lift,roll_rate,terms\r\n";
    for (const AileronEffectivenessAt& e : r.effectiveness) {
        append_fixed(csv, e.V, 0, 6);
        for (const double v : {e.value.rolling_moment, e.value.lift, e.value.roll_rate}) {
            csv.push_back(',');
            append_fixed(csv, v, 0, 6);
        }
        csv += fmt::format(",{}\r\n", e.terms);
    }
    const ReversalAnalysis& a = r.analysis;
    // A line is written only for a value that exists, the converged one first.
    const auto line = [&](const char* key, const std::optional<ReversalValue>& v) {
        if (v) csv += fmt::format("# {} = {} m/s ({} terms)\r\n", key, fixed_text(v->V_R, 0, 6), v->terms);
    };
    line("V_R", a.converged);
    line("V_R_two_term", a.two_term);
    if (a.none) csv += fmt::format("# V_R = none: {}\r\n", a.none->reason);
    return csv;
}

std::vector<SpeedFailure> reversal_speeds(std::size_t count, const WingsAt& wings_at, int terms, double* V_R,
                                          ReversalStatus* status, const sections::SectionTable* table) {
    // Checked before any wing is read or solved.
    if (terms < 0 || terms > kMaxRitzTerms) throw std::invalid_argument("terms must be 0 (converged) or 1 to 16");
    // One vector of failures per slice, so that no two threads push to the same one; they are
    // joined in slice order below.
    std::vector<std::vector<SpeedFailure>> parts(slice_count(count, 4));
    parallel_slices(count, 4, [&](std::size_t slice, std::size_t begin, std::size_t end) {
        // wings_at fills at most kWingChunk wings per call, into this buffer of fixed size.
        std::array<SolverInputs, kWingChunk> wings;
        for (std::size_t first = begin; first < end; first += kWingChunk) {
            const std::size_t n = std::min(kWingChunk, end - first);
            wings_at(first, n, wings.data());
            for (std::size_t j = 0; j < n; ++j) {
                const std::size_t i = first + j;
                // NaN first, so a wing that does not reverse or that throws is left with NaN.
                V_R[i] = std::numeric_limits<double>::quiet_NaN();
                try {
                    // The whole series, as the report solves it: the N-term value is then the report's to
                    // the last bit (a smaller assembly would start Newton's steps from other roundings).
                    // A wing by sections or on an elastic root: the sections' series (terms 2: the two
                    // functions over the span, N: degree N on each panel).
                    const SolverInputs& in = wings[j];
                    // A table, or a finite root spring, sends the wing to the sections model, even
                    // when it has no table.
                    const bool spring = table || in.root_spring < std::numeric_limits<double>::infinity();
                    ReversalAnalysis r;
                    if (spring) {
                        const sections::SpanWing wing = table ? sections::table_wing(*table, in) : sections::taper_wing(in);
                        r = sections::reversal(wing, sections::aileron_of(in, wing.span()));
                    } else if (in.aero == Aero::lifting_line) {
                        r = lifting_line_reversal(in);
                    } else {
                        r = analyse_reversal(in);
                    }
                    // Example: terms = 5 with a series of 3 entries gives no value. terms = 2 on
                    // the sections path takes two_term, not series[1].
                    const std::optional<ReversalValue> v =
                        terms == kConvergedSeries          ? r.converged
                        : spring && terms == 2             ? r.two_term
                        : std::size_t(terms) <= r.series.size() ? r.series[std::size_t(terms - 1)]
                                                                : std::nullopt;
                    if (v) {
                        V_R[i] = v->V_R;
                        status[i] = ReversalStatus::reverses;
                    } else if (terms == kConvergedSeries || !r.converged) {
                        status[i] = ReversalStatus(1 + int(r.none ? r.none->cause : NoReversalCause::not_settled));
                    } else {
                        // The series reverses, but not with this few terms below their own divergence.
                        status[i] = ReversalStatus::diverges_first;
                    }
                } catch (const SolverError& e) {
                    // The wing keeps its NaN; its index and the solver's message are recorded in
                    // this slice's list.
                    status[i] = ReversalStatus::failed;
                    parts[slice].push_back({i, e.what()});
                }
            }
        }
    });
    std::vector<SpeedFailure> failures;
    // The failures are joined in the order of the slice vectors.
    for (auto& part : parts) failures.insert(failures.end(), part.begin(), part.end());
    return failures;
}

} // namespace wing
