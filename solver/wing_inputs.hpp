#pragma once
// The one place where the solver checks a wing's inputs and derives the numbers its model is built
// from. Internal to the solver: front ends use divergence.hpp, loads.hpp and sensitivity.hpp.
//
// A wing is refused (SolverError, before anything is assembled) by the first rule of kWingRules it
// breaks, in this order:
//
//     b2 ≠ 0                           "the semi-span b2 is zero: the wing has no span"
//     every input of kModelInputs finite   "<name> is not a finite number"
//     rho ≥ 0                          "the air density rho is negative"
//     G·k·t·l0 > 0, G·k·t·(l0 − l1·b2) > 0   the torsional stiffness G·J = G·k·t·l³ is positive at
//                                      the root and the tip; l is linear in y, so both ends cover
//                                      the span
//
// and a checked wing has no divergence speed (NoDivergence, a value, not a failure) by the first of
// kDivergenceRules it breaks: ag·e ≥ 0, ag·e ≠ 0, rho ≠ 0. The speed V is not part of the wing: the
// analyses that read it check it themselves (require_speed).
//
// Every rule is written once, as a template over the number type: for one wing (double, bool) and
// for lanes of wings side by side (a vector of doubles, a mask), so the AVX2 lanes of
// two_term_speeds test exactly what checked() and no_divergence() test (their conjunction) and a
// new rule reaches both. An input is read through value<&SolverInputs::field>(wing), which a lane
// type overloads; the lanes hold the inputs of kModelInputs, and a rule that read another one would
// not compile for them.
// The comparisons keep their IEEE meaning lane by lane (NaN compares false, except ≠).
//
// normalise() derives, with one fixed order of operations for both number types, what the model
// needs: G·k·t, ag·e, α in radians and the moment factor ag·α·e + Cmac. The two-term solver of
// galerkin.hpp takes these too, without the checks (it refuses only b2 = 0 and a result that is not
// finite).
//
// Cost: a few comparisons and multiplications. Everything here is pure and reentrant.

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "solver/divergence.hpp"
#include "solver/galerkin.hpp"

