#pragma once
// The wing parameters of the main form, in table order, and the rule by which their texts are read.

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "solver/galerkin.hpp"

namespace wing {

enum class Param { ag, Cmac, b2, e, V, rho, G, t, alpha_deg, l0, l1, k, graphs };
inline constexpr std::size_t kParamCount = 13;

// One row of the parameter table.
struct ParamRow {
    std::string_view key;     // short physics symbol, the key of the form's entries
    std::string_view label;   // shown beside the entry field
    std::string_view initial; // the text the field starts with
    std::string_view unit;    // unit as entered
};

// The table of the form, in table order. Labels, initial texts and entry fields all follow it.
inline constexpr std::array<ParamRow, kParamCount> kWingParams{{
    {"ag", "ag", "4.774", "1/rad"},
    {"Cmac", "Cmac", "-0.04", "-"},
    {"b2", "b2 [m]", "5.0", "m"},
    {"e", "e", "0.25", "-"},
    {"V", "V_max [m/s]", "300.0", "m/s"},
    {"rho", "ρ [kg/m³]", "1.225", "kg/m³"},
    {"G", "G [GPa]", "30.0", "GPa"},
    {"t", "t [m]", "0.001", "m"},
    {"alpha_deg", "α [deg]", "4.0", "deg"},
    {"l0", "l₀ (root span) [m]", "0.8", "m"},
    {"l1", "l₁ (span slope) [m/m]", "0.06", "m/m"},
    {"k", "k (J const) [-]", "0.0257", "-"},
    {"graphs", "Graphs (1-16)", "6", "count"},
}};

// The parameter of a key of the table, or nothing for an unknown key.
std::optional<Param> find_param(std::string_view key);

// The row of the table that describes a parameter.
constexpr const ParamRow& param_row(Param p) { return kWingParams[static_cast<std::size_t>(p)]; }

// Every parameter, in table order.
inline constexpr std::array<Param, kParamCount> kAllParams{
    Param::ag, Param::Cmac, Param::b2, Param::e,         Param::V,  Param::rho,    Param::G,
    Param::t,  Param::alpha_deg, Param::l0, Param::l1, Param::k, Param::graphs,
};
// The eleven that describe the wing and its air: all but the maximum speed and the number of graphs,
// which play no part in divergence.
inline constexpr std::array<Param, kParamCount - 2> kWingParamsOnly{
    Param::ag, Param::Cmac, Param::b2, Param::e, Param::rho, Param::G,
    Param::t,  Param::alpha_deg, Param::l0, Param::l1, Param::k,
};

// The thirteen numbers read from the form, indexed by Param, in table order.
class WingParams {
public:
    double& operator[](Param p) { return values_[static_cast<std::size_t>(p)]; }
    double operator[](Param p) const { return values_[static_cast<std::size_t>(p)]; }
    double at(std::string_view key) const; // throws std::out_of_range for an unknown key
    const std::array<double, kParamCount>& values() const { return values_; }

    // The solver inputs at speed v, with G converted from GPa to Pa.
    SolverInputs solver_inputs(double v) const;

private:
    std::array<double, kParamCount> values_{};
};

// A failed reading: the description names the text that could not be read; a reading of the form
// also names the parameter whose text it was. Each front end words the failure its own way from these.
struct ReadFailure {
    std::string description;    // "Not a number: '…'"
    std::optional<Param> param; // the parameter read, when a text of the form failed
    std::string text;           // the text as it was given
};

// The thirteen texts of the form as typed (UTF-8), in table order.
using FormTexts = std::array<std::string, kParamCount>;
// How a window asks its owner for the form's texts at the moment it needs them.
using FormSource = std::function<FormTexts()>;

// Reads one UTF-8 text as a decimal floating-point number: surrounding white space (any character
// with the Unicode White_Space property, such as the no-break space) ignored; an optional
// sign; digits with an optional point (at least one digit); an optional exponent; single
// underscores between two digits ignored; inf, infinity and nan in any case. A magnitude beyond the
// double range reads as infinity, one below it as zero. Anything else is refused.
std::variant<double, ReadFailure> read_number(std::string_view text);

// "WHAT: Not a number: 'TEXT'" for a one-line message (the command line, a wing file): the text cut
// to a readable length and its invisible characters shown, since it may be megabytes long or hold
// control characters. The form's own boxes quote the whole text (ReadFailure::description).
std::string unreadable_line(std::string_view what, std::string_view text);

// Reads the texts of the parameters `which` (in that order; the others stay zero). The first
// unreadable one fails the whole reading, and the failure names its parameter and text. This is the
// form's one reader: the main window, both divergence windows and the command line all read with it.
std::variant<WingParams, ReadFailure> read_params(const FormTexts& texts, std::span<const Param> which = kAllParams);

// The initial texts of the form, in table order.
FormTexts initial_texts();

} // namespace wing
