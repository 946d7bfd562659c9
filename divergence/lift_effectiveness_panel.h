#pragma once
// Lift effectiveness η(V), the flexible wing's lift-curve slope over the rigid wing's, against speed
// for the two-term model and the converged Ritz series.
//
// A wing that diverges (ag·e > 0) twists nose-up under its own lift: η rises from 1 at V = 0 and grows
// without bound at V_D, so the curves run from 0 to just below V_D on one speed grid, and a vertical
// line marks the asymptote. A wing that does not (ag·e ≤ 0, or no air) keeps η ≤ 1: it is drawn over
// 0 … V_max, the form's design dive speed. Beside the plot, η at V_max. The speeds and the values are
// the divergence report's (core/divergence_report.hpp); this panel only draws them.
//
// While the form gives no wing, the reason stands in place of the plot, and nothing of an earlier
// wing is kept: neither drawn nor exported.

#include <string>
#include <vector>

#include "core/effectiveness_table.hpp"
#include "divergence/analysis_panel.h"

class QCPGraph;
class QCPItemStraightLine;
class QCPItemText;
class QPushButton;

namespace wing {

class NavigationToolbar;

class LiftEffectivenessPanel : public PlotPanel {
    Q_OBJECT
public:
    explicit LiftEffectivenessPanel(QWidget* parent);

    // Draws the curves of the report (on the speeds of effectiveness_curve_speeds) and η at V_max;
    // `texts` head the export.
    void show_report(const DivergenceReport& report, const WingTexts& texts);
    // No wing: forgets the curves and shows `why` in their place.
    void show_no_wing(const std::string& why);
    // The curves to kEffectivenessCsvName, confirmed or refused in a box; nothing without a wing.
    void export_csv();

    // The speeds and both curves as drawn (empty when there is nothing to draw).
    const std::vector<double>& speeds() const { return curves_.speeds; }
    const std::vector<double>& two_term() const { return curves_.two_term; }
    const std::vector<double>& converged() const { return curves_.converged; }
    // What export_csv writes: lift_effectiveness_csv of the curves and the form's texts.
    std::string csv() const;

    QCustomPlot* canvas() const { return canvas_; }
    NavigationToolbar* toolbar() const { return toolbar_; }
    QLabel* at_v_max_label() const { return at_v_max_; }
    QPushButton* export_button() const { return export_; }
    ResultsOrReason* body() const { return body_; }

private:
    void draw();

    std::optional<WingTexts> texts_; // of the wing drawn; empty without one
    EffectivenessCurves curves_;
    std::optional<double> asymptote_; // V_D drawn as the asymptote
    double y_top_ = 1.0;              // top of the η axis for a wing that diverges

    ResultsOrReason* body_ = nullptr;
    QCustomPlot* canvas_ = nullptr;
    QCPGraph* two_term_graph_ = nullptr;
    QCPGraph* converged_graph_ = nullptr;
    QCPItemStraightLine* asymptote_line_ = nullptr;
    QCPItemText* asymptote_text_ = nullptr;
    NavigationToolbar* toolbar_ = nullptr;
    QLabel* at_v_max_ = nullptr;
    QPushButton* export_ = nullptr;
};

} // namespace wing
