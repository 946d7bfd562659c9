#pragma once
// What a drawn plot grid was drawn from, and what it says about itself once saved: the fields of the
// form that no longer match it, and the caption of a saved figure (the wing's inputs and its
// divergence speed). Pure text rules, shared by the window that shows the grid and its tests.

#include <optional>
#include <string>
#include <vector>

#include "core/wing_params.hpp"

namespace wing {

// The parameters whose text in `now` no longer stands for what `drawn` held, in table order. A text
// counts as unchanged when it is the same text, or when both read as the same number (300 and 300.0,
// or two NaNs): typing back the drawn value makes the field match again.
std::vector<Param> changed_params(const FormTexts& drawn, const FormTexts& now);

// The caption of a saved figure of the grid.
struct FigureCaption {
    // The form's thirteen inputs in table order as "key = value", each number in its shortest exact
    // decimal form ("ag = 4.774", "G = 30"), in the form's units (G in GPa, alpha_deg in degrees).
    std::vector<std::string> inputs;
    // The divergence speed in one line: the converged Ritz value and the two-term one,
    // "V_D = 323.19 m/s converged (6 terms), two-term V_D = 323.19 m/s"; or why there is none.
    std::string divergence;
    // The divergence speed alone, for a title: "V_D = 323.19 m/s", "no divergence" or "V_D unknown".
    std::string short_divergence;
};

// Runs the divergence analysis of the wing (about 0.1 ms); its V and graphs are not read there. A
// wing the solver refuses gets a caption that says so instead of a speed; nothing is thrown.
FigureCaption figure_caption(const WingParams& params);

// What the main window's plots and the sweep window say of a wing whose full-model keys (sweep, an
// elastic root, …) are away from their initial values: those windows draw the straight wing of the
// form, and the divergence analysis gives the full model. Nothing for the form's own wing, or when
// the only keys changed are the aileron's, which the plots (no aileron deflected) do not involve.
// "this wing is swept 20° and has an elastic root (root_spring = 5e+05 N·m/rad): these plots are the
// straight wing of the form; see Divergence analysis"
std::optional<std::string> straight_wing_note(const FormTexts& texts);

// Every line of the caption as plain text: "Wing: " and the inputs joined by ", ", then the
// divergence line; no final newline.
std::string caption_text(const FigureCaption& caption);

} // namespace wing
