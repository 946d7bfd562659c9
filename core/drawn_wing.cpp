#include "core/drawn_wing.hpp"

#include <filesystem>
#include <cmath>
#include <fmt/format.h>
#include <variant>

#include "core/text_format.hpp"
#include "solver/divergence.hpp"

namespace wing {

namespace {

bool same_number(const std::string& a, const std::string& b) {
    const auto x = read_number(a), y = read_number(b);
    if (!std::holds_alternative<double>(x) || !std::holds_alternative<double>(y)) return false;
    const double u = std::get<double>(x), v = std::get<double>(y);
    // Bit for bit but for the sign of zero, which no input of the wing tells apart; NaN is NaN.
    return u == v || (std::isnan(u) && std::isnan(v));
}

std::string speed(double v) { return "V_D = " + fixed_text(v, 0, 2) + " m/s"; }

} // namespace

std::vector<Param> changed_params(const FormTexts& drawn, const FormTexts& now) {
    std::vector<Param> changed;
    for (const Param p : kFormParams) { // the plots are the form's wing: the full model's keys do not move them
        const auto i = std::size_t(p);
        if (drawn[i] != now[i] && !same_number(drawn[i], now[i])) changed.push_back(p);
    }
    return changed;
}

std::optional<std::string> straight_wing_note(const FormTexts& texts) {
    std::vector<std::string> parts;
    for (const Param p : model_keys_changed(texts)) {
        const std::string& text = texts[std::size_t(p)];
        switch (p) {
        case Param::sweep_deg: parts.push_back(fmt::format("is swept {}°", text)); break;
        case Param::root_spring: parts.push_back(fmt::format("has an elastic root (root_spring = {} N·m/rad)", text)); break;
        case Param::sections: // the file's name: its folder is the wing file's business
            parts.push_back(fmt::format("has sections from {}", std::filesystem::path(text).filename().string()));
            break;
        case Param::EI_GJ: break; // the bending stiffness couples into the twist only on a swept wing
        case Param::aileron_from: case Param::aileron_to: case Param::cl_beta: case Param::cm_beta: break;
        default: parts.push_back(fmt::format("has {} = {}", param_row(p).key, text)); break;
        }
    }
    if (parts.empty()) return std::nullopt;
    std::string note = "this wing";
    for (std::size_t i = 0; i < parts.size(); ++i) note += (i == 0 ? " " : " and ") + parts[i];
    return note + ": these plots are the straight wing of the form; see Divergence analysis";
}

FigureCaption figure_caption(const WingParams& params) {
    FigureCaption caption;
    for (const Param p : kFormParams) caption.inputs.push_back(fmt::format("{} = {}", param_row(p).key, params[p]));
    DivergenceAnalysis a;
    try {
        // The plots' wing: the form's thirteen inputs, the full model's keys at their initial values.
        WingParams straight = initial_params();
        for (const Param p : kFormParams) straight[p] = params[p];
        a = analyse_divergence(straight.solver_inputs(params[Param::V]));
    } catch (const std::exception& e) { // SolverError: a wing the solver refuses; the plots may still show
        caption.divergence = std::string("V_D not computed: ") + e.what();
        caption.short_divergence = "V_D unknown";
        return caption;
    }
    if (const auto* none = std::get_if<NoDivergence>(&a.two_term)) {
        caption.divergence = fmt::format("No divergence: {}", none->reason);
        caption.short_divergence = "no divergence";
        return caption;
    }
    const std::string two = "two-term " + speed(std::get<TwoTermDivergence>(a.two_term).V_D);
    if (a.converged) {
        caption.short_divergence = speed(a.converged->V_D);
        caption.divergence = fmt::format("{} converged ({} terms), {}", caption.short_divergence, a.converged->terms, two);
        return caption;
    }
    // The series had not settled by its last term: its lowest value, said as such.
    const RitzDivergence* last = a.series.empty() ? nullptr : std::get_if<RitzDivergence>(&a.series.back());
    if (!last) {
        caption.divergence = "V_D of the series unknown, " + two;
        caption.short_divergence = two;
        return caption;
    }
    caption.short_divergence = "V_D ≈ " + fixed_text(last->V_D, 0, 2) + " m/s";
    caption.divergence = fmt::format("{} at {} terms (the series has not settled), {}", caption.short_divergence,
                                     last->terms, two);
    return caption;
}

std::string caption_text(const FigureCaption& caption) {
    std::string text = "Wing: ";
    for (std::size_t i = 0; i < caption.inputs.size(); ++i) text += (i ? ", " : "") + caption.inputs[i];
    return text + "\n" + caption.divergence;
}

} // namespace wing
