#pragma once
// The wing parameters of the main form, in table order, and the rule by which their texts are read.

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "solver/galerkin.hpp"
#include "solver/sections.hpp"

namespace wing {

// The form's thirteen keys first, in the form's order, then the keys of the full model, which the
// analysis, the wing file, the command line and Python take but the form does not show.
enum class Param {
    ag, Cmac, b2, e, V, rho, G, t, alpha_deg, l0, l1, k, graphs,
    sweep_deg, EI_GJ, aileron_from, aileron_to, cl_beta, cm_beta, root_spring, sections, aero
};
inline constexpr std::size_t kParamCount = 22;
inline constexpr std::size_t kFormParamCount = 13; // the first rows: the form's entries

// What a parameter describes, which decides where a front end takes it.
enum class ParamRole {
    wing,      // the wing and its air: every computation reads it
    plot_grid, // the speeds of the plots (V_max and the number of graphs): no part of divergence
    model,     // the full model beyond the form (sweep, bending, aileron, root spring): off the form, and at
               // its initial value the model is the form's model, number for number
};

// One row of the parameter table: everything the program knows about a key. The form, the wing file,
// the command line's options and help, the Python keywords and their help, the cautions and the
// study's choice of keys are all generated from these rows; a new input is one row here (and its
// place in SolverInputs).
struct ParamRow {
    std::string_view key;     // short physics symbol, the key of the form's entries
    std::string_view label;   // shown beside the entry field
    std::string_view initial; // the text the field starts with
    std::string_view unit;    // unit as entered
    std::string_view meaning; // what the number is, in a few words (help texts)
    // The band real wings lie in, in the unit the form takes, bounds included. A value outside it is
    // computed all the same, with a warning. The limits are generous: they catch a wrong unit (G in
    // Pa, t in mm; α in radians is not caught) or a slipped digit, not an unusual design. NaN: no band
    // (graphs, which the series refuses outside 1 … 16 on its own).
    double low, high;
    // Whether the divergence speed depends on it: the keys that set the stiffness lost to the
    // aerodynamic moment (K). Cmac, alpha_deg, V and graphs change the load or the plots only.
    bool moves_divergence;
    ParamRole role;
};

inline constexpr double kNoBand = std::numeric_limits<double>::quiet_NaN();
inline constexpr bool kMovesVD = true, kLoadOnly = false;

// The table of the form, in table order. Labels, initial texts and entry fields all follow it.
inline constexpr std::array<ParamRow, kParamCount> kWingParams{{
    // key, label, initial, unit, meaning, band of real wings, moves V_D, role
    {"ag", "ag", "4.774", "1/rad", "lift-curve slope", 0.1, 20.0, kMovesVD, ParamRole::wing}, // 2π in thin-aerofoil theory
    {"Cmac", "Cmac", "-0.04", "-", "moment coefficient about the aerodynamic centre", -1.0, 1.0, kLoadOnly,
     ParamRole::wing},
    {"b2", "b2 [m]", "5.0", "m", "semi-span", 0.01, 100.0, kMovesVD, ParamRole::wing},
    {"e", "e", "0.25", "-", "eccentricity of the aerodynamic centre ahead of the shear centre", -1.0, 1.0, kMovesVD,
     ParamRole::wing}, // a fraction of the section length
    {"V", "V_max [m/s]", "300.0", "m/s", "the largest speed of the series", 0.0, 3000.0, kLoadOnly,
     ParamRole::plot_grid},
    {"rho", "ρ [kg/m³]", "1.225", "kg/m³", "air density", 0.0, 2.0, kMovesVD, ParamRole::wing}, // sea level 1.225
    {"G", "G [GPa]", "30.0", "GPa", "shear modulus", 0.01, 1000.0, kMovesVD, ParamRole::wing}, // foams to steels
    {"t", "t [m]", "0.001", "m", "wall thickness", 1e-5, 0.1, kMovesVD, ParamRole::wing},
    {"alpha_deg", "α [deg]", "4.0", "deg", "angle of attack", -30.0, 30.0, kLoadOnly, ParamRole::wing},
    {"l0", "l₀ (root span) [m]", "0.8", "m", "section length at the root", 0.01, 20.0, kMovesVD, ParamRole::wing},
    {"l1", "l₁ (span slope) [m/m]", "0.06", "m/m", "decrease of the section length per metre of span", -1.0, 1.0,
     kMovesVD, ParamRole::wing},
    {"k", "k (J const) [-]", "0.0257", "-", "torsion constant factor, J = k*t*l^3", 1e-4, 1.0, kMovesVD,
     ParamRole::wing},
    {"graphs", "Graphs (1-16)", "6", "count", "the number of speeds of the series, 1 to 16", kNoBand, kNoBand,
     kLoadOnly, ParamRole::plot_grid},
    // The full model. A key is marked as moving V_D once the solver, its sensitivities and the batch
    // read it. Bands: strip theory of a swept strip is poor beyond 60°; the aileron's derivatives
    // span every plain flap of 5 % to 50 % of the chord.
    {"sweep_deg", "Λ [deg]", "0", "deg", "sweep of the elastic axis, positive aft", -60.0, 60.0, kMovesVD,
     ParamRole::model},
    {"EI_GJ", "EI/GJ", "2.0", "-", "bending over torsion stiffness, EI = EI_GJ*GJ", 0.05, 100.0, kMovesVD,
     ParamRole::model},
    {"aileron_from", "aileron from", "0.6", "-", "inner end of the aileron, a fraction of b2", 0.0, 1.0, kLoadOnly,
     ParamRole::model},
    {"aileron_to", "aileron to", "1.0", "-", "outer end of the aileron, a fraction of b2", 0.0, 1.0, kLoadOnly,
     ParamRole::model},
    {"cl_beta", "cl_β [1/rad]", "3.4546", "1/rad", "section lift coefficient per radian of aileron", 0.0, 6.3,
     kLoadOnly, ParamRole::model}, // thin aerofoil, 20 % chord flap
    {"cm_beta", "cm_β [1/rad]", "-0.64", "1/rad",
     "section moment coefficient about the aerodynamic centre per radian of aileron", -2.0, 0.5, kLoadOnly,
     ParamRole::model},
    {"root_spring", "k_root [N·m/rad]", "inf", "N·m/rad", "torsional stiffness of the root, inf when clamped", 1e2,
     std::numeric_limits<double>::infinity(), kMovesVD, ParamRole::model},
    // A text, not a number (is_text_param): the path of a CSV of sections, relative to the wing file. It
    // moves V_D, but no study can vary a file, so it is not among the keys a study varies.
    {"sections", "sections", "", "path", "a CSV of sections (y, l, GJ; EI, e, ag) that replaces the taper law",
     kNoBand, kNoBand, kLoadOnly, ParamRole::model},
    // A word, not a number (is_text_param): the section aerodynamics. It moves V_D, but a study varies
    // numbers only.
    {"aero", "aerodynamics", "strip", "-", "section aerodynamics: strip or lifting_line (unswept wings)", kNoBand,
     kNoBand, kLoadOnly, ParamRole::model},
}};

// The keys whose text is no number: read_params reads them their own way (the sections' file, the
// aerodynamics' word).
constexpr bool is_text_param(Param p) { return p == Param::sections || p == Param::aero; }
// The text key that names a file (relative to a wing file, resolved by its reader).
constexpr bool is_path_param(Param p) { return p == Param::sections; }

// The words of `aero` and the aerodynamics they name; its slot in WingParams holds the Aero's number
// (0: strip, the initial value).
inline constexpr std::array<std::pair<std::string_view, Aero>, 2> kAeroWords{
    {{"strip", Aero::strip}, {"lifting_line", Aero::lifting_line}}};
// The aerodynamics a word names (the empty text is the initial strip), or the refusal
// "aero = X: unknown aerodynamics (strip or lifting_line)".
std::variant<Aero, std::string> read_aero(std::string_view text);
// The word of an aerodynamics.
std::string_view aero_word(Aero aero);

// The parameter of a key of the table, or nothing for an unknown key.
std::optional<Param> find_param(std::string_view key);

// The row of the table that describes a parameter.
constexpr const ParamRow& param_row(Param p) { return kWingParams[static_cast<std::size_t>(p)]; }

namespace detail {
template <class Keep>
constexpr std::size_t count_params(Keep keep) {
    std::size_t n = 0;
    for (const ParamRow& row : kWingParams) n += keep(row) ? 1 : 0;
    return n;
}
template <std::size_t N, class Keep>
constexpr std::array<Param, N> select_params(Keep keep) {
    std::array<Param, N> out{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < kParamCount; ++i)
        if (keep(kWingParams[i])) out[n++] = Param(i);
    return out;
}
constexpr bool any_row(const ParamRow&) { return true; }
constexpr bool of_wing(const ParamRow& row) { return row.role != ParamRole::plot_grid; }
constexpr bool on_form(const ParamRow& row) { return row.role != ParamRole::model; }
constexpr bool of_model(const ParamRow& row) { return row.role == ParamRole::model; }
constexpr bool moves_divergence(const ParamRow& row) { return row.moves_divergence; }
} // namespace detail

// The parameters of the table whose rows satisfy `keep`, in table order.
template <bool (*keep)(const ParamRow&)>
inline constexpr auto params_where = detail::select_params<detail::count_params(keep)>(keep);

// Every parameter, in table order.
inline constexpr auto kAllParams = params_where<detail::any_row>;
// The form's thirteen, in its order (the first rows of the table).
inline constexpr auto kFormParams = params_where<detail::on_form>;
// The keys of the full model beyond the form.
inline constexpr auto kModelParams = params_where<detail::of_model>;
static_assert(kFormParams.size() == kFormParamCount && kFormParams.back() == Param::graphs);
// Those that describe the wing and its air: all but the plot grid (the maximum speed and the number of
// graphs), which plays no part in divergence.
inline constexpr auto kWingParamsOnly = params_where<detail::of_wing>;
// Those the divergence speed depends on, the keys a study varies.
inline constexpr auto kDivergenceParams = params_where<detail::moves_divergence>;

// The keys of `which`, in that order, each after `prefix`, separated by ", ": "ag, Cmac, b2, …" or
// "--ag, --Cmac, …". The one writer of every message that lists the keys there are.
std::string key_list_text(std::span<const Param> which = kAllParams, std::string_view prefix = "");

// The band of real wings of a parameter, or nothing where it has none.
struct RealRange {
    Param param;
    double low, high;
};
constexpr std::optional<RealRange> real_range(Param p) {
    const ParamRow& row = param_row(p);
    if (row.low != row.low) return std::nullopt; // NaN: no band
    return RealRange{p, row.low, row.high};
}

// A table of sections as read from its file: the path as given (absolute once a wing file resolved
// it) and the rows.
struct LoadedSections {
    std::string path;
    sections::SectionTable table;
};

// The numbers of a wing, indexed by Param, in table order: the form's thirteen and the full model's;
// the text keys' slots hold NaN, and the table of sections, when the wing has one, is held beside.
class WingParams {
public:
    std::shared_ptr<const LoadedSections> sections; // null: the form's taper law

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

// The texts of a wing as typed (UTF-8), in table order: the form's thirteen entries and the full model's
// keys, which the form keeps beside its entries (from a wing file) without showing them.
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
// unreadable one fails the whole reading, and the failure names its parameter and text. A non-empty
// `sections` text is read as the path of a sections table (core/sections_file.hpp); a refused table
// fails the reading with the table's own one-line refusal as the description. This is the
// form's one reader: the main window, both divergence windows and the command line all read with it.
std::variant<WingParams, ReadFailure> read_params(const FormTexts& texts, std::span<const Param> which = kAllParams);

// The initial texts of every key, in table order.
FormTexts initial_texts();
// The same read as numbers: the wing of the form as it opens.
WingParams initial_params();

// Whether a text of a key of the full model stands for its initial value ("0.60" as "0.6"): such a
// key is the form's model, and a wing file, a copied command or a note need not name it.
bool at_initial_value(Param p, std::string_view text);
// The keys of the full model whose texts are away from their initial values, in table order.
std::vector<Param> model_keys_changed(const FormTexts& texts);
// Why the full model's keys of a wing describe none (an aileron end outside 0 … 1, |Λ| ≥ 90°, …), the
// key named, or nothing. Every front end refuses such a wing before any solving; the solver does too.
std::optional<std::string> model_key_refusal(const WingParams& params);

} // namespace wing
