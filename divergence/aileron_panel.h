#pragma once
// The aileron: its rolling-moment, lift and steady-roll effectiveness (flexible over rigid) against
// speed, the converged reversal speed V_R and the divergence speed V_D marked, and the numbers beside
// them (the two-term and converged V_R or why there is none, and the margin against 1.15 × V_max).
//
// A flap whose nose-down moment outweighs e·cl_β loses its power as the wing twists against it: the
// rolling moment falls through zero at V_R, and the curves run just past it (1.25·V_R). Otherwise they
// run to just below V_D, where they grow without bound. The speeds and values are the divergence
// report's (core/aileron_report.hpp); this panel only draws them.

#include <optional>
#include <string>
#include <vector>

#include "divergence/analysis_panel.h"

class QCPGraph;
class QCPItemStraightLine;
class QCPItemText;
class QPushButton;

namespace wing {

class NavigationToolbar;

class AileronPanel : public PlotPanel {
    Q_OBJECT
public:
    explicit AileronPanel(QWidget* parent);

    void show_report(const DivergenceReport& report, const WingTexts& texts);
    void show_no_wing(const std::string& why);
    // The curves to kAileronCsvName, confirmed or refused in a box; nothing without a wing.
    void export_csv();
    // What export_csv writes.
    std::string csv() const;

    QCustomPlot* canvas() const { return canvas_; }
    NavigationToolbar* toolbar() const { return toolbar_; }
    QLabel* inputs_label() const { return inputs_; }
    QLabel* reversal_label() const { return reversal_; }
    QLabel* margin_label() const { return margin_; }
    QPushButton* export_button() const { return export_; }
    ResultsOrReason* body() const { return body_; }
    const ReversalReport* report() const { return report_ ? &*report_ : nullptr; }

private:
    void draw();

    std::optional<WingTexts> texts_;
    std::optional<ReversalReport> report_;
    std::optional<double> V_D_;

    ResultsOrReason* body_ = nullptr;
    QCustomPlot* canvas_ = nullptr;
    QCPGraph* moment_graph_ = nullptr;
    QCPGraph* lift_graph_ = nullptr;
    QCPGraph* roll_graph_ = nullptr;
    QCPItemStraightLine* reversal_line_ = nullptr;
    QCPItemText* reversal_text_ = nullptr;
    QCPItemStraightLine* divergence_line_ = nullptr;
    QCPItemText* divergence_text_ = nullptr;
    QCPItemStraightLine* zero_line_ = nullptr;
    NavigationToolbar* toolbar_ = nullptr;
    QLabel* inputs_ = nullptr;
    QLabel* reversal_ = nullptr;
    QLabel* margin_ = nullptr;
    QPushButton* export_ = nullptr;
};

} // namespace wing
