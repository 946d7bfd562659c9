#pragma once
// What the "Divergence analysis" window shows of a divergence report, as texts: each value a text on
// screen and the sentence a screen reader speaks for it (a label with an accessible name exposes only
// that name, so the name carries the same number). The window's pages set these texts and draw the
// report's curves; every rule of what is said, and when, is here. Pure: no window.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/divergence_report.hpp"
#include "solver/loads.hpp"

namespace wing {

struct ShownText {
    std::string shown, spoken;
    bool operator==(const ShownText&) const = default;
};

// ---- The divergence speed page

// The words for a report's series. The form's Ritz series counts its terms, and its two-term value is
// the model of the main window's plots and sweep. A wing by sections or on an elastic root is solved
// panel by panel: its series counts the polynomial degree on each panel, and its two-term value is
// that of two functions over the span, which no plot of the main window draws (those stay the form's
// straight, clamped wing).
struct SeriesWording {
    bool by_panels = false;
    std::string two_term_heading;  // "Two-term model (the plots and the sweep)"
    std::string converged_heading; // "Converged (Ritz series)"
    std::string count_heading;     // over the series' first column: "Terms" or "Degree"
    // "6 terms" or "degree 6 on each panel"
    std::string count(int n) const;
    // "within 16 terms" or "by degree 12": where a series that has not settled stopped
    std::string limit(int n) const;
};
SeriesWording series_wording(bool by_panels);
SeriesWording series_wording(const DivergenceReport& report);

struct SpeedPageTexts {
    std::string_view two_term_title = kTwoTermTitle; // kSweptTwoTermTitle for a swept wing
    // With divergence: q_D and V_D of the two-term model, and the converged group (converged always,
    // the error and the closed form where the analysis has them). Without: the reason alone.
    std::optional<ShownText> two_term_q, two_term_v, no_divergence;
    ShownText sweep_reports;
    std::optional<ShownText> sweep_caution; // when the sweep's report is no divergence speed
    bool converged_group = false;
    ShownText converged;
    std::optional<ShownText> two_term_error, closed_form;
};
SpeedPageTexts speed_page_texts(const DivergenceReport& report);

// ---- Lift effectiveness

// "η at V_max = 300.0 m/s: 5.8202 converged, 5.7727 with two terms", or why there is no η at V_max.
ShownText eta_at_v_max_text(const DivergenceReport& report);

// ---- Sensitivities and margin

inline constexpr const char* kMarginTitle = "15 % speed margin on the design dive speed";
inline constexpr const char* kWithoutEffectText =
    "Cmac, α, V_max and the number of graphs do not affect V_D: they change the load, not the stiffness lost.";

// The symbol of an input as the form shows it ("ρ" for rho, "l₀" for l0).
std::string input_symbol(std::string_view key);

// "+1 % of t raises V_D by 0.50 %", or "lowers", or "changes V_D by less than 0.005 %".
std::string elasticity_sentence(std::string_view key, double elasticity);
// The sentence of one input's converged elasticity in `report`: elasticity_sentence, except for an
// unswept wing's sweep, whose percentage of zero says nothing: per degree there, "+1° of Λ raises V_D
// by 3.12 m/s (0.98 %)".
std::string sensitivity_sentence(const DivergenceReport& report, std::string_view key, double elasticity);

// "No divergence, no sensitivities: REASON" for a wing that does not diverge.
std::optional<std::string> no_sensitivities_text(const DivergenceReport& report);

struct MarginTexts {
    ShownText margin; // the margin against 1.15 × V_max, or why there is none
    // t alone, k alone and G alone that put V_D at 1.15 × V_max; empty without a margin.
    std::optional<std::array<ShownText, 3>> required;
    // A forward-swept wing's EI_GJ alone for it, when one does.
    std::optional<ShownText> required_EI_GJ;
};
MarginTexts margin_texts(const DivergenceReport& report);

// ---- Loads at a speed of the user's choosing

// The rows of the totals, top to bottom.
enum class LoadTotal { lift_flexible, lift_rigid, root_bending_moment, root_torque, centre_of_lift, effectiveness };
inline constexpr std::size_t kLoadTotalCount = 6;

// "Lift, flexible [N]": a total's name and unit as its row says them.
std::string load_total_heading(LoadTotal row);
// "Converged (6)", the number of terms, over the converged column, or "Converged" without loads.
std::string converged_loads_heading(const std::optional<SpanLoads>& converged);
// A total of `loads` (column: the two-term model, or the converged series) in its row's decimals,
// "none" for a centre of lift without lift, "–" without loads.
ShownText load_total_text(const std::optional<SpanLoads>& loads, LoadTotal row, bool converged);

// The loads of both models at the speed typed, or why there are none. The speed must read as a
// finite number below the lowest V_D of the models drawn: at and above it the wing holds no static
// equilibrium and carries no steady load.
struct LoadsAtSpeed {
    std::string status; // "Loads at V = 250.0 m/s", or why there are none
    bool problem = true;
    std::optional<SpanLoads> two_term, converged;
};
// wing: the wing of the report shown, null while the form gives none; span_wing: that wing by sections
// or on its elastic root, whose converged loads are then the sections' solver's (and there are no
// two-term loads). Throws what the solver throws.
LoadsAtSpeed loads_at_speed(const SolverInputs* wing, std::optional<double> lowest_V_D, std::string_view speed,
                            const sections::SpanWing* span_wing = nullptr);

} // namespace wing