namespace wing::inputs {

// An input of SolverInputs and the name a refusal gives it.
struct Input {
    std::string_view name;
    double SolverInputs::*field;
};

// Every input the model of a wing is built from, in the order their finiteness is checked.
inline constexpr std::array<Input, 11> kModelInputs{{
    {"ag", &SolverInputs::ag},
    {"Cmac", &SolverInputs::Cmac},
    {"b2", &SolverInputs::b2},
    {"e", &SolverInputs::e},
    {"rho", &SolverInputs::rho},
    {"G", &SolverInputs::G},
    {"t", &SolverInputs::t},
    {"alpha_deg", &SolverInputs::alpha_deg},
    {"l0", &SolverInputs::l0},
    {"l1", &SolverInputs::l1},
    {"k", &SolverInputs::k},
}};
// The speed, read only by the analyses at a speed.
inline constexpr Input kSpeedInput{"V", &SolverInputs::V};

// The position of an input in kModelInputs; not a model input, not a constant.
consteval std::size_t model_input_index(double SolverInputs::*field) {
    for (std::size_t i = 0; i < kModelInputs.size(); ++i)
        if (kModelInputs[i].field == field) return i;
    throw "not an input of the model";
}

// An input of one wing, value<&SolverInputs::b2>(in). Lanes of wings overload this for their own type.
template <auto Field>
[[gnu::always_inline]] inline double value(const SolverInputs& in) {
    return in.*Field;
}

// x − x is zero exactly when x is finite (∞ − ∞ and NaN − NaN are NaN): one test for a double and for
// lanes of them.
template <class T>
[[gnu::always_inline]] inline auto is_finite(const T& x) {
    return x - x == 0.0;
}

// a and b: for one wing, and lane by lane for masks (all bits set or none).
[[gnu::always_inline]] inline bool both(bool a, bool b) { return a && b; }
template <class Mask>
[[gnu::always_inline]] inline Mask both(const Mask& a, const Mask& b) {
    return a & b;
}

// ---- The numbers derived once ---------------------------------------------------------------------

// A wing's numbers as the model reads them: one wing (T = double) or lanes of wings.
template <class T>
struct WingNumbers {
    T b2;     // semi-span, m (signed: a negative b2 mirrors the wing)
    T l0, l1; // section length l(y) = l0 − l1·y, m and m/m
    T gkt;    // G·k·t, N/m: G·J = gkt·l³
    T ag, e;  // lift slope 1/rad, aerodynamic-centre offset (fraction of l)
    T ag_e;   // ag·e: the aerodynamic stiffness factor
    T alpha;  // angle of attack, rad
    T moment; // ag·α·e + Cmac: the load is q·moment·l² per unit span
    T rho;    // air density, kg/m³
};

template <class W>
[[gnu::always_inline]] inline auto torsion_factor(const W& in) {
    return value<&SolverInputs::k>(in) * value<&SolverInputs::t>(in) * value<&SolverInputs::G>(in);
}
template <class W>
[[gnu::always_inline]] inline auto tip_length(const W& in) {
    return value<&SolverInputs::l0>(in) - value<&SolverInputs::l1>(in) * value<&SolverInputs::b2>(in);
}

// The numbers of a wing, unchecked. The order of every operation is part of the results: the
// two-term solver, the Ritz analysis and the lanes all read these very doubles.
template <class W>
[[gnu::always_inline]] inline auto normalise(const W& in) {
    const auto ag = value<&SolverInputs::ag>(in);
    const auto e = value<&SolverInputs::e>(in);
    const auto alpha = value<&SolverInputs::alpha_deg>(in) * std::numbers::pi / 180.0; // radians()
    using T = std::remove_cvref_t<decltype(ag)>;
    return WingNumbers<T>{value<&SolverInputs::b2>(in),
                          value<&SolverInputs::l0>(in),
                          value<&SolverInputs::l1>(in),
                          torsion_factor(in),
                          ag,
                          e,
                          ag * e,
                          alpha,
                          ag * alpha * e + value<&SolverInputs::Cmac>(in),
                          value<&SolverInputs::rho>(in)};
}

// ---- The rules a wing must meet --------------------------------------------------------------------

// Each rule: holds(wing) is true (per lane) where the wing meets it, refusal(in) the text of the
// SolverError that checked() throws when it is the first rule broken.
struct SpanNotZero {
    template <class W>
    [[gnu::always_inline]] static auto holds(const W& in) {
        return value<&SolverInputs::b2>(in) != 0.0;
    }
    static std::string refusal(const SolverInputs&) { return "the semi-span b2 is zero: the wing has no span"; }
};

template <std::size_t I>
struct Finite {
    template <class W>
    [[gnu::always_inline]] static auto holds(const W& in) {
        return is_finite(value<kModelInputs[I].field>(in));
    }
    static std::string refusal(const SolverInputs&) {
        return std::string(kModelInputs[I].name) + " is not a finite number";
    }
};

struct DensityNotNegative {
    template <class W>
    [[gnu::always_inline]] static auto holds(const W& in) {
        return !(value<&SolverInputs::rho>(in) < 0.0);
    }
    static std::string refusal(const SolverInputs&) { return "the air density rho is negative"; }
};

// G·J = G·k·t·l³ has the sign of G·k·t·l, and l is linear in y: the root and the tip cover the span.
// The refusal names the end where it fails and the numbers that make it fail: most often the section
// length, which a steep l1 takes through zero before the tip.
inline std::string no_stiffness_refusal(const SolverInputs& in, bool at_root) {
    return fmt::format("the torsional stiffness G·J = G·k·t·l³ is not positive at the {} (G·k·t = {:g} N/m, "
                       "l = {} = {:g} m): the wing has no torsional stiffness there",
                       at_root ? "root" : "tip", torsion_factor(in), at_root ? "l0" : "l0 − l1·b2",
                       at_root ? in.l0 : tip_length(in));
}
struct StiffAtRoot {
    template <class W>
    [[gnu::always_inline]] static auto holds(const W& in) {
        return torsion_factor(in) * value<&SolverInputs::l0>(in) > 0.0;
    }
    static std::string refusal(const SolverInputs& in) { return no_stiffness_refusal(in, true); }
};
struct StiffAtTip {
    template <class W>
    [[gnu::always_inline]] static auto holds(const W& in) {
        return torsion_factor(in) * tip_length(in) > 0.0;
    }
    static std::string refusal(const SolverInputs& in) { return no_stiffness_refusal(in, false); }
};

namespace detail {
template <std::size_t... I>
std::tuple<SpanNotZero, Finite<I>..., DensityNotNegative, StiffAtRoot, StiffAtTip>
wing_rules(std::index_sequence<I...>);
} // namespace detail

// The rules of a wing, in the order checked() applies them.
using WingRules = decltype(detail::wing_rules(std::make_index_sequence<kModelInputs.size()>()));

// Why a checked wing has no divergence speed: each rule on the wing's numbers, with its cause.
inline constexpr std::string_view kRestoringReason =
    "ag·e < 0: the aerodynamic moment turns against the twist and stiffens the wing at every speed";
inline constexpr std::string_view kNoStiffnessReason =
    "ag·e = 0: the aerodynamic moment does not grow with the twist, so no speed can overcome the "
    "torsional stiffness";
inline constexpr std::string_view kNoAirReason = "rho = 0: without air the dynamic pressure is zero at every speed";

struct MomentNotRestoring {
    template <class T>
    [[gnu::always_inline]] static auto holds(const WingNumbers<T>& w) {
        return !(w.ag_e < 0.0);
    }
    static constexpr NoDivergence none{NoDivergenceCause::restoring_moment, kRestoringReason};
};
struct MomentGrowsWithTwist {
    template <class T>
    [[gnu::always_inline]] static auto holds(const WingNumbers<T>& w) {
        return w.ag_e != 0.0;
    }
    static constexpr NoDivergence none{NoDivergenceCause::no_aerodynamic_stiffness, kNoStiffnessReason};
};
struct AirPresent {
    template <class T>
    [[gnu::always_inline]] static auto holds(const WingNumbers<T>& w) {
        return w.rho != 0.0;
    }
    static constexpr NoDivergence none{NoDivergenceCause::no_air, kNoAirReason};
};

// The rules of divergence, in the order no_divergence() applies them.
using DivergenceRules = std::tuple<MomentNotRestoring, MomentGrowsWithTwist, AirPresent>;

// ---- Applying the rules ----------------------------------------------------------------------------

namespace detail {
// Rule by rule into one result, so that lanes keep a single mask alive.
template <class W, class First, class... Rest>
[[gnu::always_inline]] inline auto all_hold(const W& in, std::tuple<First, Rest...>*) {
    auto result = First::holds(in);
    ((result = both(result, Rest::holds(in))), ...);
    return result;
}
// The refusal, out of the way of the checks themselves.
template <class Rule>
[[noreturn, gnu::cold, gnu::noinline]] void refuse(const SolverInputs& in) {
    throw SolverError(Rule::refusal(in));
}
template <class... Rule>
[[gnu::always_inline]] inline void enforce(const SolverInputs& in, std::tuple<Rule...>*) {
    ((Rule::holds(in) ? void() : refuse<Rule>(in)), ...);
}
template <class... Rule>
std::optional<NoDivergence> first_broken(const WingNumbers<double>& w, std::tuple<Rule...>*) {
    std::optional<NoDivergence> none;
    ((none || Rule::holds(w) ? void() : void(none = Rule::none)), ...);
    return none;
}
} // namespace detail

// True (per lane) where checked() accepts the wing.
template <class W>
[[gnu::always_inline]] inline auto accepted(const W& in) {
    return detail::all_hold(in, static_cast<WingRules*>(nullptr));
}
// True (per lane) where a checked wing's numbers have a divergence speed to look for.
template <class T>
[[gnu::always_inline]] inline auto may_diverge(const WingNumbers<T>& w) {
    return detail::all_hold(w, static_cast<DivergenceRules*>(nullptr));
}

// ---- The keys of the full model ---------------------------------------------------------------------

// Why the keys beyond the straight wing in torsion describe no wing, naming the key, or nothing. The
// first broken, in this order: the aileron's ends finite, within [0, 1] and not reversed (equal ends:
// an aileron of no span, which changes nothing); cl_beta and cm_beta finite; |sweep_deg| < 90 (a strip
// at 90° meets the air edge on); EI_GJ and root_spring positive (root_spring = inf is the clamped root).
// Lanes do not read these keys: a batch varies the form's inputs and checks these once.
inline std::optional<std::string> model_refusal(const SolverInputs& in) {
    const auto end = [](std::string_view key, double v) -> std::optional<std::string> {
        if (!std::isfinite(v)) return fmt::format("{} is not a finite number", key);
        if (v < 0.0 || v > 1.0) return fmt::format("{} = {:g} is outside 0 … 1 (a fraction of the semi-span b2)", key, v);
        return std::nullopt;
    };
    if (auto why = end("aileron_from", in.aileron_from)) return why;
    if (auto why = end("aileron_to", in.aileron_to)) return why;
    if (in.aileron_from > in.aileron_to)
        return fmt::format("aileron_from = {:g} lies outboard of aileron_to = {:g}: the aileron's ends are reversed",
                           in.aileron_from, in.aileron_to);
    if (!std::isfinite(in.cl_beta)) return std::string("cl_beta is not a finite number");
    if (!std::isfinite(in.cm_beta)) return std::string("cm_beta is not a finite number");
    if (in.aero != Aero::strip && in.aero != Aero::lifting_line)
        return std::string("aero: unknown aerodynamics (strip or lifting_line)");
    if (!std::isfinite(in.sweep_deg)) return std::string("sweep_deg is not a finite number");
    // The lifting line here is a straight line of vortices: a swept wing needs its own method.
    if (in.aero == Aero::lifting_line && in.sweep_deg != 0.0)
        return fmt::format("sweep_deg = {:g}: the lifting line is for unswept wings (sweep_deg = 0)", in.sweep_deg);
    if (!(std::fabs(in.sweep_deg) < 90.0))
        return fmt::format("sweep_deg = {:g}: the sweep must lie strictly between -90° and 90°", in.sweep_deg);
    if (!std::isfinite(in.EI_GJ)) return std::string("EI_GJ is not a finite number");
    if (!(in.EI_GJ > 0.0)) return fmt::format("EI_GJ = {:g}: the bending stiffness must be positive", in.EI_GJ);
    if (std::isnan(in.root_spring)) return std::string("root_spring is not a number");
    if (in.aero == Aero::lifting_line && in.root_spring < std::numeric_limits<double>::infinity())
        return std::string("aero = lifting_line: the lifting line of a wing on an elastic root is not available yet");
    // The swept wing's coupled analysis knows the clamped root only.
    if (in.sweep_deg != 0.0 && in.root_spring < std::numeric_limits<double>::infinity())
        return fmt::format("sweep_deg = {:g}: a swept wing on an elastic root is not available yet (root_spring = inf "
                           "only)",
                           in.sweep_deg);
    if (!(in.root_spring > 0.0))
        return fmt::format("root_spring = {:g}: the root's torsional stiffness must be positive (inf: clamped)",
                           in.root_spring);
    return std::nullopt;
}

// The checked numbers of a wing: throws SolverError with the refusal of the first rule it breaks.
inline WingNumbers<double> checked(const SolverInputs& in) {
    detail::enforce(in, static_cast<WingRules*>(nullptr));
    if (auto why = model_refusal(in)) throw SolverError(*why);
    return normalise(in);
}

// Why a checked wing has no divergence speed, or nothing when it has one to look for.
inline std::optional<NoDivergence> no_divergence(const WingNumbers<double>& w) {
    return detail::first_broken(w, static_cast<DivergenceRules*>(nullptr));
}

// The speed of an analysis at a speed: throws SolverError unless it is finite.
inline void require_speed(const SolverInputs& in) {
    if (!is_finite(in.V)) throw SolverError(std::string(kSpeedInput.name) + " is not a finite number");
}

} // namespace wing::inputs
